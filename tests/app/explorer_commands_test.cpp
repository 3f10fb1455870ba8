// Commands at the explorer over a real scan of a FAT16 fixture on the recording surface: the
// context menu, Rename and what it changes for Open, recovery and Find, Properties and Drive
// Information.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "app/commands.h"
#include "app/control_ids.h"
#include "app/menu_state.h"
#include "command_host_fake.h"
#include "recovery/temp_folder.h"
#include "support/desktop_sandbox.h"
#include "support/fixtures.h"
#include "app/tool_rows.h"
#include "tools/find_files.h"
#include "wizard_harness.h"

namespace vesker {
namespace {

// Drives the wizard to the explorer step on a fixture image, then sends commands, keys and rename
// results to the dialog and compares what comes back. The constructor does the whole road: device,
// partition, scan, wait. After that a test picks a row by its name, issues a command, and reads
// the outcome from the recording surface, the session, or the fake host, which stores each request
// and shows no window. Row numbers hold only for the list as currently shown, so they are looked
// up again after a folder is opened. Members are built in order, so the image guard exists before
// the harness asks for its path.
struct Explorer {
    test::ImageGuard guard;
    test::WizardHarness h;
    test::FakeCommandHost host;

    Explorer(const char* image, const char* partition) : guard(test::FixturePath(image)), h({guard.path()})
    {
        h.dlg->SetCommandHost(&host);
        h.Click(TreeRole::Device, "Storage Device 1");
        h.Next();
        h.Click(TreeRole::Partition, partition);
        h.Next();
        // The scan runs as a job, so it has to be waited for before the step, the rows or the
        // session lists are read.
        h.dlg->Runner().Wait();
        // A constructor cannot use the ASSERT macros, which return a value-less result. A failed
        // scan is reported here, but the test body still runs on whatever the list holds.
        EXPECT_EQ(h.session.WizardStep, 3);
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        // Column 0 is the name. The order is that of the list, so an index into the result is also
        // the row number.
        for (const auto& r : h.surface.Rows())
            out.push_back(r.texts.at(0));
        return out;
    }
    int Row(const std::string& name)
    {
        const auto names = Names();
        const auto it = std::find(names.begin(), names.end(), name);
        EXPECT_NE(it, names.end()) << name;
        // A missing name gives -1 after the failure is recorded, and callers go on with that
        // value.
        return it == names.end() ? -1 : static_cast<int>(it - names.begin());
    }
    // A click on the row, as a user selects it.
    void Select(const std::string& name)
    {
        const int row = Row(name);
        h.surface.SelectListRows({row}, row);
        h.dlg->OnListClick();
    }
    void OpenFolder(const std::string& name)
    {
        // The double click acts on the selected row, so the selection comes first. Afterwards the
        // list shows the folder's own rows.
        Select(name);
        h.dlg->OnListDoubleClick();
    }
    void Command(int id) { h.dlg->OnCommand(id); }
};

TEST(ExplorerCommands, ContextMenuGreysOpenWithForFolderRows)
{
    Explorer e("demo-disk.img", "Partition 1 - FAT16");
    std::string deletedFolder;
    // The deleted folder is found by its type column, so its altered name need not be known. The
    // match is exact: a type such as "Deleted Folder (overwritten)" would not count.
    for (const auto& r : e.h.surface.Rows())
        if (r.texts.at(1) == "Deleted Folder")
            deletedFolder = r.texts.at(0);
    ASSERT_FALSE(deletedFolder.empty());
    const struct {
        std::string row;
        bool openWith;
    } cases[] = {{deletedFolder, false}, {"Documents", false}, {"README.TXT", true}};
    for (const auto& c : cases) {
        e.Select(c.row);
        e.h.session.TreeHasFocus = 1; // a right click moves the focus to the list
        // The tree has the focus here and a menu is still expected, whereas the menu key below
        // gets none in that state.
        e.h.dlg->Commands().OnContextMenu(true);
        EXPECT_EQ(e.host.contextMenus, 1) << c.row;
        EXPECT_EQ(e.host.openWithEnabled, c.openWith) << c.row;
        // Reset on each round, so the check for 1 means one menu per call, and the key presses
        // after the loop start from 0.
        e.host.contextMenus = 0;
    }
    // The menu key with the tree focused, without a selection, or after Back: no menu.
    e.h.session.TreeHasFocus = 1;
    e.h.dlg->HandleKey(WizardKey::ContextMenu);
    e.h.session.TreeHasFocus = 0;
    e.h.surface.SelectListRows({}, -1);
    e.h.dlg->HandleKey(WizardKey::ContextMenu);
    EXPECT_EQ(e.host.contextMenus, 0);
    // The same key now opens a menu, which shows that the two refusals above came from the focus
    // and the empty selection.
    e.Select("README.TXT");
    e.h.dlg->HandleKey(WizardKey::ContextMenu);
    EXPECT_EQ(e.host.contextMenus, 1);
    e.h.Back();
    e.h.dlg->Commands().OnContextMenu(true);
    // The count stays at 1 from the key press before Back; a further menu would make it 2.
    EXPECT_EQ(e.host.contextMenus, 1);
}

TEST(ExplorerCommands, RenameThenOpenAndRecoverUseTheNewName)
{
    test::DesktopSandbox desk;
    desk.AddApp("editor.desktop", "Editor", "/bin/true %f", "text/plain;");
    Explorer e("tools_fat16.img", "Partition 1 - FAT16");
    test::RecordingLauncher launcher;
    e.h.session.Launcher = &launcher;
    const auto names = e.Names();
    // Accepts the short name in either case, and keeps the one found for the later checks.
    const std::string old = std::find(names.begin(), names.end(), "a.txt") != names.end() ? "a.txt" : "A.TXT";
    e.Select(old);
    // Taken before the rename, because the old name can no longer be looked up afterwards.
    const int row = e.Row(old);

    // F2 starts the edit on the selected row.
    EXPECT_TRUE(e.h.dlg->HandleKey(WizardKey::F2));
    EXPECT_EQ(e.host.editRow, row);
    EXPECT_EQ(e.h.session.RenameInProgress, 1);
    EXPECT_EQ(e.h.dlg->Commands().RenameOldName(), old);
    // While the name is edited, Enter and Escape belong to the editor.
    EXPECT_FALSE(e.h.dlg->HandleKey(WizardKey::Enter));
    EXPECT_FALSE(e.h.dlg->HandleKey(WizardKey::Escape));
    // The handler returns false even though it takes the name. The fake host only notes the row to
    // edit, so the new text checked below was written by the handler itself.
    EXPECT_FALSE(e.h.dlg->Commands().OnEndLabelEdit(row, "b.txt", false));
    EXPECT_EQ(e.h.session.RenameInProgress, 0);
    EXPECT_EQ(e.h.surface.ListRowText(row, 0), "b.txt");
    const auto& files = e.h.session.Fat.FatFileList;
    // The scanned entry must change along with the label, since a label alone would not carry the
    // name to later commands. Exactly one entry may bear it.
    EXPECT_EQ(std::count_if(files.begin(), files.end(), [](const FatFileEntry& f) { return f.Name == "b.txt"; }), 1);

    // Open copies the file under its new name and hands that copy to the text editor.
    e.Select("b.txt");
    e.Command(kCtxOpen);
    ASSERT_EQ(launcher.launches.size(), 1u);
    const std::string copy = e.h.session.OpenFolder + "b.txt";
    EXPECT_EQ(launcher.launches[0], (std::vector<std::string> {"/bin/true", copy}));
    EXPECT_EQ(test::ReadWholeFile(copy), "hello world\n");

    // Recovery writes it as b.txt.
    test::TempFolder out;
    test::FolderRecoveryWindow window;
    window.folder = out.path();
    e.h.dlg->SetRecoveryWindow(&window);
    // No wait is needed: the fake window joins its worker thread before it returns, so the file is
    // complete when the command ends.
    e.Command(kCmdRecoverSelected);
    EXPECT_EQ(window.dialogs, 1);
    EXPECT_EQ(test::ReadWholeFile(out / "b.txt"), "hello world\n");
    EXPECT_FALSE(std::filesystem::exists(out / old));
}

TEST(ExplorerCommands, AnEmptyOrCancelledRenameKeepsTheOldName)
{
    Explorer e("tools_fat16.img", "Partition 1 - FAT16");
    e.Select("Report.doc");
    const int row = e.Row("Report.doc");
    // The first round ends the edit with empty text, the second with "typed" but cancelled, so the
    // cancel flag must win over usable text.
    for (bool cancelled : {false, true}) {
        e.Command(kCtxRename);
        EXPECT_EQ(e.host.editRow, row);
        e.h.dlg->Commands().OnEndLabelEdit(row, cancelled ? "typed" : "", cancelled);
        EXPECT_EQ(e.h.surface.ListRowText(row, 0), "Report.doc");
        EXPECT_EQ(e.h.session.RenameInProgress, 0);
    }
    const auto& files = e.h.session.Fat.FatFileList;
    EXPECT_EQ(std::count_if(files.begin(), files.end(), [](const FatFileEntry& f) { return f.Name == "Report.doc"; }),
              1);
    // With the tree focused there is nothing to rename.
    e.host.editRow = -1;
    e.h.session.TreeHasFocus = 1;
    e.Command(kCtxRename);
    EXPECT_EQ(e.host.editRow, -1);
}

TEST(ExplorerCommands, RenamingAFolderRenamesItsTreeItemAndTheFindPaths)
{
    Explorer e("tools_fat16.img", "Partition 1 - FAT16");
    e.Select("Docs");
    const int row = e.Row("Docs");
    // The item is fetched while it is still called Docs. Its handle stays the same through the
    // rename, so the new text can be read from it.
    const TreeItem item = e.h.Item(TreeRole::Folder, "Docs");
    e.Command(kCtxRename);
    e.h.dlg->Commands().OnEndLabelEdit(row, "Papers", false);
    EXPECT_EQ(e.h.surface.TreeItemText(TreeRole::Folder, item), "Papers");
    const auto& folders = e.h.session.Fat.FatFolderList;
    EXPECT_EQ(std::count_if(folders.begin(), folders.end(), [](const FatFolderEntry& f) { return f.Name == "Papers"; }),
              1);

    std::vector<FindHit> hits;
    // The lower-case "report" finds both names, so case is ignored and the text may stand anywhere
    // in the name. Hits give the name in capitals, while the path keeps its case, as in \Papers.
    SearchFiles(e.h.session, ReadFolderPaths(e.h.session, e.h.surface), "report", nullptr,
                [&](const FindHit& hit) { hits.push_back(hit); });
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].Name, "REPORT.DOC");
    EXPECT_EQ(hits[0].Path, "\\");
    EXPECT_EQ(hits[0].Size, "300");
    EXPECT_EQ(hits[1].Name, "OLD REPORT.TXT");
    EXPECT_EQ(hits[1].Path, "\\Papers");
    EXPECT_EQ(hits[1].Size, "50");
}

