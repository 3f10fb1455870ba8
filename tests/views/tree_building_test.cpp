#include "views/tree_building.h"

#include <gtest/gtest.h>

#include "app/scan_session.h"
#include "fat/fat_directory.h"
#include "support/recording_surface.h"
#include "views/wizard_tree.h"

namespace vesker {
namespace {

// Folders given as (name, own key, parent key), in list order, for either family.
struct Folder {
    const char* name;
    uint32_t key;
    uint32_t parent;
};

struct Family {
    const char* name;
    uint32_t rootKey;
    void (*fill)(ScanSession&, const std::vector<Folder>&);
    void (*build)(MountSession&, DialogSurface&, TreeItem, TreeItem, uint32_t);
    std::vector<TreeItem> (*items)(const ScanSession&);
};

void FillFat(ScanSession& s, const std::vector<Folder>& folders)
{
    for (const auto& f : folders) {
        FatFolderEntry e;
        e.Name = f.name;
        e.FirstCluster = f.key;
        e.ParentCluster = f.parent;
        s.Fat.FatFolderList.push_back(e);
    }
    s.Fat.FatFolderCount = static_cast<uint32_t>(folders.size());
}

void FillNtfs(ScanSession& s, const std::vector<Folder>& folders)
{
    for (const auto& f : folders) {
        NtfsFolderEntry e;
        e.Name = f.name;
        e.RecordNumber = f.key;
        e.ParentNumber = f.parent;
        s.Ntfs.NtfsFolderList.push_back(e);
    }
    s.Ntfs.NtfsFolderCount = static_cast<uint32_t>(folders.size());
}

std::vector<TreeItem> FatItems(const ScanSession& s)
{
    std::vector<TreeItem> out;
    for (const auto& f : s.Fat.FatFolderList)
        out.push_back(f.TreeItem);
    return out;
}

std::vector<TreeItem> NtfsItems(const ScanSession& s)
{
    std::vector<TreeItem> out;
    for (const auto& f : s.Ntfs.NtfsFolderList)
        out.push_back(f.TreeItem);
    return out;
}

const Family kFat {"Fat", kFatRootKey, FillFat, BuildFatTree, FatItems};
const Family kNtfs {"Ntfs", kNtfsRootKey, FillNtfs, BuildNtfsTree, NtfsItems};

class TreeBuilding : public ::testing::TestWithParam<Family> {
protected:
    // Builds from a fresh FolderTree's root item; returns the root.
    TreeItem Build(const std::vector<Folder>& folders)
    {
        GetParam().fill(session, folders);
        session.WizardStep = 1;
        session.ScanType = 1;
        const TreeItem root = CWizardTreeCtrl(session, surface, TreeRole::Folder).Create();
        GetParam().build(session, surface, root, root, GetParam().rootKey);
        return root;
    }
    // Item texts as "parent text/text", in insertion order.
    std::vector<std::string> Shape()
    {
        const auto tree = surface.Tree(TreeRole::Folder);
        std::vector<std::string> out;
        for (const auto& it : tree.items)
            out.push_back(surface.TreeItemText(TreeRole::Folder, it.parent) + "/" + it.text);
        return out;
    }
    uint32_t R() const { return GetParam().rootKey; }

