/*
 * Runs the tree control and the selection functions against a RecordingSurface and reads back what
 * that surface recorded. The tests set WizardStep and ScanType on a ScanSession by hand, because
 * the root item and the effect of a click follow from those fields. Root items and clicks are
 * checked from tables, one row a case, while the other tests build a small tree or session of
 * their own. A handle of 0 means no item throughout, both as a parent and as a click target.
 */
#include "views/wizard_tree.h"

#include <map>

#include <gtest/gtest.h>

#include "app/jobs_sweep.h"
#include "app/scan_session.h"
#include "app/selection.h"
#include "scan/found_fs.h"
#include "views/device_item.h"
#include "support/recording_surface.h"

namespace vesker {
namespace {

using test::RecordingSurface;

// One expected root for a step and scan type. The one image value is checked for both the normal
// and the selected state; image and expanded are not read when text is null.
struct RootCase {
    int step;
    int16_t scanType;
    const char* text; // nullptr: no root item
    int image;
    bool expanded;
};

// Before step 1 the scan type makes no difference. At step 1 it picks between two roots, at step 2
// only scan type 2 has a root, and at step 3 neither has. A scan type of -1 gives no root even at
// step 1.
const RootCase kRootCases[] = {
    {-1, 1, "My Computer", 4, true},
    {-1, 2, "My Computer", 4, true},
    {0, 1, "Storage Device 4", 0, true},
    {0, 2, "Storage Device 4", 0, true},
    {1, 1, "Root", 4, false},
    {1, 2, "File Systems", 0, false},
    {2, 2, "Root", 4, false},
    {2, 1, nullptr, 0, false},
    {3, 1, nullptr, 0, false},
    {3, 2, nullptr, 0, false},
    {1, -1, nullptr, 0, false},
};

class TreeRoots : public ::testing::TestWithParam<RootCase> {};

TEST_P(TreeRoots, ByStepAndScanType)
{
    const RootCase& c = GetParam();
    ScanSession s;
    RecordingSurface ui;
    s.WizardStep = c.step;
    s.ScanType = c.scanType;
    // DriveIndex counts from zero while the item text counts from one, so 3 has to appear as
    // "Storage Device 4".
    s.DriveIndex = 3;
    // The role is Folder in every case, so a difference between the roots can come only from the
    // step and scan type.
    const TreeItem root = CWizardTreeCtrl(s, ui, TreeRole::Folder).Create();
    const auto tree = ui.Tree(TreeRole::Folder);
    EXPECT_TRUE(tree.exists);
    // The session's slot for the role must match the returned handle even when that is 0.
    EXPECT_EQ(s.TreeRootItems[static_cast<int>(TreeRole::Folder)], root);
    if (!c.text) {
        EXPECT_EQ(root, 0u);
        EXPECT_TRUE(tree.items.empty());
        return;
    }
    // Stops the test here if the root is missing, since the lines below index items[0].
    ASSERT_EQ(tree.items.size(), 1u);
    EXPECT_EQ(tree.items[0].handle, root);
    EXPECT_EQ(tree.items[0].parent, 0u);
    EXPECT_EQ(tree.items[0].text, c.text);
    EXPECT_EQ(tree.items[0].image, c.image);
    EXPECT_EQ(tree.items[0].selectedImage, c.image);
    EXPECT_EQ(tree.items[0].expanded, c.expanded);
}

INSTANTIATE_TEST_SUITE_P(WizardTree, TreeRoots, ::testing::ValuesIn(kRootCases));

TEST(WizardTree, StateAfterCreationByRole)
{
    ScanSession s;
    RecordingSurface ui;
    s.WizardStep = 1;
    s.ScanType = 2;
    // Each tree starts out shown and disabled, so a changed state afterwards is the work of
    // Create: the Device tree gets enabled, the FoundFs and Folder trees get hidden, and the
    // Folder tree stays disabled.
    for (auto role : {TreeRole::Device, TreeRole::Partition, TreeRole::FoundFs, TreeRole::Folder}) {
        ui.ShowTree(role, true);
        ui.EnableTree(role, false);
        CWizardTreeCtrl(s, ui, role).Create();
    }
    EXPECT_TRUE(ui.Tree(TreeRole::Device).enabled);
    EXPECT_TRUE(ui.Tree(TreeRole::Partition).visible);
    EXPECT_FALSE(ui.Tree(TreeRole::FoundFs).visible);
    EXPECT_FALSE(ui.Tree(TreeRole::Folder).visible);
    EXPECT_FALSE(ui.Tree(TreeRole::Folder).enabled);
    // A second creation replaces the first.
    CWizardTreeCtrl(s, ui, TreeRole::FoundFs).Create();
    // Step 1 with scan type 2 inserts one root at each creation. Two creations with a single item
    // left prove that the old items went away.
    EXPECT_EQ(ui.Tree(TreeRole::FoundFs).createCount, 2);
    EXPECT_EQ(ui.Tree(TreeRole::FoundFs).items.size(), 1u);
}

TEST(WizardTree, DeviceItemsUseTheHardDiskImages)
{
    ScanSession s;
    RecordingSurface ui;
    s.WizardStep = 0;
    CWizardTreeCtrl tree(s, ui, TreeRole::Partition);
    const TreeItem root = tree.Create();
    tree.InsertDeviceItem("Partition 1 - FAT16", root);
    // The step changes while the same control object lives on, so the image has to be chosen from
    // the session at each insertion: 0 for the first partition, 3 for the second.
    s.WizardStep = 1;
    tree.InsertDeviceItem("Partition 2 - NTFS", root);
    // Item 0 is the root, which is why two insertions give three items and the partitions sit at 1
    // and 2.
    const auto items = ui.Tree(TreeRole::Partition).items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].image, 0);
    EXPECT_EQ(items[2].image, 3);
    EXPECT_EQ(items[2].selectedImage, 3);
    EXPECT_EQ(items[2].parent, root);
}

