// Screen operations of the main dialog: which controls each pane shows, the information
// panel's label sets and the quick-help texts.
#pragma once

namespace vesker {

struct ScanSession;
class DialogSurface;

enum PaneDirection { kPaneEnter = 1, kPaneLeave = 2 };

void SwitchPane(ScanSession& session, DialogSurface& surface, int pane, int direction);
void SetInfoLabels(ScanSession& session, DialogSurface& surface, int set);

} // namespace vesker
