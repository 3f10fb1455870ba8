// The whole advanced road through the wizard on the recording surface: a disk whose MBR is
// zeroed, the automatic search for lost partitions, sweeps of a found partition, the found file
// systems, their selection, Back, and Search Partitions again.
#include <gtest/gtest.h>

#include "app/control_ids.h"
#include "app/quick_help.h"
#include "app/wizard_dialog.h"
#include "app/wizard_harness.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

using test::WizardHarness;

void WaitForJob(WizardHarness& h)
{
    h.dlg->Runner().Wait();
}

std::vector<std::string> Texts(WizardHarness& h, TreeRole role)
{
    return h.surface.TreeTexts(role);
}

TEST(AdvancedRoadWizard, LostPartitionsSweepAndFoundFileSystems)
{
    test::ImageGuard guard(test::FixturePath("sweep_lost_mbr.img"));
    WizardHarness h({guard.path()});
    h.dlg->OnCommand(kIdAdvanceScanRadio);
    h.Click(TreeRole::Device, "Storage Device 1");
    h.Next();
    WaitForJob(h);

    // Nothing in the tables: the user is told, the search runs and lists the three volumes.
    auto messages = h.surface.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, " No partitions found, going to make a quick search for missing partitions");
    EXPECT_EQ(h.session.WizardStep, 1);
    EXPECT_EQ(Texts(h, TreeRole::Partition),
              (std::vector<std::string> {"Storage Device 1", "Partition 1 - FAT16", "Partition 2 - NTFS",
                                         "Partition 3 - FAT32"}));
    for (int id : {kIdNext, kIdBack, kIdSearchPartitions}) {
        EXPECT_TRUE(h.Visible(id)) << id;
        EXPECT_TRUE(h.Enabled(id)) << id;
    }
    EXPECT_FALSE(h.Visible(kIdStop));
    EXPECT_FALSE(h.Visible(kIdProgress));
    EXPECT_FALSE(h.Visible(kIdStatusLine));
    EXPECT_EQ(h.session.MenuState, 1);
    EXPECT_EQ(h.Text(kIdQuickHelp), QuickHelpText(QuickHelp::PartitionStep));

    // The NTFS partition found, swept: listed by its start.
    h.Click(TreeRole::Partition, "Partition 2 - NTFS");
    EXPECT_EQ(h.Text(kIdStartSector), "16128");
    EXPECT_EQ(h.surface.ComboSelection(kIdFsCombo), 2);
    h.Next();
    WaitForJob(h);
    EXPECT_EQ(h.session.WizardStep, 2);
    EXPECT_EQ(h.session.Sweep.BootSectorList, (std::vector<uint64_t> {16128, 16128 + 16001}));
    EXPECT_EQ(Texts(h, TreeRole::FoundFs), (std::vector<std::string> {"File Systems", "NTFS @16128"}));
    EXPECT_TRUE(h.surface.Tree(TreeRole::FoundFs).visible);
    EXPECT_FALSE(h.surface.Tree(TreeRole::Partition).visible);
    EXPECT_TRUE(h.Visible(kIdBack));
    EXPECT_FALSE(h.Visible(kIdNext));
    EXPECT_FALSE(h.Visible(kIdStop));
    EXPECT_FALSE(h.Visible(kIdProgress));
    EXPECT_EQ(h.session.MenuState, 2);
    EXPECT_EQ(h.Text(kIdQuickHelp), QuickHelpText(QuickHelp::FoundFsStep));
    EXPECT_EQ(h.Text(kIdInfoCaption1), "File System Start  ");

    h.Click(TreeRole::FoundFs, "NTFS @16128");
    EXPECT_TRUE(h.Visible(kIdNext));
    EXPECT_TRUE(h.Enabled(kIdNext));
    EXPECT_EQ(h.session.FoundFsPosition, 1);
    EXPECT_EQ(h.session.Volume.FsType, kFsNtfs);
    EXPECT_EQ(h.session.Volume.ClusterBase, 16128u);
    EXPECT_EQ(h.Text(kIdInfoValue1), "16128");
    EXPECT_EQ(h.Text(kIdInfoValue2), "8");
    EXPECT_EQ(h.Text(kIdInfoValue3), std::to_string(h.session.Volume.MftStart));
    EXPECT_EQ(h.Text(kIdInfoValue5), "7 MB");

    // Back to the partitions: the sweep's results are gone.
    h.Back();
    EXPECT_EQ(h.session.WizardStep, 1);
    EXPECT_EQ(h.session.Sweep.FoundFsCount, 0);
    EXPECT_TRUE(h.session.Sweep.SweepFolders.empty());
    EXPECT_FALSE(h.surface.TreeExists(TreeRole::FoundFs));
    EXPECT_TRUE(h.surface.Tree(TreeRole::Partition).visible);
    EXPECT_EQ(h.session.MenuState, 1);

    // The FAT32 partition: its boot sector survived, so it is listed by its cluster-0 sector.
    h.Click(TreeRole::Partition, "Partition 3 - FAT32");
    h.Next();
    WaitForJob(h);
    ASSERT_EQ(h.session.WizardStep, 2);
    ASSERT_EQ(h.session.Sweep.FoundFsCount, 1);
    const uint32_t base = h.session.Sweep.FoundFsList[0].Params.ClusterBase;
    EXPECT_GT(base, 32130u);
    EXPECT_EQ(Texts(h, TreeRole::FoundFs),
              (std::vector<std::string> {"File Systems", "FAT32 @" + std::to_string(base)}));
    h.Click(TreeRole::FoundFs, "FAT32 @" + std::to_string(base));
    EXPECT_EQ(h.Text(kIdInfoValue3), std::to_string((32130 + 80320 - base) / 2048) + " MB");
    EXPECT_EQ(h.session.Volume.RootDirStart, 2u);

    // Back, and Search Partitions again: the same three rows, not six.
    h.Back();
    h.dlg->OnCommand(kIdSearchPartitions);
    WaitForJob(h);
    EXPECT_EQ(h.session.PartitionCount, 3);
    EXPECT_EQ(Texts(h, TreeRole::Partition).size(), 4u);
    EXPECT_EQ(h.surface.Messages().size(), 1u);
}

