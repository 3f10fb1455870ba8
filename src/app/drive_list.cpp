#include "app/drive_list.h"

#include "app/control_ids.h"
#include "app/dialog_surface.h"
#include "app/scan_session.h"
#include "disk/drive_enum.h"
#include "views/device_item.h"

namespace vesker {

void EnumerateDrivesFrom(ScanSession& session, DialogSurface& surface, TreeItem rootItem,
                         const std::vector<std::string>& imagePaths, const std::string& sysBlockDir,
                         const std::string& devDir)
{
    ListDrivesFrom(session, imagePaths, sysBlockDir, devDir);
    for (uint16_t i = 0; i < session.DriveCount; ++i)
        InsertDeviceItem(session, surface, TreeRole::Device, "Storage Device" + std::to_string(i), rootItem);
    surface.ExpandTreeItem(TreeRole::Device, rootItem);
}

void EnumerateDrives(ScanSession& session, DialogSurface& surface, TreeItem rootItem,
                     const std::vector<std::string>& imagePaths)
{
    EnumerateDrivesFrom(session, surface, rootItem, imagePaths, "/sys/block", "/dev");
}

void ShowDriveInfo(ScanSession& session, DialogSurface& surface, uint16_t index)
{
    if (index >= kMaxDrives)
        return;
    const DriveInfo& d = session.Drives[index];
    surface.SetControlText(kIdInfoValue1, d.model);
    surface.SetControlText(kIdInfoValue2, std::to_string(d.totalSectors / 2048) + " MB ( Approx )");
    surface.SetControlText(kIdInfoValue3, std::to_string(d.cylinders));
    surface.SetControlText(kIdInfoValue4, std::to_string(d.heads));
    surface.SetControlText(kIdInfoValue5, std::to_string(d.sectorsPerTrack));
}

} // namespace vesker
