#pragma once
#include <cstdint>

#include "model/tree_item.h"

namespace vesker {

using FsTypeCode = uint16_t;
constexpr FsTypeCode kFsFat16 = 100;
constexpr FsTypeCode kFsFat32 = 200;
constexpr FsTypeCode kFsNtfs = 300;

struct PartitionEntry {
    uint32_t start = 0;
    uint32_t sectorCount = 0;
    FsTypeCode fsType = 0;
    TreeItem treeItem = 0;
};

constexpr int kMaxPartitions = 25;

// Which table the rows of the last partition-table read came from.
constexpr int kPartitionTableMbr = 0;
constexpr int kPartitionTableGpt = 1;

} // namespace vesker
