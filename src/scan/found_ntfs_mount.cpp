// NTFS advanced mount: a copy of the sweep's folders of one file system into the NTFS folder
// list, with a made-up folder ("DirN", as the standard scan names them) for each parent record
// that is gone. Record numbers need not be unique here (the identification may number two records
// alike); the tree building places each folder once, so such lists still give a finite tree.
#include "scan/found_ntfs_mount.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ntfs/ntfs_record.h"
#include "ntfs/ntfs_runs.h"
#include "scan/sweep_session.h"

namespace vesker {

namespace {

// The first four metafiles' records are kept twice, in the MFT and in $MFTMirr, and a sweep
// finds both. The one at its place in the MFT stays (record r lies r record sizes after the
// MFT's start: 2 × r sectors for records of 1,024 bytes, 8 × r for 4,096); without a known MFT
// start, the first found.
void MarkMirrorCopies(SweepSession& session)
{
    static const char* const kMirrored[4] = {"$MFT", "$MFTMirr", "$LogFile", "$Volume"};
    const VolumeParams& v = session.Volume;
    std::unordered_map<std::string, std::vector<SweepFileEntry*>> byName;
    for (SweepFileEntry& f : session.Sweep.SweepFiles) {
        f.MirrorCopy = false;
        if (f.ParentNumber == kNtfsRootRecord && v.ClusterBase < f.RecordSector && f.RecordSector <= v.VolumeEnd &&
            !f.Name.empty() && f.Name[0] == '$')
            byName[f.Name].push_back(&f);
    }
    for (uint32_t r = 0; r < 4; ++r) {
        const auto it = byName.find(kMirrored[r]);
        if (it == byName.end() || it->second.size() < 2)
            continue;
        SweepFileEntry* keep = it->second.front();
        const uint64_t mft = v.MftStart > 0 ? static_cast<uint64_t>(v.MftStart) : 0;
        for (SweepFileEntry* f : it->second)
            for (const uint64_t recordSectors : {2u, 4u, 8u})
                if (mft != 0 && f->RecordSector == mft + recordSectors * r)
                    keep = f;
        for (SweepFileEntry* f : it->second)
            f->MirrorCopy = f != keep;
    }
}

bool InVolume(const VolumeParams& v, uint64_t sector)
{
    return v.ClusterBase < sector && sector <= v.VolumeEnd;
}

// The spread records of the file system, by number, for the lookups below and the recovery's.
void IndexSpreadRecords(SweepSession& session)
{
    SweepResults& r = session.Sweep;
    r.SpreadByNumber.clear();
    for (uint32_t i = 0; i < r.SpreadRecords.size(); ++i)
        if (r.SpreadRecords[i].RecordNumber != 0 && InVolume(session.Volume, r.SpreadRecords[i].RecordSector))
            r.SpreadByNumber.emplace_back(r.SpreadRecords[i].RecordNumber, i);
    std::sort(r.SpreadByNumber.begin(), r.SpreadByNumber.end());
}

// A file whose names, data or streams lie in extension records: its base record's attribute
// list names them, and those the sweep found (extension records of this base) are read with it,
// as the standard mount reads them through the MFT. Its entries replace those the sweep made of
// the base record alone. Each base record is put together once, by the first mount that holds it.
void ListSpreadFiles(SweepSession& session, StopToken stop)
{
    SweepResults& r = session.Sweep;
    std::unordered_set<uint64_t> replaced;
    std::vector<SweepFileEntry> added;
    // Each record is read at the size its header declares: 4,096 bytes on volumes of
    // 4,096-byte sectors.
    std::array<uint8_t, kMaxMftRecordSize> baseBuffer {};
    std::array<uint8_t, kMaxMftRecordSize> otherBuffer {};
    std::vector<FileNameInfo> links, found;
    std::vector<std::string> streamNames;
    FileRecordSet set;
    for (SpreadRecordEntry& b : r.SpreadRecords) {
        if (stop.Requested())
            break;
        const bool file = b.Flags == 0 || b.Flags == 1;
        if (b.Listed || b.BaseNumber != 0 || b.RecordNumber == 0 || !file || !InVolume(session.Volume, b.RecordSector))
            continue;
        b.Listed = true;
        uint32_t baseBytes = 0;
        if (ReadMftRecordOfItsSize(session, b.RecordSector, baseBuffer.data(), baseBytes) != 1)
            continue;
        const RecordBytes base(baseBuffer.data(), baseBytes);
        if (!IsFileRecord(base))
            continue;
        set.Clear();
        set.Add(b.RecordNumber);
        CollectListedRecords(base, set);
        if (set.Count == 1)
            CollectStreamedListedRecords(session, base, set);

        // The records of the set that were found: the base itself, then its extension records.
        std::vector<std::pair<uint64_t, std::vector<uint8_t>>> records;
        records.emplace_back(b.RecordSector, std::vector<uint8_t>(base.begin(), base.end()));
        for (size_t k = 1; k < set.Count; ++k) {
            const uint32_t number = set.Numbers[k];
            bool seen = number == b.RecordNumber;
            for (size_t j = 1; j < k && !seen; ++j)
                seen = set.Numbers[j] == number;
            if (seen)
                continue;
            const std::optional<uint64_t> sector = SweptRecordSector(r, number, b.RecordNumber);
            uint32_t otherBytes = 0;
            if (!sector || ReadMftRecordOfItsSize(session, *sector, otherBuffer.data(), otherBytes) != 1)
                continue;
            const RecordBytes other(otherBuffer.data(), otherBytes);
            if (!IsFileRecord(other))
                continue;
            records.emplace_back(*sector, std::vector<uint8_t>(other.begin(), other.end()));
        }

        links.clear();
        for (const auto& [sector, bytes] : records) {
            FindLinkNames(bytes, found);
            for (FileNameInfo& name : found)
                AddLinkName(links, std::move(name));
        }
        if (links.empty())
            continue;
        StampEntryTimes(base, links);
        uint64_t size = 0;
        uint16_t dataFlags = 0;
        uint64_t dataSector = b.RecordSector;
        for (const auto& [sector, bytes] : records)
            if (FindDataSize(bytes, size, &dataFlags)) {
                dataSector = sector;
                break;
            }
        const uint32_t deleted = b.Flags == 0 ? 1 : 0;
        replaced.insert(b.RecordSector);
        for (const FileNameInfo& link : links) {
            SweepFileEntry f;
            f.Name = link.Name;
            f.RecordSector = dataSector;
            f.ParentNumber = link.ParentNumber;
            f.RecordNumber = b.RecordNumber;
            f.Created = link.Created;
            f.Modified = link.Modified;
            f.Size = size;
            f.Deleted = deleted;
            f.DataFlags = dataFlags;
            added.push_back(std::move(f));
        }
        streamNames.clear();
        for (const auto& [sector, bytes] : records)
            for (NamedStream& st : FindNamedStreams(bytes)) {
                if (std::find(streamNames.begin(), streamNames.end(), st.Name) != streamNames.end())
                    continue;
                streamNames.push_back(st.Name);
                for (const FileNameInfo& link : links) {
                    SweepFileEntry f;
                    f.Name = link.Name + ":" + st.Name;
                    f.RecordSector = sector;
                    f.ParentNumber = link.ParentNumber;
                    f.RecordNumber = b.RecordNumber;
                    f.Created = link.Created;
                    f.Modified = link.Modified;
                    f.Size = st.Size;
                    f.Deleted = deleted;
                    f.DataFlags = st.Flags;
                    f.StreamName = st.Name;
                    added.push_back(std::move(f));
                }
            }
    }
    if (replaced.empty())
        return;
    std::erase_if(r.SweepFiles, [&](const SweepFileEntry& f) { return replaced.count(f.RecordSector) != 0; });
    for (SweepFileEntry& f : added)
        r.SweepFiles.push_back(std::move(f));
}

} // namespace

std::optional<uint64_t> SweptRecordSector(const SweepResults& sweep, uint32_t number, uint32_t baseNumber)
{
    const auto& index = sweep.SpreadByNumber;
    auto it = std::lower_bound(index.begin(), index.end(), std::make_pair(number, uint32_t {0}));
    for (; it != index.end() && it->first == number; ++it) {
        const SpreadRecordEntry& e = sweep.SpreadRecords[it->second];
        // The base itself, or an extension record of that base: another file's record of the
        // same number (an older MFT left on the disk) is not taken.
        if (number == baseNumber ? e.BaseNumber == 0 : e.BaseNumber == baseNumber)
            return e.RecordSector;
    }
    return std::nullopt;
}

void ReadFoundNtfsVolume(SweepSession& session, ProgressSink& progress, StopToken stop, LostFolderScope scope)
{
    session.Ntfs = NtfsLists {};
    session.Sweep.SweepFileParents.Clear();
    progress.Status("Extracting entries for the file system");

    MarkMirrorCopies(session);
    IndexSpreadRecords(session);
    ListSpreadFiles(session, stop);
    const int16_t fs = session.FoundFsPosition;
    for (const SweepFolderEntry& e : session.Sweep.SweepFolders) {
        if (e.FsNumber != fs || e.RecordNumber == kNtfsRootRecord || e.Name == ".")
            continue;
        AddNtfsFolder(session, e.Name, e.RecordNumber, e.ParentNumber, e.Created, e.Modified, 0, e.Deleted);
    }
    uint32_t counter = AddLostFolders(session, progress, stop, 0, scope);

    // The sweep's files are not in the NTFS file list that the lost-folder pass reads: a file of
    // this volume whose parent record is gone gets the same made-up folder under the root (one
    // per missing parent, numbered on), rather than belonging to no folder at all.
    const VolumeParams& v = session.Volume;
    NtfsLists& lists = session.Ntfs;
    for (const SweepFileEntry& f : session.Sweep.SweepFiles) {
        if (stop.Requested())
            break;
        if (!(v.ClusterBase < f.RecordSector && f.RecordSector <= v.VolumeEnd) || f.MirrorCopy)
            continue;
        if (f.ParentNumber == kNtfsRootRecord || lists.FolderByRecord.count(f.ParentNumber))
            continue;
        AddNtfsFolder(session, "Dir" + std::to_string(counter), f.ParentNumber, kNtfsRootRecord, 0, 0, 0, 0);
        ++counter;
    }
}

} // namespace vesker
