// The NTFS fields of VolumeParams as a volume's boot sector gives them: enough for the
// standard mount and extraction, without going through the partition step.
#pragma once
#include <array>
#include <cstdint>

#include "app/scan_session.h"
#include "disk/sector_reader.h"
#include "ntfs/ntfs_record.h"

namespace vesker::test {

// False when the boot sector cannot be read (the volume is then left as it was).
inline bool NtfsVolumeFromBootSector(ScanSession& session, uint32_t start)
{
    std::array<uint8_t, 512> boot {};
    if (ReadSectors(session, start, 1, boot.data()) != 1)
        return false;
    const uint32_t spc = boot[13];
    session.Volume.FsType = 300;
    session.Volume.SectorsPerCluster = spc;
    session.Volume.ClusterBase = start;
    session.Volume.MftStart = static_cast<int32_t>(start + Le32(boot.data() + 48) * spc);
    return true;
}

} // namespace vesker::test
