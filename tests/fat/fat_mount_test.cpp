#include "fat/fat_mount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "app/control_ids.h"
#include "app/job_frame.h"
#include "app/jobs_fat.h"
#include "fat/fat_chain.h"
#include "fat/fat_directory.h"
#include "fat/fat_fixture.h"
#include "model/entry_lists.h"

namespace vesker {
namespace {

using test::FatImage;
using test::FatVolume;

class FatMountImages : public ::testing::TestWithParam<FatImage> {};

// The mount lists exactly what the manifest says the explorer shows: live and deleted entries
// with their kinds, sizes and flags, empty files and accented names included, and both folders
// of a cluster that a live folder took from a deleted one; the volume label is not listed.
TEST_P(FatMountImages, ListsWhatTheManifestSays)
{
    FatVolume v(GetParam());
    ASSERT_TRUE(v.Mount());
    const auto listing = test::Listing(v.session);
    const auto manifest = test::ReadManifest(GetParam());
    ASSERT_FALSE(manifest.empty());
    for (const auto& m : manifest) {
        auto it = listing.find(m.path);
        ASSERT_NE(it, listing.end()) << m.path;
        EXPECT_EQ(it->second.kind, m.kind) << m.path;
        EXPECT_EQ(it->second.size, m.size) << m.path;
        EXPECT_EQ(it->second.deleted, m.deleted) << m.path;
    }
    std::vector<std::string> extra;
    for (const auto& [path, e] : listing)
        if (std::none_of(manifest.begin(), manifest.end(), [&](const auto& m) { return m.path == path; }))
            extra.push_back(path);
    EXPECT_TRUE(extra.empty()) << "unexpected " << extra.front();
    EXPECT_EQ(v.session.Fat.FatFolderCount, v.session.Fat.FatFolderList.size());
    EXPECT_EQ(v.session.Fat.FatFileCount, v.session.Fat.FatFileList.size());
    for (size_t i = 0; i < v.session.Fat.FatFileList.size(); ++i)
        EXPECT_EQ(v.session.Fat.FatFileList[i].FileNumber, i);
}

// After the mount: Stop hidden, the bar at 0 and hidden, FolderTree shown and enabled with the
// top-level folders in the order met under Root, only Root expanded, FileList shown.
TEST_P(FatMountImages, LeavesTheExplorerReady)
{
    FatVolume v(GetParam());
    ASSERT_TRUE(v.Mount());
    auto& s = v.surface;
    EXPECT_FALSE(s.Control(kIdStop).visible);
    EXPECT_FALSE(s.Control(kIdStop).enabled);
    EXPECT_FALSE(s.Control(kIdProgress).visible);
    EXPECT_EQ(s.ProgressHistory().back(), 0);
    EXPECT_TRUE(s.Control(kIdFileList).visible);
    const auto tree = s.Tree(TreeRole::Folder);
    EXPECT_TRUE(tree.visible);
    EXPECT_TRUE(tree.enabled);
    ASSERT_FALSE(tree.items.empty());
    const TreeItem root = tree.items.front().handle;
    EXPECT_EQ(tree.items.front().text, "Root");
    std::vector<std::string> top;
    for (const auto& it : tree.items) {
        if (it.parent == root)
            top.push_back(it.text);
        EXPECT_EQ(it.expanded, it.handle == root) << it.text;
    }
    std::vector<std::string> listed;
    for (const auto& f : v.session.Fat.FatFolderList)
        if (f.ParentCluster == 0)
            listed.push_back(f.Name);
    EXPECT_EQ(top, listed);
    // Label set 2's values: the last counts shown are the totals.
    EXPECT_EQ(s.LastShown(kIdInfoValue1), std::to_string(v.session.Fat.FatFolderCount));
    EXPECT_EQ(s.LastShown(kIdInfoValue2), std::to_string(v.session.Fat.FatFileCount));
}

INSTANTIATE_TEST_SUITE_P(Images, FatMountImages, ::testing::ValuesIn(test::kAllFatImages),
                         [](const auto& info) { return test::ImageName(info.param); });

// A FAT mount empties the FAT lists (a second mount lists each entry once) and keeps the NTFS ones.
TEST(FatMount, EmptiesTheFatListsAndKeepsTheNtfsOnes)
{
    FatVolume v(test::kFat16S4);
    v.session.Ntfs.NtfsFolderList.push_back({"kept", 40, 5, 0, 0, 0, 0, 0});
    v.session.Ntfs.NtfsFolderCount = 1;
    ASSERT_TRUE(v.Mount());
    const auto folders = v.session.Fat.FatFolderList.size();
    const auto files = v.session.Fat.FatFileList.size();
    ASSERT_TRUE(v.Mount());
    EXPECT_EQ(v.session.Fat.FatFolderList.size(), folders);
    EXPECT_EQ(v.session.Fat.FatFileList.size(), files);
    EXPECT_EQ(v.session.Fat.FatFileList.front().FileNumber, 0u);
    EXPECT_EQ(v.session.Ntfs.NtfsFolderList.size(), 1u);
    EXPECT_EQ(v.session.Ntfs.NtfsFolderCount, 1u);
}

TEST(FatMount, SubfoldersKeepTheOrderMet)
{
    FatVolume v(test::kFat32S1);
    ASSERT_TRUE(v.Mount());
    const auto& folders = v.session.Fat.FatFolderList;
    auto pos = [&](const std::string& name) {
        return std::find_if(folders.begin(), folders.end(), [&](const auto& f) { return f.Name == name; }) -
            folders.begin();
    };
    EXPECT_LT(pos("Zeta"), pos("Alpha"));
    const auto texts = v.surface.TreeTexts(TreeRole::Folder);
    EXPECT_LT(std::find(texts.begin(), texts.end(), "Zeta"), std::find(texts.begin(), texts.end(), "Alpha"));
}

// Directories longer than 100 clusters are read to their end: BIG on FAT16 (104 clusters, with
// 1,650 empty files) and 700 long names on FAT32 with 512-byte clusters.
TEST(FatMount, DirectoryIsReadToTheEndOfItsChain)
{
    {
        FatVolume v(test::kFat16S1);
        ASSERT_TRUE(v.Mount());
        const auto listing = test::Listing(v.session);
        EXPECT_TRUE(listing.count("BIG/FIRST.TXT"));
        EXPECT_TRUE(listing.count("BIG/MID.TXT"));  // in cluster 99 of the directory
        ASSERT_TRUE(listing.count("BIG/LAST.TXT")); // in cluster 104
        EXPECT_EQ(listing.at("BIG/LAST.TXT").size, 100u);
        EXPECT_EQ(listing.at("BIG/E1650").size, 0u);
        FollowDirectoryChain(v.session, listing.at("BIG").firstCluster);
        EXPECT_EQ(v.session.Fat.ClusterChain.size(), 104u);
    }
    {
        FatVolume v(test::kFat32S1);
        ASSERT_TRUE(v.Mount());
        const auto listing = test::Listing(v.session);
        size_t inside = 0;
        for (const auto& [path, e] : listing)
            inside += path.rfind("Seven hundred/", 0) == 0 ? 1 : 0;
        EXPECT_EQ(inside, 700u);
        FollowDirectoryChain(v.session, listing.at("Seven hundred").firstCluster);
        EXPECT_GT(v.session.Fat.ClusterChain.size(), 100u);
    }
}

// A deleted folder whose cluster a live folder took (mmd, rmdir, mmd): the live folder holds the
// entries found there, the deleted one is listed too, flagged as overwritten and empty.
TEST(FatMount, LiveFolderHoldsTheClusterItTookFromADeletedOne)
{
    FatVolume v(test::kFat16S4);
    ASSERT_TRUE(v.Mount());
    const auto listing = test::Listing(v.session);
    ASSERT_TRUE(listing.count("Reuse/xLD"));
    ASSERT_TRUE(listing.count("Reuse/New Folder Long"));
    EXPECT_EQ(listing.at("Reuse/xLD").firstCluster, listing.at("Reuse/New Folder Long").firstCluster);
    EXPECT_EQ(listing.at("Reuse/xLD").deleted, 1u);
    ASSERT_TRUE(listing.count("Reuse/New Folder Long/INNER.TXT"));
    EXPECT_EQ(listing.at("Reuse/New Folder Long/INNER.TXT").deleted, 0u);
    for (const auto& [path, e] : listing)
        EXPECT_NE(path.rfind("Reuse/xLD/", 0), 0u) << path;
    size_t overwritten = 0;
    for (const auto& f : v.session.Fat.FatFolderList)
        overwritten += IsOverwritten(f) ? 1 : 0;
    EXPECT_EQ(overwritten, 1u);
    const auto texts = v.surface.TreeTexts(TreeRole::Folder);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "xLD"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "New Folder Long"), 1);
}

