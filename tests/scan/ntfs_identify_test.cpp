#include <random>

#include <gtest/gtest.h>

#include "app/control_ids.h"
#include "app/jobs_sweep.h"
#include "app/surface_progress.h"
#include "scan/found_fs.h"
#include "scan/identify.h"
#include "scan/scan_support.h"
#include "scan/sweep.h"
#include "support/recording_progress.h"

namespace vesker {
namespace {

using test::DiskSession;

void SweepAndIdentify(DiskSession& d, uint32_t start, uint32_t end)
{
    d.Range(kFsNtfs, start, end);
    test::MakeTree(d.session, d.ui, TreeRole::FoundFs, 1, 2);
    SweepRange(d.session, d.ui);
    IdentifyFileSystems(d.session, d.ui);
}

// Both boot sectors zeroed: the volume is found from pairs of directories and their first
// index blocks.
TEST(NtfsIdentify, VolumeWithoutBootSectorsIsFoundFromDirectoryPairs)
{
    test::ImageGuard guard(test::FixturePath("sweep_ntfs_noboot.img"));
    const uint32_t start = std::stoul(test::ReadManifest("sweep_ntfs_noboot.txt").at("start"));
    DiskSession d(guard.path());
    SweepAndIdentify(d, 0, d.Sectors());
    const SweepResults& r = d.session.Sweep;

    ASSERT_EQ(r.FoundFsCount, 1);
    const VolumeParams& v = r.FoundFsList[0].Params;
    EXPECT_EQ(v.FsType, kFsNtfs);
    EXPECT_EQ(v.ClusterBase, start);
    EXPECT_EQ(v.SectorsPerCluster, 8u);
    EXPECT_EQ(v.IndexBufferSectors, 8);
    EXPECT_EQ(v.VolumeEnd, d.session.RangeEnd);
    EXPECT_EQ(v.MftStart, 0);
    EXPECT_EQ(d.ui.TreeTexts(TreeRole::FoundFs), (std::vector<std::string> {"File Systems", "NTFS @2048"}));
    // Every folder belongs to it: matched ones through their blocks, $Extend (no index
    // allocation) given to the folder before it.
    for (const auto& f : r.SweepFolders)
        EXPECT_EQ(f.FsNumber, 1) << f.Name;
    // Each folder's number is that of the directory owning its first index block. The deleted
    // folder is emptied: its index root names no entry, so its number is a guess that fits no
    // block, and it joins the volume only as the folder after 2020.
    for (const auto& f : r.SweepFolders) {
        if (f.IndexCluster == 0 || f.Deleted)
            continue;
        for (const auto& b : r.IndexBlocks)
            if (b.RecordSector == start + 8 * static_cast<uint32_t>(f.IndexCluster)) {
                EXPECT_EQ(b.DirectoryNumber, f.RecordNumber) << f.Name;
                EXPECT_EQ(b.FsNumber, 1) << f.Name;
            }
    }
    EXPECT_EQ(d.ui.Control(kIdStatusLine).text, "Identify the file system(s)");

    d.session.WizardStep = 2;
    ASSERT_EQ(SelectFoundFileSystem(d.session, d.ui, r.FoundFsList[0].TreeItem), 1);
    EXPECT_EQ(d.session.Volume.FsType, kFsNtfs);
    EXPECT_EQ(d.session.Volume.ClusterBase, start);
    EXPECT_EQ(d.ui.Control(kIdInfoValue1).text, "2048");
    EXPECT_EQ(d.ui.Control(kIdInfoValue2).text, "8");
    EXPECT_EQ(d.ui.Control(kIdInfoValue3).text, "0");
    EXPECT_EQ(d.ui.Control(kIdInfoValue4).text, "0");
    EXPECT_EQ(d.ui.Control(kIdInfoValue5).text, std::to_string((d.session.RangeEnd - start) / 2048) + " MB");
}

// With its boot sector the volume is listed from it, with the MFT positions it gives; the backup
// copy at the volume's end holds no directory after it and is not listed.
TEST(NtfsIdentify, BootSectorGivesTheVolumeAndItsMft)
{
    test::ImageGuard guard(test::FixturePath("sweep_lost_mbr.img"));
    DiskSession d(guard.path());
    const std::string boot = test::ReadWholeFile(guard.path()).substr(16128 * 512, 512);
    SweepAndIdentify(d, 0, d.Sectors());
    const SweepResults& r = d.session.Sweep;
    ASSERT_EQ(r.FoundFsCount, 1);
    const VolumeParams& v = r.FoundFsList[0].Params;
    EXPECT_EQ(v.ClusterBase, 16128u);
    EXPECT_EQ(v.SectorsPerCluster, 8u);
    EXPECT_EQ(v.VolumeEnd, 16128u + 16001u);
    EXPECT_EQ(static_cast<uint32_t>(v.MftStart), 16128u + 8 * test::Get32(boot, 48));
    EXPECT_EQ(static_cast<uint32_t>(v.MftMirrorStart), 16128u + 8 * test::Get32(boot, 56));
    const uint32_t perIndex = test::Get32(boot, 68);
    EXPECT_EQ(v.IndexBufferSectors, perIndex == 0xF4 ? 8 : static_cast<int32_t>(8 * perIndex));
    EXPECT_EQ(d.ui.TreeTexts(TreeRole::FoundFs).back(), "NTFS @16128");
    d.session.WizardStep = 2;
    ASSERT_EQ(SelectFoundFileSystem(d.session, d.ui, r.FoundFsList[0].TreeItem), 1);
    EXPECT_EQ(d.ui.Control(kIdInfoValue3).text, std::to_string(v.MftStart));
    EXPECT_EQ(d.ui.Control(kIdInfoValue5).text, "7 MB");
}

// Lists made by hand, no disk: index blocks cannot be read again, so the record numbers given
// stand.
struct Folder {
    uint32_t sector, number;
    int32_t indexCluster;
};
struct Block {
    uint32_t sector, directory, vcn;
};
struct ListCase {
    const char* name;
    std::vector<Folder> folders;
    std::vector<Block> blocks;
    std::vector<int16_t> folderNumbers;
    std::vector<int16_t> blockNumbers;
    std::vector<std::pair<uint32_t, uint32_t>> found; // (start, spc)
};

void Load(ScanSession& s, const ListCase& c)
{
    for (const Folder& f : c.folders) {
        SweepFolderEntry e;
        e.Name = "d" + std::to_string(f.sector);
        e.RecordSector = f.sector;
        e.RecordNumber = f.number;
        e.IndexCluster = f.indexCluster;
        s.Sweep.SweepFolders.push_back(e);
    }
    s.Sweep.FolderFoundCount = static_cast<uint32_t>(c.folders.size());
    for (const Block& b : c.blocks) {
        IndexBlockEntry e;
        e.RecordSector = b.sector;
        e.DirectoryNumber = b.directory;
        e.Vcn = b.vcn;
        e.SectorCount = 8;
        s.Sweep.IndexBlocks.push_back(e);
    }
    s.Sweep.IndexBlockCount = static_cast<uint32_t>(c.blocks.size());
}

class NtfsPairs : public ::testing::TestWithParam<ListCase> {};

TEST_P(NtfsPairs, PlaceTheFolders)
{
    const ListCase& c = GetParam();
    ScanSession s;
    test::RecordingSurface ui;
    test::MakeTree(s, ui, TreeRole::FoundFs, 1, 2);
    s.SelectedFsType = kFsNtfs;
    s.RangeEnd = 10000000;
    Load(s, c);
    IdentifyFileSystems(s, ui);
    std::vector<int16_t> folders, blocks;
    for (const auto& f : s.Sweep.SweepFolders)
        folders.push_back(f.FsNumber);
    for (const auto& b : s.Sweep.IndexBlocks)
        blocks.push_back(b.FsNumber);
    EXPECT_EQ(folders, c.folderNumbers);
    EXPECT_EQ(blocks, c.blockNumbers);
    ASSERT_EQ(s.Sweep.FoundFsList.size(), c.found.size());
    for (size_t i = 0; i < c.found.size(); ++i) {
        EXPECT_EQ(s.Sweep.FoundFsList[i].Params.ClusterBase, c.found[i].first) << i;
        EXPECT_EQ(s.Sweep.FoundFsList[i].Params.SectorsPerCluster, c.found[i].second) << i;
        EXPECT_EQ(s.Sweep.FoundFsList[i].Params.VolumeEnd, 10000000u) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NtfsPairs,
    ::testing::Values(
        // First index blocks at 100,000 and 100,800 with index clusters 12,400 and 12,500:
        // 8 sectors per cluster and a start of 800, whichever folder comes first.
        ListCase {"example",
                  {{2000, 40, 12400}, {2002, 41, 12500}},
                  {{100000, 40, 0}, {100800, 41, 0}},
                  {1, 1},
                  {1, 1},
                  {{800, 8}}},
        ListCase {"example_reversed",
                  {{2000, 41, 12500}, {2002, 40, 12400}},
                  {{100000, 40, 0}, {100800, 41, 0}},
                  {1, 1},
                  {1, 1},
                  {{800, 8}}},
        // An undecided folder (no index cluster) between two folders of file system 2.
        ListCase {"undecided_between",
                  {{2000, 40, 12400}, {2002, 41, 12500}, {300100, 50, 1000}, {300102, 0, 0}, {300104, 51, 2000}},
                  {{100000, 40, 0}, {100800, 41, 0}, {304000, 50, 0}, {308000, 51, 0}},
                  {1, 1, 2, 2, 2},
                  {1, 1, 2, 2},
                  {{800, 8}, {300000, 4}}},
        // Only first blocks (VCN 0) count; a folder whose block is missing stays undecided and
        // goes with the folder before it (the first one to file system 1).
        ListCase {"vcn_and_missing",
                  {{1500, 39, 7}, {2000, 40, 12400}, {2002, 41, 12500}},
                  {{100000, 40, 0}, {100008, 40, 1}, {100800, 41, 0}},
                  {1, 1, 1},
                  {1, -1, 1},
                  {{800, 8}}},
        // No pair gives a usable cluster size: nothing listed, the folders keep 0.
        ListCase {"no_pair",
                  {{2000, 40, 12400}, {2002, 41, 12403}},
                  {{100000, 40, 0}, {100800, 41, 0}},
                  {0, 0},
                  {-1, -1},
                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct NumberCase {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> folders; // (sector, number before)
    std::vector<uint32_t> numbers;                      // after
};

class MftNumbers : public ::testing::TestWithParam<NumberCase> {};

// Folders without a number take it from the previous folder's, two sectors a record.
TEST_P(MftNumbers, FollowThePreviousFolder)
{
    const NumberCase& c = GetParam();
    ScanSession s;
    test::RecordingSurface ui;
    for (const auto& f : c.folders) {
        SweepFolderEntry e;
        e.RecordSector = f.first;
        e.RecordNumber = f.second;
        s.Sweep.SweepFolders.push_back(e);
    }
    s.Sweep.FolderFoundCount = static_cast<uint32_t>(c.folders.size());
    SurfaceProgress progress(ui);
    AssignMftNumbers(s, progress);
    std::vector<uint32_t> got;
    for (const auto& f : s.Sweep.SweepFolders)
        got.push_back(f.RecordNumber);
    EXPECT_EQ(got, c.numbers);
}

INSTANTIATE_TEST_SUITE_P(Cases, MftNumbers,
                         ::testing::Values(NumberCase {"even_gap", {{1000, 40}, {1010, 0}}, {40, 45}},
                                           NumberCase {"odd_gap", {{1000, 40}, {1011, 0}}, {40, 41}},
                                           NumberCase {"first_without_number", {{1000, 0}, {1004, 0}}, {2, 4}},
                                           NumberCase {
                                               "chain", {{1000, 5}, {1002, 0}, {1008, 0}, {1009, 70}}, {5, 6, 9, 70}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A directory entry of an index block names one folder; a second folder with the same name,
// parent and creation time does not get the number from it.
TEST(NtfsIdentify, IndexEntryNumbersTheFirstMatchingFolderOnly)
{
    test::ImageGuard guard(test::FixturePath("sweep_ntfs_noboot.img"));
    DiskSession d(guard.path());
    d.Range(kFsNtfs, 0, d.Sectors());
    SweepRange(d.session, d.ui);
    auto& folders = d.session.Sweep.SweepFolders;
    auto it = std::find_if(folders.begin(), folders.end(), [](const auto& f) { return f.Name == "Photos"; });
    ASSERT_NE(it, folders.end());
    // As if its index root named no entry: the number has to come from the root's index block.
    it->RecordNumber = 0;
    SweepFolderEntry copy = *it;
    copy.RecordSector += 1;
    folders.insert(it + 1, copy);
    d.session.Sweep.FolderFoundCount += 1;

    SurfaceProgress progress(d.ui);
    AssignMftNumbers(d.session, progress);
    it = std::find_if(folders.begin(), folders.end(), [](const auto& f) { return f.Name == "Photos"; });
    uint32_t owner = 0;
    for (const auto& b : d.session.Sweep.IndexBlocks)
        if (b.RecordSector == 2048 + 8 * static_cast<uint32_t>(it->IndexCluster))
            owner = b.DirectoryNumber;
    EXPECT_NE(owner, 0u);
    EXPECT_EQ(it->RecordNumber, owner);
    EXPECT_EQ((it + 1)->RecordNumber, owner + 1); // from the sector step, not from the entry
    EXPECT_EQ(d.ui.Control(kIdStatusLine).text,
              "Assign MFT numbers " + std::to_string(d.session.Sweep.IndexBlockCount) + " \\ " +
                  std::to_string(d.session.Sweep.IndexBlockCount));
    EXPECT_EQ(d.ui.ProgressHistory().back(),
              100 * (static_cast<int>(folders.size()) - 1) / static_cast<int>(folders.size()));
}

// The sweep keeps the directory entries of the index blocks it met: the record numbers come
// out as when every block is read again, without reading any. Without them (a session whose
// blocks the sweep did not decode) the blocks are read.
TEST(NtfsIdentify, RecordNumbersFromTheSweptBlocksAsFromBlocksReadAgain)
{
    auto d = DiskSession::FromBytes(test::ReadWholeFile(test::FixturePath("sweep_ntfs_noboot.img")));
    d->Range(kFsNtfs, 0, d->Sectors());
    SweepRange(d->session, d->ui);
    auto& folders = d->session.Sweep.SweepFolders;
    // As if the index roots named no entry: every number has to come from an index block.
    for (auto& f : folders)
        if (f.RecordNumber != 5 && f.RecordNumber != 11)
            f.RecordNumber = 0;
    ASSERT_EQ(d->session.Sweep.IndexDirFirst.size(), d->session.Sweep.IndexBlocks.size() + 1);
    ASSERT_GT(d->session.Sweep.IndexDirEntries.size(), 3u);

    ScanSession again;
    again.DriveHandle = std::make_unique<test::FaultSource>(d->source->Bytes());
    again.Sweep.SweepFolders = folders;
    again.Sweep.FolderFoundCount = d->session.Sweep.FolderFoundCount;
    again.Sweep.IndexBlocks = d->session.Sweep.IndexBlocks;
    again.Sweep.IndexBlockCount = d->session.Sweep.IndexBlockCount;
    auto* source = static_cast<test::FaultSource*>(again.DriveHandle.get());

    const std::vector<IndexDirEntry> entries = d->session.Sweep.IndexDirEntries;
    const std::string names = d->session.Sweep.IndexDirNames;
    d->source->ClearReads();
    test::RecordingProgress kept, read;
    AssignMftNumbers(d->session, kept);
    AssignMftNumbers(again, read);
    EXPECT_EQ(kept.statuses, read.statuses);
    EXPECT_EQ(kept.percents, read.percents);
    EXPECT_TRUE(d->source->Reads().empty());
    EXPECT_EQ(source->Reads().size(), again.Sweep.IndexBlocks.size());
    EXPECT_TRUE(d->session.Sweep.IndexDirEntries.empty() && d->session.Sweep.IndexDirFirst.empty());
    for (size_t i = 0; i < folders.size(); ++i)
        EXPECT_EQ(folders[i].RecordNumber, again.Sweep.SweepFolders[i].RecordNumber) << folders[i].Name;
    // The kept entries name the swept folders and give them their numbers (an entry giving 0
    // leaves the number to the sector step).
    size_t named = 0;
    for (const auto& e : entries)
        for (const auto& f : folders)
            if (e.RecordNumber != 0 && f.Name == names.substr(e.NameStart, e.NameBytes) && f.ParentNumber == e.ParentNumber &&
                f.Created == e.Created) {
                EXPECT_EQ(f.RecordNumber, e.RecordNumber) << f.Name;
                ++named;
            }
    EXPECT_GE(named, 4u);
}

TEST(NtfsIdentify, MatchNtfsVolumeMarksFoldersAndBlocks)
{
    ScanSession s;
    ListCase c {"",
                {{700, 40, 12400}, {2000, 40, 12400}, {2002, 41, 12500}, {200000, 42, 1}},
                {{100000, 40, 0}, {100800, 41, 0}, {100808, 42, 0}},
                {},
                {},
                {}};
    Load(s, c);
    s.Sweep.FoundFsCount = 2;
    // Folders at or before the start, or beyond the end, are passed over.
    EXPECT_EQ(MatchNtfsVolume(s, 800, 8, 100000), 1);
    EXPECT_EQ(s.Sweep.SweepFolders[0].FsNumber, 0);
    EXPECT_EQ(s.Sweep.SweepFolders[1].FsNumber, 3);
    EXPECT_EQ(s.Sweep.SweepFolders[2].FsNumber, 3);
    EXPECT_EQ(s.Sweep.SweepFolders[3].FsNumber, 0);
    EXPECT_EQ(s.Sweep.IndexBlocks[0].FsNumber, 3);
    EXPECT_EQ(s.Sweep.IndexBlocks[1].FsNumber, 3);
    EXPECT_EQ(s.Sweep.IndexBlocks[2].FsNumber, -1);
    // Nothing left to match there.
    EXPECT_EQ(MatchNtfsVolume(s, 800, 8, 100000), 0);
    EXPECT_EQ(MatchNtfsVolume(s, 800, 3, 100000), 0);
}

// The matching written out plainly, quadratic: for the random lists below, the indexed version must agree.
struct Ref {
    std::vector<SweepFolderEntry>& folders;
    std::vector<IndexBlockEntry>& blocks;
    std::vector<std::pair<uint64_t, uint32_t>> found;
    uint64_t rangeEnd;

    int Match(uint64_t start, uint32_t spc, uint64_t end)
    {
        const int16_t n = static_cast<int16_t>(found.size() + 1);
        bool any = false;
        for (auto& f : folders) {
            if (f.RecordSector > end)
                break;
            if (f.RecordSector <= start || f.FsNumber != 0 || f.IndexCluster == 0)
                continue;
            for (auto& b : blocks)
                if (b.Vcn == 0 && b.FsNumber == -1 &&
                    b.RecordSector == start + uint64_t {spc} * static_cast<uint32_t>(f.IndexCluster) &&
                    b.DirectoryNumber == f.RecordNumber) {
                    f.FsNumber = n;
                    b.FsNumber = n;
                    any = true;
                    break;
                }
        }
        return any ? 1 : 0;
    }
    const IndexBlockEntry* First(uint32_t number)
    {
        for (auto& b : blocks)
            if (b.Vcn == 0 && b.FsNumber == -1 && b.DirectoryNumber == number)
                return &b;
        return nullptr;
    }
    void Pairs()
    {
        for (size_t p = 0; p < folders.size(); ++p) {
            if (folders[p].FsNumber != 0)
                continue;
            const uint32_t c = static_cast<uint32_t>(folders[p].IndexCluster);
            if (c == 0) {
                folders[p].FsNumber = -1;
                continue;
            }
            const IndexBlockEntry* pb = First(folders[p].RecordNumber);
            if (!pb || pb->RecordSector == 0) {
                folders[p].FsNumber = -1;
                continue;
            }
            const uint64_t d = pb->RecordSector;
            for (size_t q = p + 1; q < folders.size(); ++q) {
                const uint32_t e = static_cast<uint32_t>(folders[q].IndexCluster);
                if (folders[q].FsNumber != 0 || e == 0)
                    continue;
                const IndexBlockEntry* qb = First(folders[q].RecordNumber);
                if (!qb || qb->RecordSector == 0 || qb->RecordSector == d || e == c)
                    continue;
                const uint64_t f = qb->RecordSector;
                const uint64_t quotient = e < c ? (d - f) / (c - e) : (f - d) / (e - c);
                const uint32_t spc = quotient <= 128 ? static_cast<uint32_t>(quotient) : 0;
                const uint64_t start = d - uint64_t {spc} * c;
                if (UsableSectorsPerCluster(spc) && d >= uint64_t {spc} * c && Match(start, spc, rangeEnd))
                    found.emplace_back(start, spc);
            }
        }
        int16_t running = 1;
        for (auto& f : folders) {
            if (f.FsNumber == -1)
                f.FsNumber = running;
            running = f.FsNumber;
        }
    }
};

TEST(NtfsPairs, MatchTheRuleOnRandomLists)
{
    std::mt19937 rng(4321);
    for (int round = 0; round < 300; ++round) {
        ScanSession s;
        test::RecordingSurface ui;
        test::MakeTree(s, ui, TreeRole::FoundFs, 1, 2);
        s.SelectedFsType = kFsNtfs;
        s.RangeEnd = 4000000;
        // A few volumes; folders with numbers (some repeated), index clusters and their first
        // blocks, some misplaced, some extra blocks; all in sector order.
        const uint32_t volumes = 1 + rng() % 3;
        std::vector<std::pair<uint32_t, IndexBlockEntry>> blocks;
        uint32_t sector = 1000;
        for (uint32_t v = 0; v < volumes; ++v) {
            const uint32_t start = v * 1000000 + rng() % 500;
            const uint32_t spc = 1u << (rng() % 8);
            const uint32_t n = 2 + rng() % 12;
            sector = std::max(sector, start + 10);
            for (uint32_t i = 0; i < n; ++i) {
                SweepFolderEntry f;
                sector += 1 + rng() % 6;
                f.RecordSector = sector;
                f.RecordNumber = 5 + rng() % 20;
                f.IndexCluster = (rng() % 5 == 0) ? 0 : static_cast<int32_t>(10 + rng() % 2000);
                if (f.IndexCluster != 0) {
                    IndexBlockEntry b;
                    b.RecordSector = start + spc * static_cast<uint32_t>(f.IndexCluster) + (rng() % 6 == 0 ? 3 : 0);
                    b.DirectoryNumber = rng() % 7 == 0 ? 5 + rng() % 20 : f.RecordNumber;
                    b.Vcn = rng() % 9 == 0 ? 1 : 0;
                    b.SectorCount = 8;
                    blocks.emplace_back(b.RecordSector, b);
                }
                s.Sweep.SweepFolders.push_back(f);
            }
        }
        std::sort(blocks.begin(), blocks.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < blocks.size(); ++i)
            if (i == 0 || blocks[i].first != blocks[i - 1].first)
                s.Sweep.IndexBlocks.push_back(blocks[i].second);
        s.Sweep.FolderFoundCount = static_cast<uint32_t>(s.Sweep.SweepFolders.size());
        s.Sweep.IndexBlockCount = static_cast<uint32_t>(s.Sweep.IndexBlocks.size());

        std::vector<SweepFolderEntry> wantFolders = s.Sweep.SweepFolders;
        std::vector<IndexBlockEntry> wantBlocks = s.Sweep.IndexBlocks;
        Ref ref {wantFolders, wantBlocks, {}, s.RangeEnd};
        ref.Pairs();

        IdentifyFileSystems(s, ui);
        ASSERT_EQ(s.Sweep.FoundFsList.size(), ref.found.size()) << "round " << round;
        for (size_t i = 0; i < ref.found.size(); ++i) {
            EXPECT_EQ(s.Sweep.FoundFsList[i].Params.ClusterBase, ref.found[i].first) << round;
            EXPECT_EQ(s.Sweep.FoundFsList[i].Params.SectorsPerCluster, ref.found[i].second) << round;
        }
        for (size_t i = 0; i < wantFolders.size(); ++i)
            ASSERT_EQ(s.Sweep.SweepFolders[i].FsNumber, wantFolders[i].FsNumber)
                << "round " << round << " folder " << i;
        for (size_t i = 0; i < wantBlocks.size(); ++i)
            ASSERT_EQ(s.Sweep.IndexBlocks[i].FsNumber, wantBlocks[i].FsNumber) << "round " << round << " block " << i;
    }
}

// A sweep that found a million directory records and 100,000 index blocks, in four volumes
// without boot sectors and with some misplaced directories, is identified in seconds.
TEST(NtfsIdentify, AMillionRecordsAreIdentifiedQuickly)
{
    ScanSession s;
    test::RecordingSurface ui;
    test::MakeTree(s, ui, TreeRole::FoundFs, 1, 2);
    s.SelectedFsType = kFsNtfs;
    s.RangeEnd = 0xF0000000u;
    std::mt19937 rng(7);
    auto& folders = s.Sweep.SweepFolders;
    auto& blocks = s.Sweep.IndexBlocks;
    folders.reserve(1000000);
    for (uint32_t v = 0; v < 4; ++v) {
        const uint32_t start = 64 + v * 4000000;
        for (uint32_t i = 0; i < 250000; ++i) {
            SweepFolderEntry f;
            f.RecordSector = start + 1000 + 2 * i;
            f.RecordNumber = 16 + i;
            if (i % 10 == 0) {
                const uint32_t ic = 100000 + i;
                f.IndexCluster = static_cast<int32_t>(rng() % 100 == 0 ? ic + 7 : ic);
                IndexBlockEntry b;
                b.RecordSector = start + 8 * ic;
                b.DirectoryNumber = f.RecordNumber;
                b.SectorCount = 8;
                blocks.push_back(b);
            }
            folders.push_back(f);
        }
    }
    s.Sweep.FolderFoundCount = static_cast<uint32_t>(folders.size());
    s.Sweep.IndexBlockCount = static_cast<uint32_t>(blocks.size());
    // Speed is the benchmarks' to measure; a walk quadratic in these lists would not end within
    // the suite's time limit, which is what this case guards on any machine.
    IdentifyFileSystems(s, ui);
    std::vector<uint32_t> starts;
    for (const auto& fs : s.Sweep.FoundFsList)
        starts.push_back(fs.Params.ClusterBase);
    for (uint32_t v = 0; v < 4; ++v)
        EXPECT_NE(std::find(starts.begin(), starts.end(), 64 + v * 4000000), starts.end()) << v;
    EXPECT_EQ(s.Sweep.FoundFsList[0].Params.ClusterBase, 64u);
}

} // namespace
} // namespace vesker
