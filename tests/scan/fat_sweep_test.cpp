#include <gtest/gtest.h>

#include "app/control_ids.h"
#include "app/jobs_sweep.h"
#include "scan/scan_support.h"
#include "scan/sweep.h"
#include "scan/sweep_reader.h"
#include "support/recording_progress.h"

namespace vesker {
namespace {

using test::DiskSession;

struct DirCase {
    uint32_t cluster;
    uint32_t parent;
};

// The FAT16 volume without its boot sector: five directories from cluster 2 on (DOCS took
// cluster 2, an ordinary folder on FAT16), each found at ClusterBase + 4 x cluster.
TEST(FatSweep, RecordsTheDirectoriesOfAVolumeWithoutBootSector)
{
    test::ImageGuard guard(test::FixturePath("sweep_fat16_noboot.img"));
    const auto manifest = test::ReadManifest("sweep_fat16_noboot.txt");
    const uint32_t start = std::stoul(manifest.at("start"));
    const test::FatLayout layout =
        test::FatLayoutOf(test::ReadWholeFile(test::FixturePath("sweep_fat16_noboot.boot")), start);
    DiskSession d(guard.path());
    d.Range(kFsFat16, 0, d.Sectors());

    SweepRange(d.session, d.ui);

    const SweepResults& r = d.session.Sweep;
    EXPECT_EQ(r.BootSectorCount, 0u);
    ASSERT_EQ(r.FolderFoundCount, std::stoul(manifest.at("folders")));
    // DOCS (cluster 2) and PICS in the root, OLD in DOCS, 2019 in PICS, GONE (deleted) in the root.
    const DirCase want[] = {{2, 0}, {3, 2}, {4, 0}, {5, 4}, {6, 0}};
    ASSERT_EQ(r.FatDirRecords.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        const FatDirRecord& rec = r.FatDirRecords[i];
        EXPECT_EQ(rec.Cluster, want[i].cluster);
        EXPECT_EQ(rec.ParentCluster, want[i].parent);
        EXPECT_EQ(rec.RecordSector, layout.clusterBase + layout.spc * want[i].cluster);
        EXPECT_NE(rec.DotWriteDate, 0);
        EXPECT_EQ(rec.FsNumber, 0);
    }
    EXPECT_EQ(d.ui.Control(kIdInfoValue2).text, "5");
    EXPECT_EQ(d.session.StopRequested.load(), 0);
    EXPECT_TRUE(d.ui.Control(kIdStop).visible);
    EXPECT_FALSE(d.ui.Control(kIdNext).visible);
    EXPECT_FALSE(d.ui.Control(kIdBack).visible);
}

TEST(FatSweep, TakesBothBootSectorKindsWhicheverWasChosen)
{
    test::ImageGuard guard(test::FixturePath("sweep_lost_mbr.img"));
    DiskSession d(guard.path());
    d.Range(kFsFat16, 0, d.Sectors());
    SweepRange(d.session, d.ui);
    // FAT16 at 63, FAT32 at 32130 and its backup at 32136; the NTFS boot sectors are not FAT.
    EXPECT_EQ(d.session.Sweep.BootSectorList, (std::vector<uint64_t> {63, 32130, 32136}));
    EXPECT_EQ(d.session.Sweep.BootSectorCount, 3u);
}

// A range read in chunks gathered into windows: one transfer per window of whole chunks,
// consecutive, each sector once, and the last chunk read whole even past the range's end; the
// results and the sectors-swept value do not depend on the window.
struct ChunkReadCase {
    const char* name;
    size_t windowBytes;
    std::vector<uint32_t> sectors; // of each read, in order
};

class FatSweepWindows : public ::testing::TestWithParam<ChunkReadCase> {};

TEST_P(FatSweepWindows, ReadTheRangeOnceInWholeChunks)
{
    const ChunkReadCase& c = GetParam();
    const std::string path = test::FixturePath("sweep_fat16_noboot.img");
    test::ImageGuard guard(path);
    auto d = DiskSession::FromBytes(test::ReadWholeFile(path));
    d->session.Settings.SectorsPerRead = 60;
    // Ends 3 sectors before the last directory (6 at 2164): the last chunk still covers it.
    d->Range(kFsFat16, 1000, 2161);
    test::RecordingProgress progress;
    EXPECT_FALSE(SweepSectorRange(d->session, progress, StopToken(&d->session.StopRequested), c.windowBytes));
    const auto& reads = d->source->Reads();
    ASSERT_EQ(reads.size(), c.sectors.size());
    uint64_t at = 1000;
    for (size_t i = 0; i < reads.size(); ++i) {
        EXPECT_EQ(reads[i].offset, at * 512u);
        EXPECT_EQ(reads[i].len, c.sectors[i] * 512u);
        at += c.sectors[i];
    }
    EXPECT_EQ(at, 1000u + 60u * 20u); // 1,161 sectors: 20 chunks
    ASSERT_EQ(d->session.Sweep.FatDirRecords.size(), 5u);
    EXPECT_EQ(d->session.Sweep.FatDirRecords.back().RecordSector, 2164u);
    // The sectors-swept value is done before the last chunk.
    EXPECT_EQ(progress.FieldText(ProgressField::Value3), std::to_string(60 * 19));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FatSweepWindows,
    ::testing::Values(ChunkReadCase {"one_chunk", 60 * 512, std::vector<uint32_t>(20, 60)},
                      // A window size that is no multiple of the chunk holds as many whole chunks as fit.
                      ChunkReadCase {"seven_chunks", 7 * 60 * 512 + 300, {420, 420, 360}},
                      ChunkReadCase {"default", kSweepWindowBytes, {1200}}),
    [](const auto& info) { return std::string(info.param.name); });

// Hand-made directory sectors: the "." and ".." entries with chosen cluster numbers.
std::string DirSector(uint32_t cluster, uint32_t parent)
{
    std::string s(512, '\0');
    std::memcpy(&s[0], ".          ", 11);
    std::memcpy(&s[32], "..         ", 11);
    auto put16 = [&](size_t at, uint32_t v) {
        s[at] = static_cast<char>(v & 0xFF);
        s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    put16(26, cluster & 0xFFFF);
    put16(20, cluster >> 16);
    put16(58, parent & 0xFFFF);
    put16(52, parent >> 16);
    put16(24, 0x5021);
    put16(18, 0x5022);
    return s;
}

struct SectorCase {
    const char* name;
    uint32_t lba;
    uint32_t cluster;
    uint32_t parent;
    bool recorded;
};

class FatDirectorySectors : public ::testing::TestWithParam<SectorCase> {};

TEST_P(FatDirectorySectors, RecordsOnlyPlausibleDirectories)
{
    const SectorCase& c = GetParam();
    auto d = DiskSession::FromBytes(std::string((static_cast<size_t>(c.lba) + 32) * 512, '\0'));
    std::memcpy(&d->source->Bytes()[static_cast<size_t>(c.lba) * 512], DirSector(c.cluster, c.parent).data(), 512);
    d->Range(kFsFat32, c.lba - 16, c.lba + 16);
    d->session.Settings.SectorsPerRead = 16;
    SweepRange(d->session, d->ui);
    ASSERT_EQ(d->session.Sweep.FatDirRecords.size(), c.recorded ? 1u : 0u);
    // The folders-found value is refreshed either way.
    EXPECT_EQ(d->ui.Control(kIdInfoValue2).text, c.recorded ? "1" : "0");
    if (c.recorded) {
        const FatDirRecord& r = d->session.Sweep.FatDirRecords[0];
        EXPECT_EQ(r.RecordSector, c.lba);
        EXPECT_EQ(r.Cluster, c.cluster);
        EXPECT_EQ(r.ParentCluster, c.parent);
        EXPECT_EQ(r.DotWriteDate, 0x5021);
        EXPECT_EQ(r.DotAccessDate, 0x5022);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FatDirectorySectors,
                         ::testing::Values(SectorCase {"ordinary", 100, 40, 0, true},
                                           SectorCase {"high_half", 0x10010u, 0x10005u, 0x10001u, true},
                                           SectorCase {"cluster_two", 100, 2, 0, true},
                                           SectorCase {"cluster_at_sector", 100, 100, 0, false},
                                           SectorCase {"cluster_above_sector", 100, 0x00010003u, 0, false},
                                           SectorCase {"parent_all_ones", 100, 40, 0xFFFFFFFFu, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// 60,120 copies of a FAT16 boot sector, read 60 sectors at a time.
std::unique_ptr<DiskSession> TooManyBootSectors()
{
    const std::string boot = test::ReadWholeFile(test::FixturePath("sweep_fat_reformat.boot"));
    EXPECT_EQ(boot.size(), 512u);
    const uint32_t sectors = 60120;
    std::string disk;
    disk.reserve(static_cast<size_t>(sectors) * 512);
    for (uint32_t i = 0; i < sectors; ++i)
        disk += boot;
    auto d = DiskSession::FromBytes(std::move(disk));
    d->Range(kFsFat16, 0, sectors);
    d->session.Settings.SectorsPerRead = 60;
    return d;
}

// 60,001 boot sectors: the sweep says so and stops as if the user had pressed Stop.
TEST(FatSweep, TooManyBootSectorsStopTheSweep)
{
    auto d = TooManyBootSectors();
    SweepRange(d->session, d->ui);
    const auto messages = d->ui.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Too many data structures found");
    EXPECT_EQ(messages[0].kind, 2);
    // The 60,001st is the first sector of chunk 1,001; nothing after it is examined.
    EXPECT_EQ(d->session.Sweep.BootSectorCount, 60001u);
    EXPECT_EQ(d->session.Sweep.BootSectorList.back(), 60000u);
    // Read in whole windows, one after the other, none twice.
    uint64_t at = 0;
    for (const auto& r : d->source->Reads()) {
        EXPECT_EQ(r.offset, at);
        at += r.len;
    }
    EXPECT_EQ(d->session.StopRequested.load(), 0);
}

// The engine gives the limit back as an error value and keeps what it found; it shows nothing.
// The reads end within the read-ahead of the chunk that passed the limit.
TEST(FatSweep, TooManyBootSectorsIsALimitError)
{
    auto d = TooManyBootSectors();
    test::RecordingProgress progress;
    const EngineError error =
        SweepSectorRange(d->session, progress, StopToken(&d->session.StopRequested), 60 * 512);
    EXPECT_EQ(error.Kind, ErrorKind::Limit);
    EXPECT_EQ(error.Message, kTooManyStructuresMessage);
    EXPECT_EQ(d->session.Sweep.BootSectorCount, 60001u);
    EXPECT_GE(d->source->Reads().size(), 1001u);
    EXPECT_LE(d->source->Reads().size(), 1001u + SweepReader::kSlots);
    EXPECT_EQ(progress.FieldText(ProgressField::Value1), "60001");
    EXPECT_TRUE(d->ui.Messages().empty());
}

// The bar and the status line change every 88 chunks.
TEST(FatSweep, RefreshesProgressEveryEightyEightChunks)
{
    auto d = DiskSession::FromBytes(std::string(200 * 512, '\0'));
    d->session.Settings.SectorsPerRead = 1;
    d->Range(kFsFat16, 0, 200);
    SweepRange(d->session, d->ui);
    // 0 at the start, then chunk 88 (87 sectors done) and chunk 176 (175 done).
    EXPECT_EQ(d->ui.ProgressHistory(), (std::vector<int> {0, 43, 87}));
    EXPECT_EQ(d->ui.Control(kIdStatusLine).text, "Reading Sector 175 Of 200");
}

// The user stops after the first chunk: what that chunk held stays listed.
class StoppingSurface : public test::RecordingSurface {
public:
    ScanSession* session = nullptr;
    int stopAt = -1;
    void SetControlText(int id, const std::string& text) override
    {
        MemorySurface::SetControlText(id, text);
        if (id == kIdInfoValue3 && session && --stopAt == 0)
            session->StopRequested = 1;
    }
};

TEST(FatSweep, StopAfterTheFirstChunkKeepsWhatItHeld)
{
    test::ImageGuard guard(test::FixturePath("sweep_fat16_noboot.img"));
    ScanSession session;
    StoppingSurface ui;
    ui.session = &session;
    ui.stopAt = 1;
    session.Drives[0].path = guard.path();
    ASSERT_EQ(OpenCurrentDrive(session), 0);
    session.SelectedFsType = kFsFat16;
    session.Settings.SectorsPerRead = 4;
    session.RangeStart = 2150; // the first chunk holds the directory at 2152 only
    session.RangeLength = 100;
    SweepRange(session, ui);
    ASSERT_EQ(session.Sweep.FatDirRecords.size(), 1u);
    EXPECT_EQ(session.Sweep.FatDirRecords[0].RecordSector, 2152u);
    EXPECT_EQ(session.StopRequested.load(), 0);
}

TEST(FatSweep, ClearAdvancedResultsEmptiesEveryList)
{
    ScanSession s;
    s.Sweep.BootSectorList = {1, 2};
    s.Sweep.BootSectorCount = 2;
    s.Sweep.FatDirRecords.resize(3);
    s.Sweep.SweepFolders.resize(2);
    s.Sweep.FolderFoundCount = 5;
    s.Sweep.SweepFiles.resize(1);
    s.Sweep.FileFoundCount = 1;
    s.Sweep.IndexBlocks.resize(4);
    s.Sweep.IndexBlockCount = 4;
    s.Sweep.FoundFsList.resize(1);
    s.Sweep.FoundFsCount = 1;
    ClearAdvancedResults(s);
    EXPECT_TRUE(s.Sweep.BootSectorList.empty() && s.Sweep.FatDirRecords.empty() && s.Sweep.SweepFolders.empty() &&
                s.Sweep.SweepFiles.empty() && s.Sweep.IndexBlocks.empty() && s.Sweep.FoundFsList.empty());
    EXPECT_EQ(s.Sweep.BootSectorCount + s.Sweep.FolderFoundCount + s.Sweep.FileFoundCount + s.Sweep.IndexBlockCount +
                  s.Sweep.FoundFsCount,
              0u);
}

} // namespace
} // namespace vesker
