// Disks partitioned on 1 MiB boundaries whose tables (and some first boot sectors) are gone:
// found by the lost-partition search with their true sizes, through the wizard and the command
// line; a GPT whose primary header is gone is read from its backup and says so.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/control_ids.h"
#include "app/wizard_harness.h"
#include "support/cli_run.h"
#include "support/fixtures.h"
#include "support/partition_rows.h"
#include "volume/boot_sector.h"
#include "volume/partition_table.h"

namespace vesker {
namespace {

using test::WizardHarness;

const std::vector<test::PartitionRow> kAlignedRows {{"Partition 1 - FAT16", 2048, 16384, kFsFat16},
                                                    {"Partition 2 - NTFS", 18432, 32767, kFsNtfs},
                                                    {"Partition 3 - FAT32", 51200, 79872, kFsFat32}};

class AlignedSearch : public ::testing::TestWithParam<const char*> {};

TEST_P(AlignedSearch, TheWizardListsEveryVolumeWithItsTrueSize)
{
    test::ImageGuard guard(test::FixturePath(GetParam()));
    WizardHarness h({guard.path()});
    h.Click(TreeRole::Device, "Storage Device 1");
    h.Next();
    h.dlg->Runner().Wait();
    ASSERT_EQ(h.session.WizardStep, 1);
    test::ExpectPartitionRows(test::PartitionRows(h.session, h.surface), kAlignedRows);

    // The small FAT16 volume counts its sectors in the 16-bit field: its range is whole.
    h.Click(TreeRole::Partition, "Partition 1 - FAT16");
    EXPECT_EQ(h.session.RangeStart, 2048u);
    EXPECT_EQ(h.session.RangeEnd, 18431u);
    EXPECT_EQ(h.Text(kIdEndSector), "18431");
    EXPECT_EQ(h.Text(1063), "8 MB ( Approx )");
    EXPECT_TRUE(h.Visible(kIdNext));
}

// Each volume found scans: its own files, also where the first boot sector is gone.
TEST_P(AlignedSearch, EveryFoundVolumeScansFromTheCommandLine)
{
    test::ImageGuard guard(test::FixturePath(GetParam()));
    const auto listed = test::RunCli("partitions --json " + guard.path());
    ASSERT_EQ(listed.status, 0);
    const auto doc = nlohmann::json::parse(listed.out);
    ASSERT_EQ(doc["partitions"].size(), kAlignedRows.size());
    for (size_t i = 0; i < kAlignedRows.size(); ++i) {
        EXPECT_EQ(doc["partitions"][i]["start"], kAlignedRows[i].start) << i;
        EXPECT_EQ(doc["partitions"][i]["sectors"], kAlignedRows[i].count) << i;
    }
    const char* files[] = {"FAT16.TXT", nullptr, "FAT32.TXT"};
    for (int row = 1; row <= 3; ++row) {
        const auto scan = test::RunCli("scan --json " + guard.path() + " --partition " + std::to_string(row));
        ASSERT_EQ(scan.status, 0) << row;
        const auto volume = nlohmann::json::parse(scan.out);
        EXPECT_EQ(volume["volume"]["fs"], FsTypeName(kAlignedRows[static_cast<size_t>(row - 1)].fs)) << row;
        std::vector<std::string> paths;
        for (const auto& e : volume["entries"])
            paths.push_back(e["path"]);
        const char* want = files[row - 1] ? files[row - 1] : "$MFT";
        EXPECT_NE(std::find(paths.begin(), paths.end(), want), paths.end()) << row << " " << want;
    }
}

INSTANTIATE_TEST_SUITE_P(Images, AlignedSearch, ::testing::Values("aligned_mbr_gone.img", "aligned_boots_gone.img"),
                         [](const auto& info) {
                             std::string n = info.param;
                             return n.substr(0, n.find('.'));
                         });

TEST(GptPrimaryGone, ReadFromTheBackupAndTheListingSaysSo)
{
    test::ImageGuard guard(test::FixturePath("gpt_primary_gone.img"));
    WizardHarness h({guard.path()});
    h.Click(TreeRole::Device, "Storage Device 1");
    h.Next();
    EXPECT_EQ(h.session.PartitionTableKind, kPartitionTableGpt);
    EXPECT_TRUE(h.session.PartitionTableFromBackup);
    test::ExpectPartitionRows(test::PartitionRows(h.session, h.surface),
                              {{"Partition 1 - FAT32", 2048, 69632, kFsFat32}});
    const auto messages = h.surface.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, kGptFromBackupNotice);
    EXPECT_EQ(messages[0].kind, kMessageInfo);

    const auto listed = test::RunCli("partitions --json " + guard.path());
    ASSERT_EQ(listed.status, 0);
    const auto doc = nlohmann::json::parse(listed.out);
    EXPECT_EQ(doc["table"], "GPT");
    EXPECT_EQ(doc["from_backup"], true);
    const auto text = test::RunCli("partitions " + guard.path());
    EXPECT_EQ(text.out.rfind("GPT partition table, read from its backup at the end of the disk\n", 0), 0u) << text.out;
}

// An intact GPT is not reported as read from its backup.
TEST(GptPrimaryGone, AnIntactTableSaysNothing)
{
    test::ImageGuard guard(test::FixturePath("gpt_basic.img"));
    const auto doc = nlohmann::json::parse(test::RunCli("partitions --json " + guard.path()).out);
    EXPECT_EQ(doc["from_backup"], false);
}

} // namespace
} // namespace vesker
