#include "app/jobs.h"

#include "app/dialog_surface.h"
#include "app/job_runner.h"
#include "app/scan_session.h"

namespace vesker {

// Filled in with the lost-partition search, the advanced sweep and the found-file-system mount.
void StartLostPartitionSearch(ScanSession&, DialogSurface&, JobRunner&) {}
void StartAdvancedSweep(ScanSession&, DialogSurface&, JobRunner&) {}
void StartFoundFsMount(ScanSession&, DialogSurface&, JobRunner&) {}

} // namespace vesker
