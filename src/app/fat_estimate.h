// The FAT estimate as the standard scan runs it: the bar and Stop shown while the range is read.
#pragma once

namespace vesker {

struct ScanSession;
class DialogSurface;

// EstimateFatGeometry with the progress bar and Stop shown while it reads the range; it ends
// early when StopRequested is 1. The bar is hidden at the end, Stop only when nothing was found.
// 1 when Volume was filled, 0 otherwise.
int EstimateFatParams(ScanSession& session, DialogSurface& surface);

} // namespace vesker
