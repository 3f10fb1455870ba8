// The explorer after a snapshot load: the partition or found-file-system screen gives way to
// the folder tree and file list of the loaded lists, without a scan job.
#pragma once
#include <string>

#include "model/tree_item.h"

namespace vesker {

struct ScanSession;
class DialogSurface;

// Quick help of the explorer (label 1100).
extern const char kExplorerQuickHelp[];

// Creates FolderTree afresh with the root item that the current wizard step and scan type give
// it; returns that item (0 when the step gives none).
TreeItem CreateFolderTree(ScanSession& session, DialogSurface& surface);

// Switches the window to the explorer over the lists just loaded (the session already holds
// them): hides the step's controls, builds the folder tree and lists the root folder.
void ShowLoadedSnapshot(ScanSession& session, DialogSurface& surface);

} // namespace vesker
