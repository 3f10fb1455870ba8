/*
 * Formats the size of a file system the sweep found, and makes a chosen one the session's current
 * volume.
 */
#include "scan/found_fs.h"

#include "scan/sweep_session.h"

namespace vesker {

std::string FoundFsSizeText(const VolumeParams& p)
{
    if (p.FsType != kFsNtfs && p.VolumeEnd == 0)
        return "Unknown";
    // Positions are in 512-byte sectors, 2048 to the MB, rounded down: 204799 sectors give "99
    // MB".
    return std::to_string((p.VolumeEnd - p.ClusterBase) / 2048u) + " MB";
}

bool UseFoundFileSystem(SweepSession& session, size_t index)
{
    const auto& list = session.Sweep.FoundFsList;
    if (index >= list.size())
        return false;
    // Counted from 1 to match FsNumber, where 0 marks a record not settled yet.
    session.FoundFsPosition = static_cast<int16_t>(index + 1);

    const VolumeParams& f = list[index].Params;
    VolumeParams& v = session.Volume;
    v.FsType = f.FsType;
    v.SectorsPerFat = f.SectorsPerFat;
    v.SectorsPerCluster = f.SectorsPerCluster;
    v.ClusterBase = f.ClusterBase;
    v.VolumeEnd = f.VolumeEnd;
    // Fields of the other family keep their earlier values, so FsType decides which ones count.
    if (f.FsType == kFsNtfs) {
        v.MftStart = f.MftStart;
        v.MftMirrorStart = f.MftMirrorStart;
        v.IndexBufferSectors = f.IndexBufferSectors;
    } else {
        v.RootDirSectors = f.RootDirSectors;
        v.RootDirStart = f.RootDirStart;
        v.ReservedSectors = f.ReservedSectors;
        v.FirstFatStart = f.FirstFatStart;
        v.SecondFatStart = f.SecondFatStart;
    }
    return true;
}

} // namespace vesker
