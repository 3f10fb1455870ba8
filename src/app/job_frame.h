// What every worker job shares: the progress convention (percent = done * 100 / total, at most
// 99 while the job runs; back to 0 and hidden at its end) and the show/enable pairs of its
// buttons.
#pragma once
#include <cstdint>

namespace vesker {

class DialogSurface;

// done * 100 / total in integer arithmetic, at most 99; 0 when total is 0.
int CappedPercent(uint64_t done, uint64_t total);

// Shows and enables a control, or hides and disables it.
void ShowAndEnable(DialogSurface& surface, int id, bool on);

// The ending of every job: the bar back at 0 and hidden.
void ResetProgressBar(DialogSurface& surface);

} // namespace vesker
