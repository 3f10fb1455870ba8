/*
 * Rebuilds the chosen file system's folders from sweep records; UseFoundFileSystem must run first,
 * as it sets the position and type read here.
 */
#include "scan/found_mount.h"

#include "scan/found_ntfs_mount.h"

namespace vesker {

std::vector<FoundFatDirectory> FoundDirectories(const SweepSession& session)
{
    std::vector<FoundFatDirectory> out;
    // Directories left without a partner carry FsNumber -1, which matches no chosen position.
    for (const FatDirRecord& r : session.Sweep.FatDirRecords)
        if (r.FsNumber == session.FoundFsPosition)
            out.push_back({r.Cluster, r.ParentCluster, r.DotWriteDate, r.DotAccessDate});
    return out;
}

void MountFoundFileSystem(SweepSession& session, ProgressSink& progress, StopToken stop)
{
    // A type outside these three leaves the session unchanged.
    const FsTypeCode fs = session.Volume.FsType;
    if (fs == kFsFat16 || fs == kFsFat32)
        RebuildFatVolume(session, FoundDirectories(session), session.Sweep.FolderFoundCount, progress, stop);
    else if (fs == kFsNtfs)
        ReadFoundNtfsVolume(session, progress, stop, LostFolderScope::FoldersOnly);
}

} // namespace vesker
