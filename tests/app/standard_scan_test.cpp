// The standard scan job on the recording surface: what the job itself sets on the screens
// during and after the run, its failure messages, and Stop answered No and Yes.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "app/control_ids.h"
#include "app/job_frame.h"
#include "app/job_runner.h"
#include "app/jobs.h"
#include "app/menu_state.h"
#include "app/quick_help.h"
#include "fat/fat_fixture.h"

namespace vesker {
namespace {

using test::FatVolume;

// These texts are compared whole with the recorded messages, so a change in the job's wording has
// to be made here too.
const char kDone[] = "If you don't find your file(s) or folder(s) here, you can use \"Advance scan\"";
const char kNotPossible[] = "Recovery is not possible in Standard scan, use Sdvance scan";
const char kAborted[] = "Recovery procedure aborted by user";
const char kStopQuestion[] = "Do you want to stop the current process ?";

// The screen as the partition step leaves it before Next.
void PartitionStepScreen(ScanSession& session, test::RecordingSurface& s)
{
    SetMenuState(session, s, 1);
    s.CreateTree(TreeRole::Partition);
    // The three buttons start visible and enabled, so the later checks that they are hidden show
    // the job's own work and not a default state.
    for (int id : {kIdBack, kIdNext, kIdSearchPartitions})
        ShowAndEnable(s, id, true);
    // Stop, the progress bar and the status line start hidden for the same reason: whatever shows
    // them during the mount is the job.
    ShowAndEnable(s, kIdStop, false);
    s.ShowControl(kIdProgress, false);
    s.ShowControl(kIdStatusLine, false);
}

void RunScan(ScanSession& session, DialogSurface& surface)
{
    // The runner is local, so the wait must come before the return. It also means that callers
    // read the session and the surface only after the job has finished.
    JobRunner runner;
    StartStandardScan(session, surface, runner);
    runner.Wait();
}

// A scan ended by Stop says so after the usual last words.
const std::string kDoneStopped =
    std::string(kDone) + "\n\nThe scan was stopped before its end: the listing is incomplete.";

void ExpectExplorer(FatVolume& v, test::RecordingSurface& s, bool stopped = false)
{
    // The closing message differs only by the added sentence about the stop. All the other checks
    // are the same, since a stopped mount also ends in the explorer.
    const std::string done = stopped ? kDoneStopped : std::string(kDone);
    EXPECT_EQ(v.session.WizardStep, 3);
    EXPECT_EQ(v.session.MenuState, 3);
    EXPECT_TRUE(s.Control(kCmdRecoverSelected).enabled);
    ASSERT_FALSE(s.Messages().empty());
    EXPECT_EQ(s.Messages().back().text, done);
    EXPECT_EQ(s.Messages().back().kind, kMessageInfo);
    EXPECT_EQ(v.session.MessageText, done);
    // JobStopped keeps the outcome after the run, while StopRequested must be back at 0 so that
    // the next job does not start out stopped.
    EXPECT_EQ(v.session.JobStopped.load(), stopped);
    EXPECT_TRUE(s.Control(kIdBack).visible);
    EXPECT_TRUE(s.Control(kIdBack).enabled);
    EXPECT_FALSE(s.Control(kIdNext).visible);
    EXPECT_FALSE(s.Control(kIdSearchPartitions).visible);
    EXPECT_FALSE(s.Tree(TreeRole::Partition).enabled);
    EXPECT_FALSE(s.Control(kIdStop).visible);
    EXPECT_FALSE(s.Control(kIdProgress).visible);
    // The bar is hidden and also set back to 0, so the last recorded position is 0 even after a
    // full run.
    EXPECT_EQ(s.ProgressHistory().back(), 0);
    EXPECT_EQ(s.ControlText(kIdQuickHelp), QuickHelpText(QuickHelp::ExplorerStep));
    EXPECT_EQ(v.session.StopRequested.load(), 0);
    EXPECT_EQ(v.session.TreeHasFocus, 0);
    const auto tree = s.Tree(TreeRole::Folder);
    // A count of 1 shows that the folder tree was built once and not created again while the
    // results were shown.
    EXPECT_EQ(tree.createCount, 1);
    EXPECT_TRUE(tree.visible);
    EXPECT_TRUE(tree.enabled);
    EXPECT_EQ(tree.items.front().text, "Root");
    // The root folder is listed.
    std::vector<std::string> names;
    // Only the first column, the name, is collected. The two searches below accept the entries in
    // any order and allow others beside them.
    for (const auto& r : s.Rows())
        names.push_back(r.texts[0]);
    EXPECT_NE(std::find(names.begin(), names.end(), "THREE.BIN"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Docs"), names.end());
}

TEST(StandardScan, MountsAndShowsTheExplorer)
{
    for (const auto& img : {test::kFat16S4, test::kFat32S1}) {
        // Each image gets a new volume with its own session and surface, so nothing from the FAT16
        // run can satisfy the FAT32 checks.
        FatVolume v(img);
        PartitionStepScreen(v.session, v.surface);
        RunScan(v.session, v.surface);
        ExpectExplorer(v, v.surface);
    }
}

// The screen while the mount runs, taken when the first entry's name is shown.
struct DuringMount {
    // Guards the first snapshot. Several defaults below are the opposite of what the test expects,
    // so those fields fail if they were never filled.
    bool taken = false;
    bool stopShown = false, stopEnabled = false, barShown = false, backShown = true, nextShown = true,
         searchShown = true, partitionTreeEnabled = true;
    int step = 0, menu = -1;
    std::string status, folderCaption;
};

// Reads its own controls from inside a call made by the job, which catches the screen in the
// middle of the run without any timing or sleeping.
class SnapshotSurface : public test::RecordingSurface {
public:
    explicit SnapshotSurface(ScanSession& s) : session_(s) {}
    void SetControlText(int id, const std::string& text) override
    {
        // The base class records the text first, so the snapshot sees the surface with this change
        // already applied.
        test::RecordingSurface::SetControlText(id, text);
        // Empty texts are skipped because clearing the panel also writes to this control before
        // any entry has been found.
        if (id != kIdInfoValue4 || text.empty() || during.taken)
            return;
        during.taken = true;
        during.stopShown = Control(kIdStop).visible;
        during.stopEnabled = Control(kIdStop).enabled;
        during.barShown = Control(kIdProgress).visible;
        during.backShown = Control(kIdBack).visible;
        during.nextShown = Control(kIdNext).visible;
        during.searchShown = Control(kIdSearchPartitions).visible;
        during.partitionTreeEnabled = Tree(TreeRole::Partition).enabled;
        during.step = session_.WizardStep;
        during.menu = session_.MenuState;
        during.status = ControlText(kIdStatusLine);
        during.folderCaption = ControlText(kIdInfoCaption1);
    }
    DuringMount during;

private:
    // Held by reference, so the session must outlive the surface. The tests declare the volume
    // that owns the session first.
    ScanSession& session_;
};

TEST(StandardScan, ScreenWhileTheMountRuns)
{
    FatVolume v(test::kFat16S4);
    // The job runs on this surface and not on the volume's own, so the final explorer check must
    // be given this one too.
    SnapshotSurface s(v.session);
    PartitionStepScreen(v.session, s);
    RunScan(v.session, s);
    const DuringMount& d = s.during;
    // Stops here if no name was ever shown, since the remaining checks would then only compare
    // defaults.
    ASSERT_TRUE(d.taken);
    EXPECT_TRUE(d.stopShown);
    EXPECT_TRUE(d.stopEnabled);
    EXPECT_TRUE(d.barShown);
    EXPECT_FALSE(d.backShown);
    EXPECT_FALSE(d.nextShown);
    EXPECT_FALSE(d.searchShown);
    EXPECT_FALSE(d.partitionTreeEnabled);
    EXPECT_EQ(d.step, 3);
    EXPECT_EQ(d.menu, 0);
    EXPECT_EQ(d.status, "Mounting volume, please wait...");
    EXPECT_EQ(d.folderCaption, "Folder(s) Found    ");
    ExpectExplorer(v, s);
}

// Records every text of the status line.
class StatusSurface : public test::RecordingSurface {
public:
    void SetControlText(int id, const std::string& text) override
    {
        test::RecordingSurface::SetControlText(id, text);
        if (id == kIdStatusLine) {
            // The lock covers only the append. The test reads the vector without it, which works
            // because RunScan returns after the job has ended.
            std::lock_guard<std::mutex> l(m);
            status.push_back(text);
        }
    }
    std::mutex m;
    std::vector<std::string> status;
};

// FAT16 without its boot sector: "Calculating partition parameters" while the estimate runs,
// then the mount from the estimated parameters.
TEST(StandardScan, Fat16WithoutBootSectorGoesToTheEstimate)
{
    FatVolume v(test::kFat16S1);
    StatusSurface s;
    PartitionStepScreen(v.session, s);
    // Clears the volume's first sector before the scan starts, so the job cannot read its
    // parameters from there.
    v.source->ZeroSector(v.image.start);
    RunScan(v.session, s);
    // Needed before indexing: with fewer than two recorded texts the next lines would read past
    // the end.
    ASSERT_GE(s.status.size(), 2u);
    EXPECT_EQ(s.status[0], "Calculating partition parameters");
    // The estimate's text is cleared when the estimate is over. The mount text is searched for
    // anywhere, as other status texts may come between.
    EXPECT_EQ(s.status[1], "");
    EXPECT_NE(std::find(s.status.begin(), s.status.end(), "Mounting volume, please wait..."), s.status.end());
    EXPECT_FALSE(s.Control(kIdStatusLine).visible);
    ExpectExplorer(v, s);
    // A file inside a folder shows that the estimated parameters were good enough to follow
    // directories and not just to list the root.
    EXPECT_TRUE(test::Listing(v.session).count("BIG/MID.TXT"));
}

TEST(StandardScan, Fat32WithDamagedBootSectorMountsFromItsCopy)
{
    FatVolume v(test::kFat32S1);
    PartitionStepScreen(v.session, v.surface);
    // Only the first sector is cleared, so the rest of the volume, including the copy of the boot
    // sector, is still there to read.
    v.source->ZeroSector(v.image.start);
    RunScan(v.session, v.surface);
    ExpectExplorer(v, v.surface);
    EXPECT_TRUE(test::Listing(v.session).count("Program Files/App/Config file.ini"));
}

// A blank partition: no boot sector, no directories.
struct Blank {
    // The session is filled in as the drive and partition steps would leave it, so the job can
    // start without the wizard.
    explicit Blank(FsTypeCode fs, uint32_t sectors = 3000)
    {
        // The size is widened to 64 bits before the multiplication, so a large sector count does
        // not overflow.
        session.DriveHandle = std::make_unique<test::PatchedSource>(nullptr, uint64_t(sectors) * 512);
        session.WizardStep = 1;
        session.ScanType = 1;
        session.SelectedFsType = fs;
        session.RangeStart = 0;
        session.RangeLength = sectors;
        // The end is inclusive: 3000 sectors from 0 give 2999. A count of 0 would wrap around to
        // 4294967295, so at least one sector is needed.
        session.RangeEnd = sectors - 1;
    }
    ScanSession session;
};

void ExpectPartitionStepAgain(ScanSession& session, test::RecordingSurface& s, const char* message)
{
    EXPECT_EQ(session.WizardStep, 1);
    const auto messages = s.Messages();
    ASSERT_FALSE(messages.empty());
    // Exactly one plain message is allowed. Questions are left out of the count because the Stop
    // tests also record their confirmation.
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(), [](const auto& m) { return !m.question; }), 1);
    EXPECT_EQ(s.Messages().back().text, message);
    EXPECT_EQ(s.Messages().back().kind, kMessageError);
    EXPECT_TRUE(s.Tree(TreeRole::Partition).enabled);
    for (int id : {kIdBack, kIdNext}) {
        EXPECT_TRUE(s.Control(id).visible) << id;
        EXPECT_TRUE(s.Control(id).enabled) << id;
    }
    // Back and Next return after a failure, but the search button, which was visible before the
    // run, stays hidden.
    EXPECT_FALSE(s.Control(kIdSearchPartitions).visible);
    EXPECT_EQ(session.StopRequested.load(), 0);
    EXPECT_FALSE(s.Control(kIdProgress).visible);
    // A failed scan must not report 100. With no reports at all the loop passes, which is the NTFS
    // case.
    for (int p : s.ProgressHistory())
        EXPECT_LE(p, 99);
    EXPECT_EQ(session.MenuState, 1); // as the partition step left it
    EXPECT_FALSE(s.Tree(TreeRole::Folder).visible);
}

TEST(StandardScan, NoParametersEndsAtThePartitionStep)
{
    Blank b(kFsFat16);
    test::RecordingSurface s;
    PartitionStepScreen(b.session, s);
    RunScan(b.session, s);
    ExpectPartitionStepAgain(b.session, s, kNotPossible);
    EXPECT_EQ(s.ProgressHistory().size(), 6u); // the whole range was read
}

// NTFS without usable boot sectors has no estimate: the message comes without a search.
TEST(StandardScan, NtfsWithoutBootSectorsHasNoEstimate)
{
    Blank b(kFsNtfs);
    test::RecordingSurface s;
    PartitionStepScreen(b.session, s);
    RunScan(b.session, s);
    ExpectPartitionStepAgain(b.session, s, kNotPossible);
    EXPECT_TRUE(s.ProgressHistory().empty());
}

// Presses Stop (as the GUI thread would) the first time the job reports a given progress
// position or name, answering the confirmation with `answer`.
class PressStop : public test::RecordingSurface {
public:
    // With an empty name the trigger is the progress position; with a name the position is
    // ignored, so callers then pass -1.
    PressStop(ScanSession& s, int answer, int atProgress, std::string atName = "")
        : session_(s), answer_(answer), atProgress_(atProgress), atName_(std::move(atName))
    {}
    void SetProgress(int position) override
    {
        test::RecordingSurface::SetProgress(position);
        if (atName_.empty() && position == atProgress_)
            Press();
    }
    void SetControlText(int id, const std::string& text) override
    {
        test::RecordingSurface::SetControlText(id, text);
        if (!atName_.empty() && id == kIdInfoValue4 && text == atName_)
            Press();
    }
    bool pressed = false;
    // Stays -1 if Stop was never pressed, which differs from both real values of the flag.
    int flagAfter = -1;

private:
    void Press()
    {
        if (pressed)
            return;
        // Set before OnStop runs, so a repeated name or position, or a call back through the
        // surface, cannot press a second time.
        pressed = true;
        // The answer must be queued before OnStop asks, because the question is answered within
        // that call.
        QueueAnswer(answer_);
        OnStop(session_, *this);
        // Copied now because the job clears the flag before it ends, and the test could not see it
        // afterwards.
        flagAfter = session_.StopRequested.load();
    }
    ScanSession& session_;
    int answer_;
    int atProgress_;
    std::string atName_;
};

TEST(StandardScan, StopDuringTheEstimate)
{
    { // No: the search goes on to the end of the range.
        Blank b(kFsFat32);
        // Answer 2 is No, and 16 is the first position that the search reports for this range.
        PressStop s(b.session, 2, 16);
        PartitionStepScreen(b.session, s);
        RunScan(b.session, s);
        ASSERT_TRUE(s.pressed);
        EXPECT_EQ(s.flagAfter, 0);
        EXPECT_EQ(s.Messages().front().text, kStopQuestion);
        EXPECT_EQ(s.Messages().front().kind, kMessageQuestion);
        EXPECT_TRUE(s.Messages().front().question);
        ExpectPartitionStepAgain(b.session, s, kNotPossible);
        // The same six reports as in the run without Stop, so answering No cost no part of the
        // search.
        EXPECT_EQ(s.ProgressHistory().size(), 6u);
    }
    { // Yes: the search ends at once and the job reports the stop.
        Blank b(kFsFat32);
        PressStop s(b.session, 1, 16);
        PartitionStepScreen(b.session, s);
        RunScan(b.session, s);
        EXPECT_EQ(s.flagAfter, 1);
        ExpectPartitionStepAgain(b.session, s, kAborted);
        // Only the report that triggered the press is recorded; the search made no further one
        // after Yes.
        EXPECT_EQ(s.ProgressHistory().size(), 1u);
    }
}

// Stop during the mount: No leaves the scan as it would have been; Yes keeps what was found and
// still ends in the explorer.
TEST(StandardScan, StopDuringTheMount)
{
    FatVolume whole(test::kFat32S1);
    PartitionStepScreen(whole.session, whole.surface);
    RunScan(whole.session, whole.surface);
    // The full listing of an undisturbed run is the measure for both answers below.
    const auto all = test::Listing(whole.session);

    FatVolume no(test::kFat32S1);
    PressStop sNo(no.session, 2, -1, "Report 2004.doc");
    PartitionStepScreen(no.session, sNo);
    RunScan(no.session, sNo);
    ASSERT_TRUE(sNo.pressed);
    EXPECT_EQ(test::Listing(no.session).size(), all.size());
    ExpectExplorer(no, sNo);

    FatVolume yes(test::kFat32S1);
    PressStop sYes(yes.session, 1, -1, "Report 2004.doc");
    PartitionStepScreen(yes.session, sYes);
    RunScan(yes.session, sYes);
    const auto part = test::Listing(yes.session);
    // Fewer entries show that the scan really ended early. The entry whose name was on screen when
    // Stop was pressed must still be kept.
    EXPECT_LT(part.size(), all.size());
    EXPECT_TRUE(part.count("Docs/Report 2004.doc"));
    ExpectExplorer(yes, sYes, true);
}

// ShowMessage from the job blocks it until the user answers; meanwhile a second start is
// refused, since one job runs at a time.
class BlockingMessages : public test::RecordingSurface {
public:
    int ShowMessage(const std::string& text, int kind) override
    {
        test::RecordingSurface::ShowMessage(text, kind);
        // Taken after the base call has recorded the message. Waiting releases it again, which
        // lets WaitShown and Release get in while the job is blocked.
        std::unique_lock<std::mutex> l(m);
        shown = true;
        cv.notify_all();
        // The condition is checked before and after each wake-up, so a release that comes early is
        // not lost. The flag is not reset, so later messages return at once.
        cv.wait(l, [&] { return released; });
        return 1;
    }
    void WaitShown()
    {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [&] { return shown; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> l(m);
        released = true;
        cv.notify_all();
    }
    std::mutex m;
    std::condition_variable cv;
    bool shown = false;
    bool released = false;
};

TEST(StandardScan, OneJobAtATimeAndMessagesWaitForTheUser)
{
    FatVolume v(test::kFat16S4);
    BlockingMessages s;
    PartitionStepScreen(v.session, s);
    JobRunner runner;
    StartStandardScan(v.session, s, runner);
    // From here on the job is known to be blocked in its message, so the checks below do not race
    // with it.
    s.WaitShown();
    EXPECT_TRUE(runner.Running());
    EXPECT_TRUE(s.ControlText(kIdQuickHelp).empty()); // set only after the message
    StartStandardScan(v.session, s, runner);
    // A second job would have created the folder tree again, so a count of 1 shows that the start
    // was refused.
    EXPECT_EQ(s.Tree(TreeRole::Folder).createCount, 1);
    // Must come before the wait, or the job would stay blocked and the test would hang.
    s.Release();
    runner.Wait();
    EXPECT_EQ(s.ControlText(kIdQuickHelp), QuickHelpText(QuickHelp::ExplorerStep));
    EXPECT_EQ(v.session.WizardStep, 3);
}

TEST(OnStop, AsksAndSetsTheFlagOnYes)
{
    ScanSession session;
    session.CurrentJob = 7; // a job is running
    test::RecordingSurface s;
    // With No the flag must remain 0. The second round uses the same session, so the change to 1
    // comes from the Yes alone.
    s.QueueAnswer(2);
    OnStop(session, s);
    EXPECT_EQ(session.StopRequested.load(), 0);
    s.QueueAnswer(1);
    OnStop(session, s);
    EXPECT_EQ(session.StopRequested.load(), 1);
    ASSERT_EQ(s.Messages().size(), 2u);
    EXPECT_EQ(s.Messages()[0].text, kStopQuestion);
    EXPECT_EQ(session.MessageKind, kMessageQuestion);
}

} // namespace
} // namespace vesker
