/*
 * Runs one body at a time on a worker thread and numbers the session jobs, so that a Stop reaches
 * the job it was meant for. StartSessionJob clears the flags and publishes the number before the
 * thread starts. While the body runs, TakeStop turns the short-lived request into the JobStopped
 * mark, which lasts until the next start.
 */
#include "app/job_runner.h"

#include "disk/drive_session.h"

namespace vesker {

bool JobRunner::Start(std::function<void()> body)
{
    if (running_.load())
        return false;
    // A body that has ended leaves its thread joinable, and assigning over a joinable std::thread
    // would terminate the program.
    if (thread_.joinable())
        thread_.join();
    running_ = true;
    thread_ = std::thread([this, body = std::move(body)]() {
        body();
        running_ = false;
    });
    return true;
}

void JobRunner::Wait()
{
    // A thread cannot join itself, so a call from inside the body returns at once.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

bool StartSessionJob(JobRunner& runner, DriveSession& session, std::function<void()> body)
{
    static std::atomic<uint32_t> lastJob {0};
    if (runner.Running())
        return false;
    // 0 means that no job runs, so it is skipped when the counter wraps: after 4294967295 comes 1.
    uint32_t job = ++lastJob;
    if (job == 0)
        job = ++lastJob;
    session.StopRequested = 0;
    session.JobStopped = false;
    session.CurrentJob = job;
    return runner.Start([&session, job, body = std::move(body)]() {
        body();
        uint32_t expected = job;
        session.CurrentJob.compare_exchange_strong(expected, 0);
    });
}

void RequestJobStop(DriveSession& session, uint32_t job)
{
    if (job != 0 && session.CurrentJob.load() == job)
        session.StopRequested = 1;
}

bool TakeStop(DriveSession& session)
{
    // The exchange reads and clears in one step, so a request set in between cannot be lost.
    if (session.StopRequested.exchange(0) != 0)
        session.JobStopped = true;
    return session.JobStopped.load();
}

} // namespace vesker
