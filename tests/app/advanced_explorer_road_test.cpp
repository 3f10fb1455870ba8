// The advanced road through the wizard on the recording surface, from the drive step to the
// explorer: a disk whose MBR and one boot sector are gone, the search for lost partitions, the
// sweep, the mount of the file system found, browsing, Recover All, Back and a second mount.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/control_ids.h"
#include "app/menu_state.h"
#include "app/quick_help.h"
#include "app/recover_commands.h"
#include "app/wizard_dialog.h"
#include "app/wizard_harness.h"
#include "recovery/saving_recorder.h"
#include "recovery/sha256.h"
#include "recovery/temp_folder.h"
#include "support/advanced_fixture.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

namespace fs = std::filesystem;
using test::WizardHarness;

void WaitForJob(WizardHarness& h)
{
    h.dlg->Runner().Wait();
}

std::vector<std::string> Column(WizardHarness& h, int column)
{
    std::vector<std::string> out;
    for (int r = 0; r < h.surface.ListRowCount(); ++r)
        out.push_back(h.surface.ListRowText(r, column));
    return out;
}

int RowOf(WizardHarness& h, const std::string& name)
{
    for (int r = 0; r < h.surface.ListRowCount(); ++r)
        if (h.surface.ListRowText(r, 0) == name)
            return r;
    ADD_FAILURE() << "no row " << name;
    return -1;
}

// Recover All into a folder of the test's own, as the Recovery menu runs it.
std::map<std::string, std::string> RecoverAll(WizardHarness& h, const test::TempFolder& dir)
{
    struct Window : RecoveryWindow {
        std::string folder;
        std::string ChooseRecoveryFolder() override { return folder; }
        void RunSavingDialog(const std::function<void(SavingView&)>& work) override
        {
            test::SavingRecorder view;
            std::thread worker([&] { work(view); });
            worker.join();
        }
    } window;
    window.folder = dir.path();
    OnRecoverCommand(h.session, h.surface, window, RecoverScope::All);
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
        if (e.is_regular_file())
            out[fs::relative(e.path(), dir.path()).string()] = test::ReadWholeFile(e.path().string());
    return out;
}

// The state every mount of a found file system leaves: the explorer of step 3.
void ExpectExplorerStep(WizardHarness& h)
{
    EXPECT_EQ(h.session.WizardStep, 3);
    EXPECT_EQ(h.session.MenuState, 3);
    EXPECT_EQ(h.Text(kIdQuickHelp), QuickHelpText(QuickHelp::ExplorerStep));
    EXPECT_TRUE(h.surface.Tree(TreeRole::Folder).visible);
    EXPECT_TRUE(h.surface.Tree(TreeRole::Folder).enabled);
    EXPECT_FALSE(h.surface.Tree(TreeRole::FoundFs).visible);
    EXPECT_FALSE(h.surface.Tree(TreeRole::FoundFs).enabled);
    EXPECT_FALSE(h.surface.Tree(TreeRole::Partition).visible);
    EXPECT_TRUE(h.Visible(kIdFileList));
    EXPECT_TRUE(h.Visible(kIdBack));
    EXPECT_TRUE(h.Enabled(kIdBack));
    for (int id : {kIdNext, kIdStop, kIdProgress, kIdSearchPartitions, kIdInfoCaption1, kIdInfoValue1}) {
        EXPECT_FALSE(h.Visible(id)) << id;
    }
    EXPECT_EQ(h.Text(kIdStatusLine), "");
    EXPECT_EQ(h.surface.Columns().size(), 6u);
    EXPECT_EQ(h.session.StopRequested.load(), 0);
}

