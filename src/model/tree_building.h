// Entry-list life cycle and the folder tree built from a family's folder list.
#pragma once
#include <cstdint>
#include <string>

#include "model/tree_item.h"

namespace vesker {

struct ScanSession;
struct MountSession;
struct SweepSession;
class DialogSurface;

void EmptyFatLists(MountSession& session);
void EmptyNtfsLists(SweepSession& session);

// Rebuilds the key indexes beside the lists after they were filled or edited in bulk.
void IndexFatFolders(MountSession& session);
void IndexNtfsFolders(MountSession& session);

// One item as the last child of parent in FolderTree: closed-folder image 2, open-folder image 1.
TreeItem InsertFolderItem(DialogSurface& surface, TreeItem parentItem, const std::string& name);

// Insert below parentItem every folder whose parent key is key, each followed by its own subtree,
// in list order; then expand rootItem. TreeProgress starts at 0 for each call.
void BuildFatTree(ScanSession& session, DialogSurface& surface, TreeItem rootItem, TreeItem parentItem, uint32_t key);
void BuildNtfsTree(ScanSession& session, DialogSurface& surface, TreeItem rootItem, TreeItem parentItem, uint32_t key);

constexpr uint32_t kFatRootKey = 0;
constexpr uint32_t kNtfsRootKey = 5;

} // namespace vesker
