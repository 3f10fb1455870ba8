/*
 * Turns the partition rows kept in the session into items of the partition tree, and fills the
 * information panel for the selected range. On a table read the engine fills Partitions and
 * PartitionCount first, then the items are inserted, then errors are reported. Each row keeps the
 * handle of its item, and the lost partition search uses these handles to remove the old items
 * before new rows arrive. That search runs as a job body and sets up its own Stop, bar and status
 * line around the engine call.
 */
#include "app/partition_list.h"

#include <type_traits>

#include "app/control_ids.h"
#include "app/job_runner.h"
#include "app/dialog_surface.h"
#include "app/menu_state.h"
#include "app/messages.h"
#include "app/quick_help.h"
#include "app/scan_session.h"
#include "app/surface_progress.h"
#include "disk/sector_reader.h"
#include "views/device_item.h"
#include "volume/boot_sector.h"
#include "volume/lost_partitions.h"
#include "volume/partition_table.h"

namespace vesker {

// The volume layer keeps the row's tree item as a plain number; it must stay a TreeItem.
static_assert(std::is_same_v<decltype(PartitionEntry::treeItem), TreeItem>);

namespace {

// Both limits matter: PartitionCount ends the rows in use, and kMaxPartitions keeps the index
// within the bound even if the count is larger.
void InsertItems(ScanSession& session, DialogSurface& surface, TreeItem rootItem)
{
    for (int i = 0; i < session.PartitionCount && i < kMaxPartitions; ++i)
        InsertPartitionItem(session, surface, rootItem, i);
}

void ShowNotice(ScanSession& session, DialogSurface& surface, const EngineError& error)
{
    if (error)
        ShowMessage(session, surface, kMessageError, error.Message);
}

} // namespace

// Rows count from 0 and labels from 1, so row 0 reads "Partition 1 - " and the type name.
std::string PartitionLabel(int row, FsTypeCode fs)
{
    return "Partition " + std::to_string(row + 1) + " - " + FsTypeName(fs);
}

// The row must already be filled and within Partitions, as the index is not checked here. Storing
// the handle in the row is what lets SearchLostPartitions delete the item later.
void InsertPartitionItem(ScanSession& session, DialogSurface& surface, TreeItem rootItem, int row)
{
    PartitionEntry& p = session.Partitions[static_cast<size_t>(row)];
    p.treeItem = InsertDeviceItem(session, surface, TreeRole::Partition, PartitionLabel(row, p.fsType), rootItem);
    surface.ExpandTreeItem(TreeRole::Partition, rootItem);
}

// Rows read before an error still get their items, and the message follows them. The result is the
// row count, so it does not tell whether an error occurred.
int ReadPartitionTable(ScanSession& session, DialogSurface& surface, TreeItem rootItem, uint32_t tableSector)
{
    const EngineError error = ReadTableRows(session, tableSector);
    InsertItems(session, surface, rootItem);
    ShowNotice(session, surface, error);
    return session.PartitionCount;
}

int ReadPartitionTables(ScanSession& session, DialogSurface& surface, TreeItem rootItem)
{
    const EngineError error = ReadPartitionRows(session);
    InsertItems(session, surface, rootItem);
    ShowNotice(session, surface, error);
    if (session.PartitionTableFromBackup)
        ShowMessage(session, surface, kMessageInfo, kGptFromBackupNotice);
    return session.PartitionCount;
}

// The size from DriveSectors wins when it is not 0; otherwise the drive table's figure is used. An
// index outside that table gives 0, meaning no size is known.
uint64_t WholeDriveSectors(const ScanSession& session)
{
    if (const uint64_t sectors = DriveSectors(session))
        return sectors;
    return session.DriveIndex < kMaxDrives ? session.Drives[session.DriveIndex].totalSectors : 0;
}

void ShowPartitionInfo(ScanSession& session, DialogSurface& surface)
{
    if (session.WizardStep != 1)
        return;
    surface.SetControlText(kIdInfoCaption1, "Partition Type  ");
    const FsTypeCode fs = session.SelectedFsType;
    if (IsFatFamily(fs) || fs == kFsNtfs)
        surface.SetControlText(kIdInfoValue1, FsTypeName(fs));
    surface.SetControlText(kIdInfoCaption2, "Partition Start    ");
    // Sector numbers count 512-byte units on every disk, as the range fields and the command
    // line do; a disk of larger sectors would otherwise read as if its own were meant.
    const std::string unit = session.SectorBytes > 512 ? " (512-byte units)" : "";
    surface.SetControlText(kIdInfoValue2, std::to_string(session.RangeStart) + unit);
    surface.SetControlText(kIdInfoCaption3, "Partition End      ");
    surface.SetControlText(kIdInfoValue3, std::to_string(session.RangeEnd) + unit);
    surface.SetControlText(kIdInfoCaption4, "Partition Size     ");
    // 2048 units of 512 bytes make 1 MB and the division rounds down: 206847 units show as 100 MB,
    // 2047 as 0 MB.
    surface.SetControlText(kIdInfoValue4, std::to_string(session.RangeLength / 2048) + " MB ( Approx )");
}

void SearchLostPartitions(ScanSession& session, DialogSurface& ui)
{
    SetMenuState(session, ui, 0);
    SetQuickHelp(ui, QuickHelp::PartitionSearchStarts);
    TakeStop(session);
    for (int id : {kIdBack, kIdNext, kIdSearchPartitions}) {
        ui.EnableControl(id, false);
        ui.ShowControl(id, false);
    }
    ui.EnableTree(TreeRole::Partition, false);
    ui.EnableControl(kIdStop, true);
    ui.ShowControl(kIdStop, true);
    ui.SetControlText(kIdStatusLine, "Searching For Partitions");
    ui.ShowControl(kIdStatusLine, true);

    // This has to precede the search, which reports new rows of the same table. A handle of 0
    // marks a row with no item to delete.
    for (int i = 0; i < session.PartitionCount && i < kMaxPartitions; ++i)
        if (session.Partitions[static_cast<size_t>(i)].treeItem != 0)
            ui.DeleteTreeItem(TreeRole::Partition, session.Partitions[static_cast<size_t>(i)].treeItem);
    ui.ShowControl(kIdProgress, true);

    // Each row gets its item as it is found, so that a Stop pressed meanwhile keeps them.
    const TreeItem root = session.TreeRootItems[static_cast<int>(TreeRole::Partition)];
    SurfaceProgress progress(ui);
    // The callback runs inside the search, on the worker's thread, and the stop token watches the
    // same StopRequested flag that the Stop button sets.
    const EngineError error =
        FindLostPartitions(session, session.ScanType == 2, progress, StopToken(&session.StopRequested),
                           [&](int row) { InsertPartitionItem(session, ui, root, row); });

    ui.SetProgress(0);
    ui.ShowControl(kIdProgress, false);
    ui.SetControlText(kIdStatusLine, "");
    ui.ShowControl(kIdStatusLine, false);

    // Reported after the bar and status line are gone; rows found before the error keep their
    // items.
    ShowNotice(session, ui, error);
    // Next returns for scan type 2 alone; after other searches it stays hidden.
    if (session.ScanType == 2) {
        ui.EnableControl(kIdNext, true);
        ui.ShowControl(kIdNext, true);
    }
    for (int id : {kIdBack, kIdSearchPartitions}) {
        ui.EnableControl(id, true);
        ui.ShowControl(id, true);
    }
    ui.EnableControl(kIdStop, false);
    ui.ShowControl(kIdStop, false);
    ui.EnableTree(TreeRole::Partition, true);
    // Takes a Stop pressed during the search, so that the request does not outlast it.
    TakeStop(session);
    SetQuickHelp(ui, QuickHelp::PartitionStep);
    SetMenuState(session, ui, 1);
}

} // namespace vesker
