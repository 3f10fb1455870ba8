/*
 * Checks the label sets, pane switches and help texts of the wizard by running them on a recording
 * surface and reading back its controls, trees and columns. Two tables drive most of it: one row
 * per label set and one row per pane and direction. Before each operation the surface is filled
 * with leftovers, so that a control that was cleared, hidden or left alone can be told apart. The
 * session supplies what the operations depend on, such as the file system codes and the scan type.
 */
#include "app/screens.h"

#include <gtest/gtest.h>

#include "app/quick_help.h"
#include "app/scan_session.h"
#include "model/entry_lists.h"
#include "support/recording_surface.h"

namespace vesker {
namespace {

using test::RecordingSurface;

// One call of SetInfoLabels and the panel it should leave. Arrays given as empty braces hold null
// pointers, so the Cleared case expects all five rows hidden.
struct LabelCase {
    const char* name;
    int set;
    // Each case sets at most one of the two codes and leaves the other 0, which shows which one
    // the set reads: set 2 follows the volume's code, sets 3 and 4 the selected one.
    FsTypeCode selectedFs;
    FsTypeCode volumeFs;
    // caption and value per row; nullptr: the row is hidden
    const char* captions[5];
    const char* values[5];
    // The status text is compared even when the line is hidden, so an old text left behind fails
    // the case.
    bool statusVisible;
    const char* status;
};

// Codes 100 and 200 expect the FAT rows and 300 the NTFS rows. In set 2 the rows are the same for
// both, and only the status text differs.
const LabelCase kLabelCases[] = {
    {"Cleared", -1, 0, 0, {}, {}, false, ""},
    {"Drives",
     0,
     0,
     0,
     {"Model                  ", "Capacity              ", "Cylinders              ", "Head                   ",
      "Sectors Per Track "},
     {"", "", "", "", ""},
     false,
     ""},
    {"StandardMountFat",
     2,
     0,
     200,
     {"Folder(s) Found    ", "File(s) Found      ", "Current Sector       ", "Last File/Folder       ", nullptr},
     {"", "", "", "", nullptr},
     true,
     "Mounting volume, please wait..."},
    {"StandardMountNtfs",
     2,
     0,
     300,
     {"Folder(s) Found    ", "File(s) Found      ", "Current Sector       ", "Last File/Folder       ", nullptr},
     {"", "", "", "", nullptr},
     true,
     ""},
    {"SweepNtfs",
     3,
     300,
     0,
     {"Boot Sector(s) Found    ", "Index Entries Found  ", "File(s) Found  ", "Folder(s) Found       ",
      "Current Sector        "},
     {"0", "0", "0", "0", ""},
     true,
     ""},
    {"SweepFat",
     3,
     100,
     0,
     {"Boot Sector(s) Found    ", "Folder(s) Found  ", "Current Sector  ", nullptr, nullptr},
     {"0", "0", "0", nullptr, nullptr},
     true,
     ""},
    {"FoundNtfs",
     4,
     300,
     0,
     {"File System Start  ", "Sectors Per Cluster  ", "MFT Start  ", "MFT Mirror Start", "File System Size  "},
     {"", "", "", "", ""},
     true,
     ""},
    {"FoundFat",
     4,
     200,
     0,
     {"File System Start  ", "Sectors Per Cluster  ", "File System Size  ", nullptr, nullptr},
     {"", "", "", nullptr, nullptr},
     true,
     ""},
};

// Row i of the panel is the pair at index i in both arrays, for example caption 1058 with value
// 1059. The order must match the captions and values in the table.
constexpr int kCaptionIds[] = {1018, 1058, 1060, 1062, 1064};
constexpr int kValueIds[] = {1019, 1059, 1061, 1063, 1065};

class InfoLabels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(InfoLabels, PanelRowsAndStatusLine)
{
    const LabelCase& c = GetParam();
    ScanSession s;
    RecordingSurface ui;
    // Whatever an earlier screen left.
    for (int i = 0; i < 5; ++i) {
        ui.SetControlText(kCaptionIds[i], "old caption");
        ui.SetControlText(kValueIds[i], "old value");
    }
    ui.SetControlText(1020, "old status");
    s.SelectedFsType = c.selectedFs;
    s.Volume.FsType = c.volumeFs;
    // The session fields must be set before this call, since the expected captions and status
    // depend on them.
    SetInfoLabels(s, ui, c.set);
    for (int i = 0; i < 5; ++i) {
        const auto caption = ui.Control(kCaptionIds[i]);
        const auto value = ui.Control(kValueIds[i]);
        if (c.captions[i]) {
            EXPECT_TRUE(caption.visible) << i;
            EXPECT_EQ(caption.text, c.captions[i]) << i;
            EXPECT_TRUE(value.visible) << i;
            EXPECT_EQ(value.text, c.values[i]) << i;
        } else {
            EXPECT_FALSE(caption.visible) << i;
            EXPECT_FALSE(value.visible) << i;
            // A hidden row must also lose its old caption. The text of its value is not checked.
            EXPECT_EQ(caption.text, "") << i;
        }
    }
    EXPECT_EQ(ui.Control(1020).visible, c.statusVisible);
    EXPECT_EQ(ui.Control(1020).text, c.status);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Screens, InfoLabels, ::testing::ValuesIn(kLabelCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Screens, PartitionLabelsLeaveTheLastRowHiddenButUntouched)
{
    ScanSession s;
    RecordingSurface ui;
    // Set 0 fills all five rows first, which gives the fifth a caption that set 1 can be seen to
    // keep.
    SetInfoLabels(s, ui, 0);
    // The value and the status are written between the two calls, so finding them afterwards
    // proves that set 1 hides these controls without clearing them.
    ui.SetControlText(1065, "63");
    ui.SetControlText(1020, "status");
    SetInfoLabels(s, ui, 1);
    EXPECT_EQ(ui.Control(1018).text, "Partition Type  ");
    EXPECT_EQ(ui.Control(1058).text, "Partition Start    ");
    EXPECT_EQ(ui.Control(1060).text, "Partition End      ");
    EXPECT_EQ(ui.Control(1062).text, "Partition Size     ");
    EXPECT_FALSE(ui.Control(1064).visible);
    EXPECT_FALSE(ui.Control(1065).visible);
    EXPECT_EQ(ui.Control(1064).text, "Sectors Per Track ");
    EXPECT_EQ(ui.Control(1065).text, "63");
    EXPECT_FALSE(ui.Control(1020).visible);
    EXPECT_EQ(ui.Control(1020).text, "status");
}

// Everything a screen operation may touch, to show that unknown panes and sets touch nothing.
std::string Snapshot(RecordingSurface& ui)
{
    // The result is one string, so a single comparison covers everything. For each control it
    // holds the id, v or h for visible or hidden, e or d for enabled or disabled, and the text.
    std::string out;
    for (int id = 1000; id <= 1101; ++id) {
        auto c = ui.Control(id);
        out += std::to_string(id) + (c.visible ? "v" : "h") + (c.enabled ? "e" : "d") + c.text + "|";
    }
    for (auto role : {TreeRole::Device, TreeRole::Partition, TreeRole::FoundFs, TreeRole::Folder}) {
        auto t = ui.Tree(role);
        out += std::to_string(t.exists) + std::to_string(t.visible) + std::to_string(t.enabled);
    }
    // Only the numbers of columns and of progress reports go in. The list rows are not part of the
    // string, so a caller that cares about them must check them separately.
    out += std::to_string(ui.Columns().size()) + std::to_string(ui.ProgressHistory().size());
    return out;
}

TEST(Screens, UnknownPanesAndSetsChangeNothing)
{
    ScanSession s;
    s.ScanType = 2;
    RecordingSurface ui;
    // A tree and a list row give the calls something to disturb; on an empty surface a wrong hide
    // or clear could pass unnoticed.
    ui.CreateTree(TreeRole::Partition);
    ui.AppendListRow({{"row"}});
    const std::string before = Snapshot(ui);
    for (int pane : {0, 6, 7, 9})
        for (int dir : {1, 2})
            SwitchPane(s, ui, static_cast<Pane>(pane), static_cast<PaneDirection>(dir));
    // Panes 3 and 4 are known only in direction 1, and pane 8 only in direction 2, so the opposite
    // direction must do nothing. Pane 1 gets a direction outside the two in use.
    for (int pane : {3, 4})
        SwitchPane(s, ui, static_cast<Pane>(pane), static_cast<PaneDirection>(2));
    SwitchPane(s, ui, static_cast<Pane>(8), static_cast<PaneDirection>(1));
    SwitchPane(s, ui, static_cast<Pane>(1), static_cast<PaneDirection>(3));
    // The sets in use run from -1 to 4, so -2 and 5 test both edges.
    for (int set : {-2, 5, 100})
        SetInfoLabels(s, ui, set);
    EXPECT_EQ(Snapshot(ui), before);
    EXPECT_EQ(ui.ListRowCount(), 1);
}

// One pane switch and its effects. Controls that a case does not list are not checked. In the tree
// string a capital X also stands for a tree that no longer exists.
struct PaneCase {
    const char* name;
    int pane, direction;
    std::vector<int> shown, hidden, enabled, disabled;
    // per tree role: 'v' shown and enabled, 's' shown disabled, 'h' hidden (enabled untouched),
    // 'x' hidden and disabled, '-' untouched
    const char* trees; // Device, Partition, FoundFs, Folder
    int columns;       // 0 untouched, 1 Details, 6 explorer
};

const std::vector<int> kAdvanceIds = {1010, 1011, 1012, 1013, 1014, 1015, 1016};

std::vector<int> With(std::vector<int> a, std::initializer_list<int> more)
{
    // The vector was taken by value, so the shared id list that callers pass in stays unchanged.
    a.insert(a.end(), more);
    return a;
}

// These rows copy kAdvanceIds while the program starts, so that list must stay defined above them
// in the same file.
const PaneCase kPaneCases[] = {
    {"StandardMountRead", 2, 1, {}, {}, {}, {}, "-x-s", 6},
    {"BackFromStandardExplorer", 2, 2, {1009}, {}, {1009}, {}, "-v-h", 1},
    {"SweepStarts", 3, 1, {}, With(kAdvanceIds, {1008, 1009, 1098}), {}, {1009}, "-s--", 0},
    {"SweepEnded", 4, 1, {1004}, {1018, 1008}, {1004}, {}, "-hv-", 0},
    {"AdvancedMountRead", 5, 1, {}, {}, {}, {}, "-xxs", 6},
    {"BackFromAdvancedExplorer", 5, 2, {}, {}, {}, {}, "--vX", 1},
    {"BackFromFoundFileSystems", 8, 2, With(kAdvanceIds, {1009, 1098, 1003}), {}, {1009, 1003}, {}, "-v--", 1},
};

class Panes : public ::testing::TestWithParam<PaneCase> {};

TEST_P(Panes, ControlsTreesAndColumns)
{
    const PaneCase& c = GetParam();
    ScanSession s;
    s.ScanType = 2;
    RecordingSurface ui;
    // All four trees are created, and so start out visible, enabled and existing. The check for an
    // untouched tree relies on that state.
    for (auto role : {TreeRole::Device, TreeRole::Partition, TreeRole::FoundFs, TreeRole::Folder})
        ui.CreateTree(role);
    // The marker column tells an untouched list from a rebuilt one: it survives only where the
    // case expects 0 columns changed.
    ui.SetListColumns({{"marker", 1}});
    ui.AppendListRow({{"row"}});
    ui.SetControlText(1019, "value");
    ui.SetControlText(1020, "status");
    // A position other than 0 makes a later reset visible in the progress history.
    ui.SetProgress(42);
    // One folder entry and a matching count let the end of the test see whether leaving the
    // advanced explorer empties the FAT results.
    s.Fat.FatFolderList.emplace_back();
    s.Fat.FatFolderCount = 1;

    SwitchPane(s, ui, static_cast<Pane>(c.pane), static_cast<PaneDirection>(c.direction));

    for (int id : c.shown)
        EXPECT_TRUE(ui.Control(id).visible) << id;
    for (int id : c.hidden)
        EXPECT_FALSE(ui.Control(id).visible) << id;
    for (int id : c.enabled)
        EXPECT_TRUE(ui.Control(id).enabled) << id;
    for (int id : c.disabled)
        EXPECT_FALSE(ui.Control(id).enabled) << id;
    const TreeRole roles[] = {TreeRole::Device, TreeRole::Partition, TreeRole::FoundFs, TreeRole::Folder};
    // Position i in the case's string belongs to roles[i], so the array must keep the order
    // Device, Partition, FoundFs, Folder.
    for (int i = 0; i < 4; ++i) {
        const auto t = ui.Tree(roles[i]);
        switch (c.trees[i]) {
        case 'v': EXPECT_TRUE(t.visible && t.enabled) << i; break;
        case 's': EXPECT_TRUE(t.visible && !t.enabled) << i; break;
        case 'h': EXPECT_FALSE(t.visible) << i; break;
        case 'x': EXPECT_TRUE(!t.visible && !t.enabled) << i; break;
        case 'X': EXPECT_FALSE(t.exists) << i; break; // destroyed
        default: EXPECT_TRUE(t.visible && t.enabled && t.exists) << i; break;
        }
    }
    const auto columns = ui.Columns();
    if (c.columns == 0) {
        ASSERT_EQ(columns.size(), 1u);
        EXPECT_EQ(columns[0].title, "marker");
    } else if (c.columns == 1) {
        ASSERT_EQ(columns.size(), 1u);
        EXPECT_EQ(columns[0].title, std::string(44, ' ') + "Details");
        EXPECT_EQ(columns[0].width, 500);
        // The row added before the switch must be gone once the columns are rebuilt.
        EXPECT_EQ(ui.ListRowCount(), 0);
    } else {
        ASSERT_EQ(columns.size(), 6u);
        const char* titles[] = {"Name", "Type", "Size", "Created", "Modified", "ID"};
        const int widths[] = {150, 100, 70, 100, 70, 70};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(columns[static_cast<size_t>(i)].title, titles[i]);
            EXPECT_EQ(columns[static_cast<size_t>(i)].width, widths[i]);
            // Only the standard explorer right-aligns the sizes.
            EXPECT_EQ(columns[static_cast<size_t>(i)].rightAligned, c.pane == 2 && i == 2) << i;
        }
        EXPECT_EQ(ui.ListRowCount(), 0);
    }
    // Both the start and the end of a sweep clear the seeded value, status and progress.
    if (c.pane == 3 || c.pane == 4) {
        EXPECT_EQ(ui.ProgressHistory().back(), 0);
        EXPECT_EQ(ui.Control(1020).text, "");
        EXPECT_EQ(ui.Control(1019).text, "");
    }
    if (c.pane == 5 && c.direction == 2) {
        EXPECT_EQ(s.Fat.FatFolderCount, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, Panes, ::testing::ValuesIn(kPaneCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Screens, QuickHelpTextsStartOnAFreshIndentedLine)
{
    // The loop runs from 0 to PartitionSearchStarts inclusive; an enumerator placed after that one
    // would not be covered.
    for (int i = 0; i <= static_cast<int>(QuickHelp::PartitionSearchStarts); ++i) {
        const std::string& t = QuickHelpText(static_cast<QuickHelp>(i));
        // The 18 characters are the two of the line break plus 16 spaces.
        EXPECT_EQ(t.substr(0, 18), "\r\n" + std::string(16, ' ')) << i;
    }
    EXPECT_EQ(QuickHelpText(QuickHelp::DriveStep),
              "\r\n                1. Select the disk to scan from left pane.\r\n                2. Select the scan "
              "type.\r\n                3. Click Next Button.");
    // The last 20 characters are exactly this phrase, so the text must end without a full stop,
    // unlike the drive step.
    EXPECT_EQ(QuickHelpText(QuickHelp::PartitionStep).substr(QuickHelpText(QuickHelp::PartitionStep).size() - 20),
              "2. Click Next Button");
    EXPECT_NE(QuickHelpText(QuickHelp::AdvancedScanStarts).find("possible                      file systems."),
              std::string::npos);
}

TEST(Screens, BalloonsAreQtRichTextWithTheirTexts)
{
    for (const char* phrase :
         {"SCAN TYPE", "Standard Scan", "This is fast mode for recovering data.",
          " select this for cases like:- File deletion,", "Partition deletion, Bad Sectors etc.", "Advance Mode",
          "This is deep and more efficient method  ", "or where Standard Scan fails to recover the data."})
        EXPECT_NE(ScanTypeBalloon().find(phrase), std::string::npos) << phrase;
    for (const char* phrase :
         {"Scan Control", "Here select the file system to recover and ", " the range of the disk area to scan."})
        EXPECT_NE(ScanControlBalloon().find(phrase), std::string::npos) << phrase;
    for (const std::string* b : {&ScanTypeBalloon(), &ScanControlBalloon()}) {
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for a prefix.
        EXPECT_EQ(b->rfind("<table", 0), 0u);
        EXPECT_NE(b->find("<img src=\"icon:"), std::string::npos);
        EXPECT_EQ(b->find("<ilst"), std::string::npos);
    }
}

} // namespace
} // namespace vesker
