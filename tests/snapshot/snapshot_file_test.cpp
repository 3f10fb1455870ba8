/*
 * Checks the snapshot format, and saving and loading through it, with small FAT and NTFS sessions
 * filled in memory. The format tests encode a session and read the bytes at fixed offsets. The
 * load tests mostly save session a, load the file into a fresh session b prepared by
 * AtPartitionStep, and then compare lists, header values and what the recording surface shows. The
 * save tests cover the file extension, the error messages and the limit on name length. Each test
 * builds its own sessions, surfaces and temporary folder, so no test depends on another having
 * run.
 */
#include "app/snapshot_commands.h"
#include "snapshot/snapshot_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "app/menu_state.h"
#include "app/quick_help.h"
#include "snapshot_test_data.h"
#include "support/fault_source.h"
#include "support/recording_surface.h"

namespace vesker {
namespace {

using test::RecordingSurface;

// Works out the expected size from the entries alone, independent of the encoder: the header, two
// 4-byte counts, then for each record a 2-byte length, its fixed part and the bytes of its name.
// With a fixed part of 15, "Alpha Folder" takes 2 + 15 + 12 = 29 bytes. Any padding or terminator
// written by the encoder would show as a difference.
size_t FatSize(const ScanSession& s)
{
    size_t n = kSnapshotHeaderSize + 4 + 4;
    for (const auto& e : s.Fat.FatFolderList)
        n += 2 + kFatFolderFixed + e.Name.size();
    for (const auto& e : s.Fat.FatFileList)
        n += 2 + kFatFileFixed + e.Name.size();
    return n;
}

// Uses EXPECT_TRUE because the ASSERT macros return void and do not compile in a function that
// returns a value. A failed encode marks the test as failed, but the caller still goes on with the
// returned bytes.
std::vector<uint8_t> Encode(const ScanSession& s)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(EncodeSnapshot(s, bytes));
    return bytes;
}

// A session at the partition step of a standard scan, as Load finds it.
void AtPartitionStep(ScanSession& s, RecordingSurface& surface, int16_t scanType = 1, int step = 1)
{
    // The step and the scan type decide which root item the loaded folder tree gets, as
    // SnapshotRootItem checks. The defaults lead to the plain "Root" item.
    s.WizardStep = step;
    s.ScanType = scanType;
    surface.CreateTree(TreeRole::Partition);
    // Shown here so that a load has something to hide: the FAT round trip later expects these
    // three controls to be both invisible and disabled.
    surface.ShowControl(1003, true);
    surface.ShowControl(1004, true);
    surface.ShowControl(1009, true);
}

// Parent text of each folder's tree item, by folder name ("" for the top level of a tree
// without root item).
std::map<std::string, std::string> TreeParents(RecordingSurface& surface)
{
    // Two passes: the first maps each handle to its text, the second looks up the parents, so the
    // result does not depend on parents being recorded before their children. The keys are texts,
    // so two items with the same name would leave only the last one; the folders looked up here
    // have distinct names.
    const RecordedTree tree = surface.Tree(TreeRole::Folder);
    std::map<TreeItem, std::string> text;
    for (const auto& it : tree.items)
        text[it.handle] = it.text;
    std::map<std::string, std::string> parents;
    // A parent of 0 means the item hangs at the top level. The root item itself has no parent
    // either, so it also maps to an empty string.
    for (const auto& it : tree.items)
        parents[it.text] = it.parent ? text[it.parent] : "";
    return parents;
}

// The offsets are written out as numbers instead of being taken from the encoder, so a field that
// moves or changes its size fails here even when encoder and decoder change together and still
// agree. Values of more than one byte are stored low byte first.
TEST(SnapshotFormat, FatFileIsHeaderCountsAndRecordsWithNoGaps)
{
    ScanSession s;
    test::FillFatSession(s);
    const std::vector<uint8_t> b = Encode(s);
    // 3 folders of 12, 1 and 2 characters; 10 files.
    EXPECT_EQ(b.size(), FatSize(s));
    // Bytes 0 to 6 hold the tag qsv4.02 and bytes 7 to 9 the version 1.0, with nothing between
    // them. The loader judges the two separately and has a different message for each.
    EXPECT_EQ(std::string(b.begin(), b.begin() + 10), "qsv4.021.0");
    EXPECT_EQ(b[10] | (b[11] << 8), 200);        // SelectedFsType
    EXPECT_EQ(test::GetU32(b, 12), 63u);         // RangeStart
    EXPECT_EQ(test::GetU32(b, 20), 204863u);     // RangeEnd
    EXPECT_EQ(b[26] | (b[27] << 8), 200);        // Volume.FsType
    EXPECT_EQ(test::GetU32(b, 36), 0u);          // RootDirSectors; RootDirStart is not stored
    EXPECT_EQ(test::GetU32(b, 40), 32u);         // ReservedSectors
    EXPECT_EQ(test::GetU32(b, 44), 3231u);       // ClusterBase
    // MftStart is signed and stored as 32-bit two's complement, so -7 appears as 0xFFFFFFF9. The
    // round trip below expects -7 again.
    EXPECT_EQ(test::GetU32(b, 56), 0xFFFFFFF9u); // MftStart -7
    EXPECT_EQ(test::GetU32(b, 72), 204862u);     // VolumeEnd
    EXPECT_EQ(test::GetU32(b, 78), 3u);          // folder count
    // The length L does not count its own two bytes: 12 of name plus 15 of fixed fields gives 27,
    // and the next record begins at 82 + 2 + 27 = 111.
    EXPECT_EQ(b[82] | (b[83] << 8), 12 + 15);    // first folder's L
    EXPECT_EQ(std::string(b.begin() + 84, b.begin() + 96), "Alpha Folder");
    EXPECT_EQ(test::GetU32(b, 96), 3u); // FirstCluster after the name
    // Skips the three folder records, each 17 bytes (length field and fixed part) plus the name:
    // 82 + 29 + 18 + 19 = 148. The file count is stored there, and the first file's length follows
    // at 152.
    const size_t files = 82 + (17 + 12) + (17 + 1) + (17 + 2);
    EXPECT_EQ(test::GetU32(b, files), 10u);
    // First file: name, clusters, dates, size, deleted byte, then its stored number.
    const size_t l = b[files + 4] | (b[files + 5] << 8);
    EXPECT_EQ(l, std::string("file number 0.jpeg").size() + 21);
    // The record's body starts 6 bytes after the count's offset (4 for the count, 2 for the
    // length) and runs for l = 18 + 21 = 39 bytes, so its last field is at 148 + 6 + 39 - 4 = 189.
    // The 100 stored there is replaced by the list position on load.
    EXPECT_EQ(test::GetU32(b, files + 6 + l - 4), 100u);
}

// The fixed parts are larger than in FAT records: 27 bytes for a folder and 37 for a file. A file
// record opens with the 4-byte data record sector, so its name starts 6 bytes into the record
// instead of 2.
TEST(SnapshotFormat, NtfsFileRecordPutsTheSectorBeforeTheName)
{
    ScanSession s;
    test::FillNtfsSession(s);
    const std::vector<uint8_t> b = Encode(s);
    size_t pos = 78;
    EXPECT_EQ(test::GetU32(b, pos), 3u);
    pos += 4;
    for (const auto& e : s.Ntfs.NtfsFolderList) {
        // Each length is checked before pos steps over the record by the same sum. Names of 9, 3
        // and 4 bytes take pos from 82 to 185, where the file count must be found.
        EXPECT_EQ(size_t(b[pos] | (b[pos + 1] << 8)), e.Name.size() + 27);
        pos += 2 + 27 + e.Name.size();
    }
    EXPECT_EQ(test::GetU32(b, pos), 4u);
    pos += 4;
    EXPECT_EQ(size_t(b[pos] | (b[pos + 1] << 8)), std::string("report.doc").size() + 37);
    EXPECT_EQ(test::GetU32(b, pos + 2), 2200u);
    EXPECT_EQ(std::string(b.begin() + pos + 6, b.begin() + pos + 16), "report.doc");
    size_t end = pos;
    // Adds up all file records starting from the first. Reaching exactly the end of the buffer
    // shows that nothing is written after the last file.
    for (const auto& e : s.Ntfs.NtfsFileList)
        end += 2 + 37 + e.Name.size();
    EXPECT_EQ(end, b.size());
}

TEST(SnapshotLoad, FatRoundTripGivesTheSameListsRenumberedAndTheSameTree)
{
    test::TempDir dir;
    ScanSession a;
    RecordingSurface surfaceA;
    test::FillFatSession(a);
    ASSERT_EQ(SaveSnapshot(a, surfaceA, dir.File("fat")), 1);
    EXPECT_TRUE(surfaceA.Messages().empty());
    const std::string path = dir.File("fat.QSVX");
    EXPECT_EQ(std::filesystem::file_size(path), FatSize(a));

    ScanSession b;
    RecordingSurface surface;
    AtPartitionStep(b, surface);
    // A marker for a field that the format leaves out. A load that replaced the whole volume
    // structure would lose the 777.
    b.Volume.RootDirStart = 777;
    ASSERT_EQ(LoadSnapshot(b, surface, path), 1);
    EXPECT_TRUE(surface.Messages().empty());

    EXPECT_EQ(b.SelectedFsType, 200);
    EXPECT_EQ(b.RangeStart, 63u);
    EXPECT_EQ(b.RangeLength, 204800u);
    EXPECT_EQ(b.RangeEnd, 204863u);
    EXPECT_EQ(b.SelectedPartition, 1);
    EXPECT_EQ(b.Volume.ClusterBase, 3231u);
    EXPECT_EQ(b.Volume.SecondFatStart, 1671u);
    EXPECT_EQ(b.Volume.MftStart, -7);
    EXPECT_EQ(b.Volume.MftMirrorStart, 0x12345678);
    EXPECT_EQ(b.Volume.RootDirStart, 777u); // not in the file: kept
    EXPECT_EQ(b.WizardStep, 3);
    EXPECT_EQ(b.ScanType, 1);

    ASSERT_EQ(b.Fat.FatFolderCount, 3u);
    // Count and list size are separate values, so both are checked. The asserts also stop the test
    // before the loops below could index past the end of a short list.
    ASSERT_EQ(b.Fat.FatFolderList.size(), 3u);
    ASSERT_EQ(b.Fat.FatFileCount, 10u);
    ASSERT_EQ(b.Fat.FatFileList.size(), 10u);
    for (size_t i = 0; i < 3; ++i) {
        const auto& x = a.Fat.FatFolderList[i];
        const auto& y = b.Fat.FatFolderList[i];
        EXPECT_EQ(y.Name, x.Name);
        EXPECT_EQ(y.FirstCluster, x.FirstCluster);
        EXPECT_EQ(y.ParentCluster, x.ParentCluster);
        EXPECT_EQ(y.WriteDate, x.WriteDate);
        EXPECT_EQ(y.AccessDate, x.AccessDate);
        EXPECT_EQ(y.Deleted, x.Deleted);
        // The handle is not compared with the saved session, because it belongs to the window and
        // not to the file. A nonzero value shows that the load added the folder to the tree.
        EXPECT_NE(y.TreeItem, 0u);
        // The cluster index is not part of the file. The load has to rebuild it so that each first
        // cluster leads to the folder's position in the list.
        EXPECT_EQ(b.Fat.FolderByCluster.at(y.FirstCluster), i);
    }
    for (size_t i = 0; i < 10; ++i) {
        const auto& x = a.Fat.FatFileList[i];
        const auto& y = b.Fat.FatFileList[i];
        EXPECT_EQ(y.Name, x.Name);
        EXPECT_EQ(y.FirstCluster, x.FirstCluster);
        EXPECT_EQ(y.ParentCluster, x.ParentCluster);
        EXPECT_EQ(y.WriteDate, x.WriteDate);
        EXPECT_EQ(y.AccessDate, x.AccessDate);
        EXPECT_EQ(y.Size, x.Size);
        EXPECT_EQ(y.Deleted, x.Deleted);
        // Stored numbers are dropped and the files are numbered by list position: the first file
        // was saved with 100 and comes back as 0.
        EXPECT_EQ(y.FileNumber, i);
    }
    EXPECT_TRUE(b.Ntfs.NtfsFolderList.empty());

    const RecordedTree tree = surface.Tree(TreeRole::Folder);
    EXPECT_TRUE(tree.exists && tree.visible && tree.enabled);
    // One root item plus the three folders.
    ASSERT_EQ(tree.items.size(), 4u);
    EXPECT_EQ(tree.items[0].text, "Root");
    EXPECT_EQ(tree.items[0].image, 4);
    EXPECT_TRUE(tree.items[0].expanded);
    const auto parents = TreeParents(surface);
    EXPECT_EQ(parents.at("Alpha Folder"), "Root");
    EXPECT_EQ(parents.at("B"), "Root");
    EXPECT_EQ(parents.at("xC"), "Alpha Folder");

    // The partition screen is gone; the explorer shows with its quick help.
    EXPECT_FALSE(surface.Tree(TreeRole::Partition).visible);
    for (int id : {1003, 1004, 1009, 1017}) {
        EXPECT_FALSE(surface.Control(id).visible) << id;
        EXPECT_FALSE(surface.Control(id).enabled) << id;
    }
    EXPECT_TRUE(surface.Control(1000).visible);
    EXPECT_FALSE(surface.Control(1008).visible);
    EXPECT_EQ(surface.Control(1100).text, QuickHelpText(QuickHelp::ExplorerStep));
    EXPECT_EQ(b.MenuState, 3);
    // The root folder is listed: its folders, then its files, in list order.
    std::vector<std::string> rows;
    for (int r = 0; r < surface.ListRowCount(); ++r)
        rows.push_back(surface.ListRowText(r, 0));
    // "xC" is missing because it lies under Alpha Folder, and of the ten files only the three
    // directly in the root appear.
    EXPECT_EQ(rows,
              (std::vector<std::string> {"Alpha Folder", "B", "file number 0.jpeg", "file number 1.txt",
                                         "file number 7.txt"}));
    // Once the explorer step is reached, the commands swap: saving is possible, and loading
    // another snapshot is not.
    EXPECT_TRUE(surface.Control(kCmdSaveSnapshot).enabled);
    EXPECT_FALSE(surface.Control(kCmdLoadSnapshot).enabled);
    EXPECT_EQ(b.TreeRootItems[static_cast<int>(TreeRole::Folder)], tree.items[0].handle);
}

TEST(SnapshotLoad, NtfsSnapshotSavedAgainGivesTheSameRecords)
{
    test::TempDir dir;
    ScanSession a;
    RecordingSurface surfaceA;
    test::FillNtfsSession(a);
    ASSERT_EQ(SaveSnapshot(a, surfaceA, dir.File("first.qsvx")), 1);

    ScanSession b;
    RecordingSurface surface;
    AtPartitionStep(b, surface);
    ASSERT_EQ(LoadSnapshot(b, surface, dir.File("first.qsvx")), 1);
    EXPECT_EQ(b.Ntfs.NtfsFolderCount, 3u);
    EXPECT_EQ(b.Ntfs.NtfsFileCount, 4u);
    // The low 32 bits of this size are all zero, so a size cut to 32 bits anywhere between saving
    // and loading would come back as 0.
    EXPECT_EQ(b.Ntfs.NtfsFileList[0].Size, 5ull << 32);
    EXPECT_EQ(b.Ntfs.NtfsFileList[2].DataRecordSector, 2204u);
    EXPECT_EQ(b.Ntfs.NtfsFolderList[1].Created, 0x01D9000000000000ull + 70);
    // The index holds a vector of list positions for each record number. Record 1234 belongs to
    // one folder here, the third, hence position 2.
    EXPECT_EQ(b.Ntfs.FolderByRecord.at(1234), std::vector<size_t> {2});
    EXPECT_TRUE(b.Fat.FatFolderList.empty());

    std::vector<std::string> rows;
    for (int r = 0; r < surface.ListRowCount(); ++r)
        rows.push_back(surface.ListRowText(r, 0));
    EXPECT_EQ(rows, (std::vector<std::string> {"Documents", "Dir0", "top level.txt"}));
    const auto parents = TreeParents(surface);
    EXPECT_EQ(parents.at("Documents"), "Root");
    EXPECT_EQ(parents.at("Old"), "Documents");
    EXPECT_EQ(parents.at("Dir0"), "Root");

    // Saving the loaded session and comparing whole files covers every stored field at once, the
    // header included. FAT files do not lend themselves to this check, since a load gives them new
    // numbers.
    ASSERT_EQ(SaveSnapshot(b, surface, dir.File("second")), 1);
    EXPECT_EQ(test::ReadBytes(dir.File("second.QSVX")), test::ReadBytes(dir.File("first.qsvx")));
}

TEST(SnapshotLoad, AdvancedNtfsMountSavesFoldersAndAFileCountOfZero)
{
    test::TempDir dir;
    ScanSession a;
    RecordingSurface surfaceA;
    test::FillNtfsSession(a);
    a.ScanType = 2;
    // Stored in the last two bytes of the header, 76 and 77, right before the folder count. The
    // byte check below and the load both have to give the 2 back.
    a.FoundFsPosition = 2;
    a.Ntfs.NtfsFileList.clear();
    a.Ntfs.NtfsFileCount = 0;
    ASSERT_EQ(SaveSnapshot(a, surfaceA, dir.File("adv")), 1);
    const auto bytes = test::ReadBytes(dir.File("adv.QSVX"));
    ASSERT_GE(bytes.size(), 4u);
    // A file count is written even when there are no files. With no records after it, its four
    // zero bytes are the end of the file.
    EXPECT_EQ(test::GetU32(bytes, bytes.size() - 4), 0u);
    EXPECT_EQ(bytes[76] | (bytes[77] << 8), 2);

    ScanSession b;
    RecordingSurface surface;
    // Loads at step 2 with scan type 2, where the tree of found file systems is on screen. The
    // load has to hide and disable that tree as well.
    AtPartitionStep(b, surface, 2, 2);
    surface.CreateTree(TreeRole::FoundFs);
    ASSERT_EQ(LoadSnapshot(b, surface, dir.File("adv.QSVX")), 1);
    EXPECT_EQ(b.FoundFsPosition, 2);
    EXPECT_EQ(b.Ntfs.NtfsFolderCount, 3u);
    EXPECT_EQ(b.Ntfs.NtfsFileCount, 0u);
    EXPECT_FALSE(surface.Tree(TreeRole::FoundFs).visible);
    EXPECT_FALSE(surface.Tree(TreeRole::FoundFs).enabled);
    EXPECT_EQ(surface.TreeTexts(TreeRole::Folder), (std::vector<std::string> {"Root", "Documents", "Old", "Dir0"}));
}

// A position in the wizard and the root item expected from it. Without a root item the folders
// stand at the top level, so the tree has three items instead of four, and image is not compared.
struct RootCase {
    int step;
    int16_t scanType;
    const char* rootText; // nullptr: no root item
    int image;
};

class SnapshotRootItem : public ::testing::TestWithParam<RootCase> {};

// The saved file is the same in every case, so the differences between the trees come only from
// the step, the scan type and the drive of the session that loads it.
TEST_P(SnapshotRootItem, FollowsTheStepAtWhichTheSnapshotIsLoaded)
{
    const RootCase& c = GetParam();
    test::TempDir dir;
    ScanSession a;
    RecordingSurface surfaceA;
    test::FillFatSession(a);
    ASSERT_EQ(SaveSnapshot(a, surfaceA, dir.File("s")), 1);

    ScanSession b;
    RecordingSurface surface;
    AtPartitionStep(b, surface, c.scanType, c.step);
    // Only the step 0 case shows this value: drives are counted from one in the text, so index 3
    // reads "Storage Device 4".
    b.DriveIndex = 3;
    ASSERT_EQ(LoadSnapshot(b, surface, dir.File("s.QSVX")), 1);
    const RecordedTree tree = surface.Tree(TreeRole::Folder);
    if (c.rootText) {
        ASSERT_EQ(tree.items.size(), 4u);
        EXPECT_EQ(tree.items[0].text, c.rootText);
        EXPECT_EQ(tree.items[0].image, c.image);
        EXPECT_EQ(TreeParents(surface).at("B"), c.rootText);
    } else {
        ASSERT_EQ(tree.items.size(), 3u);
        EXPECT_EQ(TreeParents(surface).at("B"), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, SnapshotRootItem,
                         ::testing::Values(RootCase {1, 1, "Root", 4}, RootCase {1, 2, "File Systems", 0},
                                           RootCase {2, 2, "Root", 4}, RootCase {2, 1, nullptr, 0},
                                           RootCase {0, 1, "Storage Device 4", 0}));

TEST(SnapshotLoad, KeepsTheCurrentDriveAndScanType)
{
    test::TempDir dir;
    ScanSession a;
    RecordingSurface surfaceA;
    test::FillFatSession(a);
    ASSERT_EQ(SaveSnapshot(a, surfaceA, dir.File("s")), 1);

    ScanSession b;
    RecordingSurface surface;
    AtPartitionStep(b, surface, 2);
    b.DriveIndex = 3;
    auto source = std::make_unique<test::FaultSource>(std::string(512 * 8, '\0'));
    // The plain pointer is taken before the move, which leaves source null. Comparing it with
    // DriveHandle afterwards shows that the session still holds the same object and did not reopen
    // or replace it.
    SectorSource* drive = source.get();
    b.DriveHandle = std::move(source);
    ASSERT_EQ(LoadSnapshot(b, surface, dir.File("s.QSVX")), 1);
    EXPECT_EQ(b.DriveIndex, 3);
    EXPECT_EQ(b.DriveHandle.get(), drive);
    EXPECT_EQ(b.ScanType, 2);
}

TEST(SnapshotLoad, RepeatedFatFolderClusterIsListedOnce)
{
    ScanSession a;
    test::FillFatSession(a);
    FatFolderEntry again = a.Fat.FatFolderList[1];
    again.Name = "B again";
    // FatFolderCount is left as it is, because the encoder writes the length of the list, so the
    // file holds four folders. The decoder keeps the first folder of a cluster and drops the later
    // one, and its own count follows the shortened list.
    a.Fat.FatFolderList.push_back(again);
    SnapshotContents c;
    const auto bytes = Encode(a);
    ASSERT_EQ(DecodeSnapshot(bytes.data(), bytes.size(), c).status, SnapshotStatus::Ok);
    EXPECT_EQ(c.Fat.FatFolderCount, 3u);
    ASSERT_EQ(c.Fat.FatFolderList.size(), 3u);
    EXPECT_EQ(c.Fat.FatFolderList[1].Name, "B");
}

// A name stored by a program that wrote 8-bit names (not UTF-8) reads as Windows-1252; UTF-8
// names and an overwritten folder beside the live one on its cluster come back as saved.
TEST(SnapshotLoad, EightBitNamesReadAsWindows1252AndOverwrittenFoldersKeep)
{
    ScanSession a;
    test::FillFatSession(a);
    // In UTF-8 the byte 0xE9 must be followed by two continuation bytes, but a space follows, so
    // the name is not valid UTF-8. Windows-1252 reads 0xE9 as an accented e and 0x80 as the euro
    // sign.
    a.Fat.FatFolderList[0].Name = "Caf\xe9 \x80";
    a.Fat.FatFileList[0].Name = "\u0424\u043e\u0442\u043e.txt";
    FatFolderEntry twin = a.Fat.FatFolderList[1];
    twin.Name = "old";
    twin.Deleted = 1;
    // Like the repeated folder in the test above, the twin shares the cluster of "B", but the
    // overwritten mark makes the decoder keep it, so the list stays at four folders.
    twin.Spare = kFatFolderOverwritten;
    a.Fat.FatFolderList.push_back(twin);
    SnapshotContents c;
    const auto bytes = Encode(a);
    ASSERT_EQ(DecodeSnapshot(bytes.data(), bytes.size(), c).status, SnapshotStatus::Ok);
    EXPECT_EQ(c.Fat.FatFolderList[0].Name, "Caf\u00e9 \u20ac");
    EXPECT_EQ(c.Fat.FatFileList[0].Name, "\u0424\u043e\u0442\u043e.txt");
    ASSERT_EQ(c.Fat.FatFolderList.size(), a.Fat.FatFolderList.size());
    EXPECT_TRUE(IsOverwritten(c.Fat.FatFolderList.back()));
    // The index must lead to the live folder at position 1, not to the overwritten twin at
    // position 3, although the twin comes later in the list.
    EXPECT_EQ(c.Fat.FolderByCluster.at(twin.FirstCluster), 1u);
}

TEST(SnapshotLoad, ReadOnlyFileLoads)
{
    test::TempDir dir;
    ScanSession a;
    RecordingSurface surfaceA;
    test::FillNtfsSession(a);
    ASSERT_EQ(SaveSnapshot(a, surfaceA, dir.File("ro")), 1);
    // Without write permission, opening the file for writing fails for an ordinary user, so the
    // load has to open it for reading only.
    ASSERT_EQ(::chmod(dir.File("ro.QSVX").c_str(), 0444), 0);
    ScanSession b;
    RecordingSurface surface;
    AtPartitionStep(b, surface);
    EXPECT_EQ(LoadSnapshot(b, surface, dir.File("ro.QSVX")), 1);
    EXPECT_EQ(b.Ntfs.NtfsFileCount, 4u);
}

struct ExtensionCase {
    const char* chosen;
    const char* written;
};

class SnapshotExtension : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(SnapshotExtension, IsAppendedOnlyWhenMissing)
{
    const ExtensionCase& c = GetParam();
    test::TempDir dir;
    ScanSession s;
    RecordingSurface surface;
    test::FillFatSession(s);
    // The helper and the save are checked against the same expected name, so the path that is
    // announced and the file that is written cannot drift apart.
    EXPECT_EQ(SnapshotFilePath(dir.File(c.chosen)), dir.File(c.written));
    ASSERT_EQ(SaveSnapshot(s, surface, dir.File(c.chosen)), 1);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    // Listing the folder instead of testing for one path also catches a second file, for example
    // one left under the name without extension.
    EXPECT_EQ(names, std::vector<std::string> {c.written});
}

// The comparison ignores case, keeps the spelling that was chosen, and looks only at the end of
// the name, dot included. That is why "old.qsvx.bak" and "snapQSVX" both get the extension
// appended.
INSTANTIATE_TEST_SUITE_P(Names, SnapshotExtension,
                         ::testing::Values(ExtensionCase {"snap", "snap.QSVX"}, ExtensionCase {"x.qsvx", "x.qsvx"},
                                           ExtensionCase {"Mixed.QsVx", "Mixed.QsVx"},
                                           ExtensionCase {"old.qsvx.bak", "old.qsvx.bak.QSVX"},
                                           ExtensionCase {"snapQSVX", "snapQSVX.QSVX"}));

TEST(SnapshotSave, UncreatableFileIsReported)
{
    test::TempDir dir;
    ScanSession s;
    RecordingSurface surface;
    test::FillFatSession(s);
    // The parent folder does not exist, so the file cannot be created. The save returns 0 and
    // shows a single message of kind 2.
    EXPECT_EQ(SaveSnapshot(s, surface, dir.File("no such folder/snap")), 0);
    ASSERT_EQ(surface.Messages().size(), 1u);
    EXPECT_EQ(surface.Messages()[0].text, "Unable to open the file");
    EXPECT_EQ(surface.Messages()[0].kind, 2);
}

TEST(SnapshotSave, NameLongerThanTheMountsMakeIsRefused)
{
    test::TempDir dir;
    ScanSession s;
    RecordingSurface surface;
    test::FillFatSession(s);
    // One character above the limit of 255, in an entry that is not the first, so checking only
    // the start of the list would miss it.
    s.Fat.FatFileList[4].Name.assign(256, 'n');
    EXPECT_EQ(SaveSnapshot(s, surface, dir.File("long")), 0);
    ASSERT_EQ(surface.Messages().size(), 1u);
    EXPECT_EQ(surface.Messages()[0].text, kSnapshotNameTooLong);
    // A refused save must not leave a file behind, not even an empty or partial one.
    EXPECT_FALSE(std::filesystem::exists(dir.File("long.QSVX")));
    s.Fat.FatFileList[4].Name.assign(255, 'n');
    EXPECT_EQ(SaveSnapshot(s, surface, dir.File("long")), 1);
}

// The limit counts characters: a long name outside ASCII (two or three bytes a character in
// UTF-8) and an 8-bit name that grows once read as Windows-1252 both save and load again.
TEST(SnapshotSave, LongNamesOutsideAsciiKeepTheirCharacters)
{
    ScanSession a;
    test::FillFatSession(a);
    std::string cyrillic, cjk, latin1;
    for (int i = 0; i < 255; ++i) {
        // After the loop each name has 255 characters, but cyrillic takes 510 bytes and cjk 765.
        // latin1 starts with 255 bytes and grows to 510 when its characters are converted to
        // UTF-8. A limit counted in bytes would refuse such names.
        cyrillic += "ф";
        cjk += "写";
        latin1 += static_cast<char>(0xE5);
    }
    a.Fat.FatFolderList[0].Name = cyrillic;
    a.Fat.FatFileList[0].Name = cjk;
    a.Fat.FatFileList[1].Name = latin1;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodeSnapshot(a, bytes));
    SnapshotContents c;
    ASSERT_EQ(DecodeSnapshot(bytes.data(), bytes.size(), c).status, SnapshotStatus::Ok);
    EXPECT_EQ(c.Fat.FatFolderList[0].Name, cyrillic);
    EXPECT_EQ(c.Fat.FatFileList[0].Name, cjk);
    ScanSession b;
    // The contents are moved into b, so the names in c are checked before this line. Session b now
    // holds the grown form of latin1, and the second encode shows that it still counts as 255
    // characters.
    ApplySnapshot(b, std::move(c));
    std::vector<uint8_t> again;
    EXPECT_TRUE(EncodeSnapshot(b, again)) << "what was loaded saves again";
    a.Fat.FatFileList[0].Name += "写";
    EXPECT_FALSE(EncodeSnapshot(a, bytes)) << "256 characters";
}

} // namespace
} // namespace vesker
