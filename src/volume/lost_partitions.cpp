// Lost-partition search over boot sectors.
//
// Partitions are normally put at the start of a cylinder's second track (one track gap) or at
// the start of a cylinder, so the search reads at most two sectors per cylinder: base + 63, and
// base only when base + 63 carries no 0x55 0xAA signature. A candidate is classified by a few
// bytes only (FsTypeFromShortMarks); its sector count is the one its boot sector gives
// (BootSectorSectors); an unreadable sector counts as one without the signature.
#include "volume/lost_partitions.h"

#include <array>

#include "disk/sector_reader.h"
#include "volume/boot_sector.h"
#include "volume/volume_session.h"

namespace vesker {
namespace {

constexpr uint32_t kGridSectorsPerTrack = 63;
constexpr uint32_t kGridHeads = 255;

using Sector = std::array<uint8_t, 512>;

// Reads one sector; true when it carries the boot signature. A failed read leaves zeros.
bool ReadSigned(VolumeSession& session, uint64_t lba, Sector& sector)
{
    sector.fill(0);
    ReadSectors(session, lba, 1, sector.data());
    return HasBootSignature(sector.data());
}

} // namespace

EngineError FindLostPartitions(VolumeSession& session, bool advanceScan, ProgressSink& progress, StopToken stop,
                               const std::function<void(int row)>& onRow)
{
    session.PartitionCount = 0;

    const DriveInfo& drive = session.Drives[session.DriveIndex < kMaxDrives ? session.DriveIndex : 0];
    uint32_t cylinders = drive.cylinders;
    uint32_t heads = drive.heads;
    if (drive.sectorsPerTrack != kGridSectorsPerTrack) {
        // Drives that report another track size are searched on the usual 255 x 63 grid.
        cylinders = (drive.sectorsPerTrack * drive.heads * drive.cylinders) / (kGridHeads * kGridSectorsPerTrack);
        heads = kGridHeads;
    }

    Sector sector {};
    int shown = -1;
    for (uint32_t i = 0; i < cylinders; ++i) {
        if (stop.Requested())
            break;
        const int percent = CappedPercent(i, cylinders);
        if (percent != shown) {
            progress.Percent(percent);
            shown = percent;
        }
        const uint64_t base = uint64_t {i} * heads * kGridSectorsPerTrack;
        uint64_t candidate = base + kGridSectorsPerTrack;
        if (!ReadSigned(session, candidate, sector)) {
            candidate = base;
            if (!ReadSigned(session, candidate, sector))
                continue;
        }
        const FsTypeCode type = FsTypeFromShortMarks(sector.data());
        if (type == 0)
            continue;

        const int index = session.PartitionCount;
        PartitionEntry& row = session.Partitions[static_cast<size_t>(index)];
        row = PartitionEntry {};
        row.start = candidate;
        row.sectorCount = BootSectorSectors(sector.data(), type);
        row.fsType = type;
        ++session.PartitionCount;
        if (onRow)
            onRow(index);
        if (session.PartitionCount >= kMaxPartitions)
            break;
    }

    if (session.PartitionCount == 0)
        return {ErrorKind::BadInput, advanceScan ? kNoPartitionAdvanceMessage : kNoPartitionStandardMessage};
    return {};
}

} // namespace vesker
