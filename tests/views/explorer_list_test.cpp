#include "views/explorer_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "fat/fat_directory.h"
#include "fat/fat_fixture.h"
#include "model/entry_lists.h"
#include "model/entry_times.h"

namespace vesker {
namespace {

using test::FatVolume;

// The columns' FAT texts: zero-padded, as stored; a date that cannot be one is left empty
// (it used to be printed as it came, "00-00-1980 " or "31-15-2107 ").
TEST(FatTimeText, Table)
{
    EXPECT_EQ(FatTimeText(FatCivil(0x3021, 0x7000, true)), "01-01-2004 14:00:00");
    EXPECT_EQ(FatTimeText(FatCivil(0x58AF, 0, true)), "15-05-2024 00:00:00");
    EXPECT_EQ(FatTimeText(FatCivil(0x58AF, 0, false)), "15-05-2024");
    EXPECT_EQ(FatTimeText(FatCivil(0, 0, true)), "");
    EXPECT_EQ(FatTimeText(FatCivil(0xFFFF, 0, true)), "");
}

// File times are UTC on the disk and shown in the machine's time zone (they used to be shown as
// UTC whatever the zone, without zero padding).
TEST(FileTimeText, ShownInLocalTime)
{
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    // 2004-03-05 07:04:09 UTC: 1,078,470,249 s after 1970, 11,644,473,600 s from 1601 to 1970.
    const uint64_t t = (1078470249ull + 11644473600ull) * 10000000ull + 1234567;
    const std::pair<const char*, const char*> zones[] = {
        {"UTC", "05-03-2004 07:04:09"},
        {"Pacific/Kiritimati", "05-03-2004 21:04:09"}, // +14:00
        {"America/St_Johns", "05-03-2004 03:34:09"},   // -03:30 in March 2004
    };
    for (const auto& [tz, text] : zones) {
        ::setenv("TZ", tz, 1);
        ::tzset();
        EXPECT_EQ(FileTimeText(t), text) << tz;
    }
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(FileTimeText(0), "") << "nothing written";
    EXPECT_EQ(FileTimeText((951868799ull + 11644473600ull) * 10000000ull), "29-02-2000 23:59:59");
    EXPECT_EQ(FileTimeText((4102444800ull + 11644473600ull) * 10000000ull), "01-01-2100 00:00:00");
    if (old)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

struct Explorer : FatVolume {
    Explorer() : FatVolume(test::kFat16S4)
    {
        EXPECT_TRUE(Mount());
        session.WizardStep = 3;
        FillFatList(session, surface, kFatRootKey);
    }
    // The row whose name is name, -1 when none.
    int RowOf(const std::string& name)
    {
        const auto rows = surface.Rows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].texts[0] == name)
                return static_cast<int>(i);
        return -1;
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        for (const auto& r : surface.Rows())
            out.push_back(r.texts[0]);
        return out;
    }
    void DoubleClick(const std::string& name)
    {
        const int row = RowOf(name);
        ASSERT_GE(row, 0) << name;
        surface.SelectListRows({row}, row);
        session.TreeHasFocus = 0;
        OpenSelectedEntry(session, surface);
    }
    TreeItem ItemOf(const std::string& text)
    {
        for (const auto& it : surface.Tree(TreeRole::Folder).items)
            if (it.text == text)
                return it.handle;
        return 0;
    }
};

// Folders first, then files, each in list order, with the six columns of the explorer.
TEST(FillFatList, RootRows)
{
    Explorer e;
    EXPECT_EQ(e.Names(),
              (std::vector<std::string> {"Reuse", "Docs", "DELDIR", "Trash", "abcdefghijklmnopqrstuvwxyz", "THREE.BIN",
                                         "EMPTY.TXT", "caf\u00e9.txt", "R\u00e9sum\u00e9 long name.txt", "xBC.TXT",
                                         "Long deleted name.txt"}));
    const auto rows = e.surface.Rows();
    const auto& docs = rows[e.RowOf("Docs")];
    EXPECT_EQ(docs.icon, RowIcon::Folder);
    EXPECT_EQ(docs.texts,
              (std::vector<std::string> {"Docs", "Folder", "0", "01-01-2004 00:00:00", "01-01-2004 00:00:00",
                                         std::to_string(e.ItemOf("Docs"))}));
    EXPECT_EQ(rows[e.RowOf("Trash")].texts[1], "Deleted Folder");
    const auto& three = rows[e.RowOf("THREE.BIN")];
    EXPECT_EQ(three.icon, RowIcon::File);
    const auto& files = e.session.Fat.FatFileList;
    const auto it = std::find_if(files.begin(), files.end(), [](const auto& f) { return f.Name == "THREE.BIN"; });
    EXPECT_EQ(three.texts,
              (std::vector<std::string> {"THREE.BIN", "BIN File", "6144", "01-01-2004 00:00:00", "01-01-2004 00:00:00",
                                         std::to_string(it->FileNumber)}));
    EXPECT_EQ(rows[e.RowOf("xBC.TXT")].texts[1], "Deleted TXT File");
    EXPECT_EQ(rows[e.RowOf("abcdefghijklmnopqrstuvwxyz")].texts[1], "File");
    EXPECT_EQ(e.session.ListStale, 0);
}

// Double-clicking a folder row lists it, selects it in the tree and opens its ancestors.
TEST(OpenSelectedEntry, FolderRowShowsTheFolder)
{
    Explorer e;
    e.session.Recovery.stopRequested = 1;
    e.session.Recovery.skipRequested = 1;
    e.DoubleClick("Docs");
    EXPECT_EQ(e.Names(),
              (std::vector<std::string> {"Zeta", "Alpha", "Report 2004.doc", "README.TXT", "Empty note.txt"}));
    e.DoubleClick("Zeta");
    EXPECT_EQ(e.Names(), std::vector<std::string> {"Deep notes.txt"});
    const auto tree = e.surface.Tree(TreeRole::Folder);
    EXPECT_EQ(tree.selected, e.ItemOf("Zeta"));
    EXPECT_EQ(e.surface.FocusedTree(), TreeRole::Folder);
    EXPECT_EQ(e.session.TreeHasFocus, 1);
    for (const auto& it : tree.items) {
        if (it.text == "Docs" || it.text == "Root") {
            EXPECT_TRUE(it.expanded) << it.text;
        } else if (it.text == "Zeta") {
            EXPECT_FALSE(it.expanded);
        }
    }
    EXPECT_EQ(e.session.Recovery.stopRequested.load(), 0);
    EXPECT_EQ(e.session.Recovery.skipRequested.load(), 0);
}

// Deleted folders open like live ones.
TEST(OpenSelectedEntry, DeletedFolderRowShowsItsContents)
{
    Explorer e;
    e.DoubleClick("Trash");
    EXPECT_EQ(e.Names(), std::vector<std::string> {"xONE.TXT"});
    EXPECT_EQ(e.surface.Rows()[0].texts[1], "Deleted TXT File");
}

// With the tree focused its selection is shown; the Root item lists the root folder.
TEST(OpenSelectedEntry, TreeSelectionAndRootItem)
{
    Explorer e;
    e.session.TreeHasFocus = 1;
    e.surface.SelectTreeItem(TreeRole::Folder, e.ItemOf("Alpha"));
    OpenSelectedEntry(e.session, e.surface);
    EXPECT_EQ(e.Names(), std::vector<std::string> {"A1.TXT"});
    e.surface.SelectTreeItem(TreeRole::Folder, e.ItemOf("Root"));
    OpenSelectedEntry(e.session, e.surface);
    EXPECT_EQ(e.Names().size(), 11u);
    EXPECT_EQ(e.Names().front(), "Reuse");
    EXPECT_EQ(e.surface.Tree(TreeRole::Folder).selected, e.ItemOf("Root"));
    e.surface.SelectTreeItem(TreeRole::Folder, 0); // nothing selected: nothing happens
    e.surface.ClearList();
    OpenSelectedEntry(e.session, e.surface);
    EXPECT_TRUE(e.Names().empty());
}

// A folder row whose ID matches no folder (a stale list) shows the root's rows; a file row goes
// to Open and leaves the list as it is.
TEST(OpenSelectedEntry, StaleFolderRowAndFileRow)
{
    Explorer e;
    e.surface.AppendListRow({{"Gone", "Folder", "0", "", "", "999999"}, RowIcon::Folder});
    e.DoubleClick("Gone");
    EXPECT_EQ(e.Names().front(), "Reuse");
    EXPECT_EQ(e.Names().size(), 11u);
    const auto before = e.Names();
    e.DoubleClick("THREE.BIN");
    EXPECT_EQ(e.Names(), before);
    EXPECT_EQ(e.session.TreeHasFocus, 0);
}

// With the pattern *.DOC only, a.doc is listed and a.txt is not; folders are always listed.
TEST(FillFatList, FileFiltersRestrictFilesOnly)
{
    ScanSession s;
    test::RecordingSurface surface;
    AddFatFolder(s, "sub", 10, 0, 0, 0, 0, 0);
    AddFatFile(s, "a.doc", 20, 0, 0, 0, 1, 0);
    AddFatFile(s, "a.txt", 21, 0, 0, 0, 1, 0);
    s.FileFilterList = {"*.DOC"};
    FillFatList(s, surface, kFatRootKey);
    ASSERT_EQ(surface.Rows().size(), 2u);
    EXPECT_EQ(surface.Rows()[0].texts[0], "sub");
    EXPECT_EQ(surface.Rows()[1].texts[0], "a.doc");
    s.FileFilterList.clear();
    FillFatList(s, surface, kFatRootKey);
    EXPECT_EQ(surface.Rows().size(), 3u);
}

// The fill's indexes follow the lists: entries added after a fill, and lists emptied and filled
// again, show as the lists hold them.
TEST(FillFatList, FollowsListsThatChanged)
{
    ScanSession s;
    test::RecordingSurface surface;
    AddFatFolder(s, "A", 10, 0, 0, 0, 0, 0);
    AddFatFile(s, "f1", 20, 10, 0, 0, 1, 0);
    s.Fat.FatFileCount = 1;
    FillFatList(s, surface, 10);
    EXPECT_EQ(surface.Rows().size(), 1u);
    AddFatFile(s, "f2", 21, 10, 0, 0, 1, 0);
    s.Fat.FatFileCount = 2;
    FillFatList(s, surface, 10);
    EXPECT_EQ(surface.Rows().size(), 2u);
    EmptyFatLists(s);
    AddFatFolder(s, "B", 11, 0, 0, 0, 0, 0);
    AddFatFile(s, "g1", 22, 11, 0, 0, 1, 0);
    AddFatFile(s, "g2", 23, 11, 0, 0, 1, 0);
    FillFatList(s, surface, 10);
    EXPECT_TRUE(surface.Rows().empty());
    FillFatList(s, surface, 11);
    EXPECT_EQ(surface.Rows().size(), 2u);
    // An entry moved to another folder in place is noticed too.
    s.Fat.FatFileList[0].ParentCluster = 0;
    FillFatList(s, surface, 11);
    ASSERT_EQ(surface.Rows().size(), 1u);
    EXPECT_EQ(surface.Rows()[0].texts[0], "g2");
}

// NTFS rows: standard scans take files from the NTFS file list (ID the data record's sector),
// advanced ones from the sweep's files inside the chosen file system (ID the record's sector).
TEST(FillNtfsList, StandardAndAdvanceSources)
{
    ScanSession s;
    test::RecordingSurface surface;
    const uint64_t t = (1078470249ull + 11644473600ull) * 10000000ull;
    s.Ntfs.NtfsFolderList.push_back({"Sub", 40, 5, t, t, 77, 1, 0});
    s.Ntfs.NtfsFolderList.push_back({"Other", 41, 40, t, t, 78, 0, 0});
    s.Ntfs.NtfsFileList.push_back({"big.iso", 50, 5, t, t, 5000000000ull, 0, 123456});
    s.Ntfs.NtfsFileList.push_back({"old.txt", 51, 5, t, t, 10, 1, 123458});
    s.Sweep.SweepFiles.push_back({"in.txt", 1500, 5, 60, t, t, 7, 1, 0});
    s.Sweep.SweepFiles.push_back({"low.txt", 1000, 5, 61, t, t, 7, 1, 0});  // at ClusterBase: out
    s.Sweep.SweepFiles.push_back({"high.txt", 2001, 5, 62, t, t, 7, 1, 0}); // past VolumeEnd: out
    s.Sweep.SweepFiles.push_back({"end.txt", 2000, 5, 63, t, t, 7, 1, 1});
    s.Volume.ClusterBase = 1000;
    s.Volume.VolumeEnd = 2000;

    s.ScanType = 1;
    FillNtfsList(s, surface, kNtfsRootKey);
    auto rows = surface.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].texts,
              (std::vector<std::string> {"Sub", "Deleted Folder", "0", FileTimeText(t), FileTimeText(t), "77"}));
    // 5,000,000,000 bytes are more than the 1,001 sectors of this volume hold: the size is shown
    // as claimed, the type says the entry is damaged.
    EXPECT_EQ(rows[1].texts,
              (std::vector<std::string> {"big.iso", "ISO File (damaged: larger than its volume)", "5000000000",
                                         FileTimeText(t), FileTimeText(t), "123456"}));
    EXPECT_EQ(rows[2].texts[1], "Deleted TXT File");

    s.ScanType = 2;
    FillNtfsList(s, surface, kNtfsRootKey);
    rows = surface.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].texts[0], "Sub");
    EXPECT_EQ(rows[1].texts[0], "in.txt");
    EXPECT_EQ(rows[1].texts[5], "1500");
    EXPECT_EQ(rows[2].texts[0], "end.txt");
    EXPECT_EQ(rows[2].texts[1], "Deleted TXT File");

    FillNtfsList(s, surface, 40);
    ASSERT_EQ(surface.Rows().size(), 1u);
    EXPECT_EQ(surface.Rows()[0].texts[1], "Folder");
}

