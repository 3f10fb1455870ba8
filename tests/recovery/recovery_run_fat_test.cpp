// Recovery runs over mounted FAT fixtures: what goes out, where, and what the policies, Skip,
// Stop and bad sectors do to a run.
#include "recovery/recovery_run.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

#include "app/recover_commands.h"
#include "app/surface_questions.h"
#include "rec_fat_fixture.h"
#include "saving_recorder.h"
#include "sha256.h"
#include "support/fault_source.h"
#include "temp_folder.h"
#include "views/explorer_list.h"

namespace vesker {
namespace {

namespace fs = std::filesystem;

// Index of the first entry with this name, as the mount shows it; the path is not looked at, so
// the name should be unique in the image. A missing name marks the test as failed and returns 0,
// so the caller goes on with the first entry.
size_t FileIndex(const ScanSession& s, const std::string& name)
{
    for (size_t i = 0; i < s.Fat.FatFileList.size(); ++i)
        if (s.Fat.FatFileList[i].Name == name)
            return i;
    ADD_FAILURE() << "no file " << name;
    return 0;
}

// The same lookup for folders, with the same result of 0 and a recorded failure when the name is
// missing.
size_t FolderIndex(const ScanSession& s, const std::string& name)
{
    for (size_t i = 0; i < s.Fat.FatFolderList.size(); ++i)
        if (s.Fat.FatFolderList[i].Name == name)
            return i;
    ADD_FAILURE() << "no folder " << name;
    return 0;
}

// Maps each regular file below root to its contents, with keys relative to root such as
// "Docs/Sub/deep.txt". Folders have no entry, so an empty one goes unnoticed.
std::map<std::string, std::string> TreeBelow(const std::string& root)
{
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            out[fs::relative(e.path(), root).string()] = test::ReadWholeFile(e.path().string());
    return out;
}

TEST(RecoveryRunFat, RecoverAllRecreatesTheFoldersAndEveryByte)
{
    test::RecFatVolume v("rec_fat16.img", 1);
    v.Mount();
    test::TempFolder dir;
    test::SavingRecorder view;
    SurfaceQuestions questions(v.session, v.surface);
    const RecoverySummary s = RunRecovery(v.session, questions, &view, dir.path(), PlanRecoverAll(v.session));
    EXPECT_EQ(s.Failed, 0u);
    // Counts each listed entry, deleted ones included, so nothing may be refused under the default
    // settings.
    EXPECT_EQ(s.Written, v.session.Fat.FatFileList.size());
    EXPECT_FALSE(s.Stopped);
    EXPECT_EQ(view.finished, 1);
    EXPECT_EQ(v.session.Recovery.finished.load(), 1);
    for (const test::RecFatFile& f : v.Files()) {
        if (f.size == 0)
            continue; // an entry without a cluster is not listed
        SCOPED_TRACE(f.path);
        // The manifest has the original path and ListedPath gives the one the mount made of it,
        // which is where the recovery writes.
        EXPECT_EQ(test::Sha256Hex(test::ReadWholeFile(dir / v.ListedPath(f))), f.sha256);
    }
    // The text shows how many files were finished before the current one: with 5 files it goes
    // from 0 to 4 and never reaches 5.
    EXPECT_EQ(view.texts[SavingText::Total].front(), "0");
    EXPECT_EQ(view.texts[SavingText::Total].back(), std::to_string(s.Written - 1));

    // The totals the view was given: from the plan at the start, never going back, and at the
    // end the files and bytes of the tree written.
    ASSERT_FALSE(view.totals.empty());
    const size_t planned = PlanRecoverAll(v.session).Files.size();
    EXPECT_EQ(view.totals.front().PlannedFiles, planned);
    EXPECT_EQ(view.totals.front().FilesDone, 0u);
    uint64_t plannedBytes = 0;
    for (const FatFileEntry& e : v.session.Fat.FatFileList)
        plannedBytes += e.Size;
    EXPECT_EQ(view.totals.front().PlannedBytes, plannedBytes);
    // The bytes of the current file are counted apart until it is finished and then pass into
    // BytesDone. The sum is what must not fall, also at the moment of passing over.
    uint64_t lastDone = 0, lastFiles = 0;
    for (const SavingTotals& t : view.totals) {
        const uint64_t done = t.BytesDone + t.CurrentWritten;
        EXPECT_GE(done, lastDone);
        EXPECT_GE(t.FilesDone, lastFiles);
        lastDone = done;
        lastFiles = t.FilesDone;
    }
    uint64_t treeBytes = 0;
    const auto tree = TreeBelow(dir.path());
    for (const auto& [path, bytes] : tree)
        treeBytes += bytes.size();
    // BytesDone is measured against the plan, while BytesWritten is measured against what is
    // really on the host.
    const SavingTotals& end = view.totals.back();
    EXPECT_EQ(end.FilesDone, planned);
    EXPECT_EQ(end.FilesWritten, tree.size());
    EXPECT_EQ(end.BytesWritten, treeBytes);
    EXPECT_EQ(end.BytesDone, plannedBytes);
    EXPECT_EQ(s.BytesWritten, treeBytes);
    // The view has to get the summary before it is told to finish.
    EXPECT_TRUE(view.summaryBeforeFinish);
}

TEST(RecoveryRunFat, RecoverSelectedTakesRowsAndTheWholeOfSelectedFolders)
{
    test::RecFatVolume v("rec_fat16.img", 1);
    v.Mount();
    // The last argument is the first cluster of the folder to list, and 0 stands for the root. The
    // rows must be filled before they can be selected.
    FillFatList(v.session, v.surface, 0);
    std::vector<int> rows;
    for (int r = 0; r < v.surface.ListRowCount(); ++r) {
        const std::string name = v.surface.ListRowText(r, 0);
        if (name == "Docs" || name == "ONE.TXT")
            rows.push_back(r);
    }
    ASSERT_EQ(rows.size(), 2u);
    v.surface.SelectListRows(rows, rows.front());

    // Stands in for the application's window: it answers the folder question with a preset path
    // and runs the work without showing anything.
    struct Window : RecoveryWindow {
        std::string folder;
        // Counts Saving dialogs; being asked for a folder does not change it.
        int dialogs = 0;
        std::string ChooseRecoveryFolder() override { return folder; }
        void RunSavingDialog(const std::function<void(SavingView&)>& work) override
        {
            ++dialogs;
            test::SavingRecorder view;
            // The work runs on a thread of its own and is joined before the return. The command
            // therefore goes on after the run has ended, and the view, a local, outlives the
            // thread that uses it.
            std::thread worker([&] { work(view); });
            worker.join();
        }
    } window;
    test::TempFolder dir;
    window.folder = dir.path();
    OnRecoverCommand(v.session, v.surface, window, RecoverScope::Selected);
    EXPECT_EQ(window.dialogs, 1);
    const auto tree = TreeBelow(dir.path());
    // ONE.TXT from its own row, and report.doc and Sub/deep.txt through the selected folder Docs,
    // with its subfolder included.
    EXPECT_EQ(tree.size(), 3u);
    EXPECT_TRUE(tree.count("ONE.TXT"));
    // at() throws for a path that was not written, which fails the test as well.
    EXPECT_EQ(test::Sha256Hex(tree.at("Docs/report.doc")), v.manifest.File("Docs/report.doc").sha256);
    EXPECT_EQ(test::Sha256Hex(tree.at("Docs/Sub/deep.txt")), v.manifest.File("Docs/Sub/deep.txt").sha256);
    const auto messages = v.surface.Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().text.find("Files written: 3"), std::string::npos) << messages.back().text;

