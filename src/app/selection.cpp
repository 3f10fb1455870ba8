#include "app/selection.h"

#include <string>

#include "app/control_ids.h"
#include "app/dialog_surface.h"
#include "app/scan_session.h"
#include "disk/drive_enum.h"
#include "volume/partition_table.h"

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

std::string SizeInMegabytes(uint32_t volumeEnd, uint32_t clusterBase)
{
    return std::to_string(static_cast<uint32_t>(volumeEnd - clusterBase) / 2048) + " MB";
}

} // namespace

void SelectDrive(ScanSession& session, DialogSurface& s, uint16_t index)
{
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
    session.SelectedFsType = kFsFat32;
    session.RangeStart = 0;
    session.SelectedPartition = 0;
    const uint32_t total = session.DriveIndex < kMaxDrives ? session.Drives[session.DriveIndex].totalSectors : 0;
    session.RangeLength = total;
    session.RangeEnd = total;
    ShowSelectedRange(session, s);
}

void SelectFoundFileSystem(ScanSession& session, DialogSurface& s, TreeItem key)
{
    s.ClearList();
    const auto& list = session.Sweep.FoundFsList;
    int16_t position = 0;
    const FoundFileSystem* found = nullptr;
    for (const FoundFileSystem& fs : list) {
        ++position;
        if (fs.TreeItem == key) {
            found = &fs;
            break;
        }
    }
    if (!found)
        return;
    ShowNext(s);
    session.FoundFsPosition = position;

    const VolumeParams& from = found->Params;
    VolumeParams& v = session.Volume;
    v.FsType = from.FsType;
    v.SectorsPerFat = from.SectorsPerFat;
    v.SectorsPerCluster = from.SectorsPerCluster;
    v.ClusterBase = from.ClusterBase;
    v.VolumeEnd = from.VolumeEnd;
    const bool ntfs = from.FsType == kFsNtfs;
    if (ntfs) {
        v.MftStart = from.MftStart;
        v.MftMirrorStart = from.MftMirrorStart;
        v.IndexBufferSectors = from.IndexBufferSectors;
    } else {
        v.RootDirSectors = from.RootDirSectors;
        v.RootDirStart = from.RootDirStart;
        v.ReservedSectors = from.ReservedSectors;
        v.FirstFatStart = from.FirstFatStart;
        v.SecondFatStart = from.SecondFatStart;
    }

    s.SetControlText(kIdInfoValue1, std::to_string(v.ClusterBase));
    s.SetControlText(kIdInfoValue2, std::to_string(v.SectorsPerCluster));
    if (ntfs) {
        s.SetControlText(kIdInfoValue3, std::to_string(v.MftStart));
        s.SetControlText(kIdInfoValue4, std::to_string(v.MftMirrorStart));
        s.SetControlText(kIdInfoValue5, SizeInMegabytes(v.VolumeEnd, v.ClusterBase));
    } else {
        s.SetControlText(kIdInfoValue3, v.VolumeEnd == 0 ? std::string("Unknown")
                                                         : SizeInMegabytes(v.VolumeEnd, v.ClusterBase));
    }
}

} // namespace vesker
