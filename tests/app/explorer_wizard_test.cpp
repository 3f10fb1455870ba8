// A standard scan of a FAT partition through the main dialog on the recording surface: the
// drive, the partition, Next, the job, then the explorer's click and double-click navigation,
// Back from the explorer and a second scan.
#include <gtest/gtest.h>

#include "app/control_ids.h"
#include "app/screens.h"
#include "fat/fat_fixture.h"
#include "wizard_harness.h"

namespace vesker {
namespace {

using test::WizardHarness;

std::vector<std::string> Names(test::RecordingSurface& s)
{
    std::vector<std::string> out;
    for (const auto& r : s.Rows())
        out.push_back(r.texts.at(0));
    return out;
}

void DoubleClickRow(WizardHarness& h, const std::string& name)
{
    const auto names = Names(h.surface);
    const auto it = std::find(names.begin(), names.end(), name);
    ASSERT_NE(it, names.end()) << name;
    const int row = static_cast<int>(it - names.begin());
    h.surface.SelectListRows({row}, row);
    h.dlg->OnListClick();
    h.dlg->OnListDoubleClick();
}

void ScanPartitionOne(WizardHarness& h)
{
    h.Click(TreeRole::Partition, "Partition 1 - FAT16");
    h.Next();
    h.dlg->Runner().Wait();
}

const std::vector<std::string> kRoot {"Reuse",
                                      "Docs",
                                      "DELDIR",
                                      "Trash",
                                      "abcdefghijklmnopqrstuvwxyz",
                                      "THREE.BIN",
                                      "EMPTY.TXT",
                                      "caf\u00e9.txt",
                                      "R\u00e9sum\u00e9 long name.txt",
                                      "xBC.TXT",
                                      "Long deleted name.txt"};

TEST(ExplorerWizard, ScanBrowseBackAndScanAgain)
{
    test::ImageGuard guard(test::FixturePath("fat16_s4.img"));
    WizardHarness h({guard.path()});
    h.Click(TreeRole::Device, "Storage Device 1");
    h.Next();
    ASSERT_EQ(h.session.PartitionCount, 1);
    ScanPartitionOne(h);

    ASSERT_EQ(h.session.WizardStep, 3);
    EXPECT_EQ(Names(h.surface), kRoot);
    const auto columns = h.surface.Columns();
    ASSERT_EQ(columns.size(), 6u);
    EXPECT_EQ(columns[2].title, "Size");
    EXPECT_TRUE(columns[2].rightAligned);

    // Double-click a folder row, then one inside it.
    DoubleClickRow(h, "Docs");
    EXPECT_EQ(Names(h.surface),
              (std::vector<std::string> {"Zeta", "Alpha", "Report 2004.doc", "README.TXT", "Empty note.txt"}));
    DoubleClickRow(h, "Zeta");
    EXPECT_EQ(Names(h.surface), std::vector<std::string> {"Deep notes.txt"});
    EXPECT_EQ(h.session.TreeHasFocus, 1);
    EXPECT_EQ(h.surface.Tree(TreeRole::Folder).selected, h.Item(TreeRole::Folder, "Zeta"));

    // Clicks on the folder tree.
    h.Click(TreeRole::Folder, "Alpha");
    EXPECT_EQ(Names(h.surface), std::vector<std::string> {"A1.TXT"});
    h.Click(TreeRole::Folder, "Root");
    EXPECT_EQ(Names(h.surface), kRoot);
    // Enter with the tree focused opens the tree's selection.
    h.surface.SelectTreeItem(TreeRole::Folder, h.Item(TreeRole::Folder, "Trash"));
    h.session.TreeHasFocus = 1;
    h.dlg->HandleKey(WizardKey::Enter);
    EXPECT_EQ(Names(h.surface), std::vector<std::string> {"xONE.TXT"});

    // Back from the explorer: the partition step, the lists emptied.
    h.Back();
    EXPECT_EQ(h.session.WizardStep, 1);
    EXPECT_TRUE(h.session.Fat.FatFolderList.empty());
    EXPECT_TRUE(h.session.Fat.FatFileList.empty());
    EXPECT_EQ(h.session.Fat.FatFolderCount + h.session.Fat.FatFileCount, 0u);
    EXPECT_FALSE(h.surface.Tree(TreeRole::Folder).visible);
    EXPECT_TRUE(h.surface.Tree(TreeRole::Partition).visible);
    EXPECT_TRUE(h.surface.Tree(TreeRole::Partition).enabled);

    // A second scan lists the same, in a new tree.
    ScanPartitionOne(h);
    ASSERT_EQ(h.session.WizardStep, 3);
    EXPECT_EQ(Names(h.surface), kRoot);
    EXPECT_EQ(h.surface.Tree(TreeRole::Folder).createCount, 2);
    // The live folder that took the deleted folder's cluster holds its file; the deleted one
    // is listed, flagged as overwritten, and empty.
    DoubleClickRow(h, "Reuse");
    EXPECT_EQ(Names(h.surface), (std::vector<std::string> {"xLD", "New Folder Long", "KEEP.TXT"}));
    EXPECT_EQ(h.surface.Rows()[0].texts[1], "Deleted Folder (overwritten)");
    DoubleClickRow(h, "New Folder Long");
    EXPECT_EQ(Names(h.surface), std::vector<std::string> {"INNER.TXT"});
    EXPECT_EQ(h.surface.Rows()[0].texts[1], "TXT File");
}

} // namespace
} // namespace vesker
