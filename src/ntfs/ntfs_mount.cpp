// Slot n of the MFT's runs (one record size each, counted whether valid or not) is record n, which
// matches the numbering parent references use. Records without "FILE", without a name (Win32,
// Win32+DOS, POSIX or DOS, chosen in that order), or that cannot be read are passed over
// silently. A file is listed once per parent folder its names (hard links) point at, each entry
// with the same data. Records named by a resident
// attribute list are read only for the files that have one. Missing parents are found through
// the record-number index, so the lost-folder pass is linear in the number of entries.
#include "ntfs/ntfs_mount.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "disk/sector_reader.h"
#include "model/mount_session.h"
#include "ntfs/ntfs_record.h"
#include "ntfs/ntfs_runs.h"

namespace vesker {

namespace {

constexpr uint8_t kDirectoryInUse = 3;
constexpr uint8_t kDirectoryNotInUse = 2;
constexpr uint8_t kFileNotInUse = 0;

// Sets the bar only when the shown percentage changes; the bar shows at most 99 while a job runs.
class Progress {
public:
    explicit Progress(ProgressSink& sink) : sink_(sink) {}
    void Show(uint64_t done, uint64_t total)
    {
        uint64_t percent = total == 0 ? 0 : done / total;
        if (percent > 99)
            percent = 99;
        if (static_cast<int>(percent) != shown_) {
            shown_ = static_cast<int>(percent);
            sink_.Percent(shown_);
        }
    }

private:
    ProgressSink& sink_;
    int shown_ = -1;
};

// The records of one file, fetched by number: the first of its set is the record in hand, the
// others are read through the MFT's runs.
class RecordFetcher {
public:
    RecordFetcher(MountSession& session, const uint8_t* inHand) : session_(session), inHand_(inHand) {}
    void SetInHandSector(uint64_t sector) { inHandSector_ = sector; }
    // The record at position k of the set, or null when the runs do not reach its number.
    const uint8_t* Fetch(const FileRecordSet& set, size_t k, uint64_t& sector)
    {
        if (k == 0) {
            sector = inHandSector_;
            return inHand_;
        }
        const uint32_t bytes = session_.MftRecordBytes;
        auto located = MftRecordSector(session_.MftRunList, set.Numbers[k], bytes / 512);
        if (!located)
            return nullptr;
        sector = *located;
        ReadMftRecord(session_, sector, other_.data(), bytes);
        return other_.data();
    }

private:
    MountSession& session_;
    const uint8_t* inHand_;
    uint64_t inHandSector_ = 0;
    std::array<uint8_t, kMaxMftRecordSize> other_ {};
};

// Whether the record number at position k of the set came earlier in it (a list names one
// record once per attribute it holds).
bool SeenBefore(const FileRecordSet& set, size_t k)
{
    for (size_t j = 0; j < k; ++j)
        if (set.Numbers[j] == set.Numbers[k])
            return true;
    return false;
}

// Adds the links of one record to those of the file, by the rule of one record's links.
void MergeLinks(std::vector<FileNameInfo>& links, std::vector<FileNameInfo>& more)
{
    for (FileNameInfo& m : more)
        AddLinkName(links, std::move(m));
}

// Whoever filled the list, the index must answer for every folder in it.
void IndexFolderRecords(NtfsLists& lists)
{
    lists.FolderByRecord.clear();
    lists.FolderByRecord.reserve(lists.NtfsFolderList.size());
    for (size_t i = 0; i < lists.NtfsFolderList.size(); ++i)
        lists.FolderByRecord[lists.NtfsFolderList[i].RecordNumber].push_back(i);
}

} // namespace

void CollectStreamedListedRecords(MountSession& session, RecordBytes record, FileRecordSet& set)
{
    constexpr size_t kMaxListBytes = 256 * 1024;
    const uint8_t* r = record.data();
    const VolumeParams& v = session.Volume;
    size_t attr = Le16(r + 0x14);
    while (attr + 0x40 <= record.size()) {
        const uint32_t type = Le32(r + attr);
        const uint32_t len = Le32(r + attr + 4);
        if (type == 0 || type == kAttrEnd || len == 0 || len > record.size() - attr)
            return;
        if (type == kAttrAttributeList)
            break;
        attr += len;
    }
    if (attr + 0x40 > record.size() || Le32(r + attr) != kAttrAttributeList || r[attr + 8] != 1)
        return;
    RunList runs;
    ReadRunList(record, attr + Le16(r + attr + 0x20), attr + Le32(r + attr + 4), v.ClusterBase, v.SectorsPerCluster,
                runs, 64);
    const size_t real = std::min<size_t>(static_cast<size_t>(Le64(r + attr + 0x30)), kMaxListBytes);
    std::vector<uint8_t> list;
    for (size_t k = 0; k < runs.RunCount() && list.size() < real; ++k)
        for (uint32_t s = 0; s < runs.RunLength[k] && list.size() < real; ++s) {
            const size_t at = list.size();
            list.resize(at + 512, 0);
            if (runs.RunStart[k] != 0)
                ReadSectors(session, runs.RunStart[k] + s, 1, list.data() + at); // a failed read stays zero
        }
    list.resize(std::min(list.size(), real));
    for (size_t pos = 0; pos + 0x14 <= list.size();) {
        const size_t length = Le16(list.data() + pos + 4);
        if (length == 0 || Le32(list.data() + pos) == 0)
            break;
        if (!set.Add(Le32(list.data() + pos + 0x10)))
            break;
        pos += length;
    }
}

void AddNtfsFolder(MountSession& session, const std::string& name, uint32_t recordNumber, uint32_t parentNumber,
                   uint64_t created, uint64_t modified, TreeItem treeItem, uint32_t deleted)
{
    NtfsLists& lists = session.Ntfs;
    NtfsFolderEntry entry;
    entry.Name = name;
    entry.RecordNumber = recordNumber;
    entry.ParentNumber = parentNumber;
    entry.Created = created;
    entry.Modified = modified;
    entry.TreeItem = treeItem;
    entry.Deleted = deleted;
    lists.FolderByRecord[recordNumber].push_back(lists.NtfsFolderList.size());
    lists.NtfsFolderList.push_back(std::move(entry));
    ++lists.NtfsFolderCount;
}

void AddNtfsFile(MountSession& session, uint64_t dataRecordSector, const std::string& name, uint32_t recordNumber,
                 uint32_t parentNumber, uint64_t created, uint64_t modified, uint32_t deleted, uint64_t size)
{
    NtfsFileEntry entry;
    entry.Name = name;
    entry.RecordNumber = recordNumber;
    entry.ParentNumber = parentNumber;
    entry.Created = created;
    entry.Modified = modified;
    entry.Size = size;
    entry.Deleted = deleted;
    entry.DataRecordSector = dataRecordSector;
    session.Ntfs.NtfsFileList.push_back(std::move(entry));
}

uint32_t AddLostFolders(MountSession& session, ProgressSink& sink, StopToken stop, uint32_t counter,
                        LostFolderScope scope)
{
    sink.Status("Searching For Lost Data");
    NtfsLists& lists = session.Ntfs;
    IndexFolderRecords(lists);
    Progress progress(sink);

    auto giveLostFolder = [&](uint32_t parent) {
        if (lists.FolderByRecord.count(parent))
            return;
        AddNtfsFolder(session, "Dir" + std::to_string(counter), parent, kNtfsRootRecord, 0, 0, 0, 0);
        ++counter;
    };

    // Lost folders are appended to the list being walked and met later; their parent is the root.
    uint64_t k = 0;
    for (size_t i = 0; i < lists.NtfsFolderList.size(); ++i) {
        if (stop.Requested())
            break;
        progress.Show(k, lists.NtfsFolderCount);
        const uint32_t parent = lists.NtfsFolderList[i].ParentNumber;
        if (parent == kNtfsRootRecord)
            continue;
        k += 100;
        giveLostFolder(parent);
    }

    if (scope == LostFolderScope::FoldersAndFiles) {
        k = 0;
        for (size_t i = 0; i < lists.NtfsFileList.size(); ++i) {
            if (stop.Requested())
                break;
            progress.Show(k, lists.NtfsFileCount);
            const uint32_t parent = lists.NtfsFileList[i].ParentNumber;
            if (parent == kNtfsRootRecord)
                continue;
            k += 100;
            giveLostFolder(parent);
        }
    }
    return counter;
}

int ReadNtfsVolume(MountSession& session, ProgressSink& sink, StopToken stop)
{
    // Move-assigning empty lists gives their memory back, as a new mount needs.
    session.Ntfs = NtfsLists {};
    session.Unreadable = {};
    const VolumeParams& volume = session.Volume;
    MftBootstrap how;
    BuildMftRunList(session, volume.ClusterBase, volume.MftStart, volume.SectorsPerCluster, session.MftRunList,
                    volume.MftMirrorStart, &how, &session.MftRecordBytes);
    session.Unreadable.MftRecord0FromMirror = how.fromMirror;
    // The copy of record 0 put the MFT where the boot sector does, or told where it is when the
    // volume's parameters could not.
    if (how.fromMirror)
        session.Volume.MftStart = static_cast<int64_t>(how.mftSector);
    const RunList& runs = session.MftRunList;
    if (runs.RunCount() == 0) {
        // Without the MFT's own record (or the root's, which vouches for its place) nothing can
        // be listed; one that cannot be read is a loss to say, not an empty volume. The volume's
        // parameters leave MftStart at 0 when record 0 was not found where the boot sector says.
        std::array<uint8_t, kMaxMftRecordSize> probe {};
        const uint64_t mft = static_cast<uint64_t>(volume.MftStart);
        const uint32_t perRecord = session.MftRecordBytes / 512;
        if (mft == 0)
            ++session.Unreadable.MftRecords;
        else
            for (const uint64_t at : {mft, mft + 5 * perRecord})
                if (ReadSectors(session, at, perRecord, probe.data()) != 1)
                    ++session.Unreadable.MftRecords;
    }

    NtfsLists& lists = session.Ntfs;
    const uint64_t total = runs.TotalSectors();
    uint64_t sectorsRead = 0;
    uint32_t n = 0;
    Progress progress(sink);
    const uint32_t recordBytes = session.MftRecordBytes;
    const uint32_t perRecord = recordBytes / 512;
    std::array<uint8_t, kMaxMftRecordSize> record {};
    const RecordBytes inHand(record.data(), recordBytes);
    FileRecordSet set;
    std::vector<FileNameInfo> links;
    std::vector<FileNameInfo> found;
    RecordFetcher fetcher(session, record.data());
    const std::string totalText = std::to_string(total);
    std::string status;

    const uint64_t driveSectors = DriveSectors(session);
    for (size_t r = 0; r < runs.RunCount() && !stop.Requested(); ++r) {
        const uint64_t start = runs.RunStart[r];
        const uint64_t length = runs.RunLength[r];
        for (uint64_t i = 0; i < length; i += perRecord) {
            if (stop.Requested())
                break;
            const uint64_t sector = start + i;
            if (driveSectors != 0 && sector + perRecord > driveSectors) {
                // Slots past the drive's end cannot be read: they are counted as unreadable in
                // one step (a damaged record 0 may claim an MFT of billions of records).
                const uint64_t slots = (length - i + perRecord - 1) / perRecord;
                n += static_cast<uint32_t>(slots);
                sectorsRead += perRecord * slots;
                i += perRecord * slots - perRecord;
                continue;
            }
            sectorsRead += perRecord;
            sink.Field(ProgressField::Value3, std::to_string(sector));
            std::memset(record.data(), 0, recordBytes);
            int read = ReadSectors(session, sector, perRecord, record.data());
            if (n == 0 && how.fromMirror && (!read || !IsFileRecord(inHand))) {
                // $MFT's own entry, from the copy its runs came from.
                std::memset(record.data(), 0, recordBytes);
                read = ReadSectors(session, how.mirrorSector, perRecord, record.data());
            }
            if (!read) {
                ++session.Unreadable.MftRecords;
                ++n;
                continue;
            }
            if (!IsFileRecord(inHand)) {
                ++n;
                continue;
            }
            // A torn record is read as it is: it is the best copy of the entry there is.
            ApplyFixups(record.data(), recordBytes);
            set.Clear();
            set.Add(n);
            CollectListedRecords(inHand, set);
            if (set.Count == 1)
                CollectStreamedListedRecords(session, inHand, set);
            const uint8_t flags = record[0x16];
            const bool folder = flags == kDirectoryInUse || flags == kDirectoryNotInUse;

            fetcher.SetInHandSector(sector);
            // The names of every record of the set: each hard link once, a short name only
            // where its folder has no long one.
            links.clear();
            for (size_t k = 0; k < set.Count; ++k) {
                if (SeenBefore(set, k))
                    continue;
                uint64_t at = 0;
                if (const uint8_t* rec = fetcher.Fetch(set, k, at)) {
                    FindLinkNames(RecordBytes(rec, recordBytes), found);
                    MergeLinks(links, found);
                }
            }
            if (IsExtensionRecord(inHand))
                DropPosixLinks(links);
            const bool named = !links.empty();
            if (named && folder) {
                // A folder has one name: the best of its links.
                size_t best = 0;
                for (size_t k = 1; k < links.size(); ++k)
                    if (NameSpaceRank(links[k].NameSpace) < NameSpaceRank(links[best].NameSpace))
                        best = k;
                if (best != 0)
                    std::swap(links[0], links[best]);
                links.resize(1);
            }
            if (!named || (folder && links[0].Name == ".")) {
                ++n;
                continue;
            }
            // The file's own times stand in the base record, beside the names' copies.
            StampEntryTimes(inHand, links);
            const FileNameInfo& name = links[0];

            if (folder) {
                AddNtfsFolder(session, name.Name, n, name.ParentNumber, name.Created, name.Modified, 0,
                              flags == kDirectoryNotInUse ? 1 : 0);
                sink.Field(ProgressField::Value1, std::to_string(lists.NtfsFolderCount));
            } else {
                uint64_t size = 0;
                uint64_t dataSector = sector;
                bool sized = false;
                uint16_t dataFlags = 0;
                for (size_t k = 0; k < set.Count && !sized; ++k) {
                    uint64_t at = 0;
                    const uint8_t* rec = fetcher.Fetch(set, k, at);
                    if (!rec)
                        continue;
                    dataSector = at;
                    sized = FindDataSize(RecordBytes(rec, recordBytes), size, &dataFlags);
                }
                if (!sized)
                    size = 0;
                for (const FileNameInfo& link : links) {
                    AddNtfsFile(session, dataSector, link.Name, n, link.ParentNumber, link.Created, link.Modified,
                                flags == kFileNotInUse ? 1 : 0, size);
                    lists.NtfsFileList.back().DataFlags = dataFlags;
                    ++lists.NtfsFileCount;
                }
                // Alternate data streams, from every record of the file, each listed beside its
                // file as "name:stream" with the record that holds it.
                std::vector<std::string> streamNames;
                for (size_t k = 0; k < set.Count; ++k) {
                    uint64_t at = 0;
                    const uint8_t* rec = fetcher.Fetch(set, k, at);
                    if (!rec)
                        continue;
                    for (NamedStream& st : FindNamedStreams(RecordBytes(rec, recordBytes))) {
                        if (std::find(streamNames.begin(), streamNames.end(), st.Name) != streamNames.end())
                            continue;
                        streamNames.push_back(st.Name);
                        for (const FileNameInfo& link : links) {
                            AddNtfsFile(session, at, link.Name + ":" + st.Name, n, link.ParentNumber, link.Created,
                                        link.Modified, flags == kFileNotInUse ? 1 : 0, st.Size);
                            lists.NtfsFileList.back().DataFlags = st.Flags;
                            lists.NtfsFileList.back().StreamName = st.Name;
                            ++lists.NtfsFileCount;
                        }
                    }
                }
                sink.Field(ProgressField::Value2, std::to_string(lists.NtfsFileCount));
            }
            sink.Field(ProgressField::Value4, links[0].Name);
            ++n;
            progress.Show(100 * sectorsRead, total);
            status.assign("Reading Sector ").append(std::to_string(sectorsRead)).append(" Of ").append(totalText);
            sink.Status(status);
        }
    }

    return runs.RunCount() > 0 ? 1 : 0;
}

} // namespace vesker
