// Screen operations of the main dialog: which controls each pane shows, the information
// panel's label sets and the quick-help texts.
#pragma once
#include <vector>

#include "app/dialog_surface.h"

namespace vesker {

struct ScanSession;

// The panes of the main dialog, by the step they show.
enum class Pane : int {
    Partitions = 1,       // the drive's partitions (and the Advance range)
    Explorer = 2,         // the standard scan's folders and files
    SweepRun = 3,         // the advanced sweep while it runs
    FoundFileSystems = 4, // the file systems the sweep found
    FoundExplorer = 5,    // a found file system's folders and files
    SweepRange = 8,       // back from the sweep to the Advance range
};
enum class PaneDirection : int { Enter = 1, Leave = 2 };

void SwitchPane(ScanSession& session, DialogSurface& surface, Pane pane, PaneDirection direction);
void SetInfoLabels(ScanSession& session, DialogSurface& surface, int set);

// The file list's single column before the explorer, and its six explorer columns.
ListColumn DetailsColumn();
std::vector<ListColumn> ResultColumns(bool sizeRightAligned);

// Shows or hides the Advance Scan controls 1010 to 1016.
void ShowAdvanceControls(DialogSurface& surface, bool visible);

} // namespace vesker
