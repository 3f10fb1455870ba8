// The four worker jobs and Stop. Starters run on the GUI thread and return at once; the body
// runs on the runner's thread and talks to the window only through the surface.
#pragma once

namespace vesker {

struct ScanSession;
class DialogSurface;
class JobRunner;

void StartStandardScan(ScanSession& session, DialogSurface& surface, JobRunner& runner);
void StartLostPartitionSearch(ScanSession& session, DialogSurface& surface, JobRunner& runner);
void StartAdvancedSweep(ScanSession& session, DialogSurface& surface, JobRunner& runner);
void StartFoundFsMount(ScanSession& session, DialogSurface& surface, JobRunner& runner);

// Stop button: asks, and on Yes sets StopRequested.
void OnStop(ScanSession& session, DialogSurface& surface);

} // namespace vesker
