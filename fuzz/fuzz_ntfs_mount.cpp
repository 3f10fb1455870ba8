// The input is a whole disk (fuzz_disk.h). Every NTFS partition the wizard lists is given the
// standard scan: the boot sector, the MFT's run list from record 0 and its attribute list, every
// record of the MFT, the lost folders and the folder tree.
#include <cstddef>
#include <cstdint>

#include "fuzz_disk.h"

// A name holds at most 255 UTF-16 units, each at most three bytes of UTF-8.
constexpr size_t kMaxNameBytes = 255 * 3;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    vesker::EngineSession session;
    vesker::fuzz::OpenFuzzDisk(session, data, size);
    const int rows = vesker::fuzz::ListFuzzPartitions(session, true);
    for (int row = 0; row < rows; ++row) {
        if (session.Partitions[static_cast<size_t>(row)].fsType != vesker::kFsNtfs)
            continue;
        if (!vesker::fuzz::StandardScanRow(session, row))
            continue;
        for (const vesker::NtfsFolderEntry& f : session.Ntfs.NtfsFolderList)
            if (f.Name.size() > kMaxNameBytes)
                __builtin_trap();
    }
    return 0;
}