// Encrypted and compressed data say so in the Type column, over both sources.
TEST(FillNtfsList, EncryptedAndCompressedFilesAreMarked)
{
    ScanSession s;
    test::RecordingSurface surface;
    NtfsFileEntry secret {"secret.bin", 50, 5, 0, 0, 10, 0, 100};
    secret.DataFlags = kNtfsDataEncrypted;
    NtfsFileEntry packed {"packed.txt", 51, 5, 0, 0, 10, 1, 102};
    packed.DataFlags = 0x0001;
    s.Ntfs.NtfsFileList = {secret, packed};
    s.ScanType = 1;
    FillNtfsList(s, surface, kNtfsRootKey);
    ASSERT_EQ(surface.Rows().size(), 2u);
    EXPECT_EQ(surface.Rows()[0].texts[1], "BIN File (Encrypted)");
    EXPECT_EQ(surface.Rows()[1].texts[1], "Deleted TXT File (Compressed)");

    SweepFileEntry swept {"secret.bin", 1500, 5, 60, 0, 0, 7, 1, 0};
    swept.DataFlags = kNtfsDataEncrypted;
    s.Sweep.SweepFiles = {swept};
    s.Volume.ClusterBase = 1000;
    s.Volume.VolumeEnd = 2000;
    s.ScanType = 2;
    FillNtfsList(s, surface, kNtfsRootKey);
    ASSERT_EQ(surface.Rows().size(), 1u);
    EXPECT_EQ(surface.Rows()[0].texts[1], "BIN File (Encrypted)");
}

} // namespace
} // namespace vesker
