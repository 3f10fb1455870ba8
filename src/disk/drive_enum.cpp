#include "disk/drive_enum.h"

#include "app/dialog_surface.h"
#include "app/scan_session.h"

namespace vesker {

void EnumerateDrives(ScanSession&, DialogSurface&, TreeItem, const std::vector<std::string>&) {}
void ShowDriveInfo(ScanSession&, DialogSurface&, uint16_t) {}

} // namespace vesker