// Two folders on one first cluster, in either order: a live and a deleted one are both kept
// and the live one holds the cluster; two of the same kind keep the first only.
TEST(AddFatFolder, SharedFirstClusterRules)
{
    struct Case {
        uint32_t firstDeleted, secondDeleted;
        size_t listed;
        int holder; // index of the folder holding the cluster
    };
    const Case cases[] = {{1, 0, 2, 1}, {0, 1, 2, 0}, {1, 1, 1, 0}, {0, 0, 1, 0}};
    for (const Case& c : cases) {
        MountSession s;
        ASSERT_EQ(AddFatFolder(s, "first", 7, 0, 0, 0, 0, c.firstDeleted), 1);
        EXPECT_EQ(AddFatFolder(s, "second", 7, 0, 0, 0, 0, c.secondDeleted), c.listed == 2 ? 1 : 0);
        ASSERT_EQ(s.Fat.FatFolderList.size(), c.listed);
        EXPECT_EQ(s.Fat.FatFolderCount, c.listed);
        EXPECT_EQ(s.Fat.FolderByCluster.at(7), static_cast<size_t>(c.holder));
        for (size_t i = 0; i < c.listed; ++i)
            EXPECT_EQ(IsOverwritten(s.Fat.FatFolderList[i]), static_cast<int>(i) != c.holder);
        EXPECT_EQ(FatFolderKey(s.Fat.FatFolderList[static_cast<size_t>(c.holder)]), 7u);
    }
}

