/*
 * Fills the caller's session in two separate steps, first partition rows, then the contents of one
 * volume. Each step tries the on-disk structures first and falls back to a search or an estimate
 * only when they yield nothing.
 */
#include "scan/standard_scan.h"

#include "fat/fat_mount.h"
#include "model/entry_lists.h"
#include "ntfs/ntfs_mount.h"
#include "volume/lost_partitions.h"
#include "volume/partition_table.h"
#include "volume/volume_params.h"

namespace vesker {
namespace {

// The texts the wizard shows for the same outcomes.
const char kAborted[] = "Recovery procedure aborted by user";
const char kNotPossible[] = "Recovery is not possible in Standard scan, use Sdvance scan";

} // namespace

EngineError ListPartitionRows(VolumeSession& session, bool searchWhenEmpty, ProgressSink& progress, StopToken stop,
                              bool* searched)
{
    if (searched)
        *searched = false;
    EngineError tables = ReadPartitionRows(session);
    // An error from the tables is returned only on this path; once the search runs, its own result
    // replaces it.
    if (session.PartitionCount != 0 || !searchWhenEmpty)
        return tables;
    if (searched)
        *searched = true;
    return FindLostPartitions(session, false, progress, stop);
}

EngineError ScanSelectedVolume(MountSession& session, ProgressSink& progress, StopToken stop)
{
    if (!ComputeVolumeParams(session)) {
        progress.Status("Calculating partition parameters");
        const int found = EstimateFatGeometry(session, progress, stop);
        progress.Status("");
        // The stop request matters here only when no geometry was found; an estimate that
        // succeeded is still used.
        if (!found)
            return {ErrorKind::BadInput, stop.Requested() ? kAborted : kNotPossible};
    }
    const FsTypeCode fs = session.Volume.FsType;
    if (IsFatFamily(fs)) {
        ReadFatVolume(session, progress, stop);
    } else if (fs == kFsNtfs) {
        EmptyNtfsLists(session);
        ReadNtfsVolume(session, progress, stop);
        AddLostFolders(session, progress, stop, 0, LostFolderScope::FoldersAndFiles);
    }
    // Also reached after a stop during reading, or with a type that is neither FAT nor NTFS, so
    // this result alone does not prove a complete listing.
    return {};
}

} // namespace vesker
