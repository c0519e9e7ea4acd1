// Waits that keep the window painting and answering while the station waits on a handset
// or an instrument, the clock they keep, and the tally of what they asked for.
#pragma once

// Waits the given seconds, handling the window's events meanwhile: it sleeps until the next
// event or the deadline, and ends on the deadline.
void Delay(double seconds);

// The clock the waits keep. On the real one a wait takes its time. On the test clock it
// handles the window's waiting events once and ends at once, as though its time had
// passed: for tests of what a cycle does rather than of how long it takes. The tally
// counts the waits alike on both.
enum class WaitClock { kReal, kTest };
void SetWaitClock(WaitClock clock);
WaitClock CurrentWaitClock();

// The same wait, taken only because a step tries again (a current measured once more, a
// handset connected again); the tally counts it apart as well.
void RetryDelay(double seconds);

// What the waits asked for since the last TakeWaitTally (retries included in waits and
// seconds), the processor time the waiting thread spent inside them (handling events
// included; of it, painting the windows), and how late the latest of them ended after
// its deadline.
struct WaitTally {
    int waits = 0;
    double seconds = 0;
    int retries = 0;
    double retrySeconds = 0;
    double cpuSeconds = 0;
    double paintCpuSeconds = 0;
    double maxLateSeconds = 0;
};

// The tally so far; the next one starts from nothing.
WaitTally TakeWaitTally();

// Lets the window draw and handle the events that are waiting.
void ProcessSystemEvents();

// From now on the window's own event loop counts as handling its events too, as when a
// key of the operator starts a cycle.
void TrackEventLoop();

// The same, unless the window handled its events within the last 20 ms: for the rows of a
// step, which come faster than an operator acts, so that the window's work falls in the
// next wait.
void ProcessSystemEventsIfDue();

// Lets the window draw and run its timers only: the operator's input stays queued until
// the event loop takes it, for waits inside an exchange that must not be re-entered.
void ProcessDrawEvents();
