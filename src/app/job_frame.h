// What every worker job shares: the progress convention (percent = done * 100 / total, at most
// 99 while the job runs; back to 0 and hidden at its end) and the show/enable pairs of its
// buttons.
#pragma once
#include <cstdint>
#include <string>

#include "disk/progress.h"

namespace vesker {

class DialogSurface;
struct ScanSession;

// Shows and enables a control, or hides and disables it.
void ShowAndEnable(DialogSurface& surface, int id, bool on);

// The ending of every job: the bar back at 0 and hidden.
void ResetProgressBar(DialogSurface& surface);

// Why the listing just made is not the whole volume: the job was stopped, metadata could not
// be read; and a damaged record whose copy stood in for it. "" when there is nothing to say.
std::string ListingIncompleteText(const ScanSession& session);

// Says ListingIncompleteText in a message when there is anything to say.
void TellListingIncomplete(ScanSession& session, DialogSurface& surface);

} // namespace vesker
