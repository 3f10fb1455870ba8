// An open drive as the engines read it: the drives listed, the one chosen, its source and the
// read settings. Every engine reads the disk through one of these; two scans of two drives use
// two of them and share nothing.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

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
    // Why the last open of the drive failed, to follow "cannot open PATH: "; empty after success.
    std::string OpenError;
    // Bytes in one of the drive's own sectors (its partition tables count in them); the engines
    // still address the drive in 512-byte units.
    uint32_t SectorBytes = 512;

    RecoverySettings Settings;

    // The stop request of the job running over this drive.
    std::atomic<int> StopRequested {0};
    // The job running over this drive (0: none), so that a Stop confirmed late is not kept
    // for the next job; and whether the last job was ended early by Stop.
    std::atomic<uint32_t> CurrentJob {0};
    std::atomic<bool> JobStopped {false};
};

} // namespace vesker
