// Walks of the file allocation table (FAT12: 12-bit entries packed two in three bytes; FAT16: 256 16-bit entries per sector; FAT32: 128 32-bit
// entries per sector, not masked to 28 bits). A walk ends at a free or end value (FAT32: below 2
// or at least 0x0FFFFFFF; FAT16: below 2 or 0xFFFF; FAT12: below 2 or at least 0xFF7), at a FAT start of 0, at a failed read, or at
// its length limit, which is also what ends a file's chain that loops; a directory's chain runs
// to its end, bounded by the volume's clusters, and ends at a cluster it already holds. The sector of the last entry
// read is kept, so a contiguous chain costs one read per FAT sector rather than per cluster.
#include "fat/fat_chain.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "disk/sector_reader.h"
#include "model/mount_session.h"
#include "volume/le_bytes.h"

namespace vesker {
namespace {

class FatReader {
public:
    FatReader(MountSession& session, uint64_t fatStart) : session_(session), fatStart_(fatStart) {}

    // The entry of cluster cur; false when the FAT sector cannot be read.
    bool Next(uint32_t cur, uint32_t& next)
    {
        if (session_.Volume.FsType == kFsFat12)
            return Next12(cur, next);
        const bool fat32 = session_.Volume.FsType == kFsFat32;
        const uint32_t perSector = fat32 ? 128 : 256;
        const uint64_t sector = fatStart_ + cur / perSector;
        if (!cached_ || sector != cachedSector_) {
            cached_ = false;
            if (ReadSectors(session_, sector, 1, buffer_) != 1)
                return false;
            cached_ = true;
            cachedSector_ = sector;
        }
        const uint32_t i = cur % perSector;
        next = fat32 ? Le32(buffer_, i * 4) : Le16(buffer_, i * 2);
        return true;
    }

private:
    // FAT12: entry n is the 12 bits at byte n * 3 / 2 (the low ones for an even n, the high ones
    // for an odd n), so an entry may straddle two FAT sectors.
    bool Next12(uint32_t cur, uint32_t& next)
    {
        const uint64_t offset = uint64_t {cur} * 3 / 2;
        uint8_t lo = 0;
        uint8_t hi = 0;
        if (!Byte12(offset, lo) || !Byte12(offset + 1, hi))
            return false;
        const uint32_t pair = lo | (uint32_t {hi} << 8);
        next = (cur & 1) != 0 ? pair >> 4 : pair & 0xFFF;
        return true;
    }

    bool Byte12(uint64_t offset, uint8_t& out)
    {
        const uint64_t sector = fatStart_ + offset / 512;
        if (!cached_ || sector != cachedSector_) {
            cached_ = false;
            if (ReadSectors(session_, sector, 1, buffer_) != 1)
                return false;
            cached_ = true;
            cachedSector_ = sector;
        }
        out = buffer_[offset % 512];
        return true;
    }

