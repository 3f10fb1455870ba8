// Small damage that once gave large or silent losses, each over a fixture made by the real tools
// (sectors failed or bytes patched in memory): sizes and reads stay inside the volume, metadata
// that cannot be read is counted and said, a snapshot knows its drive, listings stay linear in
// depth, and a Stop belongs to the job it was made for.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <thread>

#include "app/job_frame.h"
#include "app/job_runner.h"
#include "app/scan_session.h"
#include "app/surface_questions.h"
#include "cli/entry_listing.h"
#include "disk/sector_reader.h"
#include "model/entry_lists.h"
#include "model/volume_window.h"
#include "recovery/recovery_run.h"
#include "recovery/temp_folder.h"
#include "scan/standard_scan.h"
#include "snapshot/snapshot_file.h"
#include "support/fixtures.h"
#include "support/patched_source.h"
#include "support/recording_progress.h"
#include "support/recording_surface.h"
#include "views/explorer_list.h"
#include "volume/partition_table.h"
#include "volume/volume_range.h"

namespace vesker {
namespace {

// A fixture's partition, standard-scanned through a source that can fail or patch sectors.
struct Damaged {
    test::ImageGuard guard;
    test::PatchedSource* source = nullptr;
    ScanSession session;

    Damaged(const std::string& image, int row) : guard(test::FixturePath(image))
    {
        auto patched = std::make_unique<test::PatchedSource>(OpenFileSource(guard.path()));
        source = patched.get();
        session.DriveHandle = std::move(patched);
        session.Drives[0].path = guard.path();
        session.DriveCount = 1;
        ReadPartitionRows(session);
        EXPECT_GT(session.PartitionCount, row);
        SelectPartitionRange(session, row);
    }
    EngineError Scan()
    {
        test::RecordingProgress progress;
        return ScanSelectedVolume(session, progress, StopToken(&session.StopRequested));
    }
};

// The sector of the first FAT16 root-directory sector of the selected partition.
uint32_t Fat16RootSector(Damaged& d)
{
    const auto bs = d.source->Sector(d.session.RangeStart);
    const uint32_t reserved = bs[14] | bs[15] << 8;
    const uint32_t perFat = bs[22] | bs[23] << 8;
    return d.session.RangeStart + reserved + 2 * perFat;
}

TEST(UnreadableMetadata, OneBadFat16RootSectorIsCountedAndSaid)
{
    Damaged whole("rec_fat16.img", 0);
    ASSERT_FALSE(whole.Scan());
    EXPECT_FALSE(whole.session.Unreadable.Any());
    EXPECT_EQ(cli::ReportUnreadableMetadata(whole.session), 0);

    Damaged d("rec_fat16.img", 0);
    d.source->FailSector(Fat16RootSector(d));
    ASSERT_FALSE(d.Scan());
    EXPECT_EQ(d.session.Unreadable.DirectorySectors, 1u);
    EXPECT_EQ(d.session.Unreadable.MftRecords, 0u);
    EXPECT_EQ(UnreadableMetadataText(d.session.Unreadable),
              "1 directory sector could not be read: the listing may be incomplete");
    EXPECT_LT(d.session.Fat.FatFileList.size(), whole.session.Fat.FatFileList.size());
    // The command line's document and exit status say it too.
    const nlohmann::json doc = cli::VolumeJson(d.session, {});
    EXPECT_EQ(doc["unreadable"]["directory_sectors"], 1);
    EXPECT_EQ(doc["unreadable"]["mft_records"], 0);
    EXPECT_EQ(cli::ReportUnreadableMetadata(d.session), 1);
}

// The sector of a little-endian 64-bit cluster field of the selected NTFS boot sector.
uint64_t NtfsBootSector(Damaged& d, size_t field)
{
    const auto bs = d.source->Sector(d.session.RangeStart);
    uint64_t cluster = 0;
    for (int i = 7; i >= 0; --i)
        cluster = (cluster << 8) | bs[field + static_cast<size_t>(i)];
    return d.session.RangeStart + cluster * bs[13];
}

uint32_t RecoverEverything(ScanSession& session)
{
    test::TempFolder dir;
    test::RecordingSurface ui;
    SurfaceQuestions questions(session, ui);
    const RecoverySummary s = RunRecovery(session, questions, nullptr, dir.path(), PlanRecoverAll(session));
    EXPECT_EQ(s.Short, 0u);
    EXPECT_EQ(s.WithUnreadable, 0u);
    return s.Written;
}

// $MFT record 0 lost (a bad sector or a wiped record): its copy in $MFTMirr gives the MFT's
// place and runs, every file is still listed and recovered, and the copy's use is said; with
// the copy lost too the volume is not taken for an empty one.
struct Record0Case {
    const char* name;
    const char* fixture;
    bool wipe;       // the record's first sector zeroed instead of unreadable
    bool mirrorLost; // the copy's first sector unreadable too
};

void PrintTo(const Record0Case& c, std::ostream* os)
{
    *os << c.name;
}

class MftRecord0 : public ::testing::TestWithParam<Record0Case> {};

TEST_P(MftRecord0, ItsCopyInMftMirrStandsInAndIsSaid)
{
    const Record0Case& c = GetParam();
    Damaged whole(c.fixture, 0);
    ASSERT_FALSE(whole.Scan());
    ASSERT_FALSE(whole.session.Unreadable.MftRecord0FromMirror);
    const uint32_t wholeWritten = RecoverEverything(whole.session);
    ASSERT_GT(wholeWritten, 3u);

    Damaged d(c.fixture, 0);
    ASSERT_EQ(d.session.SelectedFsType, kFsNtfs);
    const uint64_t record0 = NtfsBootSector(d, 0x30), copy = NtfsBootSector(d, 0x38);
    if (c.wipe)
        d.source->ZeroSector(record0);
    else
        d.source->FailSector(record0);
    if (c.mirrorLost)
        d.source->FailSector(copy);
    if (c.mirrorLost) {
        // Neither copy tells where the MFT is: the volume is refused with an error, not listed
        // as an empty one.
        EXPECT_TRUE(d.Scan());
        EXPECT_FALSE(d.session.Unreadable.MftRecord0FromMirror);
        EXPECT_TRUE(d.session.Ntfs.NtfsFileList.empty());
        return;
    }
    ASSERT_FALSE(d.Scan());
    const nlohmann::json doc = cli::VolumeJson(d.session, {});
    EXPECT_TRUE(d.session.Unreadable.MftRecord0FromMirror);
    EXPECT_FALSE(d.session.Unreadable.Any()) << UnreadableMetadataText(d.session.Unreadable);
    EXPECT_EQ(static_cast<uint64_t>(d.session.Volume.MftStart), record0) << "the MFT's place, from the copy's runs";
    EXPECT_EQ(d.session.Ntfs.NtfsFileList.size(), whole.session.Ntfs.NtfsFileList.size());
    EXPECT_EQ(d.session.Ntfs.NtfsFolderList.size(), whole.session.Ntfs.NtfsFolderList.size());
    EXPECT_EQ(RecoverEverything(d.session), wholeWritten);
    // Said in the window's message, on the command line's stderr (a whole listing: status 0)
    // and in its JSON.
    EXPECT_NE(ListingIncompleteText(d.session).find("$MFT record 0 could not be read; its copy in $MFTMirr was used"),
              std::string::npos);
    EXPECT_EQ(cli::ReportUnreadableMetadata(d.session), 0);
    EXPECT_EQ(doc["unreadable"]["mft_record0_from_mirror"], true);
    EXPECT_EQ(doc["volume"]["mft_start"], record0);
}

INSTANTIATE_TEST_SUITE_P(Cases, MftRecord0,
                         ::testing::Values(Record0Case {"BadSector", "ntfs_std.img", false, false},
                                           Record0Case {"Wiped", "ntfs_std.img", true, false},
                                           Record0Case {"BadSectorOneSectorClusters", "ntfs_spc1.img", false, false},
                                           Record0Case {"CopyLostToo", "ntfs_std.img", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UnreadableMetadata, TextsCountWhatWasLost)
{
    EXPECT_EQ(UnreadableMetadataText({}), "");
    EXPECT_EQ(UnreadableMetadataText({3, 1}),
              "3 directory sectors and 1 MFT record could not be read: the listing may be incomplete");
    EXPECT_EQ(UnreadableMetadataText({0, 2}), "2 MFT records could not be read: the listing may be incomplete");
}

// An NTFS file whose size is more than its runs hold is written with what the runs hold and
// said to be short, not reported as whole.
TEST(VolumeBounds, NtfsSizeBeyondItsRunsIsShort)
{
    Damaged d("ntfs_std.img", 0);
    ASSERT_FALSE(d.Scan());
    size_t pick = SIZE_MAX;
    for (size_t i = 0; i < d.session.Ntfs.NtfsFileList.size(); ++i) {
        const NtfsFileEntry& f = d.session.Ntfs.NtfsFileList[i];
        if (f.Deleted == 0 && f.Size > 8192 && (pick == SIZE_MAX || f.Size > d.session.Ntfs.NtfsFileList[pick].Size))
            pick = i;
    }
    ASSERT_NE(pick, SIZE_MAX);
    NtfsFileEntry& f = d.session.Ntfs.NtfsFileList[pick];
    const uint64_t real = f.Size;
    f.Size = real + 1024 * 1024;
    RecoveryPlan plan;
    plan.Folders.push_back({});
    plan.Files.push_back({0, RecoverySource::NtfsFile, pick});
    test::TempFolder dir;
    test::RecordingSurface ui;
    SurfaceQuestions questions(d.session, ui);
    const RecoverySummary s = RunRecovery(d.session, questions, nullptr, dir.path(), plan);
    ASSERT_EQ(s.Files.size(), 1u);
    EXPECT_EQ(s.Files[0].Outcome, ExtractOutcome::Written);
    EXPECT_TRUE(s.Files[0].Short);
    EXPECT_LT(s.Files[0].BytesWritten, f.Size);
    EXPECT_GE(s.Files[0].BytesWritten, real);
    EXPECT_EQ(s.Short, 1u);
    EXPECT_NE(RecoverySummaryText(s, {}).find("Shorter than their size"), std::string::npos);
}

// A FAT size field with one bit flipped: listed damaged with the size it claims, written up to
// the volume's size, nothing read from the partition behind it.
TEST(VolumeBounds, FatSizeBeyondTheVolumeIsCutAtTheVolume)
{
    Damaged d("bounds_bigsize.img", 0);
    ASSERT_FALSE(d.Scan());
    ASSERT_EQ(d.session.Fat.FatFileList.size(), 1u);
    const SectorWindow w = MountedVolumeWindow(d.session);
    EXPECT_EQ(w.First, 2048u);
    EXPECT_LE(w.End, 2048u + 8192u);
    EXPECT_EQ(d.session.Fat.FatFileList[0].Size, 0x400003B2u);
    EXPECT_TRUE(SizeBeyondVolume(w, d.session.Fat.FatFileList[0].Size));
    const auto rows = cli::ListVolumeEntries(d.session);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].damaged);
    EXPECT_EQ(rows[0].size, 0x400003B2u);
    // The window's list says so beside the size claimed.
    test::RecordingSurface list;
    FillFatList(d.session, list, kFatRootKey);
    ASSERT_EQ(list.Rows().size(), 1u);
    const std::vector<std::string> texts = list.Rows()[0].texts;
    EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                           [](const std::string& t) { return t.find("damaged") != std::string::npos; }),
              texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), std::to_string(0x400003B2u)), texts.end());

    test::TempFolder dir;
    test::RecordingSurface ui;
    SurfaceQuestions questions(d.session, ui);
    const RecoverySummary s = RunRecovery(d.session, questions, nullptr, dir.path(), PlanRecoverAll(d.session));
    ASSERT_EQ(s.Files.size(), 1u);
    EXPECT_TRUE(s.Files[0].PastVolume);
    EXPECT_TRUE(s.Files[0].Short);
    EXPECT_LE(s.Files[0].BytesWritten, w.Bytes());
    const std::string out = test::ReadWholeFile(s.Files[0].Output);
    EXPECT_EQ(out.size(), s.Files[0].BytesWritten);
    EXPECT_EQ(out.find("other line"), std::string::npos) << "bytes of the next partition";
    EXPECT_EQ(out.compare(0, 9, "note line"), 0);
}

