// The input is a whole disk (fuzz_disk.h). Every listed partition, or the whole disk when none
// is listed, is taken as FAT16, FAT32 and NTFS in turn: the boot-sector reading of the standard
// scan, and for FAT the estimate that reads the range when no boot sector is usable. The
// boot-sector tests run over every sector the input names.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "fuzz_disk.h"
#include "volume/boot_sector.h"
#include "volume/volume_params.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    vesker::EngineSession session;
    vesker::fuzz::OpenFuzzDisk(session, data, size);

    auto* disk = static_cast<vesker::fuzz::SparseDisk*>(session.DriveHandle.get());
    disk->ForEachNamedSector([](uint32_t lba, const std::array<uint8_t, 512>& sector) {
        vesker::FsTypeCode fs = 0;
        uint64_t sectors = 0;
        vesker::FsTypeFromBootStrings(sector.data());
        vesker::ClassifyPartition(sector[450], sector.data(), lba & 1);
        vesker::IsWholeVolumeBootSector(sector.data(), &fs, &sectors);
        vesker::BootSectorSectors(sector.data(), vesker::FsTypeFromShortMarks(sector.data()));
    });

    const int rows = vesker::fuzz::ListFuzzPartitions(session, false);
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    for (int i = 0; i < rows; ++i)
        ranges.emplace_back(session.Partitions[static_cast<size_t>(i)].start,
                            session.Partitions[static_cast<size_t>(i)].sectorCount);
    if (ranges.empty())
        ranges.emplace_back(0, static_cast<uint32_t>(disk->SizeBytes() / 512));
    for (const auto& [start, count] : ranges) {
        for (vesker::FsTypeCode fs : {vesker::kFsFat16, vesker::kFsFat32, vesker::kFsNtfs}) {
            session.Volume = vesker::VolumeParams {};
            session.SelectedFsType = fs;
            session.RangeStart = start;
            // The estimate reads the range sector by sector; past the last sector the input
            // names it meets only zeros, so the range is cut there to keep one input quick.
            const uint64_t end = std::min<uint64_t>(uint64_t {start} + count, disk->LastNamedSector() + 64);
            session.RangeLength = end > start ? static_cast<uint32_t>(end - start) : 0;
            session.RangeEnd = start + session.RangeLength - 1;
            if (!vesker::ComputeVolumeParams(session) && fs != vesker::kFsNtfs)
                vesker::EstimateFatGeometry(session, vesker::NoProgress(), vesker::StopToken());
        }
    }
    return 0;
}
