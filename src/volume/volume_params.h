#pragma once
#include <cstdint>

#include "disk/progress.h"
#include "volume/partition_entry.h"

namespace vesker {

struct VolumeSession;

// Geometry of the volume being shown. The sector of cluster n is ClusterBase + n * SectorsPerCluster.
// Found file systems start with the same fields in the same order.
struct VolumeParams {
    FsTypeCode FsType = 0;
    uint32_t SectorsPerFat = 0;
    uint32_t SectorsPerCluster = 0;
    uint32_t RootDirSectors = 0;
    uint64_t RootDirStart = 0;
    uint32_t ReservedSectors = 0;
    uint64_t ClusterBase = 0;
    uint64_t FirstFatStart = 0;
    uint64_t SecondFatStart = 0;
    int64_t MftStart = 0;
    int64_t MftMirrorStart = 0;
    int32_t NtfsFlag = 0;
    int32_t IndexBufferSectors = 0;
    uint64_t VolumeEnd = 0;
};

// Fills session.Volume from the boot sector of the selected range (SelectedFsType, RangeStart,
// RangeEnd): 1 when filled, 0 when no usable boot sector was found. Volume.FsType is set to
// SelectedFsType first, whatever the outcome; fields not derived keep their values.
int ComputeVolumeParams(VolumeSession& session);

// Fallback for a FAT volume without a usable boot sector: finds the FAT by its first bytes and the
// cluster geometry from two subdirectories. Reports the share of the range read (Percent, every
// 500 sectors counted) and ends early when stop is requested. 1 when Volume was filled, 0
// otherwise (always 0 when SelectedFsType is not FAT16 or FAT32).
int EstimateFatGeometry(VolumeSession& session, ProgressSink& progress, StopToken stop);

} // namespace vesker