struct PropertiesCase {
    std::vector<std::string> folders; // opened in turn from the root
    const char* row;
    const char* size;
    // Empty for a file. A folder without content still gets a text, "0 File(s) and 0 Folder(s)".
    const char* contains;
};

class ExplorerProperties : public ::testing::TestWithParam<PropertiesCase> {};

TEST_P(ExplorerProperties, OfTheSelectedRow)
{
    const PropertiesCase& c = GetParam();
    Explorer e("tools_fat16.img", "Partition 1 - FAT16");
    for (const std::string& f : c.folders)
        e.OpenFolder(f);
    e.Select(c.row);
    e.Command(kCtxProperties);
    // Opening folders and selecting rows ask nothing of the host, so the command must be its only
    // call.
    ASSERT_EQ(e.host.calls, std::vector<std::string> {"properties"});
    EXPECT_EQ(e.host.properties.Name, c.row);
    EXPECT_EQ(e.host.properties.Size, c.size);
    EXPECT_EQ(e.host.properties.Contains, c.contains);
    const int row = e.Row(c.row);
    EXPECT_EQ(e.host.properties.Created, e.h.surface.ListRowText(row, 3));
    EXPECT_EQ(e.host.properties.Modified, e.h.surface.ListRowText(row, 4));
    // A fixed date as well, because two blank texts would pass the comparison with the list
    // column.
    EXPECT_EQ(e.host.properties.Created, "01-01-2004 00:00:00");
}

