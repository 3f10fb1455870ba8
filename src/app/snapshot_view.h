// The explorer after a snapshot load: the partition or found-file-system screen gives way to
// the folder tree and file list of the loaded lists, without a scan job.
#pragma once

namespace vesker {

struct ScanSession;
class DialogSurface;

// Switches the window to the explorer over the lists just loaded (the session already holds
// them): hides the step's controls, builds the folder tree and lists the root folder.
void ShowLoadedSnapshot(ScanSession& session, DialogSurface& surface);

} // namespace vesker
