// The drive step's view of the drive list: one tree item per drive and the information panel of
// the drive clicked.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model/tree_item.h"

namespace vesker {

struct ScanSession;
struct DriveInfo;
class DialogSurface;

// Lists the drives (ListDrives), then adds one "Storage Device <row + 1>" item per row under rootItem of
// DeviceTree and expands it.
void EnumerateDrives(ScanSession& session, DialogSurface& surface, TreeItem rootItem,
                     const std::vector<std::string>& imagePaths);

// The same over another sysfs block folder and device folder, for tests.
void EnumerateDrivesFrom(ScanSession& session, DialogSurface& surface, TreeItem rootItem,
                         const std::vector<std::string>& imagePaths, const std::string& sysBlockDir,
                         const std::string& devDir);

// What the drive list shows beside a drive's name: its device path (an image by its file name)
// and its size.
std::string DriveDetail(const DriveInfo& d);

// Fills label set 0's values (model, capacity, geometry) for a drive row.
void ShowDriveInfo(ScanSession& session, DialogSurface& surface, uint16_t index);

} // namespace vesker
