#pragma once
#include <cstdint>

namespace vesker {

using FsTypeCode = uint16_t;
constexpr FsTypeCode kFsFat16 = 100;
constexpr FsTypeCode kFsFat32 = 200;
constexpr FsTypeCode kFsNtfs = 300;
constexpr FsTypeCode kFsFat12 = 120; // outside the combo's hundreds: the advanced sweep does not offer FAT12

// The FAT family: the volumes the FAT mount, recovery and snapshots read.
constexpr bool IsFatFamily(FsTypeCode fs)
{
    return fs == kFsFat12 || fs == kFsFat16 || fs == kFsFat32;
}

struct PartitionEntry {
    uint64_t start = 0;
    uint64_t sectorCount = 0;
    FsTypeCode fsType = 0;
    uint32_t treeItem = 0; // the row's item in the partition tree (a TreeItem); 0 until the wizard adds it
};

constexpr int kMaxPartitions = 25;

// Which table the rows of the last partition-table read came from.
constexpr int kPartitionTableMbr = 0;
constexpr int kPartitionTableGpt = 1;

} // namespace vesker
