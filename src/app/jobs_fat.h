// The wizard's FAT mounts: the engine reads the volume into the lists while the window shows
// its progress; then the pane is switched and the folder tree built.
#pragma once

namespace vesker {

struct ScanSession;
class DialogSurface;

// The standard mount (ReadFatVolume) with Stop offered while it reads; then builds FolderTree
// below its root item and leaves the pane switched to the explorer. The stop request is cleared
// once the reading ends.
void MountFatStandard(ScanSession& session, DialogSurface& surface);

// The advanced mount of the found file system chosen (RebuildFatVolume over the sweep's
// directory starts of that file system), with Next and Back hidden and Stop offered while the
// directories are read; then step 5, the tree. WizardStep grows by 1.
void MountFatAdvanced(ScanSession& session, DialogSurface& surface);

} // namespace vesker