TEST(WizardTree, ItemPathJoinsTheAncestorsBelowTheRoot)
{
    ScanSession s;
    RecordingSurface ui;
    s.WizardStep = 1;
    s.ScanType = 1;
    CWizardTreeCtrl tree(s, ui, TreeRole::Folder);
    const TreeItem root = tree.Create();
    const TreeItem a = ui.InsertTreeItem(TreeRole::Folder, root, "A", 2, 1);
    const TreeItem b = ui.InsertTreeItem(TreeRole::Folder, a, "B", 2, 1);
    const TreeItem c = ui.InsertTreeItem(TreeRole::Folder, b, "C", 2, 1);
    // This text already ends in a backslash. The path of its child must still have a single
    // separator there, "A\D\E".
    const TreeItem d = ui.InsertTreeItem(TreeRole::Folder, a, "D\\", 2, 1);
    const TreeItem e = ui.InsertTreeItem(TreeRole::Folder, d, "E", 2, 1);
    // Parent 0 puts this item beside the root, not under it. Its text stays in the path, "Top\F",
    // because only the tree's own root is left out.
    const TreeItem loose = ui.InsertTreeItem(TreeRole::Folder, 0, "Top", 2, 1);
    const TreeItem under = ui.InsertTreeItem(TreeRole::Folder, loose, "F", 2, 1);
    EXPECT_EQ(tree.ItemPath(c), "A\\B\\C");
    EXPECT_EQ(tree.ItemPath(a), "A");
    EXPECT_EQ(tree.ItemPath(e), "A\\D\\E");
    EXPECT_EQ(tree.ItemPath(under), "Top\\F");
    // Asked for the root itself, ItemPath gives the root's text and not an empty path.
    EXPECT_EQ(tree.ItemPath(root), "Root");
}

// Records what a click asked for.
struct Target : TreeClickTarget {
    // Each call is stored as text with its argument, so one string comparison checks both which
    // method ran and what it was given.
    std::vector<std::string> calls;
    void SelectDrive(uint16_t index) override { calls.push_back("drive " + std::to_string(index)); }
    void SelectPartition(int row) override { calls.push_back("partition " + std::to_string(row)); }
    void SelectWholeDisk() override { calls.push_back("whole disk"); }
    void SelectFoundFileSystem(TreeItem key) override { calls.push_back("found " + std::to_string(key)); }
    void OpenSelectedEntry() override { calls.push_back("open"); }
};

// A call of "found" is written without its number, because the item's handle is known only once
// the tree is built; the test appends it.
struct ClickCase {
    const char* name;
    int step;
    int16_t scanType;
    const char* item; // nullptr: on no item
    bool onBody;
    const char* call; // nullptr: none
    bool selectsRoot;
};

