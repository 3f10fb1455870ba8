// The explorer view of the right pane: the rows of one folder of the mounted volume, their
// columns and date texts, and the navigation by click and double-click.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/dialog_surface.h"

namespace vesker {

struct ScanSession;

// "Name" 150, "Type" 100, "Size" 70, "Created" 100, "Modified" 70, "ID" 70. The standard mounts'
// explorer aligns Size to the right; the advanced mounts' keeps every column left-aligned.
std::vector<ListColumn> ExplorerColumns(bool sizeRightAligned);
// The single column shown before the explorer.
std::vector<ListColumn> DetailsColumns();

// DD-MM-YYYY followed by a space, from a raw FAT date.
std::string FormatFatDate(uint16_t date);
// D-M-YYYY H:M:S without leading zeros, from a file time taken as UTC.
std::string FormatFileTime(uint64_t time);

// Empty FileList and fill it with the folders, then the files, of the folder whose key is key
// (FAT: 0 for the root; NTFS: 5), each in list order. ListStale becomes 0.
void FillFatList(ScanSession& session, DialogSurface& surface, uint32_t key);
void FillNtfsList(ScanSession& session, DialogSurface& surface, uint32_t key);

// Shows the folder the user chose (the tree's selection when TreeHasFocus is 1, else the file
// list's selection mark): lists it, selects it in FolderTree and opens its ancestors. A file row
// goes to OpenFileRow. The FAT or NTFS variant follows Volume.FsType.
void OpenSelectedEntry(ScanSession& session, DialogSurface& surface);

// FileList notifications.
void OnFileListClick(ScanSession& session);
void OnFileListDoubleClick(ScanSession& session, DialogSurface& surface);
// A click on a FolderTree item's label at the explorer step.
void OnFolderTreeItemClick(ScanSession& session, DialogSurface& surface, TreeItem item);

// Hooks filled in by later work (explorer_hooks.cpp holds their first versions):
// opening a file row of FileList (Open, OpenWithRequested decides the chooser), and the file
// filters' test of a file name (true when FileFilterList is empty).
void OpenFileRow(ScanSession& session, DialogSurface& surface, int row);
bool PassesFileFilters(const ScanSession& session, const std::string& name);

} // namespace vesker
