// Ctrl-C and SIGTERM for a command that writes files: the signal sets the stop flags of the
// job at hand (the scan's and the recovery's), so the running file is cut and named as such and
// the summary is still printed; the command then exits 130. A second signal ends the process.
#pragma once
#include <atomic>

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
    // Sets the flags again when a signal came.
    static void Reassert();
};

} // namespace vesker::cli