// The hit position matters by step. A drive or a found file system reacts only on the item body,
// while a partition row also reacts beside it. Numbers in the texts count from one and those in
// the calls from zero, so "Storage Device 12" gives "drive 11".
const ClickCase kClickCases[] = {
    {"DriveLabel", 0, 1, "Storage Device 12", true, "drive 11", false},
    {"DriveIndent", 0, 1, "Storage Device 1", false, nullptr, false},
    {"DriveRootItem", 0, 1, "My Computer", true, nullptr, false},
    {"DriveNoItem", 0, 1, nullptr, false, nullptr, true},
    {"PartitionRow", 1, 1, "Partition 2 - NTFS", false, "partition 1", false},
    {"PartitionRootStandard", 1, 1, "Storage Device 1", true, nullptr, false},
    {"PartitionRootAdvance", 1, 2, "Storage Device 1", true, "whole disk", false},
    {"PartitionNoItem", 1, 2, nullptr, false, nullptr, true},
    {"FoundFs", 2, 2, "NTFS @63", true, "found", false},
    {"FoundFsRoot", 2, 2, "File Systems", true, nullptr, false},
    {"FoundFsButton", 2, 2, "NTFS @63", false, nullptr, false},
    {"FolderLabel", 3, 2, "Docs", true, "open", false},
    {"FolderNoItem", 3, 2, nullptr, false, nullptr, true},
};

class TreeClicks : public ::testing::TestWithParam<ClickCase> {};

TEST_P(TreeClicks, DispatchByStep)
{
    const ClickCase& c = GetParam();
    ScanSession s;
    RecordingSurface ui;
    const TreeRole role = c.step == 0 ? TreeRole::Device
        : c.step == 1                 ? TreeRole::Partition
        : c.step == 2                 ? TreeRole::FoundFs
                                      : TreeRole::Folder;
    // The tree is built one step before the click, and the root names in the table depend on that:
    // step 0 is built at -1 and has "My Computer", step 2 is built at 1 and has "File Systems".
    s.WizardStep = c.step == 0 ? -1 : c.step - 1;
    s.ScanType = c.scanType;
    const TreeItem root = CWizardTreeCtrl(s, ui, role).Create();
    std::map<std::string, TreeItem> items;
    for (const char* text :
         {"Storage Device 1", "Storage Device 12", "Partition 1 - FAT16", "Partition 2 - NTFS", "NTFS @63", "Docs"})
        items[text] = ui.InsertTreeItem(role, root, text, 0, 0);
    // The root is entered after the loop on purpose. The partition root cases look it up as
    // "Storage Device 1", a text the loop also gave to a child, and the later assignment makes the
    // name lead to the root.
    items[ui.TreeItemText(role, root)] = root;
    if (role == TreeRole::Partition) {
        s.PartitionCount = 2;
        // A clicked partition is found by its stored handle, so the session must hold the handles
        // before the click. The second entry is index 1, hence "partition 1".
        s.Partitions[0].treeItem = items["Partition 1 - FAT16"];
        s.Partitions[1].treeItem = items["Partition 2 - NTFS"];
    }
    s.WizardStep = c.step;
    // Clears the selection so that one found after the click was made by the click.
    ui.SelectTreeItem(role, 0);

    Target target;
    TreeHit hit;
    // at() throws on a name the map lacks, where operator[] would quietly insert handle 0 and turn
    // the case into a click on no item.
    hit.item = c.item ? items.at(c.item) : 0;
    hit.onItemBody = c.onBody;
    CWizardTreeCtrl(s, ui, role).OnLButtonDown(hit, target);

    EXPECT_EQ(s.TreeHasFocus, 1);
    if (c.call) {
        ASSERT_EQ(target.calls.size(), 1u);
        std::string expected = c.call;
        if (expected == "found")
            expected += " " + std::to_string(hit.item);
        EXPECT_EQ(target.calls[0], expected);
    } else {
        EXPECT_TRUE(target.calls.empty());
    }
    if (c.selectsRoot) {
        // A click on no item moves the selection to the root and calls nothing on the target.
        EXPECT_EQ(ui.SelectedTreeItem(role), root);
    } else if (c.call && c.step != 2) {
        EXPECT_EQ(ui.SelectedTreeItem(role), hit.item);
    }
    if (c.step == 0 && c.call) {
        EXPECT_TRUE(ui.Control(1003).visible && ui.Control(1003).enabled);
    }
}

