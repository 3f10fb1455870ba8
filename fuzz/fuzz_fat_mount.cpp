// The input is a whole disk (fuzz_disk.h). Every FAT partition the wizard lists is given the
// standard scan (volume parameters or the estimate, the mount, the folder tree, the root's
// listing); then every file's chain is walked in both FAT copies as the file writer walks it.
#include <cstddef>
#include <cstdint>

#include "fat/fat_chain.h"
#include "fuzz_disk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    vesker::EngineSession session;
    vesker::fuzz::OpenFuzzDisk(session, data, size);
    const int rows = vesker::fuzz::ListFuzzPartitions(session, true);
    for (int row = 0; row < rows; ++row) {
        const vesker::FsTypeCode fs = session.Partitions[static_cast<size_t>(row)].fsType;
        if (fs != vesker::kFsFat16 && fs != vesker::kFsFat32)
            continue;
        if (!vesker::fuzz::StandardScanRow(session, row))
            continue;
        const uint32_t clusterBytes = session.Volume.SectorsPerCluster * 512;
        size_t walked = 0;
        for (const vesker::FatFileEntry& f : session.Fat.FatFileList) {
            if (clusterBytes == 0 || ++walked > 64)
                break;
            const uint32_t n = f.Size / clusterBytes + (f.Size % clusterBytes ? 1 : 0);
            if (n == 0)
                continue; // the writer reads no chain for an empty file
            for (int copy : {1, 2}) {
                vesker::FollowChain(session, f.FirstCluster, n, copy, vesker::StopToken(), vesker::StopToken());
                if (session.Fat.ClusterChain.size() > uint64_t {n} + 1)
                    __builtin_trap();
            }
        }
    }
    return 0;
}
