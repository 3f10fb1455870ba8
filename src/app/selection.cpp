/*
 * Turns a click in the drive or partition tree into session state and then shows that state. The
 * session fields are written first because the display helpers read the choice back from the
 * session. Each successful selection ends by offering Next, which OnNext hides again.
 */
#include "app/selection.h"

#include <string>

#include "app/control_ids.h"
#include "app/dialog_surface.h"
#include "app/drive_list.h"
#include "app/partition_list.h"
#include "app/scan_session.h"

namespace vesker {

namespace {

void ShowNext(DialogSurface& s)
{
    s.EnableControl(kIdNext, true);
    s.ShowControl(kIdNext, true);
}

// The common tail of a partition or whole-drive selection: the Advance controls show the
// range, the panel the partition's figures.
void ShowSelectedRange(ScanSession& session, DialogSurface& s)
{
    const FsTypeCode fs = session.SelectedFsType;
    if (fs == kFsFat16 || fs == kFsFat32 || fs == kFsNtfs)
        s.SetComboSelection(kIdFsCombo, fs / 100 - 1);
    s.SetControlText(kIdStartSector, std::to_string(session.RangeStart));
    s.SetControlText(kIdEndSector, std::to_string(session.RangeEnd));
    ShowPartitionInfo(session, s);
    ShowNext(s);
}

} // namespace

void SelectDrive(ScanSession& session, DialogSurface& s, uint16_t index)
{
    // An index beyond the drive table leaves both session and window untouched, so Next is not
    // offered for it.
    if (index >= kMaxDrives)
        return;
    session.DriveIndex = index;
    ShowDriveInfo(session, s, index);
    ShowNext(s);
}

void SelectPartition(ScanSession& session, DialogSurface& s, int row)
{
    if (row < 0 || row >= kMaxPartitions)
        return;
    const PartitionEntry& p = session.Partitions[static_cast<size_t>(row)];
    session.SelectedFsType = p.fsType;
    session.RangeStart = p.start;
    session.RangeLength = p.sectorCount;
    session.RangeEnd = p.start + p.sectorCount - 1;
    session.SelectedPartition = static_cast<int16_t>(row);
    ShowSelectedRange(session, s);
}

void SelectWholeDisk(ScanSession& session, DialogSurface& s)
{
    // A whole drive has no file-system type of its own, so FAT32 is preset, as in PrefillRange; in
    // an advance scan the user can still change it in the combo before Next.
    session.SelectedFsType = kFsFat32;
    session.RangeStart = 0;
    session.SelectedPartition = 0;
    const uint64_t total = WholeDriveSectors(session);
    session.RangeLength = total;
    session.RangeEnd = total;
    ShowSelectedRange(session, s);
}

} // namespace vesker
