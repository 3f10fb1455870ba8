// A found FAT32 file system with 100,000 directory starts: one folder whose directory names all
// of them, and 50,000 more whose parents were not found. The folders are added, given made-up
// parents and renamed through the folder list's index; with a walk of the list per folder or
// per rename this would take hours.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/scan_session.h"
#include "app/jobs_fat.h"
#include "support/patched_source.h"
#include "support/recording_surface.h"
#include "views/wizard_tree.h"

namespace vesker {
namespace {

constexpr uint32_t kSpc = 64;
constexpr uint32_t kClusterBase = 1000;
constexpr uint32_t kFat = 100;
constexpr uint32_t kTop = 3;          // the folder whose directory names the others
constexpr uint32_t kTopClusters = 98; // its directory: clusters 3 .. 100
constexpr uint32_t kNamed = 100000;   // its subfolders: clusters 200 ...
constexpr uint32_t kOrphans = 50000;  // folders whose parents were not found

uint32_t Lba(uint32_t cluster)
{
    return kClusterBase + cluster * kSpc;
}

TEST(FatAdvancedScale, HundredThousandFoldersNamedByOneDirectory)
{
    const uint64_t size = static_cast<uint64_t>(Lba(200 + kNamed + 2 * kOrphans + 10)) * 512;
    auto disk = std::make_unique<test::PatchedSource>(nullptr, size);

    // The top folder's directory: its dot entries, then one entry per subfolder.
    uint8_t entry[32];
    auto put = [&](uint32_t index, const std::string& name11, uint32_t cluster) {
        std::memset(entry, 0, sizeof entry);
        std::memcpy(entry, name11.data(), 11);
        entry[11] = 0x10;
        const uint16_t lo = static_cast<uint16_t>(cluster), hi = static_cast<uint16_t>(cluster >> 16);
        std::memcpy(entry + 20, &hi, 2);
        std::memcpy(entry + 26, &lo, 2);
        const uint32_t perCluster = kSpc * 16;
        const uint32_t c = kTop + index / perCluster;
        disk->Patch(static_cast<uint64_t>(Lba(c)) * 512 + 32 * (index % perCluster), entry, 32);
    };
    put(0, ".          ", kTop);
    put(1, "..         ", 0);
    for (uint32_t i = 0; i < kNamed; ++i) {
        char name[12];
        std::snprintf(name, sizeof name, "S%07u   ", i);
        put(2 + i, name, 200 + i);
    }
    // Its chain in the first FAT copy.
    for (uint32_t c = kTop; c < kTop + kTopClusters; ++c) {
        const uint32_t next = c + 1 < kTop + kTopClusters ? c + 1 : 0x0FFFFFFF;
        disk->Patch(static_cast<uint64_t>(kFat) * 512 + 4 * c, &next, 4);
    }

    ScanSession s;
    test::RecordingSurface ui;
    s.DriveHandle = std::move(disk);
    s.Settings.BadSectorRetries = 1;
    s.ScanType = 2;
    s.WizardStep = 2;
    s.FoundFsPosition = 1;
    s.Volume.FsType = kFsFat32;
    s.Volume.SectorsPerCluster = kSpc;
    s.Volume.ClusterBase = kClusterBase;
    s.Volume.FirstFatStart = kFat;
    s.Volume.RootDirStart = 2;
    auto& records = s.Sweep.FatDirRecords;
    records.push_back({Lba(kTop), kTop, 0, 1, 1, 1});
    for (uint32_t i = 0; i < kNamed; ++i)
        records.push_back({Lba(200 + i), 200 + i, kTop, 1, 1, 1});
    for (uint32_t i = 0; i < kOrphans; ++i) // each pair of orphans shares a missing parent
        records.push_back({Lba(200 + kNamed + i), 200 + kNamed + i, 200 + kNamed + kOrphans + i / 2, 1, 1, 1});
    s.Sweep.FolderFoundCount = static_cast<uint32_t>(records.size());
    CWizardTreeCtrl(s, ui, TreeRole::Folder).Create();

    MountFatAdvanced(s, ui);

    const uint32_t madeUp = kOrphans / 2;
    // The made-up parents go under one lost-files folder, made last.
    ASSERT_EQ(s.Fat.FatFolderCount, 1 + kNamed + kOrphans + madeUp + 1);
    EXPECT_EQ(s.Fat.FatFolderList.back().Name, "Lost files");
    const auto& folders = s.Fat.FatFolderList;
    EXPECT_EQ(folders[1].Name, "S0000000");
    EXPECT_EQ(folders[kNamed].Name, "S0099999");
    EXPECT_EQ(folders[1 + kNamed].Name, "Dir" + std::to_string(200 + kNamed));
    const FatFolderEntry& firstMadeUp = folders[1 + kNamed + kOrphans];
    EXPECT_EQ(firstMadeUp.Name, "Dir" + std::to_string(200 + kNamed + kOrphans));
    EXPECT_EQ(firstMadeUp.ParentCluster, s.Fat.FatFolderList.back().FirstCluster);
    EXPECT_EQ(ui.Tree(TreeRole::Folder).items.size(), 1u + s.Fat.FatFolderCount);
    EXPECT_EQ(s.WizardStep, 3);
}

} // namespace
} // namespace vesker
