// The explorer view of the right pane: the rows of one folder of the mounted volume, their
// columns and date texts, and the navigation by click and double-click.
#pragma once
#include <cstdint>
#include <string>

#include "app/dialog_surface.h"

namespace vesker {

struct ScanSession;

// Empty FileList and fill it with the folders, then the files, of the folder whose key is key
// (FAT: 0 for the root; NTFS: 5), each in list order. ListStale becomes 0.
void FillFatList(ScanSession& session, DialogSurface& surface, uint32_t key);
void FillNtfsList(ScanSession& session, DialogSurface& surface, uint32_t key);

// Shows the folder the user chose (the tree's selection when TreeHasFocus is 1, else the file
// list's selection mark): lists it, selects it in FolderTree and opens its ancestors. A file row
// goes to OpenFileRow. The FAT or NTFS variant follows Volume.FsType.
void OpenSelectedEntry(ScanSession& session, DialogSurface& surface);

// Hooks filled in by later work (explorer_hooks.cpp holds their first versions):
// opening a file row of FileList (Open, OpenWithRequested decides the chooser), and the file
// filters' test of a file name (true when FileFilterList is empty).
void OpenFileRow(ScanSession& session, DialogSurface& surface, int row);
bool PassesFileFilters(const ScanSession& session, const std::string& name);

} // namespace vesker
