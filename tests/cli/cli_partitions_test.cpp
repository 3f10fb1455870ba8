// The command line run as a user runs it: a separate process, its stdout parsed.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/cli_run.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

using test::RunCli;

TEST(CliPartitions, JsonListsTheRowsOfThePartitionTree)
{
    test::ImageGuard guard(test::FixturePath("pt_basic.img"));
    auto r = RunCli("partitions --json " + guard.path());
    ASSERT_EQ(r.status, 0);
    auto doc = nlohmann::json::parse(r.out);
    ASSERT_EQ(doc["partitions"].size(), 4u);
    EXPECT_EQ(doc["partitions"][0]["row"], 1);
    EXPECT_EQ(doc["partitions"][0]["label"], "Partition 1 - FAT16");
    EXPECT_EQ(doc["partitions"][2]["label"], "Partition 3 - NTFS");
    EXPECT_EQ(doc["partitions"][2]["start"], 81920);
    EXPECT_EQ(doc["partitions"][2]["sectors"], 8192);
    EXPECT_EQ(doc["partitions"][1]["fs"], "FAT32");
}

TEST(CliPartitions, ExitStatusSaysWhatHappened)
{
    test::ImageGuard guard(test::FixturePath("pt_basic.img"));
    EXPECT_EQ(RunCli("partitions").status, 2);                       // bad usage
    EXPECT_EQ(RunCli("partitions /nonexistent/disk.img").status, 1); // cannot open
    auto drives = RunCli("drives --json " + guard.path());
    ASSERT_EQ(drives.status, 0);
    auto doc = nlohmann::json::parse(drives.out);
    const auto& last = doc["drives"].back();
    EXPECT_EQ(last["path"], guard.path());
    EXPECT_EQ(last["label"], "Storage Device" + std::to_string(doc["drives"].size() - 1));
    EXPECT_EQ(last["total_sectors"], last["cylinders"].get<uint32_t>() * 255u * 63u);
}

} // namespace
} // namespace vesker
