// Waits and the pacing of paints on Qt's offscreen platform: what the wait tally counts on
// the real clock and the test clock, a window that keeps answering while the station
// waits, and a burst of changes drawn once.
#include "delay.h"
#include "paint_pacing.h"
#include "panel.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdlib>

namespace {

class WindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ASSERT_TRUE(StartUserInterface(0, nullptr));
        TakeWaitTally();
    }
    void TearDown() override { CloseUserInterface(); }
};

// Counts the paints of the widget it watches.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
    int paints = 0;
};

} // namespace

TEST_F(WindowTest, TallyCountsWhatTheWaitsAskedFor)
{
    const auto start = std::chrono::steady_clock::now();
    Delay(0.02);
    RetryDelay(0.01);
    Delay(0);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const WaitTally tally = TakeWaitTally();
    EXPECT_EQ(tally.waits, 3);
    EXPECT_DOUBLE_EQ(tally.seconds, 0.03);
    EXPECT_EQ(tally.retries, 1);
    EXPECT_DOUBLE_EQ(tally.retrySeconds, 0.01);
    EXPECT_GE(elapsed.count(), 0.03) << "no wait ends before its deadline";
    EXPECT_GE(tally.maxLateSeconds, 0.0);
    EXPECT_EQ(TakeWaitTally().waits, 0) << "taking the tally starts a new one";
}

TEST_F(WindowTest, TestClockEndsEachWaitAtOnceAndTalliesIt)
{
    SetWaitClock(WaitClock::kTest);
    bool handled = false;
    QTimer::singleShot(0, [&handled] { handled = true; });
    const auto start = std::chrono::steady_clock::now();
    Delay(30);
    RetryDelay(10);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    SetWaitClock(WaitClock::kReal);
    EXPECT_TRUE(handled) << "the window answers in a wait of the test clock too";
    EXPECT_LT(elapsed.count(), 5.0);
    const WaitTally tally = TakeWaitTally();
    EXPECT_EQ(tally.waits, 2);
    EXPECT_DOUBLE_EQ(tally.seconds, 40);
    EXPECT_EQ(tally.retries, 1);
    EXPECT_DOUBLE_EQ(tally.retrySeconds, 10);
    EXPECT_EQ(tally.maxLateSeconds, 0.0);
}

TEST_F(WindowTest, WindowAnswersDuringAWait)
{
    bool handled = false;
    QTimer::singleShot(0, [&handled] { handled = true; });
    Delay(0.1);
    EXPECT_TRUE(handled);
}

TEST_F(WindowTest, BurstOfChangesIsDrawnOnceAndAtOnceOnRequest)
{
    QWidget window;
    window.resize(200, 100);
    window.show();
    DrawNow();
    PaintCounter counter;
    window.installEventFilter(&counter);

    const PaintTally before = PaintTallySoFar();
    for (int i = 0; i < 30; ++i) {
        window.update();
        ProcessSystemEvents(); // as every result row does
    }
    DrawNow();
    EXPECT_GE(counter.paints, 1) << "drawn at once when asked";
    EXPECT_LE(counter.paints, 3) << "not drawn once for every change";
    EXPECT_EQ(PaintTallySoFar().paints - before.paints, counter.paints);
}

// Rows that come faster than an operator acts leave the window's events to the next pass,
// but never for longer than 20 ms.
TEST_F(WindowTest, RowsLetTheWindowAnswerOnlyWhenItHasNotFor20Ms)
{
    int handled = 0;
    ProcessSystemEvents();
    QTimer::singleShot(0, [&] { ++handled; });
    ProcessSystemEventsIfDue();
    EXPECT_EQ(handled, 0) << "the window answered just now";
    Delay(0.03);
    EXPECT_EQ(handled, 1) << "a wait handles what the rows left";

    QTimer::singleShot(0, [&] { ++handled; });
    const auto last = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - last < std::chrono::milliseconds(25)) {
    }
    ProcessSystemEventsIfDue();
    EXPECT_EQ(handled, 2) << "the window has not answered for 25 ms";
}
