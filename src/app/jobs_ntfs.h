// The wizard's NTFS mounts: the engines read the volume (or take the sweep's folders), these
// show it: the information panel and Stop while reading, the pane, the folder tree, the list.
#pragma once
#include <cstdint>

namespace vesker {

struct ScanSession;
class DialogSurface;

// The standard mount of Volume with the wizard around it; builds the folder tree below
// FolderTree's root item (session.TreeRootItems). Returns 1 when the MFT was found, 0 when its
// run list was empty (the lists and the tree are then empty).
int MountNtfsStandard(ScanSession& session, DialogSurface& surface);

// The advanced mount of found file system FoundFsPosition: builds FolderTree from the root key 5
// and adds 1 to WizardStep. Back stays hidden while it runs.
void MountNtfsAdvanced(ScanSession& session, DialogSurface& surface);

// The lost-folder pass as a standard scan (ScanType 1) or an advanced one runs it, on the
// wizard's status line and bar; the stop request is cleared afterwards.
uint32_t AddLostFolders(ScanSession& session, DialogSurface& surface, uint32_t counter);

} // namespace vesker
