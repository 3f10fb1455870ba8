/*
 * Checks how folders and files found by a sweep become a mounted NTFS volume, with sessions filled
 * by hand instead of a disk. Most tests build an Advanced, whose constructor prepares the session
 * and the folder tree and then runs the mount, so a test body only looks at the outcome: tree
 * texts, folder list, listed paths, rows and controls. The last two tests call ReadFoundNtfsVolume
 * directly with a recording progress, which shows what is done without any window. Record number 5
 * stands for the root throughout.
 */
#include "app/jobs_ntfs.h"

#include <gtest/gtest.h>

#include "model/entry_times.h"

#include <string>
#include <tuple>
#include <vector>

#include "app/control_ids.h"
#include "app/scan_session.h"
#include "cli/entry_listing.h"
#include "model/entry_lists.h"
#include "ntfs/mount_surface.h"
#include "scan/found_ntfs_mount.h"
#include "support/recording_progress.h"
#include "views/explorer_list.h"
#include "views/wizard_tree.h"

namespace vesker {
namespace {

constexpr uint64_t kTime = 127229438490000000ull; // 2004-03-05 07:04:09 UTC

// The last two arguments decide most outcomes: fs is the number of the file system the folder was
// assigned to, compared with FoundFsPosition, and deleted is carried through to the mounted entry.
SweepFolderEntry Folder(const char* name, uint32_t sector, uint32_t parent, uint32_t number, int16_t fs,
                        uint32_t deleted = 0)
{
    SweepFolderEntry e;
    e.Name = name;
    e.RecordSector = sector;
    e.ParentNumber = parent;
    e.RecordNumber = number;
    e.FsNumber = fs;
    e.Created = kTime;
    // One second later in 100 ns units, so a mount that swapped the two times would fail the
    // comparison of Created and Modified.
    e.Modified = kTime + 10000000;
    e.IndexCluster = 3;
    e.Deleted = deleted;
    return e;
}

SweepFileEntry File(const char* name, uint32_t sector, uint32_t parent)
{
    SweepFileEntry e;
    e.Name = name;
    e.RecordSector = sector;
    e.ParentNumber = parent;
    e.Created = kTime;
    e.Modified = kTime;
    e.Size = 10;
    return e;
}

// The session as SelectFoundFileSystem leaves it at step 2 of an advanced NTFS scan; no drive is
// open: the mount reads nothing from the disk.
struct Advanced {
    ScanSession s;
    test::MountSurface ui;

