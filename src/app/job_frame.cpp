#include "app/job_frame.h"

#include "app/control_ids.h"
#include "app/dialog_surface.h"

namespace vesker {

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