// Empty files have no cluster: listed with size 0 and flagged as their entry says; the volume
// label stays out.
TEST(FatMount, EmptyFilesAreListedAndTheLabelIsNot)
{
    FatVolume v(test::kFat16S4);
    ASSERT_TRUE(v.Mount());
    const auto listing = test::Listing(v.session);
    ASSERT_TRUE(listing.count("EMPTY.TXT"));
    EXPECT_EQ(listing.at("EMPTY.TXT").size, 0u);
    EXPECT_EQ(listing.at("EMPTY.TXT").firstCluster, 0u);
    ASSERT_TRUE(listing.count("Docs/Empty note.txt"));
    EXPECT_EQ(listing.at("Docs/Empty note.txt").deleted, 0u);
    EXPECT_FALSE(listing.count("VESKER16"));
}

// Finds the 11-byte short name in the partition's root directory; returns its byte offset.
uint64_t RootEntryOffset(FatVolume& v, const char* shortName)
{
    const VolumeParams& p = v.session.Volume;
    std::vector<uint32_t> sectors;
    if (p.FsType == kFsFat16) {
        for (uint32_t i = 0; i < p.RootDirSectors; ++i)
            sectors.push_back(p.RootDirStart + i);
    } else {
        for (uint32_t i = 0; i < p.SectorsPerCluster; ++i)
            sectors.push_back(p.ClusterBase + p.RootDirStart * p.SectorsPerCluster + i);
    }
    for (uint32_t lba : sectors) {
        const auto s = v.source->Sector(lba);
        for (int slot = 0; slot < 16; ++slot)
            if (std::memcmp(s.data() + 32 * slot, shortName, 11) == 0)
                return uint64_t(lba) * 512 + 32 * slot;
    }
    ADD_FAILURE() << "no root entry " << shortName;
    return 0;
}

// A folder whose own entry is marked deleted passes the flag to every entry inside it, although
// their own first bytes are not 0xE5; a deleted entry in a live folder does not mark the next.
TEST(FatMount, EntriesInADeletedFolderInheritTheFlag)
{
    FatVolume v(test::kFat16S4);
    ASSERT_TRUE(ComputeVolumeParams(v.session));
    v.source->PatchByte(RootEntryOffset(v, "DELDIR     "), 0xE5);
    ASSERT_TRUE(v.Mount());
    const auto listing = test::Listing(v.session);
    EXPECT_EQ(listing.at("xELDIR").deleted, 1u);
    EXPECT_EQ(listing.at("xELDIR/A.TXT").deleted, 1u);
    EXPECT_EQ(listing.at("xELDIR/B.TXT").deleted, 1u);
    EXPECT_EQ(listing.at("xBC.TXT").deleted, 1u);
    EXPECT_EQ(listing.at("abcdefghijklmnopqrstuvwxyz").deleted, 0u);
    EXPECT_EQ(listing.at("THREE.BIN").deleted, 0u);
}

