/*
 * Runs the sweep, found-file-system mount and lost-partition jobs on a real JobRunner against disk
 * images, with a recording surface in place of the window. Each test prepares a session at step 1,
 * starts a job, waits for the runner and only then reads the session and the surface, since both
 * are the job's to change until it ends. Two surfaces derived from the recording one act from
 * inside a running sweep: one requests a stop, the other notes the job's number. They hook the
 * text updates, so the moment depends on the sweep's progress and not on timing.
 */
#include <gtest/gtest.h>

#include "app/control_ids.h"
#include "app/job_runner.h"
#include "app/jobs.h"
#include "app/jobs_sweep.h"
#include "app/quick_help.h"
#include "scan/found_fs.h"
#include "scan/scan_support.h"

namespace vesker {
namespace {

using test::DiskSession;

// Step 1 of an advanced scan, with the results and tree of an earlier sweep still there.
void AtStepOne(DiskSession& d, FsTypeCode fs, uint32_t start, uint32_t end)
{
    d.Range(fs, start, end);
    // These leftovers match no expected result, so a sweep that added to them instead of starting
    // afresh would fail the checks on counts and tree texts.
    d.session.Sweep.BootSectorList = {1, 2, 3};
    d.session.Sweep.BootSectorCount = 3;
    d.session.Sweep.FoundFsList.resize(2);
    d.session.Sweep.FoundFsCount = 2;
    const TreeItem old = test::MakeTree(d.session, d.ui, TreeRole::FoundFs, 2, 2);
    d.ui.InsertTreeItem(TreeRole::FoundFs, old, "FAT16 @1", 3, 3);
}

// The expected tree texts include the root "File Systems", so a case that finds one file system
// lists two texts and one that finds nothing lists one.
struct RoadCase {
    const char* name;
    const char* image;
    FsTypeCode fs;
    std::vector<std::string> tree;
};

class AdvancedRoad : public ::testing::TestWithParam<RoadCase> {};

TEST_P(AdvancedRoad, SweepsIdentifiesAndOffersTheFileSystemsFound)
{
    const RoadCase& c = GetParam();
    test::ImageGuard guard(test::FixturePath(c.image));
    DiskSession d(guard.path());
    AtStepOne(d, c.fs, 0, d.Sectors());
    // Read after AtStepOne, which has already made a tree; exactly one more creation shows that
    // the sweep replaced the old tree once.
    const int created = d.ui.Tree(TreeRole::FoundFs).createCount;
    JobRunner runner;

    StartAdvancedSweep(d.session, d.ui, runner);
    runner.Wait();

    EXPECT_EQ(d.session.WizardStep, 2);
    EXPECT_EQ(d.ui.Tree(TreeRole::FoundFs).createCount, created + 1);
    EXPECT_EQ(d.ui.TreeTexts(TreeRole::FoundFs), c.tree);
    // The root is not a file system: two texts mean a count of 1.
    EXPECT_EQ(d.session.Sweep.FoundFsCount, c.tree.size() - 1);
    EXPECT_EQ(d.session.Sweep.BootSectorList.size(), d.session.Sweep.BootSectorCount);
    EXPECT_FALSE(d.ui.Control(kIdStop).visible);
    EXPECT_FALSE(d.ui.Control(kIdStop).enabled);
    // The found-systems pane: Back available, the found file systems shown.
    EXPECT_TRUE(d.ui.Control(kIdBack).visible);
    EXPECT_TRUE(d.ui.Control(kIdBack).enabled);
    EXPECT_TRUE(d.ui.Tree(TreeRole::FoundFs).visible);
    EXPECT_FALSE(d.ui.Control(kIdProgress).visible);
    EXPECT_EQ(d.ui.Control(kIdQuickHelp).text, QuickHelpText(QuickHelp::FoundFsStep));
    EXPECT_EQ(d.session.StopRequested.load(), 0);
    // The bar stays below 100, except that numbering the index blocks (NTFS) shows it full.
    for (int p : d.ui.ProgressHistory())
        EXPECT_LE(p, c.fs == kFsNtfs ? 100 : 99);
    if (c.tree.size() > 1) {
        EXPECT_EQ(d.session.MenuState, 2);
        // Next waits for a file system to be picked; picking the first offers it.
        EXPECT_FALSE(d.ui.Control(kIdNext).visible);
        // The mount takes its geometry from this selection, which copies the entry's parameters to
        // session.Volume. The position checked below counts from 1, so entry 0 gives 1.
        ASSERT_EQ(SelectFoundFileSystem(d.session, d.ui, d.session.Sweep.FoundFsList[0].TreeItem), 1);
        EXPECT_TRUE(d.ui.Control(kIdNext).visible);
        EXPECT_TRUE(d.ui.Control(kIdNext).enabled);
        EXPECT_EQ(d.session.FoundFsPosition, 1);
        EXPECT_EQ(d.session.Volume.ClusterBase, d.session.Sweep.FoundFsList[0].Params.ClusterBase);
    } else {
        EXPECT_EQ(d.session.MenuState, 0);
        EXPECT_FALSE(d.ui.Control(kIdNext).visible);
        EXPECT_FALSE(d.ui.Control(kIdNext).enabled);
    }
}

// The case name becomes the test's suffix, so it must be unique and hold only letters, digits and
// underscores. Two cases read the same NTFS image and differ only in the type searched for.
INSTANTIATE_TEST_SUITE_P(
    Images, AdvancedRoad,
    ::testing::Values(RoadCase {"fat16_noboot", "sweep_fat16_noboot.img", kFsFat16, {"File Systems", "FAT16 @2140"}},
                      RoadCase {"ntfs_noboot", "sweep_ntfs_noboot.img", kFsNtfs, {"File Systems", "NTFS @2048"}},
                      RoadCase {"ntfs_lost_mbr", "sweep_lost_mbr.img", kFsNtfs, {"File Systems", "NTFS @16128"}},
                      // FAT16 chosen on a disk holding only NTFS: nothing, and Next is withdrawn.
                      RoadCase {"nothing", "sweep_ntfs_noboot.img", kFsFat16, {"File Systems"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Stop during the sweep: what was found before the stop is still identified and listed.
class StopAtSecondFolder : public test::RecordingSurface {
public:
    // Not owned; must be set before the sweep starts, because the override dereferences it.
    ScanSession* session = nullptr;
    void SetControlText(int id, const std::string& text) override
    {
        MemorySurface::SetControlText(id, text);
        // During a sweep this control shows the running count of folders found, so the stop is
        // requested as the second folder is reported.
        if (id == kIdInfoValue2 && text == "2")
            session->StopRequested = 1;
    }
};

TEST(AdvancedSweepJob, StopStillListsWhatWasFound)
{
    test::ImageGuard guard(test::FixturePath("sweep_fat16_noboot.img"));
    ScanSession session;
    StopAtSecondFolder ui;
    ui.session = &session;
    session.Drives[0].path = guard.path();
    ASSERT_EQ(OpenCurrentDrive(session), 0);
    session.ScanType = 2;
    session.WizardStep = 1;
    session.SelectedFsType = kFsFat16;
    // Reading one sector at a time keeps the end of the sweep close to the stop; the exact folder
    // count of 2 below depends on that.
    session.Settings.SectorsPerRead = 1;
    session.RangeStart = 0;
    session.RangeEnd = static_cast<uint32_t>(session.DriveHandle->SizeBytes() / 512);
    session.RangeLength = session.RangeEnd;
    JobRunner runner;
    StartAdvancedSweep(session, ui, runner);
    runner.Wait();
    EXPECT_EQ(session.Sweep.FolderFoundCount, 2u);
    EXPECT_EQ(session.WizardStep, 2);
    ASSERT_EQ(session.Sweep.FoundFsCount, 1);
    EXPECT_EQ(ui.TreeTexts(TreeRole::FoundFs), (std::vector<std::string> {"File Systems", "FAT16 @2140"}));
    // The request is cleared when the job ends, so the next job does not begin already stopped;
    // JobStopped keeps the outcome.
    EXPECT_EQ(session.StopRequested.load(), 0);
    EXPECT_EQ(session.MenuState, 2);
    // The result is marked stopped, and the window says so.
    EXPECT_TRUE(session.JobStopped.load());
    EXPECT_EQ(ui.Control(kIdStatusLine).text,
              "The sweep was stopped before its end: only the sectors swept were searched");
}

// The Stop question asked during the sweep is answered Yes once the sweep has ended: the answer
// belongs to the sweep, so the mount that follows reads every folder.
class RememberTheJob : public test::RecordingSurface {
public:
    ScanSession* session = nullptr;
    // 0 means that no job has been noted yet.
    uint32_t job = 0;
    void SetControlText(int id, const std::string& text) override
    {
        MemorySurface::SetControlText(id, text);
        // Only the first update is noted, so later writes to the same control cannot replace the
        // sweep's number.
        if (id == kIdInfoValue2 && job == 0)
            job = session->CurrentJob.load();
    }
};

// Sweeps, selects the first file system found, mounts it and returns the number of files and
// folders listed. With lateStop, a stop naming the finished sweep is sent between the two jobs.
size_t MountedFiles(bool lateStop)
{
    test::ImageGuard guard(test::FixturePath("sweep_fat16_noboot.img"));
    DiskSession d(guard.path());
    AtStepOne(d, kFsFat16, 0, d.Sectors());
    RememberTheJob ui;
    ui.session = &d.session;
    JobRunner runner;
    StartAdvancedSweep(d.session, ui, runner);
    runner.Wait();
    // Without a captured number the late stop would name no real job, and the test would prove
    // nothing.
    EXPECT_NE(ui.job, 0u);
    if (lateStop)
        RequestJobStop(d.session, ui.job);
    // Holds in both runs: a stop for a job that has ended must not raise the flag the mount would
    // see.
    EXPECT_EQ(d.session.StopRequested.load(), 0);
    EXPECT_EQ(SelectFoundFileSystem(d.session, ui, d.session.Sweep.FoundFsList[0].TreeItem), 1);
    StartFoundFsMount(d.session, ui, runner);
    runner.Wait();
    EXPECT_FALSE(d.session.JobStopped.load());
    EXPECT_EQ(d.session.WizardStep, 3);
    return d.session.Fat.FatFileList.size() + d.session.Fat.FatFolderList.size();
}

TEST(AdvancedSweepJob, AStopConfirmedAfterTheSweepDoesNotStopTheMount)
{
    const size_t whole = MountedFiles(false);
    // Rules out two empty mounts comparing as equal.
    EXPECT_GT(whole, 0u);
    EXPECT_EQ(MountedFiles(true), whole);
}

TEST(LostPartitionJob, RunsTheSearchOnTheRunner)
{
    test::ImageGuard guard(test::FixturePath("sweep_lost_mbr.img"));
    DiskSession d(guard.path());
    d.session.ScanType = 2;
    d.session.WizardStep = 1;
    // A cylinder is 255 * 63 = 16065 sectors, so seven cover 112455. The image's NTFS volume
    // starts at 16128, which is 63 sectors past the first cylinder boundary.
    d.session.Drives[0].cylinders = 7;
    d.session.Drives[0].heads = 255;
    d.session.Drives[0].sectorsPerTrack = 63;
    test::MakeTree(d.session, d.ui, TreeRole::Partition, 0, 2);
    JobRunner runner;
    StartLostPartitionSearch(d.session, d.ui, runner);
    runner.Wait();
    EXPECT_EQ(d.session.PartitionCount, 3);
    EXPECT_EQ(d.session.WizardStep, 1);
    EXPECT_TRUE(d.ui.Control(kIdNext).visible); // Advance: a sweep can start from the range edits
    EXPECT_EQ(d.session.MenuState, 1);
}

} // namespace
} // namespace vesker
