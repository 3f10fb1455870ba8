// Hand-made MFT file records for the cases the format tools do not produce: attributes are laid
// out as the published format has them, and Protect() stores the record in its on-disk form
// (sector tails moved into the update-sequence array).
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vesker::test {

class RecordBuilder {
public:
    // size: 1,024, or 4,096 as on volumes of 4,096-byte sectors (its array of 9 entries then
    // reaches 0x42, so its first attribute goes at 0x48).
    explicit RecordBuilder(uint8_t flags = 1, uint16_t firstAttribute = 0x38, size_t size = 1024)
        : bytes_(size > 1024 ? size : 1024, 0), pos_(firstAttribute)
    {
        std::memcpy(bytes_.data(), "FILE", 4);
        Put16(0x04, 0x30);
        Put16(0x06, static_cast<uint16_t>(bytes_.size() / 512 + 1));
        Put16(0x14, firstAttribute);
        bytes_[0x16] = flags;
        Put32(0x18, 0); // bytes in use, set by End()
        Put32(0x1C, static_cast<uint32_t>(bytes_.size()));
    }

    RecordBuilder& FileName(uint32_t parent, uint8_t nameSpace, const std::string& name, uint64_t created = 0,
                            uint64_t modified = 0, const std::string& attrName = "")
    {
        // A file-name value has 0x42 fixed bytes, then two bytes for each character.
        std::vector<uint8_t> v(0x42 + 2 * name.size(), 0);
        PutIn(v, 0x00, parent, 4);
        PutIn(v, 0x06, 1, 2); // sequence number of the parent reference
        PutIn(v, 0x08, created, 8);
        PutIn(v, 0x18, modified, 8);
        v[0x40] = static_cast<uint8_t>(name.size());
        v[0x41] = nameSpace;
        // Each byte becomes one UTF-16 unit with a zero high byte, which is right for ASCII only;
        // other names need the u16string overload.
        for (size_t i = 0; i < name.size(); ++i)
            v[0x42 + 2 * i] = static_cast<uint8_t>(name[i]);
        return Resident(0x30, v, attrName);
    }

    // A file name given as UTF-16 units, written as they are (surrogates and zero units too).
    RecordBuilder& FileName(uint32_t parent, uint8_t nameSpace, const std::u16string& name, uint64_t created = 0,
                            uint64_t modified = 0)
    {
        std::vector<uint8_t> v(0x42 + 2 * name.size(), 0);
        PutIn(v, 0x00, parent, 4);
        PutIn(v, 0x06, 1, 2);
        PutIn(v, 0x08, created, 8);
        PutIn(v, 0x18, modified, 8);
        v[0x40] = static_cast<uint8_t>(name.size());
        v[0x41] = nameSpace;
        for (size_t i = 0; i < name.size(); ++i)
            PutIn(v, 0x42 + 2 * i, name[i], 2);
        return Resident(0x30, v, "");
    }

    // The value is stored in the record itself, so size must leave room for the other attributes
    // and the end marker.
    RecordBuilder& ResidentData(uint32_t size, const std::string& attrName = "")
    {
        return Resident(0x80, std::vector<uint8_t>(size, 0x61), attrName);
    }

    // The runs are given in encoded form without the closing zero byte, which NonResident() leaves
    // room for.
    RecordBuilder& NonResidentData(uint64_t realSize, const std::vector<uint8_t>& runs,
                                   const std::string& attrName = "")
    {
        return NonResident(0x80, realSize, runs, attrName);
    }

    // Says that an attribute of this type is held in file record number record.
    struct ListEntry {
        uint32_t type;
        uint32_t record;
    };
    RecordBuilder& AttributeList(const std::vector<ListEntry>& entries) { return Resident(0x20, ListValue(entries)); }
    // Returns the bare value, so the same entries can also be placed in clusters for a
    // non-resident list.
    static std::vector<uint8_t> ListValue(const std::vector<ListEntry>& entries)
    {
        std::vector<uint8_t> v;
        for (const auto& e : entries) {
            // The fixed part is 0x1A bytes, rounded up to 0x20. The name offset at 0x07 points to
            // 0x1A although the name length stays zero.
            std::vector<uint8_t> one(0x20, 0);
            PutIn(one, 0x00, e.type, 4);
            PutIn(one, 0x04, 0x20, 2);
            one[0x07] = 0x1A;
            PutIn(one, 0x10, e.record, 4);
            PutIn(one, 0x16, 1, 2);
            v.insert(v.end(), one.begin(), one.end());
        }
        return v;
    }
    // A non-resident attribute list whose entries live in the sectors of the runs.
    RecordBuilder& NonResidentAttributeList(uint64_t realSize, const std::vector<uint8_t>& runs)
    {
        return NonResident(0x20, realSize, runs, "");
    }

    // Index root named nameText with one entry whose key names parentRef as its parent.
    RecordBuilder& IndexRoot(uint32_t parentRef, uint8_t entryNameLength = 4, const std::string& nameText = "$I30")
    {
        // Root header, node header, entry header, a key with room for four UTF-16 units, and a
        // closing entry: 0x8A bytes in all.
        std::vector<uint8_t> v(0x10 + 0x10 + 0x10 + 0x42 + 8 + 0x10, 0);
        PutIn(v, 0x00, 0x30, 4); // indexed attribute: file name
        PutIn(v, 0x04, 1, 4);
        PutIn(v, 0x08, 4096, 4);
        v[0x0C] = 1;
        PutIn(v, 0x10, 0x10, 4); // first entry, relative to the node header
        // Used and allocated sizes count from the node header at 0x10, so both are 0x8A - 0x10 =
        // 0x7A.
        PutIn(v, 0x14, v.size() - 0x10, 4);
        PutIn(v, 0x18, v.size() - 0x10, 4);
        const size_t e = 0x20;
        PutIn(v, e + 0x00, 40, 4); // the file the entry names
        PutIn(v, e + 0x08, 0x42 + 8 + 0x10, 2);
        PutIn(v, e + 0x0A, 0x42 + 8, 2);
        PutIn(v, e + 0x10, parentRef, 4);
        // Only the length byte follows entryNameLength. The key keeps its room for four units, so
        // another value states a length that differs from the space present.
        v[e + 0x10 + 0x40] = entryNameLength;
        v[e + 0x10 + 0x41] = 1;
        return Resident(0x90, v, nameText);
    }

    // The real size is one block of 4096 bytes, the block size that IndexRoot() declares.
    RecordBuilder& IndexAllocation(const std::vector<uint8_t>& runs, const std::string& nameText = "$I30")
    {
        return NonResident(0xA0, 4096, runs, nameText);
    }

    // Any resident attribute.
    RecordBuilder& Resident(uint32_t type, const std::vector<uint8_t>& value, const std::string& attrName = "")
    {
        const size_t nameBytes = 2 * attrName.size();
        // The name follows the 0x18-byte header and the value starts at the next 8-byte boundary.
        // With "$I30" that is 0x18 + 8 = 0x20, and a value of 0x8A bytes then gives a length of
        // 0xB0.
        const size_t valueAt = Align(0x18 + nameBytes);
        const size_t length = Align(valueAt + value.size());
        Put32(pos_, type);
        Put32(pos_ + 4, static_cast<uint32_t>(length));
        bytes_[pos_ + 8] = 0;
        bytes_[pos_ + 9] = static_cast<uint8_t>(attrName.size());
        Put16(pos_ + 0x0A, 0x18);
        Put16(pos_ + 0x0E, id_++);
        Put32(pos_ + 0x10, static_cast<uint32_t>(value.size()));
        Put16(pos_ + 0x14, static_cast<uint16_t>(valueAt));
        for (size_t i = 0; i < attrName.size(); ++i)
            bytes_[pos_ + 0x18 + 2 * i] = static_cast<uint8_t>(attrName[i]);
        std::memcpy(bytes_.data() + pos_ + valueAt, value.data(), value.size());
        // Keeps the start of this attribute before pos_ moves on, so a test can patch its header
        // through LastAttribute().
        last_ = pos_;
        pos_ += length;
        return *this;
    }

    RecordBuilder& NonResident(uint32_t type, uint64_t realSize, const std::vector<uint8_t>& runs,
                               const std::string& attrName)
    {
        const size_t nameBytes = 2 * attrName.size();
        const size_t runsAt = Align(0x40 + nameBytes);
        // The extra byte ends the run list; it is already zero in the fresh buffer. Three run
        // bytes without a name give 0x40 + 4, rounded up to 0x48.
        const size_t length = Align(runsAt + runs.size() + 1);
        Put32(pos_, type);
        Put32(pos_ + 4, static_cast<uint32_t>(length));
        bytes_[pos_ + 8] = 1;
        bytes_[pos_ + 9] = static_cast<uint8_t>(attrName.size());
        Put16(pos_ + 0x0A, 0x40);
        Put16(pos_ + 0x0E, id_++);
        Put16(pos_ + 0x20, static_cast<uint16_t>(runsAt));
        // The allocated size is realSize rounded up to 4096-byte clusters, so 5000 becomes 8192.
        // It is not computed from the runs.
        Put64(pos_ + 0x28, (realSize + 4095) / 4096 * 4096);
        Put64(pos_ + 0x30, realSize);
        Put64(pos_ + 0x38, realSize);
        for (size_t i = 0; i < attrName.size(); ++i)
            bytes_[pos_ + 0x40 + 2 * i] = static_cast<uint8_t>(attrName[i]);
        std::memcpy(bytes_.data() + pos_ + runsAt, runs.data(), runs.size());
        last_ = pos_;
        pos_ += length;
        return *this;
    }

    // Writes the end marker; the record is then complete in memory form.
    RecordBuilder& End()
    {
        Put32(pos_, 0xFFFFFFFF);
        // Counts the four marker bytes and four more after them. pos_ stays on the marker, so an
        // attribute added after End() would overwrite it.
        Put32(0x18, static_cast<uint32_t>(pos_ + 8));
        return *this;
    }

    // Moves the sector tails into the update-sequence array, as the record is stored on disk.
    RecordBuilder& Protect(uint16_t sequence = 0x0007)
    {
        Put16(0x30, sequence);
        for (size_t k = 1; k <= bytes_.size() / 512; ++k) {
            bytes_[0x30 + 2 * k] = bytes_[512 * k - 2];
            bytes_[0x30 + 2 * k + 1] = bytes_[512 * k - 1];
            Put16(512 * k - 2, sequence);
        }
        return *this;
    }

    size_t LastAttribute() const { return last_; }
    size_t NextAttribute() const { return pos_; }
    std::vector<uint8_t>& Bytes() { return bytes_; }
    std::string String() const { return std::string(bytes_.begin(), bytes_.end()); }

    void Put16(size_t at, uint16_t v) { PutIn(bytes_, at, v, 2); }
    void Put32(size_t at, uint32_t v) { PutIn(bytes_, at, v, 4); }
    void Put64(size_t at, uint64_t v) { PutIn(bytes_, at, v, 8); }

    // Writes the low byte first whatever the host's byte order and drops bits above width. The
    // vector must already reach at + width.
    static void PutIn(std::vector<uint8_t>& v, size_t at, uint64_t value, int width)
    {
        for (int i = 0; i < width; ++i)
            v[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }

private:
    static size_t Align(size_t n) { return (n + 7) & ~size_t {7}; }
    std::vector<uint8_t> bytes_;
    size_t pos_;
    size_t last_ = 0;
    uint16_t id_ = 0;
};

} // namespace vesker::test
