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
};

constexpr int kMaxDrives = 32;

} // namespace vesker
