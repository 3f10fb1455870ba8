// Cluster-chain walks over the file allocation table of the mounted FAT volume. Both fill
// session.Fat.ClusterChain (emptied first) and read Volume (FsType, FirstFatStart, SecondFatStart).
#pragma once
#include <cstdint>

#include "disk/progress.h"

namespace vesker {

struct MountSession;

// A directory's clusters from FAT copy 1, to the end of its chain: a cluster met again or one
// past the volume (VolumeClusterLimit) ends it. Empty for a non-FAT FsType.
void FollowDirectoryChain(MountSession& session, uint32_t firstCluster);

// A file's clusters from FAT copy fatCopy (1 or 2), at most n + 1 of them: a chain exactly as long
// as the file needs holds n clusters, a longer one is cut at n + 1. Stops early when stop or
// skip (the recovery's requests) is set.
void FollowChain(MountSession& session, uint32_t firstCluster, uint32_t n, int fatCopy, StopToken stop, StopToken skip);

// How a deleted file's clusters were gathered by FollowDeletedClusters.
struct DeletedClusters {
    bool PassedAllocated = false; // clusters in use were passed over: the data is a reconstruction
    bool PastVolume = false;      // the clusters needed run past the volume's last one: cut there
};

// One past the highest cluster number of the volume: the smaller of what FAT copy 1 can map and
// what fits before the volume's end (VolumeEnd, else RangeEnd, as the last sector). 0 when the
// volume gives no bound.
uint32_t VolumeClusterLimit(const MountSession& session);

// A deleted file's clusters (its chain is zeroed) rebuilt into session.Fat.ClusterChain:
// firstCluster, then the next clusters in order whose FAT copy 1 entry is free, passing over
// those in use, until n are held or the volume ends. With passAllocated false every cluster is
// taken in turn (the contiguous rule); the volume's end cuts both. An entry that cannot be read
// counts as free. Stops early when stop or skip is set.
DeletedClusters FollowDeletedClusters(MountSession& session, uint32_t firstCluster, uint32_t n, bool passAllocated,
                                      StopToken stop, StopToken skip);

} // namespace vesker
