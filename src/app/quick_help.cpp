/*
 * Holds the wizard's fixed help wording and hands it out by reference or pointer. Quick-help texts
 * are plain text picked by situation and written into one label, while the two balloons are rich
 * text put together from shared macro pieces. Nothing here changes after start-up, so callers may
 * keep what they are given for the life of the program.
 */
#include "app/quick_help.h"

#include "app/control_ids.h"
#include "app/dialog_surface.h"

namespace vesker {

namespace {

// Indented with spaces and started on a fresh line, as the label shows them.
const std::string kQuickHelpTexts[] = {
    // DriveStep
    "\r\n                1. Select the disk to scan from left pane.\r\n                2. Select the scan type.\r\n                3. Click Next Button.",
    // PartitionStep
    "\r\n                1. Select the partition to recover from left pane or use Search Partitions for a quick search of missing partitions.\r\n                2. Click Next Button",
    // StandardScanStarts
    "\r\n                Vesker is searching the data of the selected partition, once this process is completed it will show you the data.",
    // AdvancedScanStarts
    "\r\n                Vesker is searching the data in selected range. Once this process is completed it will show you all the possible                      file systems.",
    // FoundFsStep
    "\r\n                1. Select the file system to recover from left pane.\r\n                2. Click Next Button.",
    // FoundFsMountStarts
    "\r\n                Vesker is mounting the selected file system. Once this process is completed, it will show you the data.",
    // ExplorerStep
    "\r\n                Please select the file(s) and folder(s) to recover from right pane and copy using   Recover Selected      or                             Recover All options from the Recovery Menu.\r\n                You can open a file by Double Clicking it.",
    // PartitionSearchStarts
    "\r\n                Please wait, Vesker is doing a quick search for partition(s), once this process is completed it will show you all                        the partition(s) found.",
};

} // namespace

const std::string& QuickHelpText(QuickHelp situation)
{
    // The enum value is used directly as the array index, with no range check. The texts must
    // therefore stay in the order of QuickHelp: PartitionSearchStarts is 7 and takes the eighth
    // text. A new situation needs its text at the same position.
    return kQuickHelpTexts[static_cast<int>(situation)];
}

void SetQuickHelp(DialogSurface& surface, QuickHelp situation)
{
    // Replaces the label's whole text, so the help of the previous situation needs no clearing.
    surface.SetControlText(kIdQuickHelp, QuickHelpText(situation));
}

namespace {

// Qt rich text. A <t> stop of the balloon layout is drawn as four fixed spaces; the picture is
// the desktop's help icon at twice its 32-pixel size. The text cell carries the body style, so
// that line breaks stay single.
#define VESKER_TAB "&nbsp;&nbsp;&nbsp;&nbsp;"
// Three stops make twelve spaces. They are non-breaking because rich text folds a run of ordinary
// spaces into one.
#define VESKER_TABS VESKER_TAB VESKER_TAB VESKER_TAB
// Leaves the table, its row and the text cell open, so each balloon that starts with this must end
// by closing all three.
#define VESKER_BALLOON_HEAD                                                                                            \
    "<table cellspacing=\"4\"><tr><td valign=\"top\"><img src=\"icon:help-browser\" width=\"64\" "                     \
    "height=\"64\"></td><td style=\"color:black; font-size:10pt\">"
#define VESKER_RULE "<hr style=\"background-color:green\">"

// The macros expand to string literals, which join with their neighbours into one string. A macro
// piece must therefore stay a plain literal, and any space wanted at a seam has to be inside the
// quotes.
const std::string kScanTypeBalloon = VESKER_BALLOON_HEAD
    "<h3>SCAN TYPE</h3>" VESKER_RULE "<h3>Standard Scan</h3>"
    "This is fast mode for recovering data.<br>" VESKER_TABS
    " select this for cases like:- File deletion,<br>" VESKER_TABS
    "Partition deletion, Bad Sectors etc.<br><h3>Advance Mode</h3>"
    "This is deep and more efficient method  <br>" VESKER_TABS "for recovering data , select this for  <br>" VESKER_TABS
    "cases like drive format , OS Reload  <br>" VESKER_TABS
    "or where Standard Scan fails to recover the data.<br></td></tr></table>";

// The closing tags at the end match those the head opened.
const std::string kScanControlBalloon =
    VESKER_BALLOON_HEAD "<h3>Scan Control</h3>" VESKER_RULE "Here select the file system to recover and <br>"
                        " the range of the disk area to scan.</td></tr></table>";

#undef VESKER_RULE
#undef VESKER_BALLOON_HEAD
#undef VESKER_TABS
#undef VESKER_TAB

} // namespace

const std::string& ScanTypeBalloon()
{
    return kScanTypeBalloon;
}

const std::string& ScanControlBalloon()
{
    return kScanControlBalloon;
}

// A const at namespace scope is normally private to its source file. The extern declarations in
// the included header are what let other files link to these hints.
const char* const kHintNext = "Go to next step";
const char* const kHintStop = "Stops the current process";
const char* const kHintBack = "Go to previous step";
const char* const kHintSearchPartitions = "Click here to make a quick search of lost partitions";

} // namespace vesker
