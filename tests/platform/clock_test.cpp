// The wall clock's seconds field, the monotonic clock and its fake, and the scale of the program's
// long timers.
#include "platform/clock.h"

#include <QThread>
#include <climits>
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

TEST(MonotonicClock, TheRealClockMovesForward) {
    const qint64 first = monotonicMs();
    QThread::msleep(20);
    const qint64 second = monotonicMs();
    // Both bounds are loose: whole-millisecond readings around a 20 ms sleep can differ by
    // slightly less than 20, and a loaded machine can wake the thread much later.
    EXPECT_GE(second - first, 15);
    EXPECT_LE(second - first, 10000);
}

TEST(MonotonicClock, AFakeMovesOnlyWhenToldAndGivesBackTheClockBefore) {
    {
        FakeMonotonicClock outer(1000);
        EXPECT_EQ(monotonicMs(), 1000);
        outer.advance(3000);
        EXPECT_EQ(monotonicMs(), 4000);
        {
            // Without an argument the fake starts at 0, not at the 4000 of the fake it covers; the
            // end of this block uncovers the outer one, its time unchanged.
            FakeMonotonicClock inner;
            EXPECT_EQ(monotonicMs(), 0);
            inner.set(50);
            EXPECT_EQ(monotonicMs(), 50);
            EXPECT_EQ(inner.now(), 50);
        }
        EXPECT_EQ(monotonicMs(), 4000) << "the outer fake is back";
    }
    const qint64 real = monotonicMs();
    QThread::msleep(5);
    EXPECT_GT(monotonicMs(), real) << "the real clock is back";
}

TEST(MonotonicClock, AnyFunctionCanStandInForIt) {
    qint64 ticks = 7;
    // The setter hands back the function it replaces, empty when the real clock was in use. The
    // lambda holds a reference to `ticks`, so it has to be taken out before this case returns.
    auto before = setMonotonicClock([&] { return ticks++; });
    EXPECT_FALSE(before) << "the real clock was installed";
    EXPECT_EQ(monotonicMs(), 7);
    EXPECT_EQ(monotonicMs(), 8);
    EXPECT_TRUE(setMonotonicClock(before));
    // Two readings took `ticks` from 7 to 9; swapping the clock back reads nothing.
    EXPECT_EQ(ticks, 9);
}

TEST(TimerScale, IntervalsScaleRoundAndNeverDropToZero) {
    EXPECT_EQ(timerScale(), 1.0);
    // At 0.01, 149 ms gives 1.49 and rounds to 1, while 150 gives 1.5 and rounds to 2. A positive
    // interval stays at least 1 (0.001 of 1 ms), zero stays zero, and products beyond the int
    // range stop at INT_MAX.
    const struct {
        double scale;
        int ms;
        int scaled;
    } cases[] = {
        {1.0, 3000, 3000},       {1.0, 1, 1},       {1.0, 0, 0},    {1.0, -5, -5},
        {0.01, 3000, 30},        {0.01, 50, 1},     {0.01, 149, 1}, {0.01, 150, 2},
        {0.001, 60000, 60},      {0.001, 1, 1},     {0.001, 0, 0},  {2.5, 400, 1000},
        {2.0, INT_MAX, INT_MAX}, {1e9, 5, INT_MAX},
    };
    for (const auto& c : cases) {
        ScopedTimerScale scale(c.scale);
        EXPECT_EQ(scaledInterval(c.ms), c.scaled) << c.ms << " ms at " << c.scale;
    }
    EXPECT_EQ(timerScale(), 1.0);
}

TEST(TimerScale, TheScopedScaleComesBackAndBadScalesAreRefused) {
    {
        ScopedTimerScale outer(0.1);
        {
            ScopedTimerScale inner(0.5);
            EXPECT_EQ(timerScale(), 0.5);
        }
        EXPECT_EQ(timerScale(), 0.1);
        for (double bad :
             {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
            EXPECT_THROW(setTimerScale(bad), std::invalid_argument) << bad;
            // A throwing constructor means no destructor runs to put the scale back, so the
            // refusal must leave 0.1 untouched.
            EXPECT_THROW(ScopedTimerScale{bad}, std::invalid_argument) << bad;
            EXPECT_EQ(timerScale(), 0.1) << bad;
        }
    }
    EXPECT_EQ(timerScale(), 1.0);
}

TEST(Clock, SecondOfMinuteIsTheSecondsFieldOfTheLocalTime) {
    // With the real clock: the same as the local time's field (read again when a second
    // turned between the two readings).
    int fromLocal = -1, fast = -2;
    // The differing start values, -1 and -2, guarantee a first pass.
    for (int attempt = 0; attempt < 5 && fromLocal != fast; ++attempt) {
        fromLocal = QDateTime::currentDateTime().time().second();
        fast = currentSecondOfMinute();
    }
    EXPECT_EQ(fast, fromLocal);

    setClock([] { return QDateTime(QDate(2026, 3, 5), QTime(14, 7, 59)); });
    EXPECT_EQ(currentSecondOfMinute(), 59);
    // The clock is shared by the whole process, so a fixed one left here would reach later cases.
    setClock({});
}

} // namespace
