#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model/tree_item.h"

namespace vesker {

struct ScanSession;
class DialogSurface;
struct DriveInfo;

// Lists the machine's whole disks, then the image files given, into Drives/DriveCount, and
// adds one "Storage Device<n>" item per row under rootItem of DeviceTree, then expands it.
void EnumerateDrives(ScanSession& session, DialogSurface& surface, TreeItem rootItem,
                     const std::vector<std::string>& imagePaths);

// The same over another sysfs block folder and device folder, for tests.
void EnumerateDrivesFrom(ScanSession& session, DialogSurface& surface, TreeItem rootItem,
                         const std::vector<std::string>& imagePaths, const std::string& sysBlockDir,
                         const std::string& devDir);

// Fills label set 0's values (model, capacity, geometry) for a drive row.
void ShowDriveInfo(ScanSession& session, DialogSurface& surface, uint16_t index);

// Geometry of an image: heads and sectors per track implied by the MBR's CHS end fields when
// every used entry agrees, otherwise 255/63; cylinders = sectors / (heads * sectorsPerTrack).
void ImageGeometry(const uint8_t* sector0, uint64_t imageSectors, DriveInfo* out);

} // namespace vesker
