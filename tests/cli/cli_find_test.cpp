// vesker-cli find over a partition and over a snapshot, in JSON and as a table.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "recovery/temp_folder.h"
#include "support/cli_run.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

// Drives the find command end to end over one FAT16 image and checks both what it prints and how
// it exits. The first test searches a partition for a plain word and then for a wildcard, reading
// JSON fields for one and table text for the other. The second has to save a snapshot with scan
// before find can search it, and then covers the statuses: 0 with matches, 1 with none, 2 when
// there is nothing valid to search.
TEST(CliFind, MatchesOfAPartitionAsTheDialogListsThem)
{
    test::ImageGuard guard(test::FixturePath("tools_fat16.img"));
    const auto r = test::RunCli("--json find " + guard.path() + " --partition 1 report");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto doc = nlohmann::json::parse(r.out);
    ASSERT_EQ(doc["matches"].size(), 2u);
    // The names in their own case, the paths recover and cat take, in the listing's order.
    const auto& old = doc["matches"][0];
    EXPECT_EQ(old["path"], "Docs/Old report.txt");
    EXPECT_EQ(old["folder"], "Docs");
    EXPECT_EQ(old["name"], "Old report.txt");
    EXPECT_EQ(old["size"], 50);
    EXPECT_EQ(old["deleted"], false);
    EXPECT_EQ(old["kind"], "file");
    EXPECT_TRUE(old["id"].is_number_unsigned());
    // The word searched for was "report", so this hit shows that case is ignored. A file at the
    // root has an empty folder.
    EXPECT_EQ(doc["matches"][1]["path"], "Report.doc");
    EXPECT_EQ(doc["matches"][1]["folder"], "");
    EXPECT_EQ(doc["matches"][1]["size"], 300);

    const auto table = test::RunCli("find " + guard.path() + " --partition 1 '*.BIN'");
    EXPECT_EQ(table.status, 0);
    EXPECT_NE(table.out.find("PART2.BIN"), std::string::npos);
    EXPECT_NE(table.out.find("Media/Sub1/Deep"), std::string::npos);
    EXPECT_NE(table.out.find("3 file(s) found"), std::string::npos);
}

TEST(CliFind, OverASnapshotAndTheExitStatuses)
{
    test::ImageGuard guard(test::FixturePath("tools_fat16.img"));
    test::TempFolder dir;
    // The name is given without an extension; the file written is tools.QSVX, which the next
    // command opens.
    ASSERT_EQ(test::RunCli("scan " + guard.path() + " --partition 1 --save-snapshot " + (dir / "tools")).status, 0);
    const auto r = test::RunCli("--json find " + guard.path() + " --snapshot " + (dir / "tools.QSVX") + " 'three.*'");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto doc = nlohmann::json::parse(r.out);
    ASSERT_EQ(doc["matches"].size(), 1u);
    EXPECT_EQ(doc["matches"][0]["folder"], "Three");

    const auto none = test::RunCli("--json find " + guard.path() + " --partition 1 nothing-like-this");
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(nlohmann::json::parse(none.out)["matches"].empty());
    // Neither a partition nor a snapshot is named here, and below the partition number does not
    // exist: both end in 2, apart from the 1 of an empty result.
    EXPECT_EQ(test::RunCli("find " + guard.path() + " report").status, 2);
    EXPECT_EQ(test::RunCli("find " + guard.path() + " --partition 9 report").status, 2);
}

} // namespace
} // namespace vesker
