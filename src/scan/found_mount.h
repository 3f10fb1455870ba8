// Mounting a file system the sweep found, as a library call.
#pragma once
#include <vector>

#include "disk/progress.h"
#include "fat/fat_advanced.h"
#include "scan/sweep_session.h"

namespace vesker {

// The sweep's directory records of the chosen found file system (FoundFsPosition).
std::vector<FoundFatDirectory> FoundDirectories(const SweepSession& session);

// Rebuilds the found file system chosen with UseFoundFileSystem: FAT from the sweep's directory
// records, NTFS from its MFT records and index blocks.
void MountFoundFileSystem(SweepSession& session, ProgressSink& progress, StopToken stop);

} // namespace vesker
