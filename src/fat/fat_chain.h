// Cluster-chain walks over the file allocation table of the mounted FAT volume. Both fill
// session.Fat.ClusterChain (emptied first) and read Volume (FsType, FirstFatStart, SecondFatStart).
#pragma once
#include <cstdint>

#include "disk/progress.h"

namespace vesker {

struct MountSession;

// A directory's clusters from FAT copy 1, at most 100 of them. Empty for a non-FAT FsType.
void FollowDirectoryChain(MountSession& session, uint32_t firstCluster);

// A file's clusters from FAT copy fatCopy (1 or 2), at most n + 1 of them: a chain exactly as long
// as the file needs holds n clusters, a longer one is cut at n + 1. Stops early when stop or
// skip (the recovery's requests) is set.
void FollowChain(MountSession& session, uint32_t firstCluster, uint32_t n, int fatCopy, StopToken stop, StopToken skip);

} // namespace vesker
