#pragma once
#include <cstdint>
#include <string>

namespace vesker {

// One row of the drive table; the row number is the drive's DriveIndex.
struct DriveInfo {
    uint32_t cylinders = 0;
    uint32_t heads = 0;
    uint32_t sectorsPerTrack = 0;
    uint32_t totalSectors = 0; // cylinders * heads * sectorsPerTrack in 32 bits
    std::string model;
    int int13Extensions = 0; // legacy back end only; unused on Linux
    // Linux: the block device or image file that stands for this drive.
    std::string path;
    // The drive's real size in bytes (0 when not known): the tail past the last whole cylinder
    // belongs to it too.
    uint64_t sizeBytes = 0;
};

constexpr int kMaxDrives = 32;

} // namespace vesker
