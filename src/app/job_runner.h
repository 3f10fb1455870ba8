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

} // namespace vesker
