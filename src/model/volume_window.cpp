/*
 * Derives a half-open sector range from the volume's parameters, the session's range and the
 * drive's size, and measures file sizes against it.
 */
#include "model/volume_window.h"

#include <algorithm>

#include "model/mount_session.h"

namespace vesker {

SectorWindow MountedVolumeWindow(const MountSession& session)
{
    const VolumeParams& v = session.Volume;
    const uint64_t driveSectors = session.DriveHandle ? session.DriveHandle->SizeBytes() / 512 : 0;
    // No end known and no drive to bound it (a snapshot read alone): every sector number.
    const uint64_t unbounded = uint64_t {1} << 53;
    SectorWindow w;
    // A first FAT at 2080 with 32 reserved sectors gives 2048; with more reserved than that, start
    // stays 0 instead of wrapping.
    uint64_t start = 0;
    if (v.FsType == kFsNtfs)
        start = v.ClusterBase;
    else if (v.FirstFatStart >= v.ReservedSectors)
        start = v.FirstFatStart - v.ReservedSectors;
    w.First = std::min<uint64_t>(start, session.RangeStart);
    const uint64_t last = v.VolumeEnd != 0 ? v.VolumeEnd : session.RangeEnd;
    w.End = last != 0 ? last + 1 : unbounded;
    if (driveSectors != 0)
        w.End = std::min(w.End, driveSectors);
    // A start beyond the drive's end gives an empty window, in which no size above 0 fits.
    if (w.End < w.First)
        w.End = w.First;
    return w;
}

bool SizeBeyondVolume(const SectorWindow& window, uint64_t size)
{
    return size > window.Bytes();
}

} // namespace vesker
