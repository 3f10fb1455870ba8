// Names of FAT directory entries as UTF-8, the one encoding inside: long names from the UTF-16
// units of their slots, short names from the bytes of the volume's OEM code page.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vesker {

// 255 characters of 13 per slot.
constexpr int kLongNameSlotMax = 20;

// UTF-16 units to UTF-8: surrogate pairs joined; a unit of a pair standing alone becomes U+FFFD.
void Utf16ToUtf8(const uint16_t* units, size_t count, std::string& out);

// Bytes of OEM code page codePage (437: "CP437") to UTF-8 through iconv. A byte that does not
// convert, or every byte from 0x80 when the code page is unknown, becomes U+FFFD.
void OemToUtf8(const uint8_t* bytes, size_t count, uint16_t codePage, std::string& out);

// Every character of UTF-8 text in lower case (the C library's Unicode tables), as a short name
// whose case bits are set is shown.
void LowerUtf8(std::string& text);

// The checksum of an 11-byte short name that each of its long-name slots holds at byte 13.
uint8_t ShortNameChecksum(const uint8_t* name11);

// The long-name slots met since the last short entry of one directory, kept from one sector to
// the next (and across clusters) so that a name whose slots straddle a boundary stays whole.
// Holds the last kLongNameSlotMax slots; older ones cannot belong to a valid name.
class LongNameCarry {
public:
    // A long-name slot (attribute 0x0F), in directory order.
    void Push(const uint8_t* slot);
    void Clear() { count_ = 0; }
    int Count() const { return count_; }

    // The long name of the short entry that follows the slots held. A live entry takes the slots
    // right before it whose sequence numbers run 1, 2, ... up to the one flagged 0x40 and whose
    // checksums match its short name; a deleted entry (0xE5, so its first short-name byte and
    // its slots' sequence numbers are gone) takes the slots before it that share one checksum,
    // back to the one that holds the end of the name. False when no such name is there.
    bool Assemble(const uint8_t* shortEntry, std::string& name) const;

private:
    std::array<std::array<uint8_t, 32>, kLongNameSlotMax> slots_ {};
    int count_ = 0;
};

} // namespace vesker
