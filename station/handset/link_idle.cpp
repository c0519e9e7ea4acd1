// Holds the idle hook and the link's waits that run it.
#include "link_idle.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace diag {

namespace {
std::atomic<IdleHook> g_idle_hook{nullptr};
}

void RunIdleHook()
{
    if (const IdleHook hook = g_idle_hook.load()) hook();
}

void SetIdleHook(IdleHook hook)
{
    g_idle_hook.store(hook);
}

void IdleWait(std::chrono::milliseconds wait)
{
    const auto deadline = Clock::now() + wait;
    for (;;) {
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return;
        std::this_thread::sleep_for(std::min<Clock::duration>(left, kWaitSlice));
        RunIdleHook();
    }
}

} // namespace diag
