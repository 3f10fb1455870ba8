#include "app/job_frame.h"

#include "app/control_ids.h"
#include "app/dialog_surface.h"

namespace vesker {

int CappedPercent(uint64_t done, uint64_t total)
{
    if (total == 0)
        return 0;
    const uint64_t percent = done * 100 / total; // callers count sectors or entries: far below 2^57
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
    surface.ShowControl(kIdProgress, false);
}

} // namespace vesker
