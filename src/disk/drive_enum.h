#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model/tree_item.h"

namespace vesker {

struct ScanSession;
class DialogSurface;

// Lists the machine's whole disks, then the image files given, into Drives/DriveCount, and
// adds one "Storage Device<n>" item per row under rootItem of DeviceTree, then expands it.
void EnumerateDrives(ScanSession& session, DialogSurface& surface, TreeItem rootItem,
                     const std::vector<std::string>& imagePaths);

// Fills label set 0's values (model, capacity, geometry) for a drive row.
void ShowDriveInfo(ScanSession& session, DialogSurface& surface, uint16_t index);

} // namespace vesker