    // The sweep has no files while this runs. A test that needs them adds them afterwards.
    Advanced(std::vector<SweepFolderEntry> folders, int16_t position)
    {
        s.ScanType = 2;
        s.WizardStep = 2;
        s.SelectedFsType = kFsNtfs;
        s.Volume.FsType = kFsNtfs;
        s.Volume.ClusterBase = 1000;
        s.Volume.VolumeEnd = 9000;
        s.FoundFsPosition = position;
        s.Sweep.SweepFolders = std::move(folders);
        s.Sweep.FolderFoundCount = static_cast<uint32_t>(s.Sweep.SweepFolders.size());
        // An earlier mount's entries, which the mount empties.
        s.Ntfs.NtfsFolderList.push_back({"stale", 77, 5, 0, 0, 0, 0, 0});
        // The count is kept beside the list by hand, so both have to be set for the stale entry to
        // look like a real earlier mount.
        s.Ntfs.NtfsFolderCount = 1;
        s.WizardStep = 2;
        // The folder tree has to exist before the mount, which puts its items there.
        CWizardTreeCtrl(s, ui, TreeRole::Folder).Create();
        MountNtfsAdvanced(s, ui);
    }
    std::vector<std::string> Tree() { return ui.TreeTexts(TreeRole::Folder); }
    // The listing is made at the time of the call, so it sees sweep files added after the mount.
    std::vector<std::string> Paths()
    {
        std::vector<std::string> out;
        for (const auto& e : cli::ListVolumeEntries(s))
            out.push_back(e.path);
        return out;
    }
};

TEST(NtfsAdvancedMount, TakesTheChosenFileSystemsFoldersWithoutTheRoot)
{
    // Only Docs and Old remain for position 1. Both "." entries go, and so does NotRoot, whose
    // record number is 5 although its name is ordinary. Other belongs to file system 2, while 0
    // and -1 match no chosen position.
    Advanced a({Folder(".", 1010, 5, 5, 1), Folder("Docs", 1100, 5, 40, 1), Folder("Other", 1102, 5, 41, 2),
                Folder("Old", 1104, 40, 42, 1, 1), Folder("NotRoot", 1106, 5, 5, 1), Folder(".", 1108, 5, 0, 1),
                Folder("Open", 1110, 5, 43, 0), Folder("Undecided", 1112, 5, 44, -1)},
               1);
    EXPECT_EQ(a.Tree(), (std::vector<std::string> {"Root", "Docs", "Old"}));
    // Root is an item of the tree but not an entry of the list, hence two here against three texts
    // above. The assertion also guards the index 1 read next.
    ASSERT_EQ(a.s.Ntfs.NtfsFolderCount, 2u);
    const NtfsFolderEntry& old = a.s.Ntfs.NtfsFolderList[1];
    EXPECT_EQ(std::make_tuple(old.Name, old.RecordNumber, old.ParentNumber, old.Created, old.Modified, old.Deleted),
              std::make_tuple(std::string("Old"), 42u, 40u, kTime, kTime + 10000000, 1u));
    EXPECT_TRUE(a.s.Ntfs.NtfsFileList.empty());
    EXPECT_EQ(a.s.WizardStep, 3);
}

// One chosen position and the tree texts it should give, parents before their children.
struct PositionCase {
    int16_t position;
    std::vector<std::string> tree;
};

class ByPosition : public ::testing::TestWithParam<PositionCase> {};

// The identification gives an undecided folder to the file system of the folder before it on
// disk; the mount then only looks at the number.
TEST_P(ByPosition, ListsTheFoldersNumberedForTheChosenFileSystem)
{
    // WasUndecided already carries the number 2, as it would after identification. Both cases
    // mount these same four folders, so only the position can change the tree.
    Advanced a({Folder("One", 1100, 5, 40, 1), Folder("Two", 5000, 5, 60, 2), Folder("WasUndecided", 5002, 5, 61, 2),
                Folder("TwoMore", 5004, 5, 62, 2)},
               GetParam().position);
    EXPECT_EQ(a.Tree(), GetParam().tree);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, ByPosition,
                         ::testing::Values(PositionCase {1, {"Root", "One"}},
                                           PositionCase {2, {"Root", "Two", "WasUndecided", "TwoMore"}}));

TEST(NtfsAdvancedMount, FoldersWithAMissingParentShareOneLostFolder)
{
    Advanced a({Folder("A", 1100, 900, 50, 1), Folder("B", 1102, 900, 51, 1), Folder("C", 1104, 901, 52, 1),
                Folder("D", 1106, 5, 53, 1)},
               1);
    // A and B both name the missing parent 900 and meet in Dir0, while C names 901 and gets Dir1.
    // D has the root as its parent and comes first because lost folders are added behind the
    // folders taken from the sweep.
    EXPECT_EQ(a.Tree(), (std::vector<std::string> {"Root", "D", "Dir0", "A", "B", "Dir1", "C"}));
    ASSERT_EQ(a.s.Ntfs.NtfsFolderCount, 6u);
    // The list holds A, B, C, D, Dir0, Dir1, so the first lost folder is at index 4. It takes the
    // missing number 900 as its own, which is what makes the parent numbers of A and B resolve,
    // and it hangs below the root with no creation time.
    const NtfsFolderEntry& dir0 = a.s.Ntfs.NtfsFolderList[4];
    EXPECT_EQ(std::make_tuple(dir0.Name, dir0.RecordNumber, dir0.ParentNumber, dir0.Created),
              std::make_tuple(std::string("Dir0"), 900u, 5u, uint64_t {0}));
}

// Files stay in the sweep's list: a file belongs to its parent folder when its record lies in
// the chosen file system; one whose parent was not taken gets no lost folder.
TEST(NtfsAdvancedMount, FilesComeFromTheSweepByParentAndSectorRange)
{
    std::vector<SweepFolderEntry> folders {Folder("Docs", 1100, 5, 40, 1), Folder("Far", 1102, 900, 41, 1)};
    Advanced a(folders, 1);
    // The volume runs from 1000 to 9000. The record at 9002 lies beyond it, and the one at exactly
    // 1000 is left out too, although both name Docs as parent. lost.doc is listed because the
    // folder Far already caused Dir0 for 900. Nothing made a folder for 77, which is also the
    // stale entry's number, so orphan.doc would reappear if that entry survived the mount.
    a.s.Sweep.SweepFiles = {File("top.txt", 1200, 5),     File("in.doc", 1202, 40),     File("lost.doc", 1204, 900),
                            File("orphan.doc", 1206, 77), File("beyond.doc", 9002, 40), File("before.doc", 1000, 40)};
    a.s.Sweep.FileFoundCount = 6;
    EXPECT_EQ(a.Paths(),
              (std::vector<std::string> {"Docs", "Docs/in.doc", "Dir0", "Dir0/Far", "Dir0/lost.doc", "top.txt"}));

    FillNtfsList(a.s, a.ui, kNtfsRootKey);
    const std::vector<ListRow> rows = a.ui.Rows();
    // Docs, Dir0 and top.txt lie directly below the root, with the file after the folders.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].texts[0], "top.txt");
    EXPECT_EQ(rows[2].texts[3], FileTimeText(a.s.Sweep.SweepFiles[0].Created));
    EXPECT_EQ(rows[2].texts[5], "1200") << "the ID of a sweep file is its record sector";
}

TEST(NtfsAdvancedMount, ShowsItsStatusAndEndsAtTheExplorerStep)
{
    Advanced a({Folder("A", 1100, 900, 50, 1)}, 1);
    EXPECT_EQ(a.ui.NonEmptyTexts(kIdStatusLine),
              (std::vector<std::string> {"Extracting entries for the file system", "Searching For Lost Data",
                                         "Creating Tree Structure"}));
    // The filtered list above cannot show that the status line is cleared at the end, so the last
    // raw text is checked as well.
    EXPECT_EQ(a.ui.Texts(kIdStatusLine).back(), "");
    EXPECT_FALSE(a.ui.Control(kIdProgress).visible);
    EXPECT_TRUE(a.ui.Control(kIdBack).visible);
    EXPECT_TRUE(a.ui.Control(kIdBack).enabled);
    EXPECT_TRUE(a.ui.Tree(TreeRole::Folder).visible);
    EXPECT_TRUE(a.ui.Tree(TreeRole::Folder).enabled);
    EXPECT_FALSE(a.ui.Tree(TreeRole::FoundFs).visible);
}

// The engine alone, on a sweep session: the chosen file system's folders, lost folders for the
// missing parents of folders only, and nothing shown.
TEST(ReadFoundNtfsVolume, CopiesTheChosenFoldersWithoutAWindow)
{
    SweepSession s;
    s.FoundFsPosition = 1;
    s.Sweep.SweepFolders = {Folder(".", 1010, 5, 5, 1), Folder("Docs", 1100, 5, 40, 1), Folder("Far", 1102, 600, 41, 1),
                            Folder("Other", 1104, 5, 42, 2)};
    s.Ntfs.NtfsFolderList.push_back({"stale", 77, 5, 0, 0, 0, 0, 0});
    s.Ntfs.NtfsFolderCount = 1;
    // A stale file is planted too, since both lists must be emptied and not just the folders.
    s.Ntfs.NtfsFileList.push_back({"stale.txt", 78, 700, 0, 0, 0, 0, 0});
    s.Ntfs.NtfsFileCount = 1;
    test::RecordingProgress progress;
    ReadFoundNtfsVolume(s, progress, StopToken(), LostFolderScope::FoldersOnly);

    std::vector<std::string> got;
    for (const auto& f : s.Ntfs.NtfsFolderList)
        got.push_back(f.Name + "@" + std::to_string(f.RecordNumber) + "<" + std::to_string(f.ParentNumber));
    // Entries read name@record<parent. The taken folders keep their sweep order and the lost
    // folder follows. Far still points to 600, the number Dir0 has taken.
    EXPECT_EQ(got, (std::vector<std::string> {"Docs@40<5", "Far@41<600", "Dir0@600<5"}));
    EXPECT_EQ(s.Ntfs.NtfsFolderCount, 3u);
    EXPECT_TRUE(s.Ntfs.NtfsFileList.empty());
    // No tree is built here, so the status "Creating Tree Structure" of the full mount is absent.
    EXPECT_EQ(progress.statuses,
              (std::vector<std::string> {"Extracting entries for the file system", "Searching For Lost Data"}));
}

// The first metafiles are found twice, in the MFT and in its mirror; the copy at its place in the
// MFT is the one kept, whatever the record size, even when the sweep met the mirror's first.
TEST(ReadFoundNtfsVolume, KeepsTheMetafileAtItsPlaceInTheMft)
{
    struct {
        const char* name;
        uint32_t record;
        uint32_t recordSectors; // 2 for records of 1,024 bytes, 8 for 4,096
    } cases[] = {{"$MFTMirr", 1, 2}, {"$Volume", 3, 2}, {"$MFTMirr", 1, 8}, {"$LogFile", 2, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in records of " + std::to_string(c.recordSectors) + " sectors");
        SweepSession s;
        s.FoundFsPosition = 1;
        s.Volume.ClusterBase = 100;
        s.Volume.MftStart = 200;
        s.Volume.VolumeEnd = 5000;
        s.Sweep.SweepFolders = {Folder(".", 240, 5, 5, 1)};
        // A record's place is MftStart plus its number times the sectors per record: $Volume at
        // 200 + 2 * 3 = 206, $LogFile at 200 + 8 * 2 = 216. The copy at 3000 comes first, so
        // keeping whichever was met first would fail. The setup gives the session no record size.
        s.Sweep.SweepFiles = {File(c.name, 3000, 5), File(c.name, 200 + c.recordSectors * c.record, 5)};
        test::RecordingProgress progress;
        ReadFoundNtfsVolume(s, progress, StopToken(), LostFolderScope::FoldersOnly);
        // Both copies stay in the sweep's list, and the one not kept is only marked.
        EXPECT_TRUE(s.Sweep.SweepFiles[0].MirrorCopy);
        EXPECT_FALSE(s.Sweep.SweepFiles[1].MirrorCopy);
    }
}

} // namespace
} // namespace vesker