TEST(SnapshotChecks, AClusterSizeNoBootSectorCouldHoldIsRefused)
{
    for (const uint32_t spc : {0u, 3u, 256u, 0x800000u}) {
        SCOPED_TRACE(spc);
        SweepSession s;
        s.SelectedFsType = kFsFat16;
        s.Volume.FsType = kFsFat16;
        s.Volume.SectorsPerCluster = spc;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(EncodeSnapshot(s, bytes));
        SnapshotContents c;
        const SnapshotDecodeResult r = DecodeSnapshot(bytes.data(), bytes.size(), c);
        EXPECT_EQ(r.status, SnapshotStatus::Damaged);
        EXPECT_NE(r.problem.find("sectors per cluster"), std::string::npos);
    }
}

// A snapshot records the drive's size and its volume's serial number; on another drive it is
// refused unless accepted, and one written without that record loads as before.
TEST(SnapshotChecks, OnAnotherDriveItIsRefusedUnlessAccepted)
{
    Damaged d("rec_fat16.img", 0);
    ASSERT_FALSE(d.Scan());
    test::TempFolder dir;
    const std::string path = dir / "snap.QSVX";
    ASSERT_FALSE(SaveSnapshotFile(d.session, path));

    Damaged same("rec_fat16.img", 0);
    EXPECT_FALSE(LoadSnapshotFile(same.session, path));
    EXPECT_EQ(same.session.Fat.FatFileList.size(), d.session.Fat.FatFileList.size());

    // The same size, another serial: the second partition's volume at the first's place.
    Damaged other("rec_fat16.img", 0);
    const auto second = other.source->Sector(38912);
    other.source->Patch(uint64_t {2048} * 512 + 39, second.data() + 39, 4);
    const EngineError refused = LoadSnapshotFile(other.session, path);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused.Message.rfind(kSnapshotOtherDrive, 0), 0u) << refused.Message;
    EXPECT_TRUE(other.session.Fat.FatFileList.empty());
    std::string asked;
    EXPECT_FALSE(LoadSnapshotFile(other.session, path, [&](const std::string& why) {
        asked = why;
        return true;
    }));
    EXPECT_EQ(asked, refused.Message);
    EXPECT_FALSE(other.session.Fat.FatFileList.empty());

    // Another size.
    Damaged smaller("bounds_bigsize.img", 0);
    const EngineError bySize = LoadSnapshotFile(smaller.session, path);
    ASSERT_TRUE(bySize);
    EXPECT_NE(bySize.Message.find("bytes"), std::string::npos);

    // Without a drive to compare with nothing is recorded, and such a file loads anywhere.
    SweepSession noDrive;
    noDrive.SelectedFsType = kFsFat16;
    noDrive.Volume.FsType = kFsFat16;
    noDrive.Volume.SectorsPerCluster = 4;
    const std::string plain = dir / "plain.QSVX";
    ASSERT_FALSE(SaveSnapshotFile(noDrive, plain));
    EXPECT_FALSE(LoadSnapshotFile(smaller.session, plain));
}

