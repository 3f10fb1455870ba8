// The NTFS sweep's handlers: MFT records and index blocks met in the range.
//
// A record is taken at the size its header declares (allocated size at 0x1C: 1,024 bytes, or
// 4,096 on volumes of 4,096-byte sectors) with its fixups applied; only its own attributes are
// looked at. The records of a file spread over several (a base record with an attribute list,
// its extension records) are noted as well: the advanced mount puts such a file together. Names
// are chosen Win32 or Win32+DOS, then POSIX, then DOS; a file is taken once per parent its names
// (hard links) point at. An index block's size comes from its header (allocated size of the
// entries + 24) and is refused above 64 KiB; the first entry's position is read from the block
// and must lie inside it, so a damaged header is passed over rather than followed outside the
// buffer.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "disk/sector_reader.h"
#include "ntfs/ntfs_record.h"
#include "scan/index_entries.h"
#include "scan/sweep.h"
#include "scan/sweep_internal.h"
#include "scan/sweep_session.h"

namespace vesker {
namespace {

constexpr size_t kMaxIndexBlock = 65536;

// The record's own number (header offset 44), which a FILE record holds when its update
// sequence array starts at 48 or later (the header written since NTFS 3.1); 0 when it has none.
uint32_t OwnRecordNumber(const uint8_t* record)
{
    constexpr size_t kUsaOffset = 0x04;
    constexpr size_t kNumberOffset = 0x2C;
    if (Le16(record + kUsaOffset) < kNumberOffset + 4)
        return 0;
    return Le32(record + kNumberOffset);
}

bool EqualsIgnoringCase(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool HasAttributeList(RecordBytes record)
{
    bool found = false;
    WalkAttributes(record, [&](size_t at) {
        found = Le32(record.data() + at) == kAttrAttributeList;
        return !found;
    });
    return found;
}

} // namespace

void OnMftRecordFound(SweepSession& session, uint64_t sector, const uint8_t* recordBytes, uint32_t recordSize)
{
    // Reused from record to record: the sweep may meet millions of them.
    thread_local std::array<uint8_t, kMaxMftRecordSize> record;
    thread_local std::vector<FileNameInfo> links;
    const size_t length = UsableMftRecordBytes(recordSize) ? recordSize : kMftRecordSize;
    if (recordBytes) {
        std::memcpy(record.data(), recordBytes, length);
    } else {
        std::fill_n(record.data(), length, 0);
        ReadSectors(session, sector, static_cast<uint32_t>(length / 512), record.data());
    }
    // A torn record is taken as it is: the sweep looks for what is left, not for clean copies.
    ApplyFixups(record.data(), length);
    const RecordBytes bytes(record.data(), length);
    FindLinkNames(bytes, links);
    const bool extension = IsExtensionRecord(bytes);
    // The records of a file spread over several, whatever they hold: the advanced mount lists
    // and reads such a file from all of them.
    if (extension || HasAttributeList(bytes))
        session.Sweep.SpreadRecords.push_back(
            {sector, OwnRecordNumber(record.data()), extension ? Le32(record.data() + 0x20) : 0, record[0x16], false});
    if (extension)
        DropPosixLinks(links);
    if (links.empty())
        return;

    // The file's own times stand in $STANDARD_INFORMATION, beside the names' copies.
    StampEntryTimes(bytes, links);

    SweepResults& r = session.Sweep;
    const uint8_t flags = record[0x16];
    if (flags == 3 || flags == 2) {
        // A folder has one name: the best of its links.
        const FileNameInfo* best = &links[0];
        for (const FileNameInfo& l : links)
            if (NameSpaceRank(l.NameSpace) < NameSpaceRank(best->NameSpace))
                best = &l;
        const FileNameInfo& name = *best;
        SweepFolderEntry f;
        f.Name = name.Name;
        f.RecordSector = sector;
        f.ParentNumber = name.ParentNumber;
        if (EqualsIgnoringCase(name.Name, "."))
            f.RecordNumber = 5;
        else if (EqualsIgnoringCase(name.Name, "$Extend"))
            f.RecordNumber = 11;
        else
            f.RecordNumber = OwnRecordNumber(record.data());
        // Records written before the header kept their number: the index root's first entry
        // names its folder, but only while the folder still has children.
        if (f.RecordNumber == 0)
            f.RecordNumber = DirectoryNumberFromIndexRoot(bytes);
        f.FsNumber = 0;
        f.Created = name.Created;
        f.Modified = name.Modified;
        f.IndexCluster = FirstIndexCluster(bytes);
        f.Deleted = flags == 2 ? 1 : 0;
        r.SweepFolders.push_back(std::move(f));
        ++r.FolderFoundCount;
    } else if (flags == 1 || flags == 0) {
        uint64_t size = 0;
        uint16_t dataFlags = 0;
        const uint64_t dataSize = FindDataSize(bytes, size, &dataFlags) ? size : 0;
        for (const FileNameInfo& name : links) {
            SweepFileEntry f;
            f.Name = name.Name;
            f.RecordSector = sector;
            f.ParentNumber = name.ParentNumber;
            // The id every road gives the file (0 where the header keeps no number).
            f.RecordNumber = OwnRecordNumber(record.data());
            f.Created = name.Created;
            f.Modified = name.Modified;
            f.Size = dataSize;
            f.FsNumber = 0;
            f.Deleted = flags == 0 ? 1 : 0;
            f.DataFlags = dataFlags;
            r.SweepFiles.push_back(std::move(f));
            ++r.FileFoundCount;
        }
        // Alternate data streams, beside their file as "name:stream".
        for (NamedStream& st : FindNamedStreams(bytes))
            for (const FileNameInfo& name : links) {
                SweepFileEntry f;
                f.Name = name.Name + ":" + st.Name;
                f.RecordSector = sector;
                f.ParentNumber = name.ParentNumber;
                f.RecordNumber = OwnRecordNumber(record.data());
                f.Created = name.Created;
                f.Modified = name.Modified;
                f.Size = st.Size;
                f.Deleted = flags == 0 ? 1 : 0;
                f.DataFlags = st.Flags;
                f.StreamName = st.Name;
                r.SweepFiles.push_back(std::move(f));
                ++r.FileFoundCount;
            }
    }
}

void OnIndexBlockFound(SweepSession& session, uint64_t sector, const uint8_t* firstSector, size_t available)
{
    thread_local std::vector<uint8_t> block;
    // Computed in 64 bits: an allocated size near 2^32 must not wrap to a tiny block.
    const uint64_t size = uint64_t {Le32(firstSector + 0x20)} + 24;
    if (size > kMaxIndexBlock)
        return;
    const uint32_t sectors = static_cast<uint32_t>(size / 512);
    block.assign(static_cast<size_t>(size), 0);
    const size_t whole = static_cast<size_t>(sectors) * 512;
    if (available >= whole)
        std::memcpy(block.data(), firstSector, whole);
    else
        ReadSectors(session, sector, sectors, block.data());
    ApplyFixups(block.data(), block.size());
    if (!Fits(block.size(), 0x18, 4))
        return;
    const uint32_t vcn = Le32(block.data() + 0x10);
    const uint64_t entry = 0x18 + uint64_t {Le32(block.data() + 0x18)};
    if (entry > block.size() || !Fits(block.size(), static_cast<size_t>(entry) + 16, 4))
        return;
    const uint32_t directory = Le32(block.data() + entry + 16);
    if (directory < 5 || directory == 0xFFFFFFFFu)
        return;
    IndexBlockEntry e;
    e.RecordSector = sector;
    e.DirectoryNumber = directory;
    e.Vcn = vcn;
    e.FsNumber = -1;
    e.SectorCount = static_cast<uint8_t>(sectors);
    SweepResults& r = session.Sweep;
    r.IndexBlocks.push_back(e);
    ++r.IndexBlockCount;

    // Its directory entries for the identification, which looks at the block's whole sectors
    // only: the same bytes unless the block ends inside a sector.
    const uint8_t* walked = block.data();
    if (whole != block.size()) {
        thread_local std::vector<uint8_t> sectorsOnly;
        sectorsOnly.assign(whole, 0);
        if (available >= whole)
            std::memcpy(sectorsOnly.data(), firstSector, whole);
        else
            ReadSectors(session, sector, sectors, sectorsOnly.data());
        ApplyFixups(sectorsOnly.data(), whole);
        walked = sectorsOnly.data();
    }
    if (r.IndexDirFirst.empty())
        r.IndexDirFirst.push_back(0);
    thread_local std::string name;
    ForEachDirectoryEntry(walked, whole, name, [&r](uint32_t record, uint32_t parent, uint64_t created,
                                                    const std::string& n) {
        IndexDirEntry d;
        d.Created = created;
        d.NameStart = r.IndexDirNames.size();
        d.NameBytes = static_cast<uint32_t>(n.size());
        d.RecordNumber = record;
        d.ParentNumber = parent;
        r.IndexDirNames += n;
        r.IndexDirEntries.push_back(d);
    });
    r.IndexDirFirst.push_back(r.IndexDirEntries.size());
}

void ExamineNtfsSector(SweepSession& session, const uint8_t* s, size_t available, uint64_t lba)
{
    // Most sectors are none of these, told by their first bytes alone: the signature at the
    // sector's end is looked at only for the few that could be one (it is another cache line).
    const bool file = std::memcmp(s, "FILE", 4) == 0;
    const bool index = !file && std::memcmp(s, "INDX", 4) == 0;
    if (!file && !index && std::memcmp(s + 3, "NTFS", 4) != 0)
        return;
    if (s[510] == 0x55 && s[511] == 0xAA) {
        if (std::memcmp(s + 3, "NTFS", 4) == 0) {
            ++session.Sweep.BootSectorCount;
            session.Sweep.BootSectorList.push_back(lba);
        }
        return;
    }
    if (file) {
        // No boot sector is known here: the record's own header gives its size.
        const uint32_t size = Le32(s + 0x1C);
        if (UsableMftRecordBytes(size))
            OnMftRecordFound(session, lba, available >= size ? s : nullptr, size);
        return;
    }
    if (index)
        OnIndexBlockFound(session, lba, s, available);
}

} // namespace vesker
