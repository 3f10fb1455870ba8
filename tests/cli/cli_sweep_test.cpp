// The advanced scan and the lost-partition search from the command line, as a script runs them.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/cli_run.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

using test::RunCli;

// labels and ends run in parallel: entry i of each describes the i-th file system listed. Both are
// empty when the sweep is to find nothing, and status is then 1 instead of 0.
struct SweepCase {
    const char* name;
    const char* image;
    const char* args;
    int status;
    std::vector<std::string> labels;
    std::vector<uint32_t> ends;
};

class CliSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(CliSweep, ListsTheFileSystemsFound)
{
    const SweepCase& c = GetParam();
    test::ImageGuard guard(test::FixturePath(c.image));
    auto r = RunCli(std::string("--json sweep ") + guard.path() + " " + c.args);
    // The summary is JSON even when nothing was found, so the case with status 1 is parsed and
    // checked like the others.
    ASSERT_EQ(r.status, c.status) << r.out;
    auto doc = nlohmann::json::parse(r.out);
    // A fatal check, because the loop indexes the JSON array by the expected count.
    ASSERT_EQ(doc["file_systems"].size(), c.labels.size());
    for (size_t i = 0; i < c.labels.size(); ++i) {
        const auto& fs = doc["file_systems"][i];
        // Positions count from 1, in the order listed.
        EXPECT_EQ(fs["position"], i + 1);
        EXPECT_EQ(fs["label"], c.labels[i]);
        // The label must also agree with the separate fields: fs "FAT16" and cluster_base 2140
        // make "FAT16 @2140".
        EXPECT_EQ(fs["label"].get<std::string>(),
                  fs["fs"].get<std::string>() + " @" + std::to_string(fs["cluster_base"].get<uint32_t>()));
        EXPECT_EQ(fs["volume_end"], c.ends[i]);
    }
    // These counters must be present in each case, including the one with an empty list.
    for (const char* key : {"boot_sectors", "folders_found", "files_found", "index_blocks"})
        EXPECT_TRUE(doc[key].is_number()) << key;
}

// The cases also pin that --fs takes lower case (fat16 is reported as FAT16) and that --fs FAT32
// still lists the FAT16 volume on the same disk. In lost_mbr_fat the ends are start plus length:
// 63 + 16000 = 16063 and 32130 + 80320 = 112450.
INSTANTIATE_TEST_SUITE_P(
    Images, CliSweep,
    ::testing::Values(
        SweepCase {"fat16_noboot", "sweep_fat16_noboot.img", "--fs fat16", 0, {"FAT16 @2140"}, {0}},
        // The range given ends at the NTFS volume's end.
        SweepCase {
            "ntfs_noboot", "sweep_ntfs_noboot.img", "--fs NTFS --start 2048 --end 34816", 0, {"NTFS @2048"}, {34816}},
        SweepCase {
            "lost_mbr_fat", "sweep_lost_mbr.img", "--fs FAT32", 0, {"FAT16 @157", "FAT32 @33396"}, {63 + 16000, 32130 + 80320}},
        SweepCase {"nothing", "sweep_ntfs_noboot.img", "--fs FAT16", 1, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliSweep, TextTableAndBadUsage)
{
    test::ImageGuard guard(test::FixturePath("sweep_fat16_noboot.img"));
    // The range has to contain the cluster base looked for: 2140 lies between 2000 and 2200.
    auto r = RunCli("sweep " + guard.path() + " --fs FAT16 --start 2000 --end 2200");
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("FAT16 @2140"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Unknown"), std::string::npos) << r.out;
    // A range with equal start and end is bad usage, as are an unknown file system and a missing
    // --fs. A source that cannot be opened gives 3 instead.
    EXPECT_EQ(RunCli("sweep " + guard.path() + " --fs FAT16 --start 100 --end 100").status, 2);
    EXPECT_EQ(RunCli("sweep " + guard.path() + " --fs EXT4").status, 2);
    EXPECT_EQ(RunCli("sweep " + guard.path()).status, 2);
    EXPECT_EQ(RunCli("sweep /nonexistent/disk.img --fs NTFS").status, 3);
}

// With the MBR zeroed, the tables list nothing: partitions --search finds the volumes on the
// cylinder grid; without --search the listing (and scan) fall back to that search.
TEST(CliPartitions, SearchFindsTheLostPartitions)
{
    test::ImageGuard guard(test::FixturePath("sweep_lost_mbr.img"));
    for (const char* flags : {"--search ", ""}) {
        auto r = RunCli(std::string("--json partitions ") + flags + guard.path());
        ASSERT_EQ(r.status, 0) << flags;
        auto doc = nlohmann::json::parse(r.out);
        // Fatal, since the three rows are indexed below.
        ASSERT_EQ(doc["partitions"].size(), 3u) << flags;
        EXPECT_EQ(doc["partitions"][0]["label"], "Partition 1 - FAT16");
        EXPECT_EQ(doc["partitions"][1]["label"], "Partition 2 - NTFS");
        EXPECT_EQ(doc["partitions"][1]["start"], 16128);
        EXPECT_EQ(doc["partitions"][1]["sectors"], 16001);
        EXPECT_EQ(doc["partitions"][2]["label"], "Partition 3 - FAT32");
        EXPECT_EQ(doc["partitions"][2]["start"], 32130);
        EXPECT_EQ(doc["partitions"][2]["sectors"], 80320);
    }
    // The row number comes from the listing above: the scan is given no --search, yet row 3 must
    // lead to the lost FAT32 volume.
    auto scan = RunCli("--json scan " + guard.path() + " --partition 3");
    ASSERT_EQ(scan.status, 0);
    auto doc = nlohmann::json::parse(scan.out);
    std::vector<std::string> paths;
    for (const auto& e : doc["entries"])
        paths.push_back(e["path"]);
    // Comparing vectors checks the order too: HOME comes before HOME/USER.
    EXPECT_EQ(paths, (std::vector<std::string> {"HOME", "HOME/USER", "TMP"}));
}

TEST(CliPartitions, SearchOnABlankDiskFindsNothing)
{
    // The advanced scan finds an NTFS volume in this same image, but the partition search must
    // list nothing, with exit status 1 and an empty array.
    test::ImageGuard guard(test::FixturePath("sweep_ntfs_noboot.img"));
    auto r = RunCli("--json partitions --search " + guard.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(nlohmann::json::parse(r.out)["partitions"].empty());
}

} // namespace
} // namespace vesker