TEST(AdvancedExplorerRoad, LostFat32VolumeFromTheDriveStepToRecoveredFiles)
{
    test::ImageGuard guard(test::FixturePath("adv_lost_disk.img"));
    const test::AdvManifest m = test::ReadAdvManifest("adv_lost_disk.manifest");
    WizardHarness h({guard.path()});
    h.dlg->OnCommand(kIdAdvanceScanRadio);
    h.Click(TreeRole::Device, "Storage Device 1");
    h.Next();
    WaitForJob(h);

    // The tables are gone; the search finds the two volumes whose boot sectors survived.
    ASSERT_EQ(h.surface.Messages().size(), 1u);
    EXPECT_EQ(h.surface.TreeTexts(TreeRole::Partition),
              (std::vector<std::string> {"Storage Device 1", "Partition 1 - FAT16", "Partition 2 - FAT16"}));
    EXPECT_EQ(h.session.Partitions[0].start, 63u);
    EXPECT_EQ(h.session.Partitions[1].start, 112518u);
    EXPECT_TRUE(h.Visible(kIdNext));

    // The user sweeps the gap between them for FAT32.
    h.surface.SetComboSelection(kIdFsCombo, 1);
    h.surface.SetControlText(kIdStartSector, "16065");
    h.surface.SetControlText(kIdEndSector, "112455");
    h.Next();
    WaitForJob(h);
    const std::string label = "FAT32 @" + std::to_string(m.layout.clusterBase);
    ASSERT_EQ(h.session.WizardStep, 2);
    EXPECT_EQ(h.surface.TreeTexts(TreeRole::FoundFs), (std::vector<std::string> {"File Systems", label}));

    h.Click(TreeRole::FoundFs, label);
    EXPECT_EQ(h.Text(kIdInfoValue1), std::to_string(m.layout.clusterBase));
    EXPECT_EQ(h.Text(kIdInfoValue3), "Unknown");
    ASSERT_TRUE(h.Visible(kIdNext));
    h.Next();
    EXPECT_FALSE(h.Visible(kIdNext));
    WaitForJob(h);

    ExpectExplorerStep(h);
    EXPECT_EQ(h.surface.TreeTexts(TreeRole::Folder),
              (std::vector<std::string> {"Root", "Photos", "2019", "Letters", "To the bank"}));
    EXPECT_EQ(h.session.Volume.FirstFatStart, m.layout.firstFat);
    EXPECT_EQ(h.session.Volume.SecondFatStart, m.layout.secondFat);
    EXPECT_EQ(Column(h, 0), (std::vector<std::string> {"Photos", "Letters", "Read me first.txt"}));
    EXPECT_EQ(Column(h, 2)[2], "1300");

    // The explorer works as after a standard scan: a folder row opens the folder.
    const int letters = RowOf(h, "Letters");
    h.surface.SelectListRows({letters}, letters);
    h.dlg->OnListDoubleClick();
    EXPECT_EQ(Column(h, 0), (std::vector<std::string> {"To the bank", "xLDNOTE.TXT"}));
    EXPECT_EQ(Column(h, 1)[1].rfind("Deleted ", 0), 0u);

    // Recover All writes every file of the volume, byte for byte.
    test::TempFolder dir;
    const auto written = RecoverAll(h, dir);
    std::map<std::string, std::string> expected;
    for (const auto& e : m.entries)
        if (!e.folder)
            expected[e.deleted ? "Letters/xLDNOTE.TXT" : e.path] = e.sha256;
    ASSERT_EQ(written.size(), expected.size());
    for (const auto& [path, sha] : expected) {
        ASSERT_TRUE(written.count(path)) << path;
        EXPECT_EQ(test::Sha256Hex(written.at(path)), sha) << path;
    }

    // Back: the found file systems again, the lists freed; choosing the same one mounts it afresh.
    h.Back();
    EXPECT_EQ(h.session.WizardStep, 2);
    EXPECT_EQ(h.session.MenuState, 2);
    EXPECT_TRUE(h.session.Fat.FatFolderList.empty());
    EXPECT_TRUE(h.surface.Tree(TreeRole::FoundFs).visible);
    EXPECT_TRUE(h.surface.Tree(TreeRole::FoundFs).enabled);
    EXPECT_FALSE(h.surface.TreeExists(TreeRole::Folder));
    EXPECT_FALSE(h.Visible(kIdNext));
    EXPECT_EQ(h.Text(kIdQuickHelp), QuickHelpText(QuickHelp::FoundFsStep));
    h.Click(TreeRole::FoundFs, label);
    h.Next();
    WaitForJob(h);
    ExpectExplorerStep(h);
    EXPECT_EQ(h.surface.TreeTexts(TreeRole::Folder),
              (std::vector<std::string> {"Root", "Photos", "2019", "Letters", "To the bank"}));
    EXPECT_EQ(h.session.Fat.FatFileCount, 5u);
    EXPECT_EQ(h.session.Fat.FatFileList.front().FileNumber, 0u);
}

