// MFT file records and the lookups the engine makes inside one record.
//
// A file record begins with "FILE" and is as long as its volume says: 1,024 bytes on most
// volumes, 4,096 where the sectors are 4,096 bytes (the boot sector's byte 0x40, and the
// record's own allocated size at 0x1C). The lookups take the record as a span of that size
// (at most 4,096 bytes). Every lookup walks the record's attributes from the offset at 0x14
// and never leaves the span: the walk ends at a type of 0 or 0xFFFFFFFF, at a length of 0 or
// above the record's size, or when the next attribute would start at or beyond its last byte
// but one. Every field read inside an attribute is checked against the record first; an
// attribute whose field would lie outside is passed over, so a damaged record yields
// "not found", never a read outside the buffer.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "volume/le_bytes.h"

namespace vesker {

// The record size of most volumes, and the one taken when nothing says otherwise.
constexpr size_t kMftRecordSize = 1024;
// The largest record size taken: what volumes of 4,096-byte sectors use.
constexpr size_t kMaxMftRecordSize = 4096;

constexpr uint32_t kAttrStandardInformation = 0x10;
constexpr uint32_t kAttrAttributeList = 0x20;
constexpr uint32_t kAttrFileName = 0x30;
constexpr uint32_t kAttrData = 0x80;
constexpr uint32_t kAttrIndexRoot = 0x90;
constexpr uint32_t kAttrIndexAllocation = 0xA0;
constexpr uint32_t kAttrEnd = 0xFFFFFFFF;

// File-name namespaces (byte 0x41 of a file-name value).
constexpr uint8_t kNamespacePosix = 0;
constexpr uint8_t kNamespaceWin32 = 1;
constexpr uint8_t kNamespaceDos = 2;
constexpr uint8_t kNamespaceWin32AndDos = 3;

using RecordBytes = std::span<const uint8_t>;

// True when the bytes [pos, pos + len) lie inside a buffer of the given size.
inline bool Fits(size_t size, size_t pos, size_t len)
{
    return pos <= size && len <= size - pos;
}

// True when the buffer begins with the characters "FILE".
inline bool IsFileRecord(RecordBytes record)
{
    return record.size() >= 4 && std::memcmp(record.data(), "FILE", 4) == 0;
}

// A record size worth taking: 1,024, 2,048 or 4,096 bytes.
inline bool UsableMftRecordBytes(uint64_t bytes)
{
    return bytes == 1024 || bytes == 2048 || bytes == 4096;
}

// The record size a "FILE" header declares (allocated size at 0x1C) when it is usable and its
// update sequence array covers that many 512-byte strides; else 0.
inline uint32_t RecordBytesFromHeader(const uint8_t* header)
{
    if (std::memcmp(header, "FILE", 4) != 0)
        return 0;
    const uint32_t bytes = Le32(header + 0x1C);
    if (!UsableMftRecordBytes(bytes) || Le16(header + 0x06) != bytes / 512 + 1)
        return 0;
    return bytes;
}

// What applying the fixups found. Torn: some sector's last two bytes did not hold the sequence
// number, so that sector was written at another time than the others (the record is still
// fixed up and usable, but may mix two versions). Invalid: no header, no array, or an array cut
// short by the limits below (the entries that fit are applied).
enum class FixupResult { Applied, Torn, Invalid };

// Applies the update-sequence fixups in place to a record (size = its record size) or an index
// block (size = its allocated size). The strides are 512 bytes whatever the drive's sector size
// (a 4,096-byte record carries 8 of them, a count of 9). Entry k of the array (k >= 1) goes over
// the last two bytes of stride k - 1, while the entry lies wholly below byte 84 and the stride
// wholly inside the buffer. A stride's tail that differs from the sequence number is replaced
// all the same; the result tells the caller, who decides whether to take the record or flag it.
FixupResult ApplyFixups(uint8_t* buffer, size_t size);

// The record's size as the walk's bounds see it: the span's, taken as at least 1,024 bytes (a
// shorter span is a record cut short, whose fields are still checked against the span) and at
// most 4,096.
inline size_t RecordEnd(RecordBytes record)
{
    if (record.size() < kMftRecordSize)
        return kMftRecordSize;
    return record.size() < kMaxMftRecordSize ? record.size() : kMaxMftRecordSize;
}

// Calls visit(offset) for each attribute of the record in order, with at least the type and the
// length (8 bytes) at offset inside the record; visit returns false to end the walk.
template <typename Visit>
void WalkAttributes(RecordBytes record, Visit&& visit)
{
    const size_t limit = record.size() < kMaxMftRecordSize ? record.size() : kMaxMftRecordSize;
    const size_t end = RecordEnd(record);
    if (limit < 0x16)
        return;
    const uint8_t* r = record.data();
    size_t pos = Le16(r + 0x14);
    while (Fits(limit, pos, 8)) {
        const uint32_t type = Le32(r + pos);
        const uint32_t length = Le32(r + pos + 4);
        if (type == kAttrEnd || type == 0 || length == 0 || length > end)
            return;
        if (pos + length >= end - 1)
            return;
        if (!visit(pos))
            return;
        pos += length;
    }
}

struct FileNameInfo {
    std::string Name;          // UTF-8, every UTF-16 unit of the name's length
    uint32_t ParentNumber = 0; // low 32 bits of the parent's file reference
    uint64_t Created = 0;      // value offset 0x08
    uint64_t Modified = 0;     // value offset 0x18
    uint8_t NameSpace = 0;     // value offset 0x41
};

// The first unnamed file-name attribute whose namespace byte equals nameSpace. 1 when found (out
// filled; its Name buffer is reused between calls), else 0.
int FindFileName(RecordBytes record, uint8_t nameSpace, FileNameInfo& out);

// How a name's namespace ranks when a file's name is chosen, lower first: Win32 or Win32+DOS 0,
// POSIX 1 (every name ntfs-3g and the Linux driver write), DOS 2; any other byte -1 (no name).
int NameSpaceRank(uint8_t nameSpace);

// The file's name: among its unnamed file-name attributes the first of the best rank. 1 when
// found, else 0.
int FindBestFileName(RecordBytes record, FileNameInfo& out);

// Whether the record extends another one (its base file reference at 0x20 is set): its names
// belong to its base record's file.
inline bool IsExtensionRecord(RecordBytes record)
{
    return record.size() >= 0x24 && Le32(record.data() + 0x20) != 0;
}

// Drops the POSIX names of links. An extension record met on its own is named as before POSIX
// names were read, so that the hard links it holds for its base file do not become empty files.
void DropPosixLinks(std::vector<FileNameInfo>& links);

// The file's links: every Win32, Win32+DOS and POSIX name is a link of its own, so several hard
// links in one folder are all kept; a DOS name is the short twin of a long name in the same
// folder and counts only where its folder has no other name. The same name twice in one folder
// is one link. Links of one parent stay together, parents in the order of their first name.
// links is refilled; returns its size.
size_t FindLinkNames(RecordBytes record, std::vector<FileNameInfo>& links);

// Adds one name to links by the rule of FindLinkNames.
void AddLinkName(std::vector<FileNameInfo>& links, FileNameInfo&& name);

// The file's creation and modification times: from $STANDARD_INFORMATION (value offsets 0x00
// and 0x08), else from the first file-name attribute (value offsets 0x08 and 0x10). 1 when
// either was found (created and modified set), else 0 (both left as they were).
int FindEntryTimes(RecordBytes record, uint64_t& created, uint64_t& modified);

// Gives every link the file's own times (FindEntryTimes of record), which stand beside the
// names' copies; links are left as they are when the record has none.
void StampEntryTimes(RecordBytes record, std::vector<FileNameInfo>& links);

// The size of the first unnamed $DATA attribute: the 64-bit real size when non-resident, the
// 32-bit value length when resident. 1 when found, else 0.
int FindDataSize(RecordBytes record, uint64_t& size, uint16_t* flags = nullptr);

// A named $DATA attribute (an alternate data stream): its name in UTF-8, its size as for the
// unnamed one, its flags (non-resident only, else 0).
struct NamedStream {
    std::string Name;
    uint64_t Size = 0;
    uint16_t Flags = 0;
};

// The named $DATA attributes of a record, in record order, each name once; a name that does not
// lie inside its attribute is passed over.
std::vector<NamedStream> FindNamedStreams(RecordBytes record);

// Offset in the record of the first attribute of the given type named "$I30" (name at 0x40 for
// the index allocation, at 0x18 otherwise; low bytes compared), or 0.
uint32_t FindIndexAttribute(RecordBytes record, uint32_t type);

// The directory's own record number, read as the parent reference of the first entry of its
// $I30 index root; 0 when there is no such entry or the reference is 0xFFFFFFFF.
uint32_t DirectoryNumberFromIndexRoot(RecordBytes record);

// The first-run cluster offset of the $I30 index allocation's run list as a signed number (an
// offset field of 1 to 4 bytes), or 0.
int32_t FirstIndexCluster(RecordBytes record);

// The MFT record numbers that make up one file: its own first, then those of its resident
// attribute list, in list order, duplicates kept. At most 50; more are dropped.
struct FileRecordSet {
    static constexpr size_t kMaxNumbers = 50;
    std::array<uint32_t, kMaxNumbers> Numbers {};
    size_t Count = 0;
    void Clear() { Count = 0; }
    bool Add(uint32_t number)
    {
        if (Count >= kMaxNumbers)
            return false;
        Numbers[Count++] = number;
        return true;
    }
};

// Appends the record numbers of the record's first resident attribute list to set (a
// non-resident list is passed over). An entry of type 0 or 0xFFFFFFFF, of length 0 or not
// below the record's last byte, or reaching beyond the record ends the list.
void CollectListedRecords(RecordBytes record, FileRecordSet& set);

} // namespace vesker
