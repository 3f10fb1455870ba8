// What Find Files and Properties read from the window before the tools work on the entries:
// the folder tree's paths and items, and the columns of a file-list row.
#pragma once
#include <vector>

#include "model/tree_item.h"
#include "tools/find_files.h"
#include "tools/properties.h"

namespace vesker {

struct ScanSession;
class DialogSurface;

// Folder paths of FolderTree by item, read on the caller's thread.
FolderPaths ReadFolderPaths(ScanSession& session, DialogSurface& surface);

// The folder of tree item item and every folder below it in FolderTree, each once, in the order
// a walk from item meets them; empty for item 0.
std::vector<TreeItem> ReadFolderItems(DialogSurface& surface, TreeItem item);

PropertiesRow ReadPropertiesRow(DialogSurface& surface, int row);

// The Properties texts of a row read with ReadPropertiesRow, a folder's totals over the folders
// below it in FolderTree.
PropertiesTexts ComputeRowProperties(const ScanSession& session, DialogSurface& surface, const PropertiesRow& row);

} // namespace vesker
