#pragma once
#include <string>

#include "model/tree_item.h"

namespace vesker {

struct ScanSession;
class DialogSurface;

// Drive, partition and found-file-system items: the hard-disk image, 0 at the drive step, else 3.
TreeItem InsertDeviceItem(ScanSession& session, DialogSurface& surface, TreeRole role, const std::string& text,
                          TreeItem parentItem);

} // namespace vesker