size_t PeakKilobytes()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<size_t>(u.ru_maxrss);
}

// 10,000 folders each inside the last: the listing and the recovery plan hold no path per
// entry, so memory stays far below the square of the depth (about 450 MB here).
TEST(DeepFolders, ListingAndPlanStayLinearInDepth)
{
    ScanSession s;
    s.Volume.FsType = kFsFat16;
    s.Volume.SectorsPerCluster = 4;
    constexpr uint32_t kDepth = 10000;
    for (uint32_t i = 0; i < kDepth; ++i) {
        FatFolderEntry f;
        f.Name = "FOLDER" + std::to_string(i % 100);
        f.FirstCluster = i + 3;
        f.ParentCluster = i == 0 ? 0 : i + 2;
        s.Fat.FatFolderList.push_back(f);
        FatFileEntry e;
        e.Name = "F.TXT";
        e.ParentCluster = i + 3;
        e.FileNumber = i;
        s.Fat.FatFileList.push_back(e);
    }
    s.Fat.FatFolderCount = kDepth;
    s.Fat.FatFileCount = kDepth;
    IndexFatFolders(s);
    const size_t before = PeakKilobytes();
    std::FILE* sink = std::fopen("/dev/null", "w");
    ASSERT_NE(sink, nullptr);
    cli::WriteVolumeJson(sink, s);
    cli::WriteVolumeTable(sink, s, {});
    std::fclose(sink);
    const RecoveryPlan plan = PlanRecoverAll(s);
    EXPECT_EQ(plan.Files.size(), kDepth);
    EXPECT_EQ(plan.Folders.size(), kDepth + 1);
    EXPECT_EQ(FolderVolumePath(plan, 2), "FOLDER0/FOLDER1");
    EXPECT_LT(PeakKilobytes() - before, 128u * 1024u) << "kilobytes more at the peak";
}

