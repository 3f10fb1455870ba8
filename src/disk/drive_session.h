// An open drive as the engines read it: the drives listed, the one chosen, its source and the
// read settings. Every engine reads the disk through one of these; two scans of two drives use
// two of them and share nothing.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "disk/drive_info.h"
#include "disk/read_settings.h"
#include "disk/sector_source.h"

namespace vesker {

enum class DiskAccessMode : char { RawDevice = 'N', LegacyBios = 'F' };

struct DriveSession {
    DiskAccessMode AccessMode = DiskAccessMode::RawDevice;

    std::array<DriveInfo, kMaxDrives> Drives {};
    uint16_t DriveCount = 0;
    uint16_t DriveIndex = 0;
    // The open drive; empty when closed or when opening failed.
    std::unique_ptr<SectorSource> DriveHandle;
    // Bytes in one of the drive's own sectors (its partition tables count in them); the engines
    // still address the drive in 512-byte units.
    uint32_t SectorBytes = 512;

    RecoverySettings Settings;

    // The stop request of the job running over this drive.
    std::atomic<int> StopRequested {0};
};

} // namespace vesker
