// Identification of the file systems that the sweep's structures belong to.
#pragma once
#include <cstdint>
#include <string>

#include "volume/volume_params.h"

namespace vesker {

struct ScanSession;
class DialogSurface;

// The FAT branch for SelectedFsType 100 and 200, the NTFS branch for 300; anything else does
// nothing. Fills FoundFsList and FoundFsTree and sets FsNumber in the sweep's records.
void IdentifyFileSystems(ScanSession& session, DialogSurface& surface);

// Steps of the NTFS branch, callable on their own.
void AssignMftNumbers(ScanSession& session, DialogSurface& surface);
// Marks the folders in (start, end] whose first index block lies where a volume starting at
// start with spc sectors per cluster puts it, and those blocks, with FoundFsCount + 1. Returns
// 1 when at least one folder matched.
int MatchNtfsVolume(ScanSession& session, uint32_t start, uint32_t sectorsPerCluster, uint32_t end);

// 1, 2, 4, ... 128.
inline bool UsableSectorsPerCluster(uint32_t spc)
{
    return spc != 0 && spc <= 128 && (spc & (spc - 1)) == 0;
}

// "NTFS @", "FAT32 @" or "FAT16 @" followed by the cluster-0 sector.
std::string FoundFsLabel(const VolumeParams& params);

// Adds a found file system: its item under the root of FoundFsTree, then its record.
void AddFoundFileSystem(ScanSession& session, DialogSurface& surface, const VolumeParams& params);

} // namespace vesker
