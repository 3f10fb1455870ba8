// The folder tree built in the surface from a family's folder list.
#pragma once
#include <cstdint>
#include <string>

#include "model/entry_lists.h"
#include "model/tree_item.h"

namespace vesker {

struct MountSession;
class DialogSurface;

// One item as the last child of parent in FolderTree: closed-folder image 2, open-folder image 1.
TreeItem InsertFolderItem(DialogSurface& surface, TreeItem parentItem, const std::string& name);

// Insert below parentItem every folder whose parent key is key, each followed by its own subtree,
// in list order; then expand rootItem. TreeProgress starts at 0 for each call.
void BuildFatTree(MountSession& session, DialogSurface& surface, TreeItem rootItem, TreeItem parentItem, uint32_t key);
void BuildNtfsTree(MountSession& session, DialogSurface& surface, TreeItem rootItem, TreeItem parentItem, uint32_t key);

} // namespace vesker