// A Stop confirmed once its job has ended stops nothing; a new job starts with Stop cleared,
// and a job ended by Stop is marked so.
TEST(JobStop, BelongsToTheJobItWasMadeFor)
{
    ScanSession s;
    JobRunner runner;
    std::atomic<bool> release {false};
    std::atomic<bool> sawStop {false};
    ASSERT_TRUE(StartSessionJob(runner, s, [&]() {
        while (!release.load() && s.StopRequested.load() == 0)
            std::this_thread::yield();
        sawStop = s.StopRequested.load() != 0;
        TakeStop(s);
    }));
    const uint32_t first = s.CurrentJob.load();
    ASSERT_NE(first, 0u);
    release = true;
    runner.Wait();
    EXPECT_FALSE(sawStop.load());
    EXPECT_EQ(s.CurrentJob.load(), 0u);
    EXPECT_FALSE(s.JobStopped.load());

    // The question asked during the first job is answered Yes after it ended.
    RequestJobStop(s, first);
    EXPECT_EQ(s.StopRequested.load(), 0);
    s.StopRequested = 1; // even a flag left over from elsewhere
    release = false;
    std::atomic<int> atStart {-1};
    ASSERT_TRUE(StartSessionJob(runner, s, [&]() {
        atStart = s.StopRequested.load();
        while (!release.load() && s.StopRequested.load() == 0)
            std::this_thread::yield();
        TakeStop(s);
    }));
    const uint32_t second = s.CurrentJob.load();
    EXPECT_NE(second, first);
    while (atStart.load() == -1)
        std::this_thread::yield();
    RequestJobStop(s, second);
    runner.Wait();
    EXPECT_EQ(atStart.load(), 0);
    EXPECT_TRUE(s.JobStopped.load());
    EXPECT_EQ(s.StopRequested.load(), 0);
}

} // namespace
} // namespace vesker