TEST(FatMount, FolderWithOverwrittenFirstSectorHasNoChildren)
{
    FatVolume v(test::kFat32S1);
    ASSERT_TRUE(v.Mount());
    const uint32_t docs = test::Listing(v.session).at("Docs").firstCluster;
    const VolumeParams& p = v.session.Volume;
    v.source->ZeroSector(p.ClusterBase + docs * p.SectorsPerCluster);
    ASSERT_TRUE(v.Mount());
    const auto listing = test::Listing(v.session);
    ASSERT_TRUE(listing.count("Docs"));
    for (const auto& [path, e] : listing)
        EXPECT_NE(path.rfind("Docs/", 0), 0u) << path;
    const auto texts = v.surface.TreeTexts(TreeRole::Folder);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Docs"), texts.end());
}

// A directory sector that cannot be read is passed over: its entries are lost, the rest of the
// directory is still read, and nothing is listed twice.
TEST(FatMount, UnreadableDirectorySectorIsPassedOver)
{
    FatVolume v(test::kFat16S1);
    ASSERT_TRUE(v.Mount());
    const size_t files = v.session.Fat.FatFileList.size();
    const uint32_t big = test::Listing(v.session).at("BIG").firstCluster;
    FollowDirectoryChain(v.session, big);
    const VolumeParams& p = v.session.Volume;
    const uint32_t second = v.session.Fat.ClusterChain.at(1);
    v.source->FailSector(p.ClusterBase + second * p.SectorsPerCluster);
    ASSERT_TRUE(v.Mount());
    EXPECT_EQ(v.session.Fat.FatFileList.size(), files - 16); // the 16 empty files of that sector
    EXPECT_TRUE(test::Listing(v.session).count("BIG/LAST.TXT"));
    std::set<std::pair<uint32_t, std::string>> seen;
    for (const auto& f : v.session.Fat.FatFileList)
        EXPECT_TRUE(seen.emplace(f.ParentCluster, f.Name).second) << f.Name;
}

// Stop pressed (and confirmed) while the folders are read: the pass ends, what was found stays
// listed, the tree is still built and the flag is cleared.
class StopOnName : public test::RecordingSurface {
public:
    StopOnName(ScanSession& s, std::string name) : session_(s), name_(std::move(name)) {}
    void SetControlText(int id, const std::string& text) override
    {
        test::RecordingSurface::SetControlText(id, text);
        if (id == kIdInfoValue4 && text == name_)
            session_.StopRequested = 1;
    }

private:
    ScanSession& session_;
    std::string name_;
};

TEST(FatMount, StopDuringTheFolderPassKeepsWhatWasFound)
{
    FatVolume v(test::kFat32S1);
    StopOnName surface(v.session, "Report 2004.doc");
    ASSERT_TRUE(ComputeVolumeParams(v.session));
    CWizardTreeCtrl(v.session, surface, TreeRole::Folder).Create();
    MountFatStandard(v.session, surface);
    const auto listing = test::Listing(v.session);
    EXPECT_TRUE(listing.count("Docs/Report 2004.doc"));
    EXPECT_TRUE(listing.count("THREE.BIN"));                 // root entries were all read
    EXPECT_FALSE(listing.count("Docs/Zeta/Deep notes.txt")); // Zeta was not read
    EXPECT_EQ(v.session.StopRequested.load(), 0);
    const auto texts = surface.TreeTexts(TreeRole::Folder);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Zeta"), texts.end());
}

// Records each progress position with the number of FolderTree items present, so the mount's
// own positions (only the root item present) can be told from the tree building's.
class PhaseSurface : public test::RecordingSurface {
public:
    void SetProgress(int position) override
    {
        test::RecordingSurface::SetProgress(position);
        mountPositions.push_back({Tree(TreeRole::Folder).items.size() <= 1, position});
    }
    std::vector<int> MountPositions() const
    {
        std::vector<int> out;
        for (auto [mounting, p] : mountPositions)
            if (mounting)
                out.push_back(p);
        return out;
    }
    std::vector<std::pair<bool, int>> mountPositions;
};

