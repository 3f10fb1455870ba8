#include "cli/interrupt.h"

#include <csignal>

#include "cli/cli_common.h"

namespace vesker::cli {

namespace {

// Lock-free atomics are safe to touch from a signal handler.
std::atomic<std::atomic<int>*> g_flags[2];
std::atomic<int> g_requested {0};
struct sigaction g_oldInt {
}, g_oldTerm {};

void OnSignal(int)
{
    g_requested.store(1);
    for (auto& slot : g_flags)
        if (std::atomic<int>* f = slot.load())
            f->store(1);
}

} // namespace

InterruptStop::InterruptStop(std::atomic<int>* first, std::atomic<int>* second)
{
    g_requested.store(0);
    g_flags[0].store(first);
    g_flags[1].store(second);
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    // Reads and writes go on after the handler; the second signal has the default effect.
    sa.sa_flags = SA_RESTART | SA_RESETHAND;
    ::sigaction(SIGINT, &sa, &g_oldInt);
    ::sigaction(SIGTERM, &sa, &g_oldTerm);
}

InterruptStop::~InterruptStop()
{
    ::sigaction(SIGINT, &g_oldInt, nullptr);
    ::sigaction(SIGTERM, &g_oldTerm, nullptr);
    g_flags[0].store(nullptr);
    g_flags[1].store(nullptr);
}

bool InterruptStop::Requested()
{
    return g_requested.load() != 0;
}

void InterruptStop::Reassert()
{
    if (Requested())
        OnSignal(0);
}

int ReportInterrupted(const std::string& what)
{
    Error("interrupted: " + what);
    return kExitInterrupted;
}

} // namespace vesker::cli
