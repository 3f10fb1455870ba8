#include "app/job_frame.h"

#include "app/dialog_surface.h"

namespace vesker {

const char kQuickHelpExplorer[] =
    "\r\n                Please select the file(s) and folder(s) to recover from right pane and copy using   Recover Selected      or                             Recover All options from the Recovery Menu.\r\n                You can open a file by Double Clicking it.";

int CappedPercent(uint64_t done, uint64_t total)
{
    if (total == 0)
        return 0;
    const uint64_t percent = done * 100 / total; // done stays far below 2^57 for every caller
    return percent > 99 ? 99 : static_cast<int>(percent);
}

void ShowAndEnable(DialogSurface& surface, int id, bool on)
{
    surface.EnableControl(id, on);
    surface.ShowControl(id, on);
}

void ResetProgressBar(DialogSurface& surface)
{
    surface.SetProgress(0);
    surface.ShowControl(kProgressBar, false);
}

} // namespace vesker