INSTANTIATE_TEST_SUITE_P(WizardTree, TreeClicks, ::testing::ValuesIn(kClickCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Drives are named from one; a text that is not exactly a drive item names no drive.
TEST(WizardTree, DriveItemTextsCountFromOne)
{
    EXPECT_EQ(DriveItemText(0), "Storage Device 1");
    EXPECT_EQ(DriveItemText(31), "Storage Device 32");
    // The second value is the zero-based row, or -1 for no drive. A number of 0 is refused since
    // counting starts at one, and the twenty-digit number is too large for a long, so it must be
    // refused and not wrap to some row.
    const std::pair<const char*, long> cases[] = {
        {"Storage Device 1", 0}, {"Storage Device 12", 11}, {"Storage Device 0", -1},
        {"Storage Device1", -1}, {"Storage Device 1 ", -1}, {"Storage Device -1", -1},
        {"Storage Device ", -1}, {"My Computer", -1},       {"Storage Device 99999999999999999999", -1},
    };
    for (const auto& [text, row] : cases)
        EXPECT_EQ(DriveRowFromItemText(text), row) << text;
}

TEST(Selection, FoundFileSystemFillsVolumeAndLabels)
{
    ScanSession s;
    RecordingSurface ui;
    FoundFileSystem fat;
    fat.Params.FsType = 200;
    fat.Params.SectorsPerCluster = 8;
    fat.Params.ClusterBase = 1000;
    fat.Params.VolumeEnd = 0;
    fat.Params.RootDirStart = 77;
    fat.TreeItem = 11;
    FoundFileSystem ntfs;
    ntfs.Params.FsType = 300;
    ntfs.Params.SectorsPerCluster = 4;
    ntfs.Params.ClusterBase = 63;
    ntfs.Params.MftStart = 16447;
    ntfs.Params.MftMirrorStart = 80;
    ntfs.Params.IndexBufferSectors = 8;
    // The volume covers 5 * 2048 + 100 = 10340 sectors from its base of 63. With 2048 sectors of
    // 512 bytes to the MB, the label reads 5 MB and the odd 100 sectors do not show.
    ntfs.Params.VolumeEnd = 63 + 2048 * 5 + 100;
    ntfs.TreeItem = 12;
    s.Sweep.FoundFsList = {fat, ntfs};
    s.Sweep.FoundFsCount = 2;
    // A row put in beforehand makes the later count of 0 show that the selection cleared the list.
    ui.AppendListRow({{"x"}});

    // The key is the tree handle, not an index. Handle 12 belongs to the second entry, and
    // FoundFsPosition counts from one, so it becomes 2.
    SelectFoundFileSystem(s, ui, 12);
    EXPECT_EQ(s.FoundFsPosition, 2);
    EXPECT_EQ(s.Volume.FsType, 300);
    EXPECT_EQ(s.Volume.MftStart, 16447);
    EXPECT_EQ(s.Volume.IndexBufferSectors, 8);
    EXPECT_EQ(ui.ListRowCount(), 0);
    EXPECT_TRUE(ui.Control(1003).visible && ui.Control(1003).enabled);
    EXPECT_EQ(ui.ControlText(1019), "63");
    EXPECT_EQ(ui.ControlText(1059), "4");
    EXPECT_EQ(ui.ControlText(1061), "16447");
    EXPECT_EQ(ui.ControlText(1063), "80");
    EXPECT_EQ(ui.ControlText(1065), "5 MB");

    // For this type the size goes to control 1061, which held the MFT start for the other one. A
    // VolumeEnd of 0 gives "Unknown" there.
    SelectFoundFileSystem(s, ui, 11);
    EXPECT_EQ(s.FoundFsPosition, 1);
    EXPECT_EQ(s.Volume.FsType, 200);
    EXPECT_EQ(s.Volume.RootDirStart, 77u);
    EXPECT_EQ(s.Volume.MftStart, 16447); // not a FAT field: left as it was
    EXPECT_EQ(ui.ControlText(1019), "1000");
    EXPECT_EQ(ui.ControlText(1061), "Unknown");

    // 4096 sectors past the base of 1000 make 2 MB. Selecting the same item again must read the
    // changed entry.
    s.Sweep.FoundFsList[0].Params.VolumeEnd = 1000 + 4096;
    SelectFoundFileSystem(s, ui, 11);
    EXPECT_EQ(ui.ControlText(1061), "2 MB");
}

TEST(Selection, PartitionRangeEndsOneBeforeTheNextSector)
{
    ScanSession s;
    RecordingSurface ui;
    s.WizardStep = 1;
    s.PartitionCount = 1;
    s.Partitions[0] = {204800, 204800, 100, 5};
    SelectPartition(s, ui, 0);
    EXPECT_EQ(s.RangeStart, 204800u);
    // The end is inclusive: 204800 + 204800 - 1 = 409599.
    EXPECT_EQ(s.RangeEnd, 409599u);
    EXPECT_EQ(s.RangeLength, 204800u);
    EXPECT_EQ(s.SelectedFsType, 100);
    EXPECT_EQ(ui.ComboSelection(1010), 0);
    EXPECT_EQ(ui.ControlText(1012), "409599");
    EXPECT_EQ(ui.ControlText(1063), "100 MB ( Approx )");
}

} // namespace
} // namespace vesker
