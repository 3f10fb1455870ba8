// GUID partition tables: the header at LBA 1 (or its backup at the disk's last LBA) and the
// entry array it names, each sealed by a CRC32.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesker {

struct DriveSession;

// CRC-32 as used by GPT headers and entry arrays (reflected, polynomial 0xEDB88320).
uint32_t Crc32(const uint8_t* data, size_t len);

// True when one of the MBR's four entries has type 0xEE: a protective or a hybrid MBR.
bool HasProtectiveEntry(const uint8_t* mbr);

struct GptHeader {
    uint64_t myLba = 0;
    uint64_t alternateLba = 0;
    uint64_t entriesLba = 0;
    uint32_t entryCount = 0;
    uint32_t entrySize = 0;
    uint32_t entriesCrc = 0;

    uint64_t EntriesBytes() const { return static_cast<uint64_t>(entryCount) * entrySize; }
    uint64_t EntriesSectors() const { return (EntriesBytes() + 511) / 512; }
};

// Largest entry array accepted; the usual one is 128 entries of 128 bytes (16 KiB).
constexpr uint64_t kMaxGptEntriesBytes = 1u << 20;

// Checks a header sector read at lba: the "EFI PART" signature, a header size from 92 to 512,
// its CRC32, that it names lba as its own, an entry size of 128 times a power of two and an
// array of at most kMaxGptEntriesBytes. Fills out only when every check passes.
bool ParseGptHeader(const uint8_t* sector, uint64_t lba, GptHeader* out);

// A used entry (type GUID not all zero), in the order of the array.
struct GptPartition {
    uint32_t index = 0; // position in the array, from 0
    uint64_t firstLba = 0;
    uint64_t lastLba = 0;
};

// The used entries of an array of at least header.EntriesBytes() bytes whose CRC32 matches the
// header's. False when the bytes are short or the CRC differs. An entry that ends before it
// starts is not used.
bool ParseGptEntries(const GptHeader& header, const uint8_t* entries, size_t len, std::vector<GptPartition>* out);

struct GptTable {
    bool fromBackup = false;
    std::vector<GptPartition> partitions;
};

// Reads the primary header and array of the current drive, and when either fails its checks,
// the backup header at the drive's last LBA and its array. False when neither pair is usable.
// LBAs count the drive's own sectors (SectorBytes); the partitions come back in 512-byte units.
bool ReadGptTable(DriveSession& session, GptTable* out);

} // namespace vesker
