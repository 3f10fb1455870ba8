// Lost-partition search over boot sectors.
//
// Partitions are normally put at the start of a cylinder's second track (one track gap) or at
// the start of a cylinder, so the search reads at most two sectors per cylinder: base + 63, and
// base only when base + 63 carries no 0x55 0xAA signature. A candidate is classified by a few
// bytes only ("32" at 85, "16" at 57, "NTFS" at 3); nothing else of it is trusted, and an
// unreadable sector counts as one without the signature.
#include "volume/lost_partitions.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "app/control_ids.h"
#include "app/dialog_surface.h"
#include "app/menu_state.h"
#include "app/messages.h"
#include "app/quick_help.h"
#include "app/scan_session.h"
#include "disk/sector_reader.h"
#include "views/device_item.h"
#include "volume/le_bytes.h"

namespace vesker {
namespace {

constexpr uint32_t kGridSectorsPerTrack = 63;
constexpr uint32_t kGridHeads = 255;

using Sector = std::array<uint8_t, 512>;

// Reads one sector; true when it carries the boot signature. A failed read leaves zeros.
bool ReadSigned(ScanSession& session, uint32_t lba, Sector& sector)
{
    sector.fill(0);
    ReadSectors(session, lba, 1, sector.data());
    return sector[510] == 0x55 && sector[511] == 0xAA;
}

FsTypeCode Classify(const Sector& s)
{
    if (s[85] == '3' && s[86] == '2')
        return kFsFat32;
    if (s[57] == '1' && s[58] == '6')
        return kFsFat16;
    if (std::memcmp(s.data() + 3, "NTFS", 4) == 0)
        return kFsNtfs;
    return 0;
}

const char* FsName(FsTypeCode code)
{
    switch (code) {
    case kFsFat32: return "FAT32";
    case kFsFat16: return "FAT16";
    default: return "NTFS";
    }
}

} // namespace

void SearchLostPartitions(ScanSession& session, DialogSurface& ui)
{
    SetMenuState(session, ui, 0);
    SetQuickHelp(ui, QuickHelp::PartitionSearchStarts);
    session.StopRequested = 0;
    for (int id : {kIdBack, kIdNext, kIdSearchPartitions}) {
        ui.EnableControl(id, false);
        ui.ShowControl(id, false);
    }
    ui.EnableTree(TreeRole::Partition, false);
    ui.EnableControl(kIdStop, true);
    ui.ShowControl(kIdStop, true);
    ui.SetControlText(kIdStatusLine, "Searching For Partitions");
    ui.ShowControl(kIdStatusLine, true);

    for (int i = 0; i < session.PartitionCount && i < kMaxPartitions; ++i)
        if (session.Partitions[static_cast<size_t>(i)].treeItem != 0)
            ui.DeleteTreeItem(TreeRole::Partition, session.Partitions[static_cast<size_t>(i)].treeItem);
    ui.ShowControl(kIdProgress, true);
    session.PartitionCount = 0;

    const DriveInfo& drive = session.Drives[session.DriveIndex < kMaxDrives ? session.DriveIndex : 0];
    uint32_t cylinders = drive.cylinders;
    uint32_t heads = drive.heads;
    if (drive.sectorsPerTrack != kGridSectorsPerTrack) {
        // Drives that report another track size are searched on the usual 255 x 63 grid.
        cylinders = (drive.sectorsPerTrack * drive.heads * drive.cylinders) / (kGridHeads * kGridSectorsPerTrack);
        heads = kGridHeads;
    }

    const TreeItem root = session.TreeRootItems[static_cast<int>(TreeRole::Partition)];
    Sector sector{};
    int shown = -1;
    for (uint32_t i = 0; i < cylinders; ++i) {
        if (session.StopRequested)
            break;
        const int percent = static_cast<int>(std::min<uint64_t>(uint64_t{i} * 100 / cylinders, 99));
        if (percent != shown) {
            ui.SetProgress(percent);
            shown = percent;
        }
        const uint32_t base = i * heads * kGridSectorsPerTrack;
        uint32_t candidate = base + kGridSectorsPerTrack;
        if (!ReadSigned(session, candidate, sector)) {
            candidate = base;
            if (!ReadSigned(session, candidate, sector))
                continue;
        }
        const FsTypeCode type = Classify(sector);
        if (type == 0)
            continue;

        PartitionEntry& row = session.Partitions[static_cast<size_t>(session.PartitionCount)];
        row.start = candidate;
        row.sectorCount = Le32(sector.data() + (type == kFsNtfs ? 40 : 32));
        row.fsType = type;
        const std::string label =
            "Partition " + std::to_string(session.PartitionCount + 1) + " - " + FsName(type);
        row.treeItem = InsertDeviceItem(session, ui, TreeRole::Partition, label, root);
        ui.ExpandTreeItem(TreeRole::Partition, root);
        ++session.PartitionCount;
        if (session.PartitionCount >= kMaxPartitions)
            break;
    }

    ui.SetProgress(0);
    ui.ShowControl(kIdProgress, false);
    ui.SetControlText(kIdStatusLine, "");
    ui.ShowControl(kIdStatusLine, false);

    if (session.PartitionCount == 0)
        ShowMessage(session, ui, kMessageError,
                    session.ScanType == 2 ? kNoPartitionAdvanceMessage : kNoPartitionStandardMessage);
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
    session.StopRequested = 0;
    SetQuickHelp(ui, QuickHelp::PartitionStep);
    SetMenuState(session, ui, 1);
}

} // namespace vesker
