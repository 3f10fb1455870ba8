#include <chrono>
#include <random>

#include <gtest/gtest.h>

#include "app/control_ids.h"
#include "app/jobs_sweep.h"
#include "scan/found_fs.h"
#include "scan/identify.h"
#include "scan/scan_support.h"
#include "scan/sweep.h"
#include "support/recording_progress.h"

namespace vesker {
namespace {

using test::DiskSession;

// The advanced scan's step 1 to 2 for FAT, without the job frame: the tree the starter creates,
// the sweep, the identification.
void SweepAndIdentify(DiskSession& d, FsTypeCode fs, uint32_t start, uint32_t end)
{
    d.Range(fs, start, end);
    test::MakeTree(d.session, d.ui, TreeRole::FoundFs, 1, 2);
    SweepRange(d.session, d.ui);
    IdentifyFileSystems(d.session, d.ui);
}

std::vector<int16_t> FsNumbers(const ScanSession& s)
{
    std::vector<int16_t> out;
    for (const auto& r : s.Sweep.FatDirRecords)
        out.push_back(r.FsNumber);
    return out;
}

struct NobootCase {
    const char* name;
    const char* image;
    FsTypeCode chosen;
    FsTypeCode found;
    uint32_t rootDirStart;
};

class FatWithoutBootSector : public ::testing::TestWithParam<NobootCase> {};

// Found from two of its directories: listed by its cluster-0 sector, size unknown.
TEST_P(FatWithoutBootSector, IsFoundFromTwoDirectories)
{
    const NobootCase& c = GetParam();
    const std::string base = c.image;
    test::ImageGuard guard(test::FixturePath(base + ".img"));
    const auto manifest = test::ReadManifest(base + ".txt");
    const test::FatLayout layout =
        test::FatLayoutOf(test::ReadWholeFile(test::FixturePath(base + ".boot")), std::stoul(manifest.at("start")));
    DiskSession d(guard.path());
    SweepAndIdentify(d, c.chosen, 0, d.Sectors());

    const SweepResults& r = d.session.Sweep;
    ASSERT_EQ(r.FoundFsCount, 1);
    const VolumeParams& v = r.FoundFsList[0].Params;
    EXPECT_EQ(v.FsType, c.found);
    EXPECT_EQ(v.ClusterBase, layout.clusterBase);
    EXPECT_EQ(v.SectorsPerCluster, layout.spc);
    EXPECT_EQ(v.RootDirStart, c.rootDirStart);
    EXPECT_EQ(v.VolumeEnd, 0u);
    EXPECT_EQ(v.SectorsPerFat, 0u);
    EXPECT_EQ(FsNumbers(d.session), std::vector<int16_t>(std::stoul(manifest.at("folders")), 1));
    EXPECT_EQ(r.AssignedCount, r.FolderFoundCount);
    const std::string label = (c.found == kFsFat32 ? "FAT32 @" : "FAT16 @") + std::to_string(layout.clusterBase);
    EXPECT_EQ(d.ui.TreeTexts(TreeRole::FoundFs), (std::vector<std::string> {"File Systems", label}));
    EXPECT_EQ(d.ui.TreeItemParent(TreeRole::FoundFs, r.FoundFsList[0].TreeItem),
              d.session.TreeRootItems[static_cast<int>(TreeRole::FoundFs)]);
    EXPECT_EQ(d.ui.Control(kIdStatusLine).text, "Analysing data found........");
    for (int p : d.ui.ProgressHistory())
        EXPECT_LE(p, 99);

    // Picking it fills Volume and label set 4, its size unknown.
    d.session.WizardStep = 2;
    ASSERT_EQ(SelectFoundFileSystem(d.session, d.ui, r.FoundFsList[0].TreeItem), 1);
    EXPECT_EQ(d.session.FoundFsPosition, 1);
    EXPECT_EQ(d.session.Volume.FsType, c.found);
    EXPECT_EQ(d.session.Volume.ClusterBase, layout.clusterBase);
    EXPECT_EQ(d.session.Volume.RootDirStart, c.rootDirStart);
    EXPECT_EQ(d.ui.Control(kIdInfoValue1).text, std::to_string(layout.clusterBase));
    EXPECT_EQ(d.ui.Control(kIdInfoValue2).text, std::to_string(layout.spc));
    EXPECT_EQ(d.ui.Control(kIdInfoValue3).text, "Unknown");
    EXPECT_TRUE(d.ui.Control(kIdNext).visible);
    EXPECT_TRUE(d.ui.Control(kIdNext).enabled);
}

INSTANTIATE_TEST_SUITE_P(Images, FatWithoutBootSector,
                         ::testing::Values(NobootCase {"fat16", "sweep_fat16_noboot", kFsFat16, kFsFat16, 0},
                                           // FAT32 was chosen, so the volume is taken as FAT32 (root from cluster 2).
                                           NobootCase {"fat16_as_fat32", "sweep_fat16_noboot", kFsFat32, kFsFat32, 2},
                                           NobootCase {"fat32", "sweep_fat32_noboot", kFsFat32, kFsFat32, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Formatted over with 16 sectors per cluster: the new boot sector gives the new volume, and the
// old folders, which no longer fit it, give the old one through their pairs.
TEST(FatIdentify, FormattedOverVolumeGivesBothFileSystems)
{
    test::ImageGuard guard(test::FixturePath("sweep_fat_reformat.img"));
    const auto manifest = test::ReadManifest("sweep_fat_reformat.txt");
    const uint32_t start = std::stoul(manifest.at("start"));
    const std::string boot = test::ReadWholeFile(test::FixturePath("sweep_fat_reformat.boot"));
    const test::FatLayout now = test::FatLayoutOf(boot, start);
    const test::FatLayout old =
        test::FatLayoutOf(test::ReadWholeFile(test::FixturePath("sweep_fat_reformat.old.boot")), start);
    ASSERT_NE(now.spc, old.spc);
    DiskSession d(guard.path());
    SweepAndIdentify(d, kFsFat16, 0, d.Sectors());

    const SweepResults& r = d.session.Sweep;
    ASSERT_EQ(r.FoundFsCount, 2);
    const VolumeParams& a = r.FoundFsList[0].Params;
    EXPECT_EQ(a.FsType, kFsFat16);
    EXPECT_EQ(a.ClusterBase, now.clusterBase);
    EXPECT_EQ(a.SectorsPerCluster, now.spc);
    EXPECT_EQ(a.VolumeEnd, start + now.total);
    EXPECT_EQ(a.ReservedSectors, test::Get16(boot, 14));
    EXPECT_EQ(a.SectorsPerFat, test::Get16(boot, 22));
    EXPECT_EQ(a.FirstFatStart, start + a.ReservedSectors);
    EXPECT_EQ(a.SecondFatStart, a.FirstFatStart + a.SectorsPerFat);
    EXPECT_EQ(a.RootDirStart, start + a.ReservedSectors + 2 * a.SectorsPerFat);
    EXPECT_EQ(a.RootDirSectors, test::Get16(boot, 17) / 16u);
    const VolumeParams& b = r.FoundFsList[1].Params;
    EXPECT_EQ(b.FsType, kFsFat16);
    EXPECT_EQ(b.ClusterBase, old.clusterBase);
    EXPECT_EQ(b.SectorsPerCluster, old.spc);
    EXPECT_EQ(b.VolumeEnd, 0u);

    std::vector<int16_t> want;
    for (const auto& rec : r.FatDirRecords)
        want.push_back(rec.RecordSector == now.clusterBase + now.spc * rec.Cluster ? 1 : 2);
    EXPECT_EQ(FsNumbers(d.session), want);
    EXPECT_EQ(std::count(want.begin(), want.end(), 1), std::stol(manifest.at("new_folders")));
    EXPECT_EQ(std::count(want.begin(), want.end(), 2), std::stol(manifest.at("old_folders")));

    // Label set 4 of the first: its size from the boot sector.
    d.session.WizardStep = 2;
    ASSERT_EQ(SelectFoundFileSystem(d.session, d.ui, r.FoundFsList[0].TreeItem), 1);
    EXPECT_EQ(d.ui.Control(kIdInfoValue3).text, std::to_string((a.VolumeEnd - a.ClusterBase) / 2048) + " MB");
    ASSERT_EQ(SelectFoundFileSystem(d.session, d.ui, r.FoundFsList[1].TreeItem), 1);
    EXPECT_EQ(d.session.FoundFsPosition, 2);
    EXPECT_EQ(d.session.Volume.ClusterBase, old.clusterBase);
}

// The disk whose MBR was zeroed: both boot sectors survived and are listed first, in the order
// found. The FAT16 volume counts its sectors in the 16-bit field, so its end comes from there;
// taking only the 32-bit field made it fit nothing and listed it as a FAT32 volume ending at 0.
TEST(FatIdentify, WholeDiskListsBootSectorVolumesFirst)
{
    test::ImageGuard guard(test::FixturePath("sweep_lost_mbr.img"));
    DiskSession d(guard.path());
    const std::string bytes = test::ReadWholeFile(guard.path());
    const test::FatLayout fat32 = test::FatLayoutOf(bytes.substr(32130 * 512, 512), 32130);
    const test::FatLayout fat16 = test::FatLayoutOf(bytes.substr(63 * 512, 512), 63);
    SweepAndIdentify(d, kFsFat32, 0, d.Sectors());
    const SweepResults& r = d.session.Sweep;
    ASSERT_EQ(r.FoundFsCount, 2);
    EXPECT_EQ(r.FoundFsList[0].Params.FsType, kFsFat16);
    EXPECT_EQ(r.FoundFsList[0].Params.ClusterBase, fat16.clusterBase);
    EXPECT_EQ(r.FoundFsList[0].Params.VolumeEnd, 63u + 16000u);
    EXPECT_EQ(r.FoundFsList[1].Params.FsType, kFsFat32);
    EXPECT_EQ(r.FoundFsList[1].Params.ClusterBase, fat32.clusterBase);
    EXPECT_EQ(r.FoundFsList[1].Params.RootDirStart, 2u);
    EXPECT_EQ(r.FoundFsList[1].Params.VolumeEnd, 32130u + 80320u);
    EXPECT_EQ(d.ui.TreeTexts(TreeRole::FoundFs),
              (std::vector<std::string> {"File Systems", "FAT16 @" + std::to_string(fat16.clusterBase),
                                         "FAT32 @" + std::to_string(fat32.clusterBase)}));
}

// A boot sector with 3 sectors per cluster is passed over and the next one examined.
TEST(FatIdentify, UnusableClusterSizeIsPassedOver)
{
    const std::string path = test::FixturePath("sweep_fat_reformat.img");
    test::ImageGuard guard(path);
    std::string bytes = test::ReadWholeFile(path);
    std::string bad = test::ReadWholeFile(test::FixturePath("sweep_fat_reformat.boot"));
    bad[13] = 3;
    std::memcpy(&bytes[100 * 512], bad.data(), 512);
    auto d = DiskSession::FromBytes(std::move(bytes));
    test::MakeTree(d->session, d->ui, TreeRole::FoundFs, 1, 2);
    d->Range(kFsFat16, 0, d->Sectors());
    SweepRange(d->session, d->ui);
    ASSERT_EQ(d->session.Sweep.BootSectorList, (std::vector<uint64_t> {100, 2048}));
    IdentifyFileSystems(d->session, d->ui);
    ASSERT_GE(d->session.Sweep.FoundFsCount, 1);
    EXPECT_EQ(d->session.Sweep.FoundFsList[0].Params.VolumeEnd, 2048u + test::Get32(bad, 32));
    EXPECT_EQ(d->session.Sweep.FoundFsList[0].Params.SectorsPerCluster, 16u);
}

// Directory pairs on records made by hand (no boot sector, no disk reads).
struct Rec {
    uint32_t sector, cluster;
};
struct PairCase {
    const char* name;
    FsTypeCode chosen;
    std::vector<Rec> recs;
    std::vector<int16_t> numbers;
    std::vector<std::pair<uint32_t, uint32_t>> found; // (ClusterBase, spc)
    std::vector<FsTypeCode> types;
};

class FatPairs : public ::testing::TestWithParam<PairCase> {};

TEST_P(FatPairs, SettleEveryRecord)
{
    const PairCase& c = GetParam();
    ScanSession s;
    test::RecordingSurface ui;
    s.SelectedFsType = c.chosen;
    test::MakeTree(s, ui, TreeRole::FoundFs, 1, 2);
    for (const Rec& r : c.recs) {
        FatDirRecord d;
        d.RecordSector = r.sector;
        d.Cluster = r.cluster;
        s.Sweep.FatDirRecords.push_back(d);
    }
    s.Sweep.FolderFoundCount = static_cast<uint32_t>(c.recs.size());
    IdentifyFileSystems(s, ui);
    EXPECT_EQ(FsNumbers(s), c.numbers);
    ASSERT_EQ(s.Sweep.FoundFsList.size(), c.found.size());
    for (size_t i = 0; i < c.found.size(); ++i) {
        EXPECT_EQ(s.Sweep.FoundFsList[i].Params.ClusterBase, c.found[i].first) << i;
        EXPECT_EQ(s.Sweep.FoundFsList[i].Params.SectorsPerCluster, c.found[i].second) << i;
        EXPECT_EQ(s.Sweep.FoundFsList[i].Params.FsType, c.types[i]) << i;
    }
    EXPECT_EQ(s.Sweep.AssignedCount, c.recs.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FatPairs,
    ::testing::Values(
        PairCase {"simple", kFsFat16, {{1000, 10}, {1040, 20}}, {1, 1}, {{960, 4}}, {kFsFat16}},
        // The first later partner in list order wins, whatever its cluster size; the record
        // that fits neither is left undecided.
        PairCase {"first_partner", kFsFat16, {{1000, 10}, {1010, 15}, {1016, 12}}, {1, 1, -1}, {{980, 2}}, {kFsFat16}},
        // Sector distance not a multiple of the cluster distance, or a quotient of 3: no pair.
        PairCase {"no_pair", kFsFat16, {{1000, 10}, {1015, 12}, {1030, 15}}, {-1, -1, -1}, {}, {}},
        // A later record that fits the pair's geometry joins it; one that does not stays apart.
        PairCase {"later_fits",
                  kFsFat16,
                  {{1000, 10}, {1040, 20}, {1060, 25}, {1100, 12}},
                  {1, 1, 1, -1},
                  {{960, 4}},
                  {kFsFat16}},
        // A cluster above 65,535 makes it FAT32 even when FAT16 was chosen.
        PairCase {"big_clusters", kFsFat16, {{100000, 70000}, {100001, 70001}}, {1, 1}, {{30000, 1}}, {kFsFat32}},
        // Two volumes one after the other.
        PairCase {"two_volumes",
                  kFsFat32,
                  {{1000, 10}, {1008, 12}, {20000, 100}, {20064, 102}},
                  {1, 1, 2, 2},
                  {{960, 4}, {16800, 32}},
                  {kFsFat32, kFsFat32}}),
    [](const auto& info) { return std::string(info.param.name); });

// The matching written out plainly: for each unsettled record, the first later unsettled partner; then every
// unsettled record of the whole list that fits. Quadratic; used to check the indexed version on
// random lists, wrap-around included.
void ReferencePairs(std::vector<FatDirRecord>& recs, FsTypeCode chosen, std::vector<VolumeParams>& found)
{
    auto usable = [](uint32_t v) { return UsableSectorsPerCluster(v); };
    for (size_t p = 0; p < recs.size(); ++p) {
        if (recs[p].FsNumber != 0)
            continue;
        bool placed = false;
        for (size_t q = p + 1; q < recs.size() && !placed; ++q) {
            const FatDirRecord& a = recs[p];
            const FatDirRecord& b = recs[q];
            if (b.FsNumber != 0 || !(b.Cluster > a.Cluster && b.RecordSector > a.RecordSector))
                continue;
            if (!(b.Cluster < b.RecordSector && a.Cluster < a.RecordSector))
                continue;
            const uint32_t ds = b.RecordSector - a.RecordSector, dc = b.Cluster - a.Cluster;
            if (ds % dc != 0 || !usable(ds / dc))
                continue;
            const uint32_t spc = ds / dc;
            if (!(a.RecordSector > spc * a.Cluster && b.RecordSector > spc * b.Cluster))
                continue;
            const uint32_t base = a.RecordSector - spc * a.Cluster;
            const int16_t n = static_cast<int16_t>(found.size() + 1);
            uint32_t highest = 0;
            for (auto& r : recs)
                if (r.FsNumber == 0 && r.RecordSector == base + spc * r.Cluster) {
                    r.FsNumber = n;
                    highest = std::max(highest, r.Cluster);
                }
            VolumeParams v;
            v.FsType = (chosen == kFsFat32 || highest > 65535) ? kFsFat32 : kFsFat16;
            v.SectorsPerCluster = spc;
            v.ClusterBase = base;
            found.push_back(v);
            placed = true;
        }
        if (!placed)
            recs[p].FsNumber = -1;
    }
}

TEST(FatPairs, MatchTheRuleOnRandomLists)
{
    std::mt19937 rng(1234);
    for (int round = 0; round < 200; ++round) {
        std::vector<FatDirRecord> recs;
        uint32_t sector = (round % 3 == 0) ? 0xFFF00000u : 100;
        const int n = 5 + static_cast<int>(rng() % 60);
        for (int i = 0; i < n; ++i) {
            sector += 1 + rng() % 40;
            FatDirRecord r;
            r.RecordSector = sector;
            // Small clusters make many pairs; huge ones make spc * cluster wrap.
            r.Cluster = (rng() % 4 == 0) ? static_cast<uint32_t>(rng()) % sector : 3 + rng() % 50;
            if (r.Cluster >= r.RecordSector || r.Cluster <= 2)
                r.Cluster = 3;
            recs.push_back(r);
        }
        std::vector<FatDirRecord> want = recs;
        std::vector<VolumeParams> wantFound;
        ReferencePairs(want, kFsFat16, wantFound);

        ScanSession s;
        test::RecordingSurface ui;
        test::MakeTree(s, ui, TreeRole::FoundFs, 1, 2);
        s.SelectedFsType = kFsFat16;
        s.Sweep.FatDirRecords = recs;
        s.Sweep.FolderFoundCount = static_cast<uint32_t>(recs.size());
        IdentifyFileSystems(s, ui);
        ASSERT_EQ(s.Sweep.FoundFsList.size(), wantFound.size()) << "round " << round;
        for (size_t i = 0; i < wantFound.size(); ++i) {
            EXPECT_EQ(s.Sweep.FoundFsList[i].Params.ClusterBase, wantFound[i].ClusterBase) << round;
            EXPECT_EQ(s.Sweep.FoundFsList[i].Params.SectorsPerCluster, wantFound[i].SectorsPerCluster) << round;
            EXPECT_EQ(s.Sweep.FoundFsList[i].Params.FsType, wantFound[i].FsType) << round;
        }
        for (size_t i = 0; i < recs.size(); ++i)
            ASSERT_EQ(s.Sweep.FatDirRecords[i].FsNumber, want[i].FsNumber) << "round " << round << " record " << i;
    }
}

// A million directories in a few volumes plus scattered noise is identified in seconds.
TEST(FatIdentify, AMillionDirectoriesAreIdentifiedQuickly)
{
    ScanSession s;
    test::RecordingSurface ui;
    test::MakeTree(s, ui, TreeRole::FoundFs, 1, 2);
    s.SelectedFsType = kFsFat32;
    std::mt19937 rng(99);
    auto& recs = s.Sweep.FatDirRecords;
    recs.reserve(1000000);
    uint32_t sector = 100000;
    const uint32_t spcs[] = {8, 16, 32, 64};
    for (int v = 0; v < 4; ++v) {
        const uint32_t spc = spcs[v];
        const uint32_t base = sector;
        for (uint32_t c = 3; c < 3 + 240000; ++c) {
            FatDirRecord r;
            r.RecordSector = base + spc * c;
            r.Cluster = c;
            if (rng() % 10 == 0)
                r.Cluster = 3 + rng() % (c); // stale or foreign directories
            recs.push_back(r);
        }
        sector = recs.back().RecordSector + 1000;
    }
    s.Sweep.FolderFoundCount = static_cast<uint32_t>(recs.size());
    const auto t0 = std::chrono::steady_clock::now();
    IdentifyFileSystems(s, ui);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(seconds, 20.0);
    ASSERT_GE(s.Sweep.FoundFsCount, 4);
    EXPECT_EQ(s.Sweep.FoundFsList[0].Params.SectorsPerCluster, 8u);
    EXPECT_EQ(s.Sweep.FoundFsList[0].Params.ClusterBase, 100000u);
    EXPECT_EQ(s.Sweep.AssignedCount, recs.size());
}

TEST(FoundFs, SelectingAnUnknownItemOffersNothing)
{
    ScanSession s;
    test::RecordingSurface ui;
    ui.ShowControl(kIdNext, false);
    FoundFileSystem fs;
    fs.TreeItem = 7;
    s.Sweep.FoundFsList.push_back(fs);
    EXPECT_EQ(SelectFoundFileSystem(s, ui, 8), 0);
    EXPECT_FALSE(ui.Control(kIdNext).visible);
    EXPECT_EQ(s.FoundFsPosition, 0);
}

} // namespace
} // namespace vesker

namespace vesker {
namespace {

// The engines on a sweep session alone: the identification gives no tree item, choosing by
// position copies the parameters; the wizard's items come from its own wrapper, in list order.
TEST(FoundFs, EnginesWorkWithoutAWindow)
{
    test::ImageGuard guard(test::FixturePath("sweep_fat_reformat.img"));
    test::DiskSession d(guard.path());
    d.Range(kFsFat16, 0, d.Sectors());
    SweepSession& sweep = d.session;
    ASSERT_FALSE(SweepSectorRange(sweep, NoProgress(), StopToken()));
    test::RecordingProgress progress;
    IdentifyFoundFileSystems(sweep, progress);
    ASSERT_EQ(sweep.Sweep.FoundFsCount, 2); // the volume and the one formatted over
    for (const auto& f : sweep.Sweep.FoundFsList)
        EXPECT_EQ(f.TreeItem, 0u);
    EXPECT_EQ(progress.statuses.front(), "Analysing data found........");
    EXPECT_TRUE(d.ui.TreeTexts(TreeRole::FoundFs).empty());

    const size_t last = sweep.Sweep.FoundFsList.size() - 1;
    EXPECT_FALSE(UseFoundFileSystem(sweep, last + 1));
    EXPECT_EQ(sweep.FoundFsPosition, 0);
    ASSERT_TRUE(UseFoundFileSystem(sweep, last));
    EXPECT_EQ(sweep.FoundFsPosition, static_cast<int16_t>(last + 1));
    EXPECT_EQ(sweep.Volume.ClusterBase, sweep.Sweep.FoundFsList[last].Params.ClusterBase);
    EXPECT_EQ(sweep.Volume.SectorsPerCluster, sweep.Sweep.FoundFsList[last].Params.SectorsPerCluster);
}

} // namespace
} // namespace vesker
