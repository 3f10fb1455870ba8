// NTFS advanced mount: a copy of the sweep's folders of one file system into the NTFS folder
// list. Record numbers need not be unique here (the identification may number two records
// alike); the tree building places each folder once, so such lists still give a finite tree.
#include "scan/found_ntfs_mount.h"

#include "scan/sweep_session.h"

namespace vesker {

void ReadFoundNtfsVolume(SweepSession& session, ProgressSink& progress, StopToken stop, LostFolderScope scope)
{
    session.Ntfs = NtfsLists {};
    session.Sweep.SweepFileParents.Clear();
    progress.Status("Extracting entries for the file system");

    const int16_t fs = session.FoundFsPosition;
    for (const SweepFolderEntry& e : session.Sweep.SweepFolders) {
        if (e.FsNumber != fs || e.RecordNumber == kNtfsRootRecord || e.Name == ".")
            continue;
        AddNtfsFolder(session, e.Name, e.RecordNumber, e.ParentNumber, e.Created, e.Modified, 0, e.Deleted);
    }
    AddLostFolders(session, progress, stop, 0, scope);
}

} // namespace vesker
