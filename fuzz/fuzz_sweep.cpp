// The input is a whole disk (fuzz_disk.h), swept from sector 0 to a little past the last sector
// it names (only zeros follow) by the FAT sweep and by the NTFS sweep, each followed by the identification of the file systems found (which reads
// boot sectors and index blocks again) and the choice of each found file system.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz_disk.h"
#include "scan/found_fs.h"
#include "scan/found_mount.h"
#include "scan/identify.h"
#include "scan/sweep.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    for (vesker::FsTypeCode fs : {vesker::kFsFat16, vesker::kFsNtfs}) {
        vesker::EngineSession session;
        vesker::fuzz::OpenFuzzDisk(session, data, size);
        const auto* disk = static_cast<const vesker::fuzz::SparseDisk*>(session.DriveHandle.get());
        const uint32_t sectors =
            std::min<uint32_t>(static_cast<uint32_t>(disk->SizeBytes() / 512), disk->LastNamedSector() + 128);
        // An odd first byte sweeps in single sectors instead of the default chunks.
        if (size > 0 && (data[0] & 1))
            session.Settings.SectorsPerRead = 1;
        session.ScanType = 2;
        session.SelectedFsType = fs;
        session.RangeStart = 0;
        session.RangeEnd = sectors;
        session.RangeLength = sectors;
        vesker::ClearAdvancedResults(session);
        if (vesker::SweepSectorRange(session, vesker::NoProgress(), vesker::StopToken()).Kind ==
            vesker::ErrorKind::OutOfMemory)
            return 0;
        vesker::IdentifyFoundFileSystems(session, vesker::NoProgress());
        const auto& found = session.Sweep.FoundFsList;
        if (found.size() != session.Sweep.FoundFsCount)
            __builtin_trap();
        for (size_t i = 0; i < found.size() && i < 8; ++i) {
            vesker::FoundFsSizeText(found[i].Params);
            if (!vesker::UseFoundFileSystem(session, i))
                __builtin_trap();
            vesker::MountFoundFileSystem(session, vesker::NoProgress(), vesker::StopToken());
        }
    }
    return 0;
}