    // Nothing selected: a message, no folder dialog.
    v.surface.SelectListRows({}, -1);
    window.dialogs = 0;
    OnRecoverCommand(v.session, v.surface, window, RecoverScope::Selected);
    EXPECT_EQ(window.dialogs, 0);
    EXPECT_EQ(v.surface.Messages().back().text, kNothingSelectedText);
}

struct FlagCase {
    const char* label;
    // True raises the stop flag, false the skip flag.
    bool stop;
};

class RecoveryRunFlags : public ::testing::TestWithParam<FlagCase> {};

// Skip File ends the current file and the run goes on; Stop Saving ends the run. Either way the
// file cut short stays with the bytes written so far under a name that says so, and is not
// counted as written.
TEST_P(RecoveryRunFlags, LeavesAPartialFileNamedIncomplete)
{
    test::RecFatVolume v("rec_fat16.img", 1);
    v.Mount();
    RecoverySelection sel;
    // HUGE.BIN comes first so that it is the file cut short. BIG.BIN then shows whether the run
    // went on.
    sel.Files = {FileIndex(v.session, "HUGE.BIN"), FileIndex(v.session, "BIG.BIN")};
    test::SavingRecorder view;
    const bool stop = GetParam().stop;
    // Waits for a position above 0, so that some bytes are already written, and does nothing while
    // either flag is up. The callback holds references to the session and to stop, which outlive
    // the run.
    view.onProgress = [&](int position) {
        if (position > 0 && v.session.Recovery.skipRequested.load() == 0 &&
            v.session.Recovery.stopRequested.load() == 0)
            (stop ? v.session.Recovery.stopRequested : v.session.Recovery.skipRequested) = 1;
    };
    test::TempFolder dir;
    SurfaceQuestions questions(v.session, v.surface);
    const RecoverySummary s =
        RunRecovery(v.session, questions, &view, dir.path(), PlanRecoverSelection(v.session, sel));
    // Neither the final name nor the temporary one may remain, since either could be taken for a
    // finished or still running copy.
    EXPECT_FALSE(fs::exists(dir / "HUGE.BIN"));
    EXPECT_FALSE(fs::exists(dir / "HUGE.BIN.part"));
    const uint64_t partial = fs::file_size(dir / "HUGE.BIN.incomplete");
    EXPECT_GT(partial, 0u);
    EXPECT_LT(partial, 3000000u);
    EXPECT_EQ(s.CutShort, 1u);
    ASSERT_FALSE(s.Files.empty());
    EXPECT_EQ(s.Files[0].Outcome, ExtractOutcome::Incomplete);
    EXPECT_EQ(s.Files[0].Output, dir / "HUGE.BIN.incomplete");
    EXPECT_EQ(s.Files[0].BytesWritten, partial);
    EXPECT_NE(RecoverySummaryText(s, {}).find("Cut short by Skip or Stop (kept as .incomplete): 1"), std::string::npos);
    // The list gets the plan again to name the files. Planning the same selection twice gives the
    // same items, so the results still match.
    EXPECT_EQ(RecoveryProblemList(s, PlanRecoverSelection(v.session, sel)),
              "Cut short by Skip or Stop (1):\n  HUGE.BIN, kept as " + (dir / "HUGE.BIN.incomplete"));
    if (stop) {
        EXPECT_FALSE(fs::exists(dir / "BIG.BIN"));
        EXPECT_TRUE(s.Stopped);
        // BIG.BIN was planned but never begun, so it counts as not reached and not as cut short.
        EXPECT_EQ(s.NotReached, 1u);
    } else {
        EXPECT_EQ(test::Sha256Hex(test::ReadWholeFile(dir / "BIG.BIN")), v.manifest.File("BIG.BIN").sha256);
        EXPECT_FALSE(s.Stopped);
        // One file written out of two: the partial HUGE.BIN is left out of the count.
        EXPECT_EQ(s.Written, 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Flags, RecoveryRunFlags, ::testing::Values(FlagCase {"Skip", false}, FlagCase {"Stop", true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(RecoveryRunFat, PartialFileHoldsTheFirstBytesOfTheFile)
{
    test::RecFatVolume v("rec_fat16.img", 1);
    v.Mount();
    RecoverySelection sel;
    sel.Files = {FileIndex(v.session, "HUGE.BIN")};
    test::SavingRecorder view;
    // The flag goes up at the first progress above 0, which leaves a partial file that is not
    // empty.
    view.onProgress = [&](int position) {
        if (position > 0)
            v.session.Recovery.skipRequested = 1;
    };
    test::TempFolder dir;
    SurfaceQuestions questions(v.session, v.surface);
    RunRecovery(v.session, questions, &view, dir.path(), PlanRecoverSelection(v.session, sel));
    const std::string part = test::ReadWholeFile(dir / "HUGE.BIN.incomplete");
    // An empty part would equal the start of any file, and the comparison at the end would prove
    // nothing.
    ASSERT_FALSE(part.empty());
    test::TempFolder whole;
    // The callback left the flag up. The second run gets no view, so nothing raises it again and
    // the whole file is written.
    v.session.Recovery.skipRequested = 0;
    RunRecovery(v.session, questions, nullptr, whole.path(), PlanRecoverSelection(v.session, sel));
    EXPECT_EQ(test::ReadWholeFile(whole / "HUGE.BIN").substr(0, part.size()), part);
}

// A leftover NAME.part (from a process that was killed, or a recovered file of that name) is
// never touched: the file being written takes the next free temporary name.
TEST(RecoveryRunFat, ALeftoverPartFileIsLeftAlone)
{
    test::RecFatVolume v("rec_fat16.img", 1);
    v.Mount();
    RecoverySelection sel;
    sel.Files = {FileIndex(v.session, "BIG.BIN")};
    test::TempFolder dir;
    // The unnamed stream is destroyed at the end of the statement, so the text is on the host
    // before the run starts.
    std::ofstream(dir / "BIG.BIN.part") << "leftover";
    SurfaceQuestions questions(v.session, v.surface);
    const RecoverySummary s =
        RunRecovery(v.session, questions, nullptr, dir.path(), PlanRecoverSelection(v.session, sel));
    EXPECT_EQ(s.Written, 1u);
    EXPECT_EQ(test::Sha256Hex(test::ReadWholeFile(dir / "BIG.BIN")), v.manifest.File("BIG.BIN").sha256);
    // The volume's BIG.BIN is complete and the leftover still has its old text, so the two never
    // shared a name.
    EXPECT_EQ(test::ReadWholeFile(dir / "BIG.BIN.part"), "leftover");
    // The temporary name taken instead must be gone too once the file has its final name.
    EXPECT_FALSE(fs::exists(dir / "BIG.BIN.1.part"));
}

struct DuplicateCase {
    const char* label;
    // Goes into the session's settings before the run starts.
    int16_t policy;
    // The name inside Docs that is expected to hold the recovered bytes.
    const char* writtenAs; // "" when nothing is written
};

class RecoveryRunDuplicates : public ::testing::TestWithParam<DuplicateCase> {};

TEST_P(RecoveryRunDuplicates, ExistingReportDoc)
{
    const DuplicateCase& c = GetParam();
    test::RecFatVolume v("rec_fat16.img", 1);
    v.Mount();
    v.session.Settings.DuplicatePolicy = c.policy;
    test::TempFolder dir;
    // Two files are already there, so the first copy name is taken as well, and renaming has to go
    // on to "Copy (2 ) of report.doc".
    fs::create_directories(dir / "Docs");
    // The mount reads the short name report.doc (no long name was written for it; its case bits
    // say lower case).
    {
        std::ofstream(dir / "Docs/report.doc") << "first";
    }
    {
        std::ofstream(dir / "Docs/Copy (1 ) of report.doc") << "second";
    }
    RecoverySelection sel;
    sel.Files = {FileIndex(v.session, "report.doc")};
    test::SavingRecorder view;
    SurfaceQuestions questions(v.session, v.surface);
    const RecoverySummary s =
        RunRecovery(v.session, questions, &view, dir.path(), PlanRecoverSelection(v.session, sel));
    const std::string sha = v.manifest.File("Docs/report.doc").sha256;
    if (std::string(c.writtenAs).empty()) {
        // A file skipped for its name counts as refused, not as failed. The two files put there
        // earlier are all that remain.
        EXPECT_EQ(s.Refused, 1u);
        EXPECT_EQ(test::ReadWholeFile(dir / "Docs/report.doc"), "first");
        EXPECT_EQ(TreeBelow(dir.path()).size(), 2u);
    } else {
        EXPECT_EQ(s.Written, 1u);
        EXPECT_EQ(test::Sha256Hex(test::ReadWholeFile(dir / (std::string("Docs/") + c.writtenAs))), sha);
        // The view shows the name really written, not the one the entry has on the volume.
        EXPECT_EQ(view.texts[SavingText::Name].back(), c.writtenAs);
        // Overwriting replaces report.doc itself and leaves the earlier copy alone, just as
        // renaming does.
        EXPECT_EQ(test::ReadWholeFile(dir / "Docs/Copy (1 ) of report.doc"), "second");
    }
}

INSTANTIATE_TEST_SUITE_P(Policies, RecoveryRunDuplicates,
                         ::testing::Values(DuplicateCase {"Rename", kDuplicateRename, "Copy (2 ) of report.doc"},
                                           DuplicateCase {"Overwrite", kDuplicateOverwrite, "report.doc"},
                                           DuplicateCase {"Skip", kDuplicateSkip, ""}),
                         [](const auto& info) { return std::string(info.param.label); });

struct DeletedCase {
    const char* label;
    uint16_t policy;
    // An empty list lets through all names.
    std::vector<std::string> filters;
};

class RecoveryRunSelection : public ::testing::TestWithParam<DeletedCase> {};

// The deleted-file setting and the filters decide per file; what they refuse is counted.
TEST_P(RecoveryRunSelection, WritesExactlyWhatThePoliciesAdmit)
{
    const DeletedCase& c = GetParam();
    test::RecFatVolume v("rec_fat16.img", 1);
    v.Mount();
    v.session.Settings.DeletedPolicy = c.policy;
    v.session.FileFilterList = c.filters;
    test::TempFolder dir;
    // The plan takes no account of the policy or the filters: it holds all entries, and
    // RunRecovery refuses them one by one. That is why the refused count can be checked as the
    // size of the plan less the files expected.
    const RecoveryPlan plan = PlanRecoverAll(v.session);
    SurfaceQuestions questions(v.session, v.surface);
    const RecoverySummary s = RunRecovery(v.session, questions, nullptr, dir.path(), plan);
    size_t expected = 0;
    for (const RecoveryFileItem& item : plan.Files) {
        // A plan item holds an index into FatFileList, so the list must not change between
        // planning and running.
        const FatFileEntry& e = v.session.Fat.FatFileList[item.Index];
        // Works out the answer a second time from the entry itself. With kIncludeDeleted, deleted
        // and live files are both admitted.
        bool admit = c.policy == kOnlyDeleted ? e.Deleted == 1 : c.policy == kExcludeDeleted ? e.Deleted == 0 : true;
        // The filter *.DOC has to match .doc too, as report.doc shows. The length is tested first
        // because size() - 4 would wrap round for a shorter name and substr would throw.
        if (!c.filters.empty())
            admit = admit && e.Name.size() >= 4 &&
                (e.Name.substr(e.Name.size() - 4) == ".doc" || e.Name.substr(e.Name.size() - 4) == ".DOC");
        expected += admit ? 1 : 0;
    }
    EXPECT_EQ(s.Written, expected);
    EXPECT_EQ(s.Refused, plan.Files.size() - expected);
    EXPECT_EQ(TreeBelow(dir.path()).size(), expected);
    // Deleting a FAT entry overwrites the first letter of its short name, so DELETED.TXT is listed
    // here with an x in its place. The manifest still has the old name.
    const bool deletedWritten = fs::exists(dir / "xELETED.TXT");
    const bool liveWritten = fs::exists(dir / "ONE.TXT");
    if (c.policy == kOnlyDeleted) {
        EXPECT_TRUE(deletedWritten);
        EXPECT_FALSE(liveWritten);
        EXPECT_EQ(test::Sha256Hex(test::ReadWholeFile(dir / "xELETED.TXT")), v.manifest.File("DELETED.TXT").sha256)
            << "a deleted file is read from consecutive clusters";
    } else if (c.policy == kExcludeDeleted) {
        EXPECT_FALSE(deletedWritten);
        EXPECT_TRUE(liveWritten);
    } else {
        // With the filter, report.doc is written and ONE.TXT is not, although the policy admits
        // both.
        EXPECT_TRUE(fs::exists(dir / "Docs/report.doc"));
        EXPECT_FALSE(liveWritten);
    }
}

INSTANTIATE_TEST_SUITE_P(Policies, RecoveryRunSelection,
                         ::testing::Values(DeletedCase {"OnlyDeleted", kOnlyDeleted, {}},
                                           DeletedCase {"ExcludeDeleted", kExcludeDeleted, {}},
                                           DeletedCase {"FilterDoc", kIncludeDeleted, {"*.DOC"}}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(RecoveryRunFat, DotNamesFromTheDiskStayInsideTheDestination)
{
    test::RecFatVolume v("rec_dots.img", 1);
    v.Mount();
    ASSERT_EQ(v.session.Fat.FatFolderList.size(), 1u);
    ASSERT_EQ(v.session.Fat.FatFolderList[0].Name, "..");
    // The destination is a folder inside the temporary one, so a file that climbed out through
    // ".." would land beside it, where the test can see it.
    test::TempFolder outer;
    const std::string dest = outer / "dest";
    fs::create_directory(dest);
    SurfaceQuestions questions(v.session, v.surface);
    const RecoverySummary s = RunRecovery(v.session, questions, nullptr, dest, PlanRecoverAll(v.session));
    EXPECT_EQ(s.Written, 2u);
    EXPECT_EQ(s.Failed, 0u);
    // Nothing beside the destination, and both files inside it.
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(outer.path()))
        beside.push_back(e.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string> {"dest"});
    // Keyed by contents, because the names written are not those in the manifest.
    std::map<std::string, std::string> shaByContent;
    for (const auto& [path, bytes] : TreeBelow(dest))
        shaByContent[test::Sha256Hex(bytes)] = path;
    // The file has taken the name "_..", so the folder, whose name is changed in the same way, has
    // to become "Copy (1 ) of _..". Used as it is, ".." would lead out of the destination.
    EXPECT_EQ(shaByContent.at(v.manifest.File("EVILFILE.TXT").sha256), "_..");
    EXPECT_EQ(shaByContent.at(v.manifest.File("EVIL/INNER.TXT").sha256), "Copy (1 ) of _../INNER.TXT");
}

TEST(RecoveryRunFat, UnreadableSectorsAreZerosAndCounted)
{
    auto data = test::ReadWholeFile(test::FixturePath("rec_fat16.img"));
    auto source = std::make_unique<test::FaultSource>(data);
    test::FaultSource* fault = source.get();
    test::RecFatVolume v("rec_fat16.img", 1, std::move(source));
    v.Mount();
    const test::RecFatFile& one = v.manifest.File("ONE.TXT");
    // This image has 8 sectors a cluster. Adding 2 picks the third sector of the file, bytes 1024
    // to 1535, well inside its 3000 bytes.
    const uint32_t sector = v.session.Volume.ClusterBase + one.firstCluster * 8 + 2;
    // Failed after the mount, which has read the volume by then.
    fault->FailSector(sector);
    RecoverySelection sel;
    // TENK.BIN has no bad sector, so the count of files with unreadable sectors must stay at 1
    // while two files are written.
    sel.Files = {FileIndex(v.session, "ONE.TXT"), FileIndex(v.session, "TENK.BIN")};
    test::TempFolder dir;
    SurfaceQuestions questions(v.session, v.surface);
    const RecoveryPlan plan = PlanRecoverSelection(v.session, sel);
    const RecoverySummary s = RunRecovery(v.session, questions, nullptr, dir.path(), plan);
    EXPECT_EQ(s.Written, 2u);
    EXPECT_EQ(s.WithUnreadable, 1u);
    EXPECT_EQ(RecoveryProblemList(s, plan), "Written with unreadable sectors as zeros (1):\n  ONE.TXT: 1 sector");
    ASSERT_EQ(s.Files.size(), 2u);
    EXPECT_EQ(s.Files[0].UnreadableSectors, 1u);
    const std::string got = test::ReadWholeFile(dir / "ONE.TXT");
    // The length is kept: the lost sector is filled with zeros, not left out.
    ASSERT_EQ(got.size(), 3000u);
    EXPECT_EQ(got.substr(1024, 512), std::string(512, '\0'));
    EXPECT_NE(RecoverySummaryText(s, {}).find("Written with unreadable sectors (as zeros): 1"), std::string::npos);
}

TEST(RecoveryRunFat, ADestinationThatCannotBeOpenedEndsTheRunAtOnce)
{
    test::RecFatVolume v("rec_fat16.img", 1);
    v.Mount();
    test::SavingRecorder view;
    SurfaceQuestions questions(v.session, v.surface);
    const RecoverySummary s =
        RunRecovery(v.session, questions, &view, "/nonexistent-vesker-dest", PlanRecoverAll(v.session));
    // The error belongs to the whole run, which ends with no file written.
    EXPECT_FALSE(s.Error.empty());
    EXPECT_EQ(s.Written, 0u);
    EXPECT_EQ(view.finished, 1) << "the Saving dialog still closes";
}

// The explorer list applies the same table: with *.TXT a folder is still listed, report.doc is
// hidden, and recovery does not write it either.
TEST(RecoveryRunFat, FiltersHideFromTheListAndFromRecovery)
{
    test::RecFatVolume v("rec_fat16.img", 1);
    v.Mount();
    // Written in capitals, yet deep.txt has to pass it.
    v.session.FileFilterList = {"*.TXT"};
    // A folder is listed by its first cluster, not by its index or name.
    const uint32_t docs = v.session.Fat.FatFolderList[FolderIndex(v.session, "Docs")].FirstCluster;
    FillFatList(v.session, v.surface, docs);
    std::vector<std::string> names;
    for (int r = 0; r < v.surface.ListRowCount(); ++r)
        names.push_back(v.surface.ListRowText(r, 0));
    // Docs holds report.doc and the folder Sub. The filter hides the file and does not apply to
    // the folder.
    EXPECT_EQ(names, std::vector<std::string> {"Sub"});
    test::TempFolder dir;
    RecoverySelection sel;
    sel.Folders = {FolderIndex(v.session, "Docs")};
    SurfaceQuestions questions(v.session, v.surface);
    const RecoverySummary s =
        RunRecovery(v.session, questions, nullptr, dir.path(), PlanRecoverSelection(v.session, sel));
    // Selecting Docs plans two files: deep.txt is written, and report.doc is refused by the same
    // filter that hid it from the list.
    EXPECT_EQ(s.Written, 1u);
    EXPECT_EQ(s.Refused, 1u);
    EXPECT_TRUE(fs::exists(dir / "Docs/Sub/deep.txt"));
    EXPECT_FALSE(fs::exists(dir / "Docs/report.doc"));
}

} // namespace
} // namespace vesker
