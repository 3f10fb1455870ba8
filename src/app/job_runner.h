// Runs at most one worker job at a time on its own thread.
#pragma once
#include <atomic>
#include <functional>
#include <thread>

namespace vesker {

class JobRunner {
public:
    JobRunner() = default;
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;
    ~JobRunner() { Wait(); }

    // Starts body on a new thread; refused (false) while another job runs.
    bool Start(std::function<void()> body);
    bool Running() const { return running_.load(); }
    // Blocks until the current job (if any) has ended.
    void Wait();

private:
    std::thread thread_;
    std::atomic<bool> running_ {false};
};

struct DriveSession;

// Starts a job over session's drive: its Stop request and stopped mark start cleared, and the
// job is the session's current one until it ends. Refused (false) while another job runs.
bool StartSessionJob(JobRunner& runner, DriveSession& session, std::function<void()> body);

// Sets Stop for job (a CurrentJob value read before the question was asked) only while that
// job still runs: a Stop confirmed after it ended belongs to no other job.
void RequestJobStop(DriveSession& session, uint32_t job);

// Takes the Stop request of the job's current step: clears it, marks the job stopped when it
// was set, and returns whether the job has been stopped so far.
bool TakeStop(DriveSession& session);

} // namespace vesker
