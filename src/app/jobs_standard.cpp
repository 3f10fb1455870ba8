#include "app/jobs.h"

#include "app/dialog_surface.h"
#include "app/job_runner.h"
#include "app/scan_session.h"

namespace vesker {

// Filled in with the standard scan.
void StartStandardScan(ScanSession&, DialogSurface&, JobRunner&) {}
void OnStop(ScanSession&, DialogSurface&) {}

} // namespace vesker
