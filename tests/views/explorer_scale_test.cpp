// A volume of 100,000 folders and 1,000,000 files: adding its entries, building its tree and
// listing folders go through the lists' indexes. With a walk of the lists per entry or per
// row this would take hours; linear, it takes a second or two.
#include <gtest/gtest.h>

#include "app/scan_session.h"
#include "fat/fat_directory.h"
#include "views/tree_building.h"
#include "support/recording_surface.h"
#include "views/explorer_list.h"
#include "views/wizard_tree.h"

namespace vesker {
namespace {

TEST(ExplorerScale, HundredThousandFoldersAndAMillionFiles)
{
    ScanSession s;
    test::RecordingSurface surface;
    constexpr uint32_t kTop = 1000, kSub = 99, kFilesPerFolder = 10;
    // Clusters: top folder t is 2 + t; its subfolders follow after all top folders.
    uint32_t next = 2 + kTop;
    for (uint32_t t = 0; t < kTop; ++t)
        AddFatFolder(s, "T" + std::to_string(t), 2 + t, 0, 0, 0, 0, 0);
    for (uint32_t t = 0; t < kTop; ++t)
        for (uint32_t k = 0; k < kSub; ++k) {
            AddFatFolder(s, "S" + std::to_string(k), next++, 2 + t, 0, 0, 0, 0);
            AddFatFolder(s, "dup", 2 + t, 0, 0, 0, 0, 0); // a second live folder on a cluster: dropped
        }
    ASSERT_EQ(s.Fat.FatFolderCount, kTop * (kSub + 1));
    for (const auto& f : std::vector<FatFolderEntry>(s.Fat.FatFolderList))
        for (uint32_t i = 0; i < kFilesPerFolder; ++i) {
            AddFatFile(s, "F" + std::to_string(i) + ".TXT", next++, f.FirstCluster, 0, 0, i, 0);
            ++s.Fat.FatFileCount;
        }
    ASSERT_EQ(s.Fat.FatFileList.size(), 1000000u);

    s.WizardStep = 1;
    s.ScanType = 1;
    const TreeItem root = CWizardTreeCtrl(s, surface, TreeRole::Folder).Create();
    BuildFatTree(s, surface, root, root, kFatRootKey);
    EXPECT_EQ(surface.Tree(TreeRole::Folder).items.size(), 1u + kTop * (kSub + 1));

    FillFatList(s, surface, kFatRootKey);
    EXPECT_EQ(surface.ListRowCount(), static_cast<int>(kTop));
    for (uint32_t t = 0; t < kTop; ++t) {
        FillFatList(s, surface, 2 + t);
        ASSERT_EQ(surface.ListRowCount(), static_cast<int>(kSub + kFilesPerFolder));
    }
    surface.SelectListRows({5}, 5); // a subfolder row of the last top folder
    OpenSelectedEntry(s, surface);
    EXPECT_EQ(surface.ListRowCount(), static_cast<int>(kFilesPerFolder));
}

} // namespace
} // namespace vesker
