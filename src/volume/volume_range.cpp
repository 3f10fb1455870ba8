/*
 * Copies one listed partition's type and sector range into the session as the volume to scan, and
 * leaves the session untouched when the row is rejected.
 */
#include "volume/volume_range.h"

namespace vesker {

bool SelectPartitionRange(VolumeSession& session, int row)
{
    if (row < 0 || row >= session.PartitionCount || row >= kMaxPartitions)
        return false;
    const PartitionEntry& p = session.Partitions[static_cast<size_t>(row)];
    session.SelectedFsType = p.fsType;
    session.RangeStart = p.start;
    session.RangeLength = p.sectorCount;
    // The end is inclusive: start 63 with 112392 sectors gives 112454.
    session.RangeEnd = p.start + p.sectorCount - 1;
    session.SelectedPartition = static_cast<int16_t>(row);
    return true;
}

} // namespace vesker