// The demo disk with its MBR and the NTFS volume's boot sector zeroed: the search finds the
// three other volumes on the cylinder grid (the small FAT16 one with its 16-bit count), and the advanced NTFS scan of the whole disk finds
// the volume from its directories, mounts it and recovers its files.
TEST(AdvancedExplorerRoad, DemoDiskNtfsVolumeWithoutBootSector)
{
    test::ImageGuard guard(test::FixturePath("adv_demo_ntfs.img"));
    std::ifstream in(std::string(VESKER_SOURCE_DIR) + "/demo/demo-disk.manifest.json");
    const nlohmann::json manifest = nlohmann::json::parse(in);
    WizardHarness h({guard.path()});
    h.dlg->OnCommand(kIdAdvanceScanRadio);
    h.Click(TreeRole::Device, "Storage Device 1");
    h.Next();
    WaitForJob(h);
    ASSERT_EQ(h.surface.Messages().size(), 1u);
    ASSERT_EQ(h.session.PartitionCount, 3);
    const std::vector<std::pair<uint32_t, uint32_t>> expected {{63, 112392}, {112455, 128520}, {353493, 48132}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(h.session.Partitions[i].start, expected[i].first) << i;
        EXPECT_EQ(h.session.Partitions[i].sectorCount, expected[i].second) << i;
    }
    EXPECT_EQ(h.surface.TreeTexts(TreeRole::Partition),
              (std::vector<std::string> {"Storage Device 1", "Partition 1 - FAT16", "Partition 2 - FAT32",
                                         "Partition 3 - FAT16"}));
    // The disk's root item gives the whole drive.
    h.Click(TreeRole::Partition, "Storage Device 1");
    EXPECT_EQ(h.Text(kIdStartSector), "0");
    EXPECT_EQ(h.Text(kIdEndSector), "409600"); // the whole image, not its 25 whole cylinders
    h.surface.SetComboSelection(kIdFsCombo, 2);
    h.Next();
    WaitForJob(h);
    ASSERT_EQ(h.surface.TreeTexts(TreeRole::FoundFs), (std::vector<std::string> {"File Systems", "NTFS @241038"}));
    h.Click(TreeRole::FoundFs, "NTFS @241038");
    h.Next();
    WaitForJob(h);

    ExpectExplorerStep(h);
    const std::vector<std::string> tree = h.surface.TreeTexts(TreeRole::Folder);
    ASSERT_GE(tree.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(tree.begin(), tree.begin() + 4),
              (std::vector<std::string> {"Root", "$Extend", "Users", "Alice"}));
    // Files come from the sweep's list: their ID is the sector of their record.
    const int media = RowOf(h, "Media");
    h.surface.SelectListRows({media}, media);
    h.dlg->OnListDoubleClick();
    ASSERT_EQ(Column(h, 0), std::vector<std::string> {"video-sample.bin"});
    const uint32_t id = static_cast<uint32_t>(std::stoul(h.surface.ListRowText(0, 5)));
    EXPECT_GT(id, 241038u);
    EXPECT_LE(id, 241038u + 112392u);

    test::TempFolder dir;
    const auto written = RecoverAll(h, dir);
    size_t checked = 0;
    for (const auto& part : manifest["partitions"]) {
        if (part["fs"] != "NTFS")
            continue;
        for (const auto& e : part["entries"]) {
            if (e["kind"] != "file" || e["size"].get<uint64_t>() == 0)
                continue;
            const std::string path = e["path"];
            ASSERT_TRUE(written.count(path)) << path;
            EXPECT_EQ(test::Sha256Hex(written.at(path)), e["sha256"]) << path;
            ++checked;
        }
    }
    EXPECT_GT(checked, 40u);
}

} // namespace
} // namespace vesker
