// The partition table of a session as the partition step shows it: one row per entry with its
// tree label, start, sector count and file-system code.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/dialog_surface.h"
#include "app/scan_session.h"

namespace vesker::test {

struct PartitionRow {
    std::string label;
    uint64_t start;
    uint64_t count;
    FsTypeCode fs;
};

inline std::vector<PartitionRow> PartitionRows(const ScanSession& s, DialogSurface& ui)
{
    std::vector<PartitionRow> rows;
    for (int i = 0; i < s.PartitionCount; ++i) {
        const PartitionEntry& p = s.Partitions[static_cast<size_t>(i)];
        rows.push_back({ui.TreeItemText(TreeRole::Partition, p.treeItem), p.start, p.sectorCount, p.fsType});
    }
    return rows;
}

inline void ExpectPartitionRows(const std::vector<PartitionRow>& got, const std::vector<PartitionRow>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].label, want[i].label) << "row " << i;
        EXPECT_EQ(got[i].start, want[i].start) << "row " << i;
        EXPECT_EQ(got[i].count, want[i].count) << "row " << i;
        EXPECT_EQ(got[i].fs, want[i].fs) << "row " << i;
    }
}

} // namespace vesker::test
