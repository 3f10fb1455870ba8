// NTFS advanced mount: a copy of the sweep's folders of one file system into the NTFS folder
// list, with a made-up folder ("DirN", as the standard scan names them) for each parent record
// that is gone. Record numbers need not be unique here (the identification may number two records
// alike); the tree building places each folder once, so such lists still give a finite tree.
#include "scan/found_ntfs_mount.h"

#include <string>
#include <unordered_map>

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

} // namespace

void ReadFoundNtfsVolume(SweepSession& session, ProgressSink& progress, StopToken stop, LostFolderScope scope)
{
    session.Ntfs = NtfsLists {};
    session.Sweep.SweepFileParents.Clear();
    progress.Status("Extracting entries for the file system");

    MarkMirrorCopies(session);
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
