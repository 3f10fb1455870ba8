/*
 * Changes what the main dialog shows by direct calls on the surface and keeps no record of its own
 * of what is visible. SwitchPane applies the difference between two steps, not a whole layout, so
 * it builds on the state the previous pane left and needs its callers to enter and leave panes in
 * step order. SetInfoLabels lays out the five-row information panel separately, so a step change
 * usually calls both. The session is mostly read, for the scan type, the partitions and the
 * file-system type; leaving the found explorer also empties lists and a tree root.
 */
#include "app/screens.h"

#include <string>

#include "app/control_ids.h"
#include "app/partition_list.h"
#include "app/scan_session.h"
#include "model/entry_lists.h"

namespace vesker {

namespace {

// The two arrays run in parallel: one row number, 0 to 4, picks a caption and its value. Row and
// HideRow index them without a check, so a new row needs an entry in both and a wider loop in
// ClearPanel.
constexpr int kCaptions[] = {kIdInfoCaption1, kIdInfoCaption2, kIdInfoCaption3, kIdInfoCaption4, kIdInfoCaption5};
constexpr int kValues[] = {kIdInfoValue1, kIdInfoValue2, kIdInfoValue3, kIdInfoValue4, kIdInfoValue5};

void ShowEnable(DialogSurface& s, int id, bool on)
{
    s.ShowControl(id, on);
    s.EnableControl(id, on);
}

void ShowEnableTree(DialogSurface& s, TreeRole role, bool on)
{
    s.ShowTree(role, on);
    s.EnableTree(role, on);
}

// Combo 1010 lists FAT16, FAT32, NTFS: the index of a file-system code.
void SelectFsInCombo(DialogSurface& s, FsTypeCode fs)
{
    // The codes are hundreds in combo order, so NTFS, 300, gives 300 / 100 - 1 = 2, the third
    // entry. Other codes have no entry and leave the selection as it was. NextAdvanceScan does the
    // reverse sum.
    if (fs == kFsFat16 || fs == kFsFat32 || fs == kFsNtfs)
        s.SetComboSelection(kIdFsCombo, fs / 100 - 1);
}

// Advance Scan starts from the first listed partition, or from the whole drive.
void PrefillRange(ScanSession& session, DialogSurface& s)
{
    // Only the controls are filled; the session's range is set when Next reads them back. The end
    // shown is one past the last sector: a partition at 2048 with 1000 sectors shows 3048, and
    // Next's end minus start gives 1000 again. A whole drive shows 0 and its sector count in the
    // same way.
    if (session.PartitionCount > 0) {
        const PartitionEntry& row = session.Partitions[0];
        SelectFsInCombo(s, row.fsType);
        s.SetControlText(kIdStartSector, std::to_string(row.start));
        s.SetControlText(kIdEndSector, std::to_string(row.start + row.sectorCount));
    } else {
        s.SetControlText(kIdEndSector, std::to_string(WholeDriveSectors(session)));
        s.SetControlText(kIdStartSector, "0");
        SelectFsInCombo(s, kFsFat32);
    }
}

void ShowScanTypeControls(DialogSurface& s, bool on)
{
    s.ShowControl(kIdScanTypeGroup, on);
    s.ShowControl(kIdScanTypeCaption, on);
    ShowEnable(s, kIdAdvanceScanRadio, on);
    ShowEnable(s, kIdStandardScanRadio, on);
}

void ToExplorerColumns(DialogSurface& s, bool sizeRightAligned)
{
    s.ClearList();
    s.SetListColumns(ResultColumns(sizeRightAligned));
}

void ToDetailsColumn(DialogSurface& s)
{
    s.ClearList();
    s.SetListColumns({DetailsColumn()});
}

void ResetProgress(DialogSurface& s)
{
    s.SetProgress(0);
    s.ShowControl(kIdProgress, false);
}

// One caption/value row shown with its texts.
void Row(DialogSurface& s, int row, const char* caption, const char* value = "")
{
    // The value is written even when the caller gives none, so the empty default wipes a figure
    // left by the previous label set.
    s.ShowControl(kCaptions[row], true);
    s.SetControlText(kCaptions[row], caption);
    s.ShowControl(kValues[row], true);
    s.SetControlText(kValues[row], value);
}

void HideRow(DialogSurface& s, int row)
{
    s.ShowControl(kCaptions[row], false);
    s.ShowControl(kValues[row], false);
}

void StatusLine(DialogSurface& s, bool visible, const char* text)
{
    s.ShowControl(kIdStatusLine, visible);
    s.SetControlText(kIdStatusLine, text);
}

void ClearPanel(DialogSurface& s)
{
    // HideRow keeps the texts, so they are emptied here as well; otherwise an old figure would
    // return when only the control is shown again.
    for (int row = 0; row < 5; ++row) {
        HideRow(s, row);
        s.SetControlText(kCaptions[row], "");
        s.SetControlText(kValues[row], "");
    }
    StatusLine(s, false, "");
}

} // namespace

ListColumn DetailsColumn()
{
    return {"                                            Details", 500, false};
}

std::vector<ListColumn> ResultColumns(bool sizeRightAligned)
{
    // The order is a contract with ReadPropertiesRow, which reads the cells by index: 0 name, 1
    // type, 2 size, 3 and 4 the dates, 5 the ID. Moving a column here means changing the indexes
    // there.
    return {{"Name", 150, false},
            {"Type", 100, false},
            {"Size", 70, sizeRightAligned, ListColumnKind::Size},
            {"Created", 100, false, ListColumnKind::Date},
            {"Modified", 70, false, ListColumnKind::Date},
            {"ID", 70, false, ListColumnKind::Number}};
}

void ShowAdvanceControls(DialogSurface& s, bool visible)
{
    // Counts through the ids themselves, so the Advance controls must stay numbered without a gap
    // from the combo to the group box, and no unrelated control may take a number between them.
    for (int id = kIdFsCombo; id <= kIdAdvanceGroup; ++id)
        s.ShowControl(id, visible);
}

void SwitchPane(ScanSession& session, DialogSurface& s, Pane pane, PaneDirection direction)
{
    // Pairs without a branch, such as leaving SweepRun or entering SweepRange, change nothing. The
    // Advance controls follow the scan type at the moment of the call, so ScanType must not change
    // between entering the partition pane and leaving it.
    const bool advance = session.ScanType == 2;
    if (pane == Pane::Partitions && direction == PaneDirection::Enter) {
        ShowEnableTree(s, TreeRole::Device, false);
        s.ClearList();
        ShowScanTypeControls(s, false);
        ShowEnable(s, kIdSearchPartitions, true);
        ShowEnable(s, kIdBack, true);
        s.ShowControl(kIdScanTypeHelp, false);
        if (advance) {
            ShowAdvanceControls(s, true);
            // Needs session.Partitions filled already, which is why NextFromDriveStep reads the
            // partition tables before it enters this pane.
            PrefillRange(session, s);
            s.ShowControl(kIdScanControlHelp, true);
            ShowEnable(s, kIdNext, true);
        }
    } else if (pane == Pane::Partitions && direction == PaneDirection::Leave) {
        ShowEnableTree(s, TreeRole::Device, true);
        ShowEnableTree(s, TreeRole::Partition, false);
        s.ClearList();
        ShowScanTypeControls(s, true);
        ShowEnable(s, kIdSearchPartitions, false);
        ShowEnable(s, kIdBack, false);
        s.ShowControl(kIdScanTypeHelp, true);
        if (advance) {
            ShowAdvanceControls(s, false);
            s.ShowControl(kIdScanControlHelp, false);
        }
    } else if (pane == Pane::Explorer && direction == PaneDirection::Enter) {
        ShowEnableTree(s, TreeRole::Partition, false);
        s.ShowTree(TreeRole::Folder, true);
        // The folder tree is visible but takes no input while it is being filled. Whoever fills it
        // must enable it afterwards, as ShowLoadedSnapshot does.
        s.EnableTree(TreeRole::Folder, false);
        ToExplorerColumns(s, true);
        s.SetListGridLines(true);
    } else if (pane == Pane::Explorer && direction == PaneDirection::Leave) {
        ShowEnableTree(s, TreeRole::Partition, true);
        s.ShowTree(TreeRole::Folder, false);
        ShowEnable(s, kIdSearchPartitions, true);
        ToDetailsColumn(s);
    } else if (pane == Pane::SweepRun && direction == PaneDirection::Enter) {
        ShowAdvanceControls(s, false);
        s.SetControlText(kIdStatusLine, "");
        s.SetControlText(kIdInfoValue1, "");
        ResetProgress(s);
        ShowEnable(s, kIdSearchPartitions, false);
        // The partition tree is disabled but stays on screen, so the selection cannot change under
        // a running sweep; entering FoundFileSystems is what hides it.
        s.EnableTree(TreeRole::Partition, false);
        s.ShowControl(kIdScanControlHelp, false);
    } else if (pane == Pane::FoundFileSystems && direction == PaneDirection::Enter) {
        s.ShowControl(kIdInfoCaption1, false);
        s.SetControlText(kIdInfoValue1, "");
        s.SetControlText(kIdStatusLine, "");
        s.ClearList();
        ShowEnable(s, kIdBack, true);
        s.ShowTree(TreeRole::Partition, false);
        s.ShowTree(TreeRole::FoundFs, true);
        ResetProgress(s);
    } else if (pane == Pane::FoundExplorer && direction == PaneDirection::Enter) {
        ShowEnableTree(s, TreeRole::Partition, false);
        s.ShowTree(TreeRole::Folder, true);
        s.EnableTree(TreeRole::Folder, false);
        ShowEnableTree(s, TreeRole::FoundFs, false);
        ToExplorerColumns(s, false);
    } else if (pane == Pane::FoundExplorer && direction == PaneDirection::Leave) {
        s.ShowTree(TreeRole::Folder, false);
        ShowEnableTree(s, TreeRole::FoundFs, true);
        // The folder tree belongs to one found file system, so its entries, the control and the
        // stored root go together. A root of 0 means no tree; keeping the old item would leave the
        // session pointing into a destroyed one.
        EmptyFatLists(session);
        s.DestroyTree(TreeRole::Folder);
        session.TreeRootItems[static_cast<int>(TreeRole::Folder)] = 0;
        ToDetailsColumn(s);
    } else if (pane == Pane::SweepRange && direction == PaneDirection::Leave) {
        ShowEnableTree(s, TreeRole::Partition, true);
        ShowEnable(s, kIdSearchPartitions, true);
        s.ShowControl(kIdScanControlHelp, true);
        ToDetailsColumn(s);
        ShowAdvanceControls(s, true);
        ShowEnable(s, kIdNext, true);
    }
}

void SetInfoLabels(ScanSession& session, DialogSurface& s, int set)
{
    // Sets 0 to 4 follow the work: drive, partition, running mount, running sweep, found file
    // system; -1 blanks the panel and other numbers leave it alone. Sets 0 and 1 account for all
    // five rows themselves and so need no ClearPanel first.
    switch (set) {
    case -1: ClearPanel(s); break;
    case 0:
        Row(s, 0, "Model                  ");
        Row(s, 1, "Capacity              ");
        Row(s, 2, "Cylinders              ");
        Row(s, 3, "Head                   ");
        Row(s, 4, "Sectors Per Track ");
        StatusLine(s, false, "");
        break;
    case 1:
        Row(s, 0, "Partition Type  ");
        Row(s, 1, "Partition Start    ");
        Row(s, 2, "Partition End      ");
        Row(s, 3, "Partition Size     ");
        HideRow(s, 4);
        s.ShowControl(kIdStatusLine, false);
        break;
    case 2:
        // Sets 2 to 4 may use fewer rows than the set before them. Clearing first keeps the unused
        // ones hidden, such as rows 3 and 4 of a FAT sweep.
        ClearPanel(s);
        Row(s, 0, "Folder(s) Found    ");
        Row(s, 1, "File(s) Found      ");
        Row(s, 2, "Current Sector       ");
        Row(s, 3, "Last File/Folder       ");
        StatusLine(s, true, session.Volume.FsType != kFsNtfs ? "Mounting volume, please wait..." : "");
        break;
    case 3:
        ClearPanel(s);
        // The sweep has not found a volume yet, so the layout follows the type chosen for the
        // search, not Volume.FsType as in set 2.
        if (session.SelectedFsType == kFsNtfs) {
            Row(s, 0, "Boot Sector(s) Found    ", "0");
            Row(s, 1, "Index Entries Found  ", "0");
            Row(s, 2, "File(s) Found  ", "0");
            Row(s, 3, "Folder(s) Found       ", "0");
            Row(s, 4, "Current Sector        ");
        } else {
            Row(s, 0, "Boot Sector(s) Found    ", "0");
            Row(s, 1, "Folder(s) Found  ", "0");
            Row(s, 2, "Current Sector  ", "0");
        }
        StatusLine(s, true, "");
        break;
    case 4:
        ClearPanel(s);
        if (session.SelectedFsType == kFsNtfs) {
            Row(s, 0, "File System Start  ");
            Row(s, 1, "Sectors Per Cluster  ");
            Row(s, 2, "MFT Start  ");
            Row(s, 3, "MFT Mirror Start");
            Row(s, 4, "File System Size  ");
        } else {
            Row(s, 0, "File System Start  ");
            Row(s, 1, "Sectors Per Cluster  ");
            Row(s, 2, "File System Size  ");
        }
        StatusLine(s, true, "");
        break;
    default: break;
    }
}

} // namespace vesker
