// What every worker job shares: the progress convention (percent = done * 100 / total, at most
// 99 while the job runs; back to 0 and hidden at its end) and the show/enable pairs of its
// buttons.
#pragma once
#include <cstdint>

#include "disk/progress.h"

namespace vesker {

class DialogSurface;

// Shows and enables a control, or hides and disables it.
void ShowAndEnable(DialogSurface& surface, int id, bool on);

// The ending of every job: the bar back at 0 and hidden.
void ResetProgressBar(DialogSurface& surface);

} // namespace vesker