INSTANTIATE_TEST_SUITE_P(Rows, ExplorerProperties,
                         ::testing::Values(PropertiesCase {{}, "Three", "Less than 1 MB", "3 File(s) and 1 Folder(s)"},
                                           PropertiesCase {{}, "BIG.BIN", "1025 KB", ""},
                                           PropertiesCase {{}, "Media", "5 MB", "2 File(s) and 2 Folder(s)"},
                                           PropertiesCase {{"Three"}, "ONE.TXT", "1 KB", ""},
                                           PropertiesCase {
                                               {"Three"}, "EMPTY", "Less than 1 MB", "0 File(s) and 0 Folder(s)"}));

// make_fragments.sh lays the deleted FRAG.BIN around the live K.BIN and SOLID.BIN in one run:
// only FRAG.BIN's data is a reconstruction, and only under the rule that passes over clusters
// in use.
TEST(ExplorerCommands, DeletedFatFileGatheredAroundClustersInUseIsMarked)
{
    for (const bool contiguous : {false, true}) {
        SCOPED_TRACE(contiguous ? "contiguous rule" : "default rule");
        // Set up by hand because the rule must be in the settings before the scan, and the
        // Explorer constructor has already scanned when it returns.
        test::ImageGuard guard(test::FixturePath("frag_fat16.img"));
        test::WizardHarness h({guard.path()});
        test::FakeCommandHost host;
        h.dlg->SetCommandHost(&host);
        if (contiguous)
            h.session.Settings.Fragments = DeletedFragments::Contiguous;
        h.Click(TreeRole::Device, "Storage Device 1");
        h.Next();
        h.Click(TreeRole::Partition, "Partition 1 - FAT16");
        h.Next();
        h.dlg->Runner().Wait();
        ASSERT_EQ(h.session.WizardStep, 3);
        // A deleted short name has lost its first letter: rows by the rest of the name.
        std::map<std::string, int> rows;
        for (size_t i = 0; i < h.surface.Rows().size(); ++i) {
            const std::string name = h.surface.Rows()[i].texts.at(0);
            // A deleted FRAG.BIN is filed under RAG.BIN whatever its first character has become.
            // K.BIN is live and keeps its full name; cut, it would be filed as .BIN.
            rows[name == "K.BIN" ? name : name.substr(1)] = static_cast<int>(i);
        }
        // Checked first because the at() calls below throw on a missing key.
        ASSERT_TRUE(rows.count("RAG.BIN") && rows.count("OLID.BIN") && rows.count("K.BIN"));
        const auto type = [&](const char* n) { return h.surface.ListRowText(rows.at(n), 1); };
        EXPECT_EQ(type("RAG.BIN").find("(reconstructed)") != std::string::npos, !contiguous) << type("RAG.BIN");
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix under both rules.
        EXPECT_EQ(type("RAG.BIN").rfind("Deleted ", 0), 0u);
        EXPECT_EQ(type("OLID.BIN").find("(reconstructed)"), std::string::npos);
        EXPECT_EQ(type("K.BIN").find("(reconstructed)"), std::string::npos);

        h.surface.SelectListRows({rows.at("RAG.BIN")}, rows.at("RAG.BIN"));
        h.dlg->OnListClick();
        h.dlg->OnCommand(kCtxProperties);
        ASSERT_EQ(host.calls, std::vector<std::string> {"properties"});
        EXPECT_EQ(host.properties.State,
                  contiguous ? "Deleted" : "Deleted (reconstructed: its data is gathered around clusters now in use)");
    }
}

