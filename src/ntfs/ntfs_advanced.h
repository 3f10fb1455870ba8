// The advanced mount of an NTFS file system found by the sweep: its folders are the sweep's
// directory records that the identification gave it; its files stay in the sweep's file list,
// from which the views take those whose records lie inside the file system.
#pragma once

namespace vesker {

struct ScanSession;
class DialogSurface;

// Reads nothing from the disk. Fills NtfsFolderList from the sweep's folders of file system
// FoundFsPosition (the root's record left out), adds a lost folder "Dir<n>" under the root for
// each missing parent, builds FolderTree from the root key 5 and adds 1 to WizardStep.
void MountNtfsAdvanced(ScanSession& session, DialogSurface& surface);

} // namespace vesker
