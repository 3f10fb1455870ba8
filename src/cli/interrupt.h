// Ctrl-C and SIGTERM for a command: the signal sets the stop flags of the job at hand (the
// scan's, the sweep's, the search's and the recovery's), so the job ends through its own Stop
// path, a running file is cut and named as such, and what was done is still printed; the
// command then exits 130. A second signal ends the process.
#pragma once
#include <atomic>
#include <string>

namespace vesker::cli {

class InterruptStop {
public:
    // Installs the handlers; while this lives, SIGINT and SIGTERM set every flag given.
    InterruptStop(std::atomic<int>* first, std::atomic<int>* second);
    ~InterruptStop();
    InterruptStop(const InterruptStop&) = delete;
    InterruptStop& operator=(const InterruptStop&) = delete;

    // Whether a signal came; polled by the recovery so that a flag cleared when a run starts
    // is set again.
    static bool Requested();
    // Sets the flags again when a signal came: a job clears its stop flag when it starts, and
    // a signal that came before would be lost. Called from the progress of every job.
    static void Reassert();
};

// Says on stderr that the command was interrupted and what that leaves ("the listing is
// incomplete; no snapshot was saved"); returns the exit status for it, 130.
int ReportInterrupted(const std::string& what);

} // namespace vesker::cli
