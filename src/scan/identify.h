// Identification of the file systems that the sweep's structures belong to.
#pragma once
#include <cstdint>
#include <string>

#include "disk/progress.h"
#include "volume/volume_params.h"

namespace vesker {

struct SweepSession;

// The FAT branch for SelectedFsType 100 and 200, the NTFS branch for 300; anything else does
// nothing. Appends to FoundFsList (tree items left 0, for the caller to give) and sets FsNumber
// in the sweep's records. Reports its phases and the bar.
void IdentifyFoundFileSystems(SweepSession& session, ProgressSink& progress);

// Steps of the NTFS branch, callable on their own.
// Status "Assign MFT numbers <k> \ <count>" per index block, with the bar.
void AssignMftNumbers(SweepSession& session, ProgressSink& progress);
// Marks the folders in (start, end] whose first index block lies where a volume starting at
// start with spc sectors per cluster puts it, and those blocks, with FoundFsCount + 1. Returns
// 1 when at least one folder matched.
int MatchNtfsVolume(SweepSession& session, uint64_t start, uint32_t sectorsPerCluster, uint64_t end);

// 1, 2, 4, ... 128.
inline bool UsableSectorsPerCluster(uint32_t spc)
{
    return spc != 0 && spc <= 128 && (spc & (spc - 1)) == 0;
}

// "NTFS @", "FAT32 @" or "FAT16 @" followed by the cluster-0 sector.
std::string FoundFsLabel(const VolumeParams& params);

// Adds a found file system's record, without a tree item yet.
void AddFoundFileSystem(SweepSession& session, const VolumeParams& params);

} // namespace vesker
