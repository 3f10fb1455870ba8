#pragma once
#include <string>

#include "model/tree_item.h"

namespace vesker {

struct ScanSession;
class DialogSurface;

// Drive, partition and found-file-system items: the hard-disk image, 0 at the drive step, else 3.
TreeItem InsertDeviceItem(ScanSession& session, DialogSurface& surface, TreeRole role, const std::string& text,
                          TreeItem parentItem);

// A drive item's text: "Storage Device " and the drive's row counted from one, as people count.
std::string DriveItemText(size_t row);
// The drive row that a drive item's text names (its number less one), or -1 when it names none.
long DriveRowFromItemText(const std::string& text);

} // namespace vesker