TEST(ExplorerCommands, PropertiesWithoutASelectionDoesNothing)
{
    Explorer e("tools_fat16.img", "Partition 1 - FAT16");
    e.h.surface.SelectListRows({}, -1);
    e.Command(kCtxProperties);
    EXPECT_TRUE(e.host.calls.empty());
}

TEST(ExplorerCommands, DriveInformationOfFatAndNtfs)
{
    {
        // This explorer lives in its own block, so it and its image are released before the NTFS
        // one is set up.
        Explorer e("tools_fat16.img", "Partition 1 - FAT16");
        e.Command(kCmdDriveInformation);
        const DriveInfoTexts& d = e.host.drive;
        EXPECT_EQ(d.FileSystem, "FAT16");
        EXPECT_EQ(d.StartSector, std::to_string(e.h.session.Volume.ClusterBase));
        EXPECT_EQ(d.Directories, "6");
        EXPECT_EQ(d.Files, "9");
        EXPECT_EQ(d.Spc, "4");
        EXPECT_EQ(d.FirstFat, std::to_string(e.h.session.Volume.FirstFatStart));
        EXPECT_EQ(d.SecondFat, std::to_string(e.h.session.Volume.SecondFatStart));
        EXPECT_EQ(d.MftStart, "N/A");
    }
    Explorer e("demo-disk.img", "Partition 3 - NTFS");
    e.Command(kCmdDriveInformation);
    const DriveInfoTexts& d = e.host.drive;
    EXPECT_EQ(d.FileSystem, "NTFS");
    EXPECT_EQ(d.Spc, "8");
    EXPECT_EQ(d.FirstFat, "N/A");
    EXPECT_EQ(d.SecondFat, "N/A");
    EXPECT_EQ(d.MftStart, std::to_string(e.h.session.Volume.MftStart));
    EXPECT_EQ(d.Files, std::to_string(e.h.session.Ntfs.NtfsFileCount));
    // The line above would also pass if the scan had counted no files at all.
    EXPECT_NE(d.Files, "0");
}

} // namespace
} // namespace vesker