    ScanSession session;
    test::RecordingSurface surface;
};

// Siblings keep list order (B before A); each folder is followed at once by its subtree.
TEST_P(TreeBuilding, ListOrderAndDepthFirst)
{
    Build({{"B", 20, R()}, {"A", 10, R()}, {"B1", 21, 20}, {"A1", 11, 10}, {"B2", 22, 20}, {"B11", 23, 21}});
    EXPECT_EQ(Shape(), (std::vector<std::string> {"/Root", "Root/B", "B/B1", "B1/B11", "B/B2", "Root/A", "A/A1"}));
    for (TreeItem item : GetParam().items(session))
        EXPECT_NE(item, 0u);
}

// A folder whose parent key matches no folder is not in the tree and keeps TreeItem 0.
TEST_P(TreeBuilding, OrphanKeepsItemZero)
{
    Build({{"A", 10, R()}, {"Lost", 30, 99}, {"LostChild", 31, 30}});
    EXPECT_EQ(Shape(), (std::vector<std::string> {"/Root", "Root/A"}));
    const auto items = GetParam().items(session);
    EXPECT_NE(items[0], 0u);
    EXPECT_EQ(items[1], 0u);
    EXPECT_EQ(items[2], 0u);
}

// After the building only the root item is expanded.
TEST_P(TreeBuilding, OnlyTheFirstLevelIsOpen)
{
    const TreeItem root = Build({{"A", 10, R()}, {"A1", 11, 10}, {"A11", 12, 11}});
    for (const auto& it : surface.Tree(TreeRole::Folder).items)
        EXPECT_EQ(it.expanded, it.handle == root) << it.text;
}

// Progress: TreeProgress * 100 / folder count, at most 99, starting at 0 for every building.
TEST_P(TreeBuilding, ProgressStaysBelowAHundredAndStartsAtZero)
{
    Build({{"A", 10, R()}, {"B", 11, R()}, {"C", 12, R()}});
    auto history = surface.ProgressHistory();
    EXPECT_EQ(history, (std::vector<int> {0, 33, 66, 99}));

    // Back and a new mount: the next building starts from 0 again.
    ScanSession again;
    test::RecordingSurface s2;
    GetParam().fill(again, {{"X", 40, R()}});
    again.WizardStep = 1;
    again.ScanType = 1;
    const TreeItem root = CWizardTreeCtrl(again, s2, TreeRole::Folder).Create();
    GetParam().build(again, s2, root, root, R());
    EXPECT_EQ(s2.ProgressHistory(), (std::vector<int> {0, 99}));
}

TEST_P(TreeBuilding, NoFoldersBuildsAnEmptyTree)
{
    const TreeItem root = Build({});
    const auto tree = surface.Tree(TreeRole::Folder);
    ASSERT_EQ(tree.items.size(), 1u);
    EXPECT_EQ(tree.items[0].handle, root);
    EXPECT_TRUE(tree.items[0].expanded);
    EXPECT_EQ(surface.ProgressHistory(), std::vector<int> {0});
}

// Keys that lead back to a folder already inserted end the building: each folder is placed once.
TEST_P(TreeBuilding, KeysLeadingBackEnd)
{
    // A (10) holds B (20); a second entry with key 10 sits inside B and leads back to B's level.
    Build({{"A", 10, R()}, {"B", 20, 10}, {"A again", 10, 20}, {"Self", 30, 30}, {"C", 40, R()}});
    EXPECT_EQ(Shape(), (std::vector<std::string> {"/Root", "Root/A", "A/B", "B/A again", "Root/C"}));
}

INSTANTIATE_TEST_SUITE_P(Families, TreeBuilding, ::testing::Values(kFat, kNtfs),
                         [](const auto& info) { return std::string(info.param.name); });

// Emptying the lists resets their counts, indexes and the entry progress.
TEST(EntryLists, EmptyingResetsCountsAndIndexes)
{
    ScanSession s;
    AddFatFolder(s, "A", 10, 0, 0, 0, 0, 0);
    AddFatFile(s, "F", 11, 10, 0, 0, 1, 0);
    s.Fat.FatFileCount = 1;
    s.Fat.EntryProgress = 2;
    EmptyFatLists(s);
    EXPECT_TRUE(s.Fat.FatFolderList.empty());
    EXPECT_TRUE(s.Fat.FatFileList.empty());
    EXPECT_EQ(s.Fat.FatFolderCount, 0u);
    EXPECT_EQ(s.Fat.FatFileCount, 0u);
    EXPECT_EQ(s.Fat.EntryProgress, 0u);
    EXPECT_EQ(AddFatFolder(s, "A", 10, 0, 0, 0, 0, 0), 1); // the cluster index was emptied too

    s.Ntfs.NtfsFolderList.push_back({});
    s.Ntfs.NtfsFileList.push_back({});
    s.Ntfs.NtfsFolderCount = s.Ntfs.NtfsFileCount = 1;
    EmptyNtfsLists(s);
    EXPECT_TRUE(s.Ntfs.NtfsFolderList.empty());
    EXPECT_TRUE(s.Ntfs.NtfsFileList.empty());
    EXPECT_EQ(s.Ntfs.NtfsFolderCount + s.Ntfs.NtfsFileCount, 0u);
    EXPECT_EQ(s.Fat.FatFolderList.size(), 1u); // the other family is kept
}

} // namespace
} // namespace vesker
