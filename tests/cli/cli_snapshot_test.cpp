// vesker-cli scan with recovery snapshots, run as a separate process: a scan saved with
// --save-snapshot and loaded with --snapshot lists the same entries without scanning.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>

#include "fat/fat_fixture.h"
#include "snapshot/snapshot_test_data.h"
#include "support/cli_run.h"
#include "support/fixtures.h"
#include "support/snapshot_dates.h"

namespace vesker {
namespace {

using test::RunCli;

// The entries by path, ids included: they are the volume's own, whatever road read it.
std::map<std::string, nlohmann::json> Entries(const nlohmann::json& doc)
{
    std::map<std::string, nlohmann::json> out;
    for (const auto& e : doc["entries"])
        out[e["path"].get<std::string>()] = e;
    return out;
}

class CliSnapshot : public ::testing::TestWithParam<const char*> {};

TEST_P(CliSnapshot, SavedScanLoadsWithTheSameEntries)
{
    test::ImageGuard guard(test::FixturePath(GetParam()));
    test::TempDir dir;
    const auto scanned = RunCli("--json scan " + guard.path() + " --partition 1 --save-snapshot " + dir.File("s"));
    ASSERT_EQ(scanned.status, 0);
    ASSERT_TRUE(std::filesystem::exists(dir.File("s.QSVX")));
    const auto loaded = RunCli("--json scan " + guard.path() + " --snapshot " + dir.File("s.QSVX"));
    ASSERT_EQ(loaded.status, 0);
    auto a = nlohmann::json::parse(scanned.out);
    auto b = nlohmann::json::parse(loaded.out);
    // The root directory's start is not part of a snapshot; the loaded volume keeps the
    // session's own (0 in a fresh run).
    if (a["volume"].contains("root_dir_start")) {
        EXPECT_EQ(b["volume"]["root_dir_start"], 0);
    }
    a["volume"].erase("root_dir_start");
    b["volume"].erase("root_dir_start");
    EXPECT_EQ(b["volume"], a["volume"]);
    EXPECT_EQ(b["folders"], a["folders"]);
    EXPECT_GT(a["entries"].size(), 0u);
    int streams = 0;
    for (const auto& e : a["entries"])
        streams += test::IsNtfsStream(e) ? 1 : 0;
    EXPECT_EQ(b["files"], a["files"].get<int>() - streams);
    a["entries"] = test::AsSnapshotKeepsThem(a["entries"]);
    EXPECT_EQ(Entries(b), Entries(a));
}

INSTANTIATE_TEST_SUITE_P(Images, CliSnapshot, ::testing::Values("fat16_s4.img", "fat32_s1.img", "ntfs_std.img"),
                         [](const auto& info) {
                             const std::string n = info.param;
                             return n.substr(0, n.find('.'));
                         });

TEST(CliSnapshotErrors, BadFileOrBadUsage)
{
    test::ImageGuard guard(test::FixturePath(test::kFat16S4.file));
    test::TempDir dir;
    test::WriteBytes(dir.File("bad.QSVX"), {'q', 's', 'v', '4', '.', '0', '2', '1', '.', '0', 0x2C, 0x01});
    const auto bad = RunCli("--json scan " + guard.path() + " --snapshot " + dir.File("bad.QSVX"));
    EXPECT_EQ(bad.status, 3);
    EXPECT_TRUE(bad.out.empty());
    EXPECT_EQ(RunCli("scan " + guard.path() + " --snapshot " + dir.File("none.QSVX")).status, 3);
    EXPECT_EQ(RunCli("scan " + guard.path()).status, 2);
    EXPECT_EQ(RunCli("scan " + guard.path() + " --partition 1 --snapshot " + dir.File("bad.QSVX")).status, 2);
    // A snapshot that cannot be written fails the command after the scan.
    EXPECT_EQ(RunCli("scan " + guard.path() + " --partition 1 --save-snapshot " + dir.File("no/such/s")).status, 4);
}

} // namespace
} // namespace vesker
