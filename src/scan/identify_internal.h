// Pieces shared by the two branches of the identification.
#pragma once
#include <cstdint>

#include "disk/progress.h"

namespace vesker {

struct SweepSession;

void IdentifyNtfs(SweepSession& session, ProgressSink& progress);

// False once FsNumber (signed 16-bit) could not name a further file system.
bool FoundFsRoomLeft(const SweepSession& session);

// Sets the progress bar to done * 100 / total, at most limit, when that value changes.
void ShowPercent(ProgressSink& progress, uint64_t done, uint64_t total, int& shown, int limit);

} // namespace vesker
