// A drive's partitions and the volume chosen on it: its sector range and parameters.
#pragma once
#include <array>
#include <cstdint>

#include "disk/drive_session.h"
#include "volume/partition_entry.h"
#include "volume/volume_params.h"

namespace vesker {

struct VolumeSession : DriveSession {
    FsTypeCode SelectedFsType = 0;
    uint64_t RangeStart = 0;
    uint64_t RangeLength = 0;
    uint64_t RangeEnd = 0;
    int16_t SelectedPartition = 0;

    std::array<PartitionEntry, kMaxPartitions> Partitions {};
    int PartitionCount = 0;
    int PartitionTableKind = kPartitionTableMbr; // of the last ReadPartitionTable
    bool PartitionTableFromBackup = false;       // a GPT whose primary header or array failed its checks

    VolumeParams Volume;
};

} // namespace vesker
