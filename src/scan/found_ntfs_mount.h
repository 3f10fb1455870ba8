// The advanced mount of an NTFS file system found by the sweep: its folders are the sweep's
// directory records that the identification gave it; its files stay in the sweep's file list,
// from which the views take those whose records lie inside the file system.
#pragma once
#include "disk/progress.h"
#include "ntfs/ntfs_mount.h"

namespace vesker {

struct SweepSession;

// Reads nothing from the disk. Empties the NTFS lists (and the sweep's file lookup, which the
// mount may give other parents), fills NtfsFolderList from the sweep's folders of file system
// FoundFsPosition (the root's record left out) and adds a lost folder "Dir<n>" under the root
// for each missing parent in scope. Status "Extracting entries for the file system".
void ReadFoundNtfsVolume(SweepSession& session, ProgressSink& progress, StopToken stop, LostFolderScope scope);

} // namespace vesker
