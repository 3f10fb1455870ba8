#include "scan/identify.h"
#include "scan/identify_internal.h"

namespace vesker {

void IdentifyNtfs(ScanSession&, DialogSurface&) {}
void AssignMftNumbers(ScanSession&, DialogSurface&) {}
int MatchNtfsVolume(ScanSession&, uint32_t, uint32_t, uint32_t) { return 0; }

} // namespace vesker
