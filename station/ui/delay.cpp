// Waits on the window's event loop. A wait blocks in the event loop until an event comes
// or a wake-up timer set shortly before its deadline fires, and sleeps the last stretch
// without events so that it ends on the deadline itself; on the test clock it only
// handles the events waiting. Keeps the tally of the waits asked for, and when the window
// last handled its events, so that the rows of a step between two waits leave the
// window's work to the next wait.
#include "delay.h"

#include "paint_pacing.h"
#include "thread_clock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The last stretch of a wait handles no events: a paint begun just before the deadline
// would end the wait late. It is shorter than the event loop's own gaps while the old
// sliced waits ran, so the window answers as promptly as it did.
constexpr auto kLastStretch = std::chrono::milliseconds(10);

// How long before its deadline a wait stops sleeping: about what the kernel's wake-up
// takes, so that the wait ends on its deadline instead of a tenth of a millisecond after.
constexpr auto kAwake = std::chrono::microseconds(200);

// Rows between two waits let the window handle its events no less often than this: no
// operator notices it, and the window paints no more often anyway.
constexpr auto kRowEventGap = std::chrono::milliseconds(20);

WaitTally gTally;

#ifdef MEID_TEST_HOOKS
// The tests' build runs the whole program on the test clock when its environment says so
// (MEID_TEST_WAIT_CLOCK=test), for the tests of what its cycles do; an installed program
// never reads this.
WaitClock StartingClock()
{
    const char* clock = std::getenv("MEID_TEST_WAIT_CLOCK");
    return clock != nullptr && std::string_view(clock) == "test" ? WaitClock::kTest : WaitClock::kReal;
}
WaitClock gClock = StartingClock();
#else
WaitClock gClock = WaitClock::kReal;
#endif

// When the window last handled its events.
Clock::time_point gLastEvents;

void HandleEvents(QEventLoop::ProcessEventsFlags flags)
{
    QCoreApplication::processEvents(flags);
    gLastEvents = Clock::now();
}

void WaitUntil(Clock::time_point deadline)
{
    if (QCoreApplication::instance() != nullptr) {
        QTimer wake;
        wake.setTimerType(Qt::PreciseTimer);
        wake.setSingleShot(true);
        for (;;) {
            const auto early = std::chrono::floor<std::chrono::milliseconds>(deadline - kLastStretch - Clock::now());
            if (early.count() <= 0) break;
            wake.start(early);
            HandleEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    }
    // The kernel wakes a sleeper a little after its time; the last moments are spent awake.
    std::this_thread::sleep_until(deadline - kAwake);
    while (Clock::now() < deadline) {
    }
}

void Wait(double seconds)
{
    const auto start = Clock::now();
    const double cpu = ThreadCpuSeconds();
    const double painting = PaintTallySoFar().cpuSeconds;
    const auto deadline = std::chrono::time_point_cast<Clock::duration>(start + std::chrono::duration<double>(seconds));
    const bool waits = seconds > 0 && gClock == WaitClock::kReal;
    if (waits) {
        WaitUntil(deadline);
    } else {
        ProcessSystemEvents();
    }
    ++gTally.waits;
    gTally.seconds += seconds > 0 ? seconds : 0;
    gTally.cpuSeconds += ThreadCpuSeconds() - cpu;
    gTally.paintCpuSeconds += PaintTallySoFar().cpuSeconds - painting;
    if (waits) {
        const double late = std::chrono::duration<double>(Clock::now() - deadline).count();
        gTally.maxLateSeconds = std::max(gTally.maxLateSeconds, late);
    }
}

} // namespace

void SetWaitClock(WaitClock clock)
{
    gClock = clock;
}

WaitClock CurrentWaitClock()
{
    return gClock;
}

void Delay(double seconds)
{
    Wait(seconds);
}

void RetryDelay(double seconds)
{
    ++gTally.retries;
    gTally.retrySeconds += seconds > 0 ? seconds : 0;
    Wait(seconds);
}

WaitTally TakeWaitTally()
{
    const WaitTally tally = gTally;
    gTally = {};
    return tally;
}

void ProcessSystemEvents()
{
    if (QCoreApplication::instance() != nullptr) HandleEvents(QEventLoop::AllEvents);
}

void TrackEventLoop()
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher == nullptr || dispatcher->property("meidTracked").toBool()) return;
    dispatcher->setProperty("meidTracked", true);
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [] { gLastEvents = Clock::now(); });
}

void ProcessSystemEventsIfDue()
{
    if (Clock::now() - gLastEvents >= kRowEventGap) ProcessSystemEvents();
}

void ProcessDrawEvents()
{
    if (QCoreApplication::instance() != nullptr) HandleEvents(QEventLoop::ExcludeUserInputEvents);
}
