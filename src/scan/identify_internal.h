// Pieces shared by the two branches of the identification.
#pragma once
#include <cstdint>

namespace vesker {

struct ScanSession;
class DialogSurface;

void IdentifyNtfs(ScanSession& session, DialogSurface& surface);

// False once FsNumber (signed 16-bit) could not name a further file system.
bool FoundFsRoomLeft(const ScanSession& session);

// Sets the progress bar to done * 100 / total, at most limit, when that value changes.
void ShowPercent(DialogSurface& surface, uint64_t done, uint64_t total, int& shown, int limit);

} // namespace vesker