    MountSession& session_;
    uint64_t fatStart_;
    uint8_t buffer_[512];
    uint64_t cachedSector_ = 0;
    bool cached_ = false;
};

bool EndsChain(FsTypeCode fs, uint32_t next)
{
    if (fs == kFsFat32)
        return next < 2 || next >= 0x0FFFFFFFu;
    // FAT12: 0xFF7 marks a bad cluster, 0xFF8 and up the end of a chain.
    if (fs == kFsFat12)
        return next < 2 || next >= 0xFF7u;
    return next < 2 || next == 0xFFFFu;
}

bool IsFat(FsTypeCode fs)
{
    return IsFatFamily(fs);
}

} // namespace

void FollowDirectoryChain(MountSession& session, uint32_t firstCluster)
{
    std::vector<uint32_t>& chain = session.Fat.ClusterChain;
    chain.clear();
    const FsTypeCode fs = session.Volume.FsType;
    if (!IsFat(fs))
        return;
    chain.push_back(firstCluster);
    const uint64_t fatStart = session.Volume.FirstFatStart;
    if (fatStart == 0)
        return;
    // A directory may be as long as the volume has clusters; a number past the volume's last
    // cluster cannot be one of its clusters, and a cluster met again means the chain loops
    // (its entries would be listed again).
    const uint32_t limit = VolumeClusterLimit(session);
    std::unordered_set<uint32_t> seen {firstCluster};
    FatReader fat(session, fatStart);
    uint32_t cur = firstCluster;
    while (limit == 0 || chain.size() < limit) {
        uint32_t next = 0;
        if (!fat.Next(cur, next) || EndsChain(fs, next) || (limit != 0 && next >= limit))
            break;
        if (!seen.insert(next).second)
            break;
        chain.push_back(next);
        cur = next;
    }
}

void FollowChain(MountSession& session, uint32_t firstCluster, uint32_t n, int fatCopy, StopToken stop, StopToken skip)
{
    std::vector<uint32_t>& chain = session.Fat.ClusterChain;
    chain.clear();
    const FsTypeCode fs = session.Volume.FsType;
    if (!IsFat(fs))
        return;
    chain.push_back(firstCluster);
    const uint64_t fatStart = fatCopy == 2 ? session.Volume.SecondFatStart : session.Volume.FirstFatStart;
    if (fatStart == 0)
        return;
    FatReader fat(session, fatStart);
    const uint64_t limit = static_cast<uint64_t>(n) + 1;
    uint32_t cur = firstCluster;
    while (!stop.Requested() && !skip.Requested()) {
        uint32_t next = 0;
        if (!fat.Next(cur, next) || EndsChain(fs, next))
            break;
        chain.push_back(next);
        if (chain.size() >= limit)
            break;
        cur = next;
    }
}

uint32_t VolumeClusterLimit(const MountSession& session)
{
    const VolumeParams& v = session.Volume;
    if (!IsFat(v.FsType) || v.SectorsPerCluster == 0)
        return 0;
    uint64_t limit = 0;
    if (v.SectorsPerFat > 0)
        limit = v.FsType == kFsFat12 ? uint64_t {v.SectorsPerFat} * 512 * 2 / 3
                                     : uint64_t {v.SectorsPerFat} * (v.FsType == kFsFat32 ? 128u : 256u);
    const uint64_t end = v.VolumeEnd != 0 ? v.VolumeEnd : session.RangeEnd;
    if (end > v.ClusterBase) {
        // Cluster c lies in sectors ClusterBase + c * spc up to one before the next cluster.
        const uint64_t fits = (end - v.ClusterBase + 1) / v.SectorsPerCluster;
        limit = limit == 0 ? fits : std::min(limit, fits);
    }
    return static_cast<uint32_t>(std::min<uint64_t>(limit, 0xFFFFFFFFu));
}

DeletedClusters FollowDeletedClusters(MountSession& session, uint32_t firstCluster, uint32_t n, bool passAllocated,
                                      StopToken stop, StopToken skip)
{
    DeletedClusters result;
    std::vector<uint32_t>& chain = session.Fat.ClusterChain;
    chain.clear();
    if (!IsFat(session.Volume.FsType) || n == 0)
        return result;
    const uint32_t limit = VolumeClusterLimit(session);
    if (limit != 0 && firstCluster >= limit) {
        result.PastVolume = true;
        return result;
    }
    chain.reserve(n);
    chain.push_back(firstCluster);
    const uint64_t fatStart = session.Volume.FirstFatStart;
    FatReader fat(session, fatStart);
    uint32_t cur = firstCluster;
    while (chain.size() < n && !stop.Requested() && !skip.Requested()) {
        if (cur == 0xFFFFFFFFu || (limit != 0 && cur + 1 >= limit)) {
            result.PastVolume = true;
            break;
        }
        ++cur;
        if (passAllocated && fatStart != 0) {
            uint32_t entry = 0;
            const uint32_t mask = session.Volume.FsType == kFsFat32 ? 0x0FFFFFFFu : 0xFFFFu;
            if (fat.Next(cur, entry) && (entry & mask) != 0) {
                result.PassedAllocated = true;
                continue;
            }
        }
        chain.push_back(cur);
    }
    return result;
}

} // namespace vesker
