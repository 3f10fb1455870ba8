/*
 * Puts the bar and Stop on screen for the time a FAT geometry search reads the range, then hands
 * the engine's result back unchanged.
 */
#include "app/fat_estimate.h"

#include "app/control_ids.h"
#include "app/dialog_surface.h"
#include "app/job_frame.h"
#include "app/scan_session.h"
#include "app/surface_progress.h"
#include "volume/volume_params.h"

namespace vesker {

int EstimateFatParams(ScanSession& session, DialogSurface& surface)
{
    const FsTypeCode fs = session.SelectedFsType;
    if (fs != kFsFat16 && fs != kFsFat32)
        return 0;
    surface.ShowControl(kIdProgress, true);
    ShowAndEnable(surface, kIdStop, true);
    SurfaceProgress progress(surface);
    const int found = EstimateFatGeometry(session, progress, StopToken(&session.StopRequested));
    // After a success Stop stays offered, because the mount that follows in the standard scan
    // reads on under the same button and hides it itself.
    if (!found)
        ShowAndEnable(surface, kIdStop, false);
    surface.ShowControl(kIdProgress, false);
    return found;
}

} // namespace vesker
