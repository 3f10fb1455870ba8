// The input is a whole disk (fuzz_disk.h): the MBR, its EBR chain or a GUID partition table,
// read as the wizard reads them at Next, and the lost-partition search when they list nothing.
#include <cstddef>
#include <cstdint>

#include "fuzz_disk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    vesker::EngineSession session;
    vesker::fuzz::OpenFuzzDisk(session, data, size);
    const int rows = vesker::fuzz::ListFuzzPartitions(session, true);
    for (int i = 0; i < rows; ++i) {
        const vesker::PartitionEntry& p = session.Partitions[static_cast<size_t>(i)];
        if (!vesker::IsFatFamily(p.fsType) && p.fsType != vesker::kFsNtfs)
            __builtin_trap();
    }
    return 0;
}
