// What every worker job shares: the controls a job drives and the progress convention
// (percent = done * 100 / total, at most 99 while the job runs; back to 0 and hidden at its end).
#pragma once
#include <cstdint>

namespace vesker {

class DialogSurface;

// Controls of the main dialog that the jobs and engines drive.
constexpr int kFileListControl = 1000;
constexpr int kNextButton = 1003;
constexpr int kBackButton = 1004;
constexpr int kProgressBar = 1008;
constexpr int kSearchPartitionsButton = 1009;
constexpr int kStopButton = 1017;
constexpr int kStatusLine = 1020;
constexpr int kQuickHelpLabel = 1100;

// Value labels of the information panel's rows.
constexpr int kInfoValue1 = 1019;
constexpr int kInfoValue2 = 1059;
constexpr int kInfoValue3 = 1061;
constexpr int kInfoValue4 = 1063;
constexpr int kInfoValue5 = 1065;

// Quick help at the explorer step, set by the mount jobs at their end.
extern const char kQuickHelpExplorer[];

// done * 100 / total in integer arithmetic, at most 99; 0 when total is 0.
int CappedPercent(uint64_t done, uint64_t total);

// Shows and enables a control, or hides and disables it.
void ShowAndEnable(DialogSurface& surface, int id, bool on);

// The ending of every job: the bar back at 0 and hidden.
void ResetProgressBar(DialogSurface& surface);

} // namespace vesker
