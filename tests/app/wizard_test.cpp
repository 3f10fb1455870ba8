/*
 * Drives the wizard dialog through a test harness and checks what each action leaves in the
 * session and on the recorded screen surface. Apart from the parser test, each test opens fixture
 * images under a guard, then clicks, presses buttons or sends keys, and reads back controls,
 * trees, texts and messages. Steps run from 0, the drive list, over 1, the partitions, and 2, the
 * found file systems, to 3, the explorer. Searches and sweeps run as jobs, so a test that starts
 * one waits for the runner before it reads the result. The tests of Back from later steps build
 * those screens by hand instead of running a scan.
 */
#include "app/wizard_dialog.h"

#include <gtest/gtest.h>

#include "app/deployment.h"
#include "app/menu_state.h"
#include "app/quick_help.h"
#include "app/screens.h"
#include "app/wizard_harness.h"
#include "disk/sector_reader.h"
#include "recovery/temp_folder.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

using test::WizardHarness;

// Actions a state case can replay. WizardStates maps each one to a command, a click or a button,
// so a new value also needs a branch in that switch.
enum class Ev { AdvanceRadio, StandardRadio, Drive0, Next, Back, Partition2, PartitionRoot };

struct Texts {
    int id;
    const char* text;
};

// A list of actions and the screen expected after the last of them. Rows are filled by position,
// so the order of the fields matters, and a row that sets scanType must write out combo first, as
// -2 if it is not of interest.
struct StateCase {
    const char* name;
    std::vector<Ev> events;
    int step;
    // Control ids, checked one way only: an id that is in none of the four lists is not looked at.
    // Visibility and enabling are separate, so a button that must be usable belongs in both shown
    // and enabled.
    std::vector<int> shown, hidden, enabled, disabled;
    bool deviceTreeOn;   // DeviceTree shown and enabled (else hidden and disabled)
    int partitionTreeOn; // -1 no tree yet, 1 shown and enabled, 0 hidden and disabled
    QuickHelp help;
    int menu;
    std::vector<Texts> texts;
    int combo = -2; // -2: not looked at
    // Expected session.ScanType: 1 for the standard scan, which is the default, and 2 once radio
    // 1001 was pressed. Going back does not reset it.
    int16_t scanType = 1;
};

// Controls of the advanced range entry, among them the file system combo 1010 and the start and
// end fields 1011 and 1012. They show at the partition step after radio 1001, and stay hidden on
// the standard path.
const std::vector<int> kAdvance = {1010, 1011, 1012, 1013, 1014, 1015, 1016, 1098};
// Controls of the scan type choice, with the radios 1001 (advanced) and 1002 (standard). They
// belong to the drive list and disappear at the partition step.
const std::vector<int> kScanTypeControls = {1001, 1002, 1007, 1101, 1097};
// The information rows, as pairs of a label and its value: 1018 with 1019, 1058 with 1059, up to
// 1064 with 1065. The drive list and the partition step share them and change the labels, so a
// stale label after Next or Back is a real risk the cases look for.
const std::vector<int> kPanel = {1018, 1019, 1058, 1059, 1060, 1061, 1062, 1063, 1064, 1065};

