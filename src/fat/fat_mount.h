// The standard mount of a FAT16 or FAT32 volume from its root directory.
#pragma once

namespace vesker {

struct ScanSession;
class DialogSurface;

// Empties the FAT lists, reads the root directory and then every folder found (breadth-first, in
// the order found), builds FolderTree below its root item and leaves the pane switched to the
// explorer. Runs on the standard scan's worker; StopRequested ends the folder pass early and the
// folders and files found so far stay listed.
void MountFatStandard(ScanSession& session, DialogSurface& surface);

} // namespace vesker