// A partition listed with 0 sectors, or a boot sector that gives 0 sectors per cluster, makes
// the progress divisor 0: progress stays at 0 and the mount carries on.
TEST(FatMount, ProgressDivisorOfZeroKeepsProgressAtZero)
{
    for (int zeroCluster = 0; zeroCluster < 2; ++zeroCluster) {
        FatVolume v(test::kFat16S4);
        PhaseSurface surface;
        if (zeroCluster)
            v.source->PatchByte(v.Offset(0) + 13, 0); // sectors per cluster
        ASSERT_TRUE(ComputeVolumeParams(v.session));
        if (!zeroCluster)
            v.session.RangeLength = 0;
        EXPECT_EQ(v.session.Volume.SectorsPerCluster, zeroCluster ? 0u : 4u);
        CWizardTreeCtrl(v.session, surface, TreeRole::Folder).Create();
        MountFatStandard(v.session, surface);
        EXPECT_TRUE(test::Listing(v.session).count("THREE.BIN")); // the root was read
        EXPECT_GT(v.session.Fat.EntryProgress, 0u);
        for (int p : surface.MountPositions())
            EXPECT_EQ(p, 0);
    }
}

// Per-entry progress is entries * 100 / clusters of the range, not limited to 99.
TEST(FatMount, EntryProgressFollowsTheEntryCount)
{
    FatVolume v(test::kFat16S4);
    PhaseSurface surface;
    ASSERT_TRUE(ComputeVolumeParams(v.session));
    v.session.RangeLength = 4 * v.session.Volume.SectorsPerCluster; // four clusters
    CWizardTreeCtrl(v.session, surface, TreeRole::Folder).Create();
    MountFatStandard(v.session, surface);
    const auto positions = surface.MountPositions();
    EXPECT_NE(std::find(positions.begin(), positions.end(), 25), positions.end());
    EXPECT_NE(std::find_if(positions.begin(), positions.end(), [](int p) { return p > 100; }), positions.end());
    // Every accepted entry counts; both folders of the reused cluster are listed.
    EXPECT_EQ(v.session.Fat.EntryProgress, v.session.Fat.FatFolderList.size() + v.session.Fat.FatFileList.size());
}

// A short entry in slot 0 of a sector keeps its long name: its slots end the sector before,
// which the walk carries over.
TEST(FatMount, ShortEntryInSlotZeroKeepsItsLongName)
{
    FatVolume v(test::kFat32S2);
    ASSERT_TRUE(v.Mount());
    const auto listing = test::Listing(v.session);
    EXPECT_FALSE(listing.count("xONGDE~1.TXT"));
    EXPECT_TRUE(listing.count("Long deleted name.txt"));
    FatVolume w(test::kFat32S1);
    ASSERT_TRUE(w.Mount());
    EXPECT_TRUE(test::Listing(w.session).count("Long deleted name.txt"));
}

} // namespace
} // namespace vesker

namespace vesker {
namespace {

// What the engine reports, kept per kind.
class ReportLog : public ProgressSink {
public:
    void Field(ProgressField field, const std::string& text) override { fields[field] = text; }
    void Percent(int percent) override { percents.push_back(percent); }
    void ShowBar(bool visible) override { bars.push_back(visible); }
    std::map<ProgressField, std::string> fields;
    std::vector<int> percents;
    std::vector<bool> bars;
};

// The engine's read on a mount session alone: a stop set before the read leaves the root listed
// and no folder read; the counts it reported last are the totals listed; the flag is the
// caller's to clear.
TEST(ReadFatVolume, HeedsItsStopTokenAndReportsTheTotals)
{
    struct Case {
        const char* name;
        bool ownStop;
        bool folderRead;
    };
    for (const Case c : {Case {"noStop", false, true}, Case {"ownStop", true, false}}) {
        auto s = test::OpenForMount(test::kFat32S1);
        s->StopRequested = c.ownStop ? 1 : 0;
        ReportLog log;
        ReadFatVolume(*s, log, StopToken(&s->StopRequested));
        const auto listing = test::Listing(*s);
        EXPECT_TRUE(listing.count("THREE.BIN")) << c.name;
        EXPECT_TRUE(listing.count("Docs")) << c.name;
        EXPECT_EQ(listing.count("Docs/Report 2004.doc") == 1, c.folderRead) << c.name;
        ASSERT_FALSE(log.percents.empty()) << c.name;
        EXPECT_EQ(log.percents.front(), 0) << c.name;
        EXPECT_EQ(log.bars, std::vector<bool> {true}) << c.name;
        EXPECT_EQ(log.fields[ProgressField::Value1], std::to_string(s->Fat.FatFolderCount)) << c.name;
        EXPECT_EQ(log.fields[ProgressField::Value2], std::to_string(s->Fat.FatFileCount)) << c.name;
        EXPECT_EQ(s->StopRequested.load(), c.ownStop ? 1 : 0) << c.name << ": the engine leaves the flag alone";
    }
}

} // namespace
} // namespace vesker