// Appends the lists in the order given and keeps duplicates, which only means that an id is
// checked twice.
std::vector<int> Join(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The rows are built at start-up from the id lists above, which must stay defined before this
// table in the same file. Two meanings of the end field appear here: after Next in advanced mode
// it is prefilled with one past the first partition, 10240 for a volume that starts at 2048, while
// a click on a partition puts its last sector there, 79871 for the one at 10240. The standard path
// fills both fields too, though they are hidden. After Back the partition tree still exists but is
// hidden and disabled, hence 0 and not -1.
const StateCase kStateCases[] = {
    {"Start",
     {},
     0,
     Join({kScanTypeControls, kPanel, {1000}}),
     Join({kAdvance, {1003, 1004, 1008, 1009, 1017, 1020}}),
     {1001, 1002},
     {1003, 1004, 1017},
     true,
     -1,
     QuickHelp::DriveStep,
     0,
     {{1018, "Model                  "},
      {1058, "Capacity              "},
      {1060, "Cylinders              "},
      {1062, "Head                   "},
      {1064, "Sectors Per Track "},
      {1019, ""},
      {1020, ""}}},
    {"AdvanceRadioChangesNothingOnScreen",
     {Ev::AdvanceRadio},
     0,
     Join({kScanTypeControls, kPanel}),
     Join({kAdvance, {1003, 1004, 1009}}),
     {1001, 1002},
     {1003, 1004},
     true,
     -1,
     QuickHelp::DriveStep,
     0,
     {},
     -2,
     2},
    {"DriveClickedShowsNextAndDriveInfo",
     {Ev::Drive0},
     0,
     Join({kScanTypeControls, {1003}}),
     Join({kAdvance, {1004, 1009}}),
     {1003},
     {1004},
     true,
     -1,
     QuickHelp::DriveStep,
     0,
     {{1019, "Image pt_basic.img"}}},
    {"StandardNextListsPartitions",
     {Ev::Drive0, Ev::Next},
     1,
     {1009, 1004, 1018, 1019, 1058, 1059, 1060, 1061, 1062, 1063},
     Join({kScanTypeControls, kAdvance, {1003, 1064, 1065, 1020}}),
     {1009, 1004},
     {1001, 1002, 1003},
     false,
     1,
     QuickHelp::PartitionStep,
     1,
     {{1018, "Partition Type  "},
      {1058, "Partition Start    "},
      {1060, "Partition End      "},
      {1062, "Partition Size     "},
      {1019, ""},
      {1063, ""},
      {1064, "Sectors Per Track "}}},
    {"AdvanceNextPrefillsFromFirstRow",
     {Ev::AdvanceRadio, Ev::Drive0, Ev::Next},
     1,
     Join({kAdvance, {1009, 1004, 1003}}),
     kScanTypeControls,
     {1009, 1004, 1003},
     {1001, 1002},
     false,
     1,
     QuickHelp::PartitionStep,
     1,
     {{1011, "2048"}, {1012, "10240"}},
     0,
     2},
    {"StandardPartitionClickFillsRange",
     {Ev::Drive0, Ev::Next, Ev::Partition2},
     1,
     {1003, 1009, 1004},
     Join({kAdvance, kScanTypeControls}),
     {1003},
     {},
     false,
     1,
     QuickHelp::PartitionStep,
     1,
     {{1011, "10240"}, {1012, "79871"}, {1019, "FAT32"}, {1059, "10240"}, {1061, "79871"}, {1063, "34 MB ( Approx )"}},
     1},
    {"AdvancePartitionClickEndsOneBelowPrefill",
     {Ev::AdvanceRadio, Ev::Drive0, Ev::Next, Ev::Partition2},
     1,
     Join({kAdvance, {1003}}),
     kScanTypeControls,
     {1003},
     {},
     false,
     1,
     QuickHelp::PartitionStep,
     1,
     {{1011, "10240"}, {1012, "79871"}},
     1,
     2},
    {"StandardRootClickSelectsNothing",
     {Ev::Drive0, Ev::Next, Ev::PartitionRoot},
     1,
     {1009, 1004},
     Join({kAdvance, {1003}}),
     {},
     {1003},
     false,
     1,
     QuickHelp::PartitionStep,
     1,
     {{1019, ""}}},
    {"StandardBackReturnsToDrives",
     {Ev::Drive0, Ev::Next, Ev::Back},
     0,
     Join({kScanTypeControls, {1000}}),
     Join({kAdvance, {1003, 1004, 1009}}),
     {1001, 1002},
     {1003, 1004, 1009},
     true,
     0,
     QuickHelp::DriveStep,
     0,
     {{1018, "Model                  "}, {1064, "Sectors Per Track "}, {1065, ""}}},
    {"AdvanceBackHidesAdvanceControls",
     {Ev::AdvanceRadio, Ev::Drive0, Ev::Next, Ev::Back},
     0,
     Join({kScanTypeControls, {1000}}),
     Join({kAdvance, {1003, 1004, 1009}}),
     {1001, 1002},
     {1003, 1004, 1009},
     true,
     0,
     QuickHelp::DriveStep,
     0,
     {},
     -2,
     2},
    {"BackThenNextAgain",
     {Ev::Drive0, Ev::Next, Ev::Back, Ev::Next},
     1,
     {1009, 1004},
     Join({kScanTypeControls, kAdvance, {1003}}),
     {1009, 1004},
     {1003},
     false,
     1,
     QuickHelp::PartitionStep,
     1,
     {{1018, "Partition Type  "}}},
    {"StandardRadioAfterAdvanceFollowsStandardPath",
     {Ev::AdvanceRadio, Ev::StandardRadio, Ev::Drive0, Ev::Next},
     1,
     {1009, 1004},
     Join({kScanTypeControls, kAdvance, {1003}}),
     {1009, 1004},
     {1003},
     false,
     1,
     QuickHelp::PartitionStep,
     1,
     {},
     -2,
     1},
};

class WizardStates : public ::testing::TestWithParam<StateCase> {};

// Replays the actions of one case on a fresh dialog and checks the final state only. Anything
// wrong in between goes unnoticed unless a shorter case ends there, which is why the table has
// cases that are beginnings of others.
TEST_P(WizardStates, ControlsTextsAndQuickHelp)
{
    const StateCase& c = GetParam();
    test::ImageGuard guard(test::FixturePath("pt_basic.img"));
    WizardHarness h({guard.path()});
    // No wait for the runner is needed: pt_basic.img has a partition table, so Next lists its rows
    // and does not go on to a search.
    for (Ev e : c.events) {
        switch (e) {
        case Ev::AdvanceRadio: h.dlg->OnCommand(1001); break;
        case Ev::StandardRadio: h.dlg->OnCommand(1002); break;
        case Ev::Drive0: h.Click(TreeRole::Device, "Storage Device 1"); break;
        case Ev::Next: h.Next(); break;
        case Ev::Back: h.Back(); break;
        case Ev::Partition2: h.Click(TreeRole::Partition, "Partition 2 - FAT32"); break;
        case Ev::PartitionRoot: h.Click(TreeRole::Partition, "Storage Device 1"); break;
        }
    }
    EXPECT_EQ(h.session.WizardStep, c.step);
    EXPECT_EQ(h.session.ScanType, c.scanType);
    for (int id : c.shown)
        EXPECT_TRUE(h.Visible(id)) << id;
    for (int id : c.hidden)
        EXPECT_FALSE(h.Visible(id)) << id;
    for (int id : c.enabled)
        EXPECT_TRUE(h.Enabled(id)) << id;
    for (int id : c.disabled)
        EXPECT_FALSE(h.Enabled(id)) << id;
    const auto device = h.surface.Tree(TreeRole::Device);
    // One flag covers both properties: the tree must be shown and enabled together, or neither.
    EXPECT_EQ(device.visible, c.deviceTreeOn);
    EXPECT_EQ(device.enabled, c.deviceTreeOn);
    const auto partition = h.surface.Tree(TreeRole::Partition);
    // Before the first Next the partition tree must not have been created at all, which is a
    // different state from a hidden one.
    if (c.partitionTreeOn < 0) {
        EXPECT_FALSE(partition.exists);
    } else {
        EXPECT_TRUE(partition.exists);
        EXPECT_EQ(partition.visible, c.partitionTreeOn == 1);
        EXPECT_EQ(partition.enabled, c.partitionTreeOn == 1);
    }
    // Control 1100 holds the quick help, which has to follow the step in both directions.
    EXPECT_EQ(h.Text(1100), QuickHelpText(c.help));
    EXPECT_EQ(h.session.MenuState, c.menu);
    for (const Texts& t : c.texts)
        EXPECT_EQ(h.Text(t.id), t.text) << t.id;
    if (c.combo != -2) {
        EXPECT_EQ(h.surface.ComboSelection(1010), c.combo);
    }
    // None of the sequences may raise a message, including a click on the root row.
    EXPECT_TRUE(h.surface.Messages().empty());
}

// The case name becomes the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Wizard, WizardStates, ::testing::ValuesIn(kStateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two images give two numbered drives under one root. Everything here is read before any click, so
// it pins the defaults the other tests start from.
TEST(Wizard, StartUpListsTheImagesAndSetsTheStartValues)
{
    test::ImageGuard a(test::FixturePath("pt_basic.img"));
    test::ImageGuard b(test::FixturePath("gui_blank.img"));
    WizardHarness h({a.path(), b.path()});
    EXPECT_EQ(h.surface.TreeTexts(TreeRole::Device),
              (std::vector<std::string> {"My Computer", "Storage Device 1", "Storage Device 2"}));
    const auto device = h.surface.Tree(TreeRole::Device);
    // The root and the drives carry different icons, 4 and 0, and the root is open so that the
    // drives are visible at once.
    EXPECT_EQ(device.items[0].image, 4);
    EXPECT_TRUE(device.items[0].expanded);
    EXPECT_EQ(device.items[1].image, 0);
    EXPECT_TRUE(h.surface.ControlChecked(1002));
    EXPECT_FALSE(h.surface.ControlChecked(1001));
    EXPECT_EQ(h.surface.Control(1003).hint, "Go to next step");
    EXPECT_EQ(h.surface.Control(1017).hint, "Stops the current process");
    EXPECT_EQ(h.surface.Control(1004).hint, "Go to previous step");
    EXPECT_EQ(h.surface.Control(1009).hint, "Click here to make a quick search of lost partitions");
    EXPECT_NE(h.surface.Control(1097).hint.find("SCAN TYPE"), std::string::npos);
    EXPECT_NE(h.surface.Control(1098).hint.find("Scan Control"), std::string::npos);
    EXPECT_EQ(h.session.Settings.SectorsPerRead, 60u);
    EXPECT_EQ(h.session.Settings.BadSectorRetries, 3);
    EXPECT_EQ(h.session.Settings.DuplicatePolicy, 1);
    EXPECT_EQ(h.session.Settings.DeletedPolicy, 1);
    // back() on an empty string is undefined, so the test stops here if no folder was set. The
    // closing slash matters because file names are appended to the folder directly.
    ASSERT_FALSE(h.session.AppDirectory.empty());
    EXPECT_EQ(h.session.AppDirectory.back(), '/');
    // Settings is offered on the drive list; the explorer's commands are not.
    EXPECT_TRUE(h.Enabled(kCmdSettings));
    EXPECT_FALSE(h.Enabled(kCmdRecoverAll));
    EXPECT_FALSE(h.Enabled(kCmdLoadSnapshot));
}

// Goes forward, back and forward again, to show that the second visit starts from nothing and does
// not add to the first.
TEST(Wizard, NextReadsThePartitionTableIntoAFreshTree)
{
    test::ImageGuard guard(test::FixturePath("pt_basic.img"));
    WizardHarness h({guard.path()});
    h.Click(TreeRole::Device, "Storage Device 1");
    h.Next();
    const std::vector<std::string> expected = {"Storage Device 1", "Partition 1 - FAT16", "Partition 2 - FAT32",
                                               "Partition 3 - NTFS", "Partition 4 - FAT16"};
    EXPECT_EQ(h.surface.TreeTexts(TreeRole::Partition), expected);
    EXPECT_EQ(h.surface.Tree(TreeRole::Partition).items[0].image, 0);
    EXPECT_TRUE(h.session.DriveHandle != nullptr);
    EXPECT_EQ(h.surface.ViewMode(), kListDetails);
    EXPECT_TRUE(h.surface.GridLines());

    // Back gives up the drive handle and marks the list as stale; the next step forward has to
    // open and read the drive again.
    h.Back();
    EXPECT_TRUE(h.session.DriveHandle == nullptr);
    EXPECT_EQ(h.session.ListStale, 1);
    h.Next();
    // The second creation proves that the tree was rebuilt. The count must be 4 again, not 8,
    // which it would be if the rows of the first visit were kept.
    EXPECT_EQ(h.surface.Tree(TreeRole::Partition).createCount, 2);
    EXPECT_EQ(h.surface.TreeTexts(TreeRole::Partition), expected);
    EXPECT_EQ(h.session.PartitionCount, 4);
}

// The root row stands for the whole disk in advanced mode, whereas in standard mode a click on it
// selects nothing.
TEST(Wizard, WholeDiskClickInAdvanceMode)
{
    test::ImageGuard guard(test::FixturePath("pt_basic.img"));
    WizardHarness h({guard.path()});
    h.dlg->OnCommand(1001);
    h.Click(TreeRole::Device, "Storage Device 1");
    h.Next();
    // An NTFS row is clicked first, so that the type code 300 and combo entry 2 are in place and
    // the following click has to replace them with 200 and 1.
    h.Click(TreeRole::Partition, "Partition 3 - NTFS");
    EXPECT_EQ(h.session.SelectedFsType, 300);
    EXPECT_EQ(h.surface.ComboSelection(1010), 2);
    h.Click(TreeRole::Partition, "Storage Device 1");
    // The whole drive as the image has it, not its whole cylinders.
    const uint64_t total = DriveSectors(h.session);
    // Makes sure the two sizes differ on this image. If they were equal, the checks below could
    // not tell which of them was used.
    ASSERT_GT(total, h.session.Drives[0].totalSectors);
    EXPECT_EQ(h.session.SelectedFsType, 200);
    EXPECT_EQ(h.session.RangeStart, 0u);
    // The end is one past the last sector here, so it equals the length. For a partition row the
    // end is the last sector itself.
    EXPECT_EQ(h.session.RangeEnd, total);
    EXPECT_EQ(h.session.RangeLength, total);
    EXPECT_EQ(h.session.SelectedPartition, 0);
    EXPECT_EQ(h.surface.ComboSelection(1010), 1);
    EXPECT_EQ(h.Text(1011), "0");
    EXPECT_EQ(h.Text(1012), std::to_string(total));
    EXPECT_EQ(h.Text(1019), "FAT32");
    EXPECT_TRUE(h.Visible(1003));
}

// With no partition to copy from, the range falls back to the whole drive and the combo to entry
// 1, and the search for lost partitions starts by itself.
TEST(Wizard, AdvanceWithoutPartitionsPrefillsTheWholeDriveAndSearches)
{
    test::ImageGuard guard(test::FixturePath("gui_blank.img"));
    WizardHarness h({guard.path()});
    h.dlg->OnCommand(1001);
    // Chosen before Next so that the check for entry 1 further down proves a reset and not merely
    // an untouched default.
    h.surface.SetComboSelection(1010, 2);
    h.Click(TreeRole::Device, "Storage Device 1");
    h.Next();
    h.dlg->Runner().Wait(); // the search that follows reports on its own
    EXPECT_EQ(h.session.WizardStep, 1);
    EXPECT_EQ(h.session.PartitionCount, 0);
    EXPECT_EQ(h.Text(1011), "0");
    EXPECT_EQ(h.Text(1012), std::to_string(DriveSectors(h.session)));
    EXPECT_EQ(h.surface.ComboSelection(1010), 1);
    const auto messages = h.surface.Messages();
    // The search may add messages of its own, so only the first one is fixed, and there must be at
    // least one before it is indexed.
    ASSERT_GE(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, " No partitions found, going to make a quick search for missing partitions");
    EXPECT_EQ(messages[0].kind, 2);
    EXPECT_FALSE(messages[0].question);
}

// Range fields as typed by the user. They are strings because empty, signed and oversized input
// has to reach the dialog unchanged.
struct RangeCase {
    const char* name;
    const char* start;
    const char* end;
    const char* message; // nullptr: the sweep starts
};

// The drive has 122880 sectors and the end is exclusive, so 122880 itself is accepted.
// 18446744073709551616 is 2^64, one more than 64 bits can hold, and counts as not valid instead of
// wrapping to 0. In EndBelowStart the start lies far past the drive, yet the message is about the
// order of the two values; the end 7 passes the drive check before that.
const RangeCase kRangeCases[] = {
    {"EmptyStart", "", "100", "      Start sector value is not valid, It should be a positive number"},
    {"SignedStart", "-5", "100", "      Start sector value is not valid, It should be a positive number"},
    {"LetterInStart", "12a", "100", "      Start sector value is not valid, It should be a positive number"},
    {"EndAboveLargest", "100", "18446744073709551616",
     "      End sector value is not valid, It should be a positive number"},
    {"EndPastTheDrive", "100", "4294967296",
     "      End sector lies past the end of the drive, which has 122880 sectors"},
    {"EndAtTheDrivesEnd", "100", "122880", nullptr},
    {"EmptyEnd", "100", "", "      End sector value is not valid, It should be a positive number"},
    {"EndEqualsStart", "100", "100", "      End sector should be bigger than start sector"},
    {"EndBelowStart", "4294967295", "7", "      End sector should be bigger than start sector"},
    {"LeadingSpacesAccepted", "  100", "4000", nullptr},
};

class AdvanceRange : public ::testing::TestWithParam<RangeCase> {};

// Types a range into the advanced fields and presses Next. A refused range leaves the wizard at
// step 1 with one message; an accepted one runs the sweep and ends at step 2.
TEST_P(AdvanceRange, MessagesAndNextStaysHidden)
{
    const RangeCase& c = GetParam();
    test::ImageGuard guard(test::FixturePath("pt_basic.img"));
    WizardHarness h({guard.path()});
    h.dlg->OnCommand(1001);
    h.Click(TreeRole::Device, "Storage Device 1");
    h.Next();
    // The first partition is FAT16, so the prefilled combo entry is 0. Setting 2 shows that the
    // type comes from the combo and not from the selected row.
    h.surface.SetComboSelection(1010, 2);
    h.surface.SetControlText(1011, c.start);
    h.surface.SetControlText(1012, c.end);
    h.Next();
    // A refused range starts no sweep, so there is nothing to wait for.
    if (!c.message)
        h.dlg->Runner().Wait();

    EXPECT_EQ(h.session.WizardStep, c.message ? 1 : 2);
    // Next is hidden after both outcomes: a refused range needs a new selection, and an accepted
    // one has moved to a step where nothing is selected yet.
    EXPECT_FALSE(h.Visible(1003));
    EXPECT_FALSE(h.Enabled(1003));
    // The type is taken over from the combo even when the range is then refused.
    EXPECT_EQ(h.session.SelectedFsType, 300);
    const auto messages = h.surface.Messages();
    if (c.message) {
        // Exactly one message: the checks stop at the first value that fails and do not report the
        // rest.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, c.message);
        EXPECT_EQ(messages[0].kind, 2);
        EXPECT_EQ(h.session.MessageText, c.message);
        EXPECT_EQ(h.Text(1100), QuickHelpText(QuickHelp::PartitionStep));
        EXPECT_EQ(h.session.MenuState, 1);
        // Next comes back only with a new selection.
        h.Click(TreeRole::Partition, "Partition 1 - FAT16");
        EXPECT_TRUE(h.Visible(1003));
    } else {
        EXPECT_TRUE(messages.empty());
        // The accepted rows all start at 100, which is fixed here, so a new accepted row with
        // another start would need its value taken from the case.
        EXPECT_EQ(h.session.RangeStart, 100u);
        EXPECT_EQ(h.session.RangeEnd, std::stoull(c.end));
        // The length is end - start without adding one, because a typed end is exclusive: 100 to
        // 4000 gives 3900 sectors.
        EXPECT_EQ(h.session.RangeLength, std::stoull(c.end) - 100);
        // The sweep ran and ended at the found-file-systems step.
        EXPECT_EQ(h.Text(1100), QuickHelpText(QuickHelp::FoundFsStep));
    }
}

INSTANTIATE_TEST_SUITE_P(Wizard, AdvanceRange, ::testing::ValuesIn(kRangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Leading spaces are allowed, while a sign, a trailing space or blanks alone are refused. The
// value left behind by a failed call is not checked, so callers have nothing to rely on there.
TEST(Wizard, ParseSectorNumber)
{
    uint64_t v = 0;
    EXPECT_TRUE(ParseSectorNumber("0", &v));
    EXPECT_EQ(v, 0u);
    EXPECT_TRUE(ParseSectorNumber(" 4294967295", &v));
    EXPECT_EQ(v, 4294967295u);
    EXPECT_TRUE(ParseSectorNumber("6442450944", &v)); // 3 TiB of 512-byte sectors
    EXPECT_EQ(v, 6442450944u);
    // The largest value that fits, next to the smallest that does not. The 23-digit number below
    // covers input so long that a check for a single wrap might miss it.
    EXPECT_TRUE(ParseSectorNumber("18446744073709551615", &v));
    EXPECT_EQ(v, UINT64_MAX);
    EXPECT_FALSE(ParseSectorNumber("18446744073709551616", &v));
    EXPECT_FALSE(ParseSectorNumber("99999999999999999999999", &v));
    EXPECT_FALSE(ParseSectorNumber("+1", &v));
    EXPECT_FALSE(ParseSectorNumber("   ", &v));
    EXPECT_FALSE(ParseSectorNumber("12 ", &v));
}

// A true result means that the dialog took the key, false that it is left to the window. The steps
// are set directly in the session, since routing depends on that state and no scan is needed.
TEST(Wizard, EscapeNeverClosesAndKeysAreRouted)
{
    test::ImageGuard guard(test::FixturePath("pt_basic.img"));
    WizardHarness h({guard.path()});
    // A program folder without the user guide, wherever the tests are started from.
    test::TempFolder programFolder;
    h.session.AppDirectory = programFolder.path() + "/";
    // Escape must be swallowed at every step and leave the step alone. F1 is taken even though the
    // guide is absent, and leaves one message per round.
    for (int step : {0, 1, 2, 3}) {
        h.session.WizardStep = step;
        EXPECT_TRUE(h.dlg->HandleKey(WizardKey::Escape)) << step;
        EXPECT_TRUE(h.dlg->HandleKey(WizardKey::F1)) << step;
        EXPECT_TRUE(h.dlg->HandleKey(WizardKey::ContextMenu)) << step;
        EXPECT_EQ(h.session.WizardStep, step);
    }
    // Tab is ordinary navigation before the explorer.
    h.session.WizardStep = 1;
    EXPECT_FALSE(h.dlg->HandleKey(WizardKey::Tab));
    EXPECT_FALSE(h.dlg->HandleKey(WizardKey::Other));
    // Enter is taken unless a label is being edited.
    h.session.OpenWithRequested = 1;
    // Taking Enter also clears a pending open request, which is why the flag is set just before.
    EXPECT_TRUE(h.dlg->HandleKey(WizardKey::Enter));
    EXPECT_EQ(h.session.OpenWithRequested, 0);
    h.session.RenameInProgress = 1;
    // While a label is being edited the dialog must not take Enter, or the edit field would never
    // receive it.
    EXPECT_FALSE(h.dlg->HandleKey(WizardKey::Enter));
    h.session.RenameInProgress = 0;

    // At the explorer Tab is the window's too; the focus entering the tree or the list is
    // what the Enter key and the commands go by.
    h.session.WizardStep = 3;
    h.session.TreeHasFocus = 1;
    EXPECT_FALSE(h.dlg->HandleKey(WizardKey::Tab));
    // The argument tells whether the tree got the focus: false stands for the list, true for the
    // tree.
    h.dlg->OnFocusIn(false);
    EXPECT_EQ(h.session.TreeHasFocus, 0);
    h.dlg->OnFocusIn(true);
    EXPECT_EQ(h.session.TreeHasFocus, 1);

    // F2 needs the list's focus and a selected row.
    h.session.TreeHasFocus = 0;
    // The list has the focus here but no row is selected, so this call isolates the second
    // condition. After a row is added and selected, the same key is taken, and giving the focus
    // back to the tree turns it down again.
    EXPECT_FALSE(h.dlg->HandleKey(WizardKey::F2));
    h.surface.AppendListRow({{"a.txt"}});
    h.surface.SelectListRows({0}, 0);
    EXPECT_TRUE(h.dlg->HandleKey(WizardKey::F2));
    h.session.TreeHasFocus = 1;
    EXPECT_FALSE(h.dlg->HandleKey(WizardKey::F2));
    // The only messages were F1's: no user guide where the program looks for it.
    const auto messages = h.surface.Messages();
    // Four messages for the four rounds of the loop above, which also shows that the other keys
    // stayed silent.
    ASSERT_EQ(messages.size(), 4u);
    for (const auto& m : messages)
        EXPECT_EQ(m.text, " " + Deployment().HelpFile + " not found");
}

// What the jobs leave on screen, played through the same screen operations they use.
void AsAfterStandardScan(WizardHarness& h)
{
    // The folder tree is created before the pane is switched, so that it exists when the explorer
    // pane is entered.
    CWizardTreeCtrl(h.session, h.surface, TreeRole::Folder).Create();
    h.session.WizardStep = 3;
    SwitchPane(h.session, h.surface, Pane::Explorer, PaneDirection::Enter);
    // One empty folder, with its count kept in step, gives Back something to clear; the test
    // checks that the count returns to 0.
    h.session.Fat.FatFolderList.emplace_back();
    h.session.Fat.FatFolderCount = 1;
}

// Leaves the dialog at step 2 with one NTFS file system found, as if a sweep had ended. The
// partition step must have been reached before, because Back from here returns to its tree.
void AsAfterSweep(WizardHarness& h)
{
    CWizardTreeCtrl(h.session, h.surface, TreeRole::FoundFs).Create();
    SwitchPane(h.session, h.surface, Pane::SweepRun, PaneDirection::Enter);
    FoundFileSystem fs;
    fs.Params.FsType = 300;
    // The root is looked up at index 2 of TreeRootItems, so the tree has to be created first. The
    // returned item is stored with the file system, tying the row to its entry.
    fs.TreeItem = h.surface.InsertTreeItem(TreeRole::FoundFs, h.session.TreeRootItems[2], "NTFS @81920", 3, 3);
    // The list and its count are separate fields and must be changed together.
    h.session.Sweep.FoundFsList.push_back(fs);
    h.session.Sweep.FoundFsCount = 1;
    h.session.SelectedFsType = 300;
    SwitchPane(h.session, h.surface, Pane::FoundFileSystems, PaneDirection::Enter);
    SetInfoLabels(h.session, h.surface, 4);
    h.session.WizardStep = 2;
}

// Puts an explorer on top of the state AsAfterSweep leaves, so it is called after it. It enters
// the FoundExplorer pane and fills the NTFS folders, unlike the standard scan, and leaves the
// found file systems in place for Back.
void AsAfterFoundFsMount(WizardHarness& h)
{
    CWizardTreeCtrl(h.session, h.surface, TreeRole::Folder).Create();
    SwitchPane(h.session, h.surface, Pane::FoundExplorer, PaneDirection::Enter);
    h.session.WizardStep = 3;
    h.session.Ntfs.NtfsFolderList.emplace_back();
    h.session.Ntfs.NtfsFolderCount = 1;
}

// Back from step 3 skips step 2 in standard mode, because no list of found file systems was ever
// built.
TEST(Wizard, BackFromTheStandardExplorerKeepsThePartitionTree)
{
    test::ImageGuard guard(test::FixturePath("pt_basic.img"));
    WizardHarness h({guard.path()});
    h.Click(TreeRole::Device, "Storage Device 1");
    h.Next();
    h.Click(TreeRole::Partition, "Partition 1 - FAT16");
    // Copied before the explorer is entered, so the comparison shows that the rows came through
    // unchanged.
    const auto partitions = h.surface.TreeTexts(TreeRole::Partition);
    AsAfterStandardScan(h);
    h.Back();
    EXPECT_EQ(h.session.WizardStep, 1);
    EXPECT_EQ(h.surface.TreeTexts(TreeRole::Partition), partitions);
    EXPECT_TRUE(h.surface.Tree(TreeRole::Partition).visible);
    EXPECT_TRUE(h.surface.Tree(TreeRole::Partition).enabled);
    EXPECT_FALSE(h.surface.Tree(TreeRole::Folder).visible);
    EXPECT_TRUE(h.Visible(1009) && h.Enabled(1009));
    // The panel of the information rows is back with its header.
    EXPECT_TRUE(h.Visible(1000));
    // A partition was selected before the scan, but Next is still hidden on return, so the user
    // has to select a row again.
    EXPECT_FALSE(h.Visible(1003));
    EXPECT_TRUE(h.Visible(1004));
    // The file columns of the explorer have been reduced to a single one.
    EXPECT_EQ(h.surface.Columns().size(), 1u);
    EXPECT_EQ(h.session.Fat.FatFolderCount, 0u);
    EXPECT_EQ(h.session.MenuState, 1);
    EXPECT_EQ(h.Text(1018), "Partition Type  ");
    EXPECT_EQ(h.Text(1100), QuickHelpText(QuickHelp::PartitionStep));
}

// Undoes the advanced path one step at a time, 3 to 2 to 1 to 0. Each Back may drop only what
// belongs to the step being left.
TEST(Wizard, BackThroughTheAdvancedSteps)
{
    test::ImageGuard guard(test::FixturePath("pt_basic.img"));
    WizardHarness h({guard.path()});
    h.dlg->OnCommand(1001);
    h.Click(TreeRole::Device, "Storage Device 1");
    h.Next();
    AsAfterSweep(h);
    AsAfterFoundFsMount(h);

    h.Back(); // explorer -> found file systems, still listed
    EXPECT_EQ(h.session.WizardStep, 2);
    // The folder tree is destroyed and not just hidden, together with the NTFS folders, while the
    // sweep's results must survive for another choice.
    EXPECT_FALSE(h.surface.Tree(TreeRole::Folder).exists);
    EXPECT_TRUE(h.surface.Tree(TreeRole::FoundFs).visible);
    EXPECT_TRUE(h.surface.Tree(TreeRole::FoundFs).enabled);
    EXPECT_EQ(h.surface.TreeTexts(TreeRole::FoundFs), (std::vector<std::string> {"File Systems", "NTFS @81920"}));
    EXPECT_EQ(h.session.Sweep.FoundFsCount, 1);
    EXPECT_EQ(h.session.Ntfs.NtfsFolderCount, 0u);
    EXPECT_EQ(h.Text(1018), "File System Start  ");
    EXPECT_EQ(h.Text(1064), "File System Size  ");
    EXPECT_EQ(h.session.MenuState, 2);
    EXPECT_EQ(h.Text(1100), QuickHelpText(QuickHelp::FoundFsStep));
    EXPECT_FALSE(h.Visible(1003));

    h.Back(); // found file systems -> partitions, with the range controls
    EXPECT_EQ(h.session.WizardStep, 1);
    EXPECT_FALSE(h.surface.Tree(TreeRole::FoundFs).exists);
    // Leaving the found file systems discards them. The list is checked beside the count, since
    // either could be left behind alone.
    EXPECT_EQ(h.session.Sweep.FoundFsCount, 0);
    EXPECT_TRUE(h.session.Sweep.FoundFsList.empty());
    EXPECT_TRUE(h.surface.Tree(TreeRole::Partition).visible);
    EXPECT_TRUE(h.surface.Tree(TreeRole::Partition).enabled);
    for (int id : kAdvance)
        EXPECT_TRUE(h.Visible(id)) << id;
    // Next is offered at once, unlike on the standard path, because the range fields are a
    // complete selection of their own.
    EXPECT_TRUE(h.Visible(1003) && h.Enabled(1003));
    EXPECT_TRUE(h.Visible(1009) && h.Enabled(1009));
    EXPECT_EQ(h.session.MenuState, 1);
    EXPECT_EQ(h.Text(1018), "Partition Type  ");
    EXPECT_EQ(h.Text(1100), QuickHelpText(QuickHelp::PartitionStep));

    h.Back(); // partitions -> drives
    EXPECT_EQ(h.session.WizardStep, 0);
    for (int id : kAdvance)
        EXPECT_FALSE(h.Visible(id)) << id;
    EXPECT_TRUE(h.Enabled(kCmdSettings));
}

TEST(Wizard, CloseAsksAndNoKeepsTheWindow)
{
    test::ImageGuard guard(test::FixturePath("pt_basic.img"));
    WizardHarness h({guard.path()});
    // The answer is queued before the call, since OnClose asks and needs the reply before it
    // returns. Here 2 stands for No and 1 for Yes.
    h.surface.QueueAnswer(2);
    EXPECT_FALSE(h.dlg->OnClose());
    h.surface.QueueAnswer(1);
    EXPECT_TRUE(h.dlg->OnClose());
    const auto messages = h.surface.Messages();
    // One question for each attempt: a refusal is not remembered, and the second close asks again.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "Do you really want to exit ?");
    EXPECT_EQ(messages[0].kind, 3);
    EXPECT_TRUE(messages[0].question);
}

} // namespace
} // namespace vesker