TEST(AdvancedRoadWizard, StandardScanWithoutTablesWaitsForAPartitionClick)
{
    test::ImageGuard guard(test::FixturePath("sweep_lost_mbr.img"));
    WizardHarness h({guard.path()});
    h.Click(TreeRole::Device, "Storage Device 1");
    h.Next();
    WaitForJob(h);
    EXPECT_EQ(h.session.PartitionCount, 3);
    EXPECT_FALSE(h.Visible(kIdNext));
    h.Click(TreeRole::Partition, "Partition 1 - FAT16");
    EXPECT_TRUE(h.Visible(kIdNext));
}

// A sweep that finds nothing leaves only Back.
TEST(AdvancedRoadWizard, NothingFoundWithdrawsNext)
{
    test::ImageGuard guard(test::FixturePath("sweep_ntfs_noboot.img"));
    WizardHarness h({guard.path()});
    h.dlg->OnCommand(kIdAdvanceScanRadio);
    h.Click(TreeRole::Device, "Storage Device 1");
    h.Next();
    WaitForJob(h);
    // No table, no boot sector on the grid: the advance message, Next still offered.
    auto messages = h.surface.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].text,
              "No partition found, select file system type, and press next to search the full disk "
              "or you can define the searching range");
    EXPECT_TRUE(h.Visible(kIdNext));
    h.surface.SetComboSelection(kIdFsCombo, 0); // FAT16 on an NTFS disk
    h.Next();
    WaitForJob(h);
    EXPECT_EQ(h.session.WizardStep, 2);
    EXPECT_EQ(Texts(h, TreeRole::FoundFs), std::vector<std::string> {"File Systems"});
    EXPECT_FALSE(h.Visible(kIdNext));
    EXPECT_FALSE(h.Enabled(kIdNext));
    EXPECT_TRUE(h.Visible(kIdBack));
}

} // namespace
} // namespace vesker
