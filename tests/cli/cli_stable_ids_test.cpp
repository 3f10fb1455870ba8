// Entry ids are the volume's own (FAT: first clusters and file numbers; NTFS: MFT record
// numbers), so the same folder keeps its id whichever road found its partition.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>

#include "snapshot/snapshot_test_data.h"
#include "support/cli_run.h"
#include "support/fixtures.h"
#include "support/snapshot_dates.h"

namespace vesker {
namespace {

using test::RunCli;

std::map<std::string, nlohmann::json> EntriesByPath(const std::string& json)
{
    std::map<std::string, nlohmann::json> out;
    const auto doc = nlohmann::json::parse(json);
    for (const auto& e : doc["entries"])
        out[e["path"].get<std::string>()] = e;
    return out;
}

// The partition row (from 1) that starts at sector start, 0 when none does.
int RowAt(const std::string& drive, uint64_t start)
{
    const auto r = RunCli("--json partitions " + drive);
    EXPECT_EQ(r.status, 0) << r.out;
    const auto doc = nlohmann::json::parse(r.out);
    for (const auto& p : doc["partitions"])
        if (p["start"].get<uint64_t>() == start)
            return p["row"].get<int>();
    return 0;
}

struct VolumeCase {
    const char* fs;
    uint64_t start;
};

class StableIds : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(StableIds, SameThroughTheTableTheLostPartitionSearchAndASnapshot)
{
    const std::string demo = test::FixturePath("demo-disk.img");
    test::ImageGuard guard(demo);
    test::TempDir dir;
    // A copy whose MBR is gone: its rows come from the lost-partition search.
    const std::string lost = dir.File("lost.img");
    std::filesystem::copy_file(demo, lost);
    {
        std::fstream f(lost, std::ios::in | std::ios::out | std::ios::binary);
        const std::string zeros(512, '\0');
        f.write(zeros.data(), 512);
    }
    const VolumeCase c = GetParam();
    const int tableRow = RowAt(demo, c.start), searchRow = RowAt(lost, c.start);
    ASSERT_GT(tableRow, 0);
    ASSERT_GT(searchRow, 0);

    const auto fromTable = RunCli("--json scan " + demo + " --partition " + std::to_string(tableRow) +
                                  " --save-snapshot " + dir.File("s"));
    const auto fromSearch = RunCli("--json scan " + lost + " --partition " + std::to_string(searchRow));
    const auto fromSnapshot = RunCli("--json scan " + demo + " --snapshot " + dir.File("s.QSVX"));
    ASSERT_EQ(fromTable.status, 0) << fromTable.out;
    ASSERT_EQ(fromSearch.status, 0) << fromSearch.out;
    ASSERT_EQ(fromSnapshot.status, 0) << fromSnapshot.out;

    const auto a = EntriesByPath(fromTable.out);
    ASSERT_GT(a.size(), 5u);
    EXPECT_EQ(EntriesByPath(fromSearch.out), a);
    std::map<std::string, nlohmann::json> kept;
    for (const auto& [path, e] : a)
        if (!test::IsNtfsStream(e))
            kept[path] = test::AsSnapshotKeepsIt(e);
    EXPECT_EQ(EntriesByPath(fromSnapshot.out), kept);
    // Folder ids are first clusters (FAT) or record numbers (NTFS), not tree handles: never 0
    // and unique among the folders.
    std::map<uint64_t, std::string> folderIds;
    for (const auto& [path, e] : a)
        if (e["kind"] == "folder") {
            EXPECT_NE(e["id"].get<uint64_t>(), 0u) << path;
            EXPECT_TRUE(folderIds.emplace(e["id"].get<uint64_t>(), path).second) << path;
        }
    EXPECT_FALSE(folderIds.empty());
}

INSTANTIATE_TEST_SUITE_P(Demo, StableIds,
                         ::testing::Values(VolumeCase {"FAT16", 63}, VolumeCase {"FAT32", 112455},
                                           VolumeCase {"NTFS", 241038}),
                         [](const auto& info) { return std::string(info.param.fs); });

} // namespace
} // namespace vesker
