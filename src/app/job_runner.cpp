#include "app/job_runner.h"

namespace vesker {

bool JobRunner::Start(std::function<void()> body)
{
    if (running_.load())
        return false;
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
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

} // namespace vesker
