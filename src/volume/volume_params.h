#pragma once
#include <cstdint>

#include "volume/partition_entry.h"

namespace vesker {

// Geometry of the volume being shown. The sector of cluster n is ClusterBase + n * SectorsPerCluster.
// Found file systems start with the same fields in the same order.
struct VolumeParams {
    FsTypeCode FsType = 0;
    uint32_t SectorsPerFat = 0;
    uint32_t SectorsPerCluster = 0;
    uint32_t RootDirSectors = 0;
    uint32_t RootDirStart = 0;
    uint32_t ReservedSectors = 0;
    uint32_t ClusterBase = 0;
    uint32_t FirstFatStart = 0;
    uint32_t SecondFatStart = 0;
    int32_t MftStart = 0;
    int32_t MftMirrorStart = 0;
    int32_t NtfsFlag = 0;
    int32_t IndexBufferSectors = 0;
    uint32_t VolumeEnd = 0;
};

} // namespace vesker
