// The advanced mount of an NTFS file system found by the sweep: its folders are the sweep's
// directory records that the identification gave it; its files stay in the sweep's file list,
// from which the views take those whose records lie inside the file system.
#pragma once
#include <cstdint>
#include <optional>

#include "disk/progress.h"
#include "ntfs/ntfs_mount.h"

namespace vesker {

struct SweepSession;
struct SweepResults;

// Empties the NTFS lists (and the sweep's file lookup, which the mount may give other parents),
// fills NtfsFolderList from the sweep's folders of file system FoundFsPosition (the root's
// record left out) and adds a lost folder "Dir<n>" under the root for each missing parent in
// scope. Status "Extracting entries for the file system". Reads from the disk only the records
// of files spread over several records (a base record with an attribute list and the extension
// records of it that the sweep found): each such file's entries are made from all of them, once,
// in place of those the sweep made of its base record alone.
void ReadFoundNtfsVolume(SweepSession& session, ProgressSink& progress, StopToken stop, LostFolderScope scope);

// The sector of record number of the mounted file system among the spread records the sweep
// found: the base record itself when number is baseNumber, else an extension record of
// baseNumber. None when the sweep did not find it.
std::optional<uint64_t> SweptRecordSector(const SweepResults& sweep, uint32_t number, uint32_t baseNumber);

} // namespace vesker
