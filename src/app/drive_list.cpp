/*
 * Fills the device tree and the drive information labels from the session's drive table.
 * EnumerateDrives runs EnumerateDrivesFrom on the system's own folders; that refreshes the table
 * first, then adds a tree item per row with DriveDetail's text beside it. ShowDriveInfo reads the
 * same table later, by row index, so it shows what the last listing left there.
 */
#include "app/drive_list.h"

#include <cstdio>

#include "app/control_ids.h"
#include "app/dialog_surface.h"
#include "app/scan_session.h"
#include "disk/drive_enum.h"
#include "views/device_item.h"

namespace vesker {

std::string DriveDetail(const DriveInfo& d)
{
    // The device path as it stands; an image by its file name.
    std::string where = d.path;
    // A path outside /dev/ loses its folders: /home/disks/a.img becomes a.img. One without a slash
    // stays whole.
    if (where.rfind("/dev/", 0) != 0)
        if (const auto slash = where.find_last_of('/'); slash != std::string::npos)
            where = where.substr(slash + 1);
    if (d.sizeBytes == 0)
        return where;
    static const char* const units[] = {"KiB", "MiB", "GiB", "TiB", "PiB"};
    double value = static_cast<double>(d.sizeBytes);
    // -1 stands for plain bytes, and each division moves one unit up: 1023 stays "1023 bytes",
    // 1536 becomes "1.5 KiB". The bound of 4 keeps the index inside the five units, so larger
    // sizes stay in PiB.
    int unit = -1;
    while (value >= 1024.0 && unit < 4) {
        value /= 1024.0;
        ++unit;
    }
    char size[32];
    if (unit < 0)
        std::snprintf(size, sizeof size, "%llu bytes", static_cast<unsigned long long>(d.sizeBytes));
    else
        std::snprintf(size, sizeof size, "%.1f %s", value, units[unit]);
    return where + " \u00b7 " + size;
}

void EnumerateDrivesFrom(ScanSession& session, DialogSurface& surface, TreeItem rootItem,
                         const std::vector<std::string>& imagePaths, const std::string& sysBlockDir,
                         const std::string& devDir)
{
    ListDrivesFrom(session, imagePaths, sysBlockDir, devDir);
    for (uint16_t i = 0; i < session.DriveCount; ++i) {
        const TreeItem item =
            InsertDeviceItem(session, surface, TreeRole::Device, DriveItemText(i), rootItem);
        surface.SetTreeItemDetail(TreeRole::Device, item, DriveDetail(session.Drives[i]));
    }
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
    // Without a byte size the sector count serves: 2048 sectors of 512 bytes make one MiB, so 4096
    // sectors show as 2. Both divisions round down.
    const uint64_t megabytes = d.sizeBytes != 0 ? d.sizeBytes / (1024 * 1024) : d.totalSectors / 2048;
    surface.SetControlText(kIdInfoValue2, std::to_string(megabytes) + " MB ( Approx )");
    surface.SetControlText(kIdInfoValue3, std::to_string(d.cylinders));
    surface.SetControlText(kIdInfoValue4, std::to_string(d.heads));
    surface.SetControlText(kIdInfoValue5, std::to_string(d.sectorsPerTrack));
}

} // namespace vesker
