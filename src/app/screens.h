// Screen operations of the main dialog: which controls each pane shows, the information
// panel's label sets and the quick-help texts.
#pragma once
#include <vector>

#include "app/dialog_surface.h"

namespace vesker {

struct ScanSession;

enum PaneDirection { kPaneEnter = 1, kPaneLeave = 2 };

void SwitchPane(ScanSession& session, DialogSurface& surface, int pane, int direction);
void SetInfoLabels(ScanSession& session, DialogSurface& surface, int set);

// The file list's single column before the explorer, and its six explorer columns.
ListColumn DetailsColumn();
std::vector<ListColumn> ResultColumns(bool sizeRightAligned);

// Shows or hides the Advance Scan controls 1010 to 1016.
void ShowAdvanceControls(DialogSurface& surface, bool visible);

} // namespace vesker
