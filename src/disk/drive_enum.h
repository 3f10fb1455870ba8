#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vesker {

struct DriveSession;
struct DriveInfo;

// Lists the machine's whole disks, then the image files given, into Drives/DriveCount.
void ListDrives(DriveSession& session, const std::vector<std::string>& imagePaths);

// The same over another sysfs block folder and device folder, for tests.
void ListDrivesFrom(DriveSession& session, const std::vector<std::string>& imagePaths, const std::string& sysBlockDir,
                    const std::string& devDir);

// Geometry of an image: heads and sectors per track implied by the MBR's CHS end fields when
// every used entry agrees, otherwise 255/63; cylinders = sectors / (heads * sectorsPerTrack).
void ImageGeometry(const uint8_t* sector0, uint64_t imageSectors, DriveInfo* out);

} // namespace vesker
