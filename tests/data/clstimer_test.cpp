// The window-independent timer: its interval rules, start and stop events, stopping from a
// tick, and how ticks find their timer.
#include "data/clstimer.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using modTimerCallBack::apiTimerTick;
using modTimerCallBack::timerColl;
using modTimerCallBack::timerCollExists;

// Records the events of one timer as "tick <count>", "started", "stopped".
struct Recorder {
    // The connections are made on the timer, so the Recorder itself keeps nothing. The name is
    // copied into each handler and put before every entry, which tells two timers apart in one
    // log.
    explicit Recorder(clsTimer& t, std::vector<std::string>& log, const std::string& name = "") {
        QObject::connect(&t, &clsTimer::Timer, [&log, name](int32_t ticks, bool&) {
            log.push_back(name + "tick " + std::to_string(ticks));
        });
        QObject::connect(&t, &clsTimer::TimerStarted, [&log, name] { log.push_back(name + "started"); });
        QObject::connect(&t, &clsTimer::TimerStopped, [&log, name] { log.push_back(name + "stopped"); });
    }
};

using Log = std::vector<std::string>;

TEST(clsTimer, ANewTimerIsStoppedWithIntervalZeroAndWillNotStart) {
    clsTimer t;
    Log log;
    Recorder r(t, log);
    EXPECT_EQ(t.Interval(), 0);
    EXPECT_FALSE(t.isRunning());
    EXPECT_EQ(t.timerId(), 0);
    // An interval of 0 means there is nothing to run, so the start is refused. Stopping a timer
    // that never ran sends no event either.
    EXPECT_FALSE(t.StartTimer());
    t.StopTimer();
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(timerCollExists());
}

TEST(clsTimer, StartAndStop) {
    clsTimer t;
    Log log;
    Recorder r(t, log);
    t.setInterval(300);
    EXPECT_TRUE(t.StartTimer());
    EXPECT_TRUE(t.isRunning());
    EXPECT_NE(t.timerId(), 0);
    EXPECT_FALSE(t.StartTimer()); // already running: nothing changes
    // The collection exists only while at least one timer is running, so the tests use it to see
    // whether a timer was left behind.
    EXPECT_TRUE(timerCollExists());
    t.StopTimer();
    t.StopTimer(); // stopped: no second event
    EXPECT_EQ(log, Log({"started", "stopped"}));
    EXPECT_EQ(t.timerId(), 0);
    EXPECT_FALSE(timerCollExists());
}

TEST(clsTimer, IntervalRules) {
    // The current value and negative values are ignored. Zero stops a running timer, and a new
    // positive value restarts it, which shows as a stop followed by a start. While the timer is
    // stopped, a new value is only stored.
    const struct {
        const char* name;
        bool running;
        int32_t newInterval;
        Log events;
        int32_t interval;
        bool runningAfter;
    } cases[] = {
        {"same value while running", true, 300, {}, 300, true},
        {"negative while running", true, -5, {}, 300, true},
        {"new value while running", true, 200, {"stopped", "started"}, 200, true},
        {"zero while running", true, 0, {"stopped"}, 0, false},
        {"new value while stopped", false, 200, {}, 200, false},
        {"negative while stopped", false, -1, {}, 300, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clsTimer t;
        t.setInterval(300);
        if (c.running) {
            ASSERT_TRUE(t.StartTimer());
        }
        const int32_t oldId = t.timerId();
        Log log;
        // The recorder is attached after the start, so the log holds only the events caused by the
        // change of interval.
        Recorder r(t, log);
        t.setInterval(c.newInterval);
        EXPECT_EQ(log, c.events);
        EXPECT_EQ(t.Interval(), c.interval);
        EXPECT_EQ(t.isRunning(), c.runningAfter);
        // Only the row that restarts the timer passes this test: it still runs and has logged
        // events. A restart brings a new id, so callers must not keep the old one.
        if (c.running && c.runningAfter && !c.events.empty()) {
            EXPECT_NE(t.timerId(), oldId); // a new timer
        }
    }
    EXPECT_FALSE(timerCollExists());
}

TEST(clsTimer, AHandlerThatClearsContinueStopsTheTimerFromInsideTheTick) {
    clsTimer t;
    Log log;
    bool inTick = false;
    // The flag comes by reference, and clearing it is how a handler asks the timer to stop.
    QObject::connect(&t, &clsTimer::Timer, [&](int32_t, bool& bContinueTimer) {
        inTick = true;
        log.push_back("tick");
        bContinueTimer = false;
    });
    QObject::connect(&t, &clsTimer::TimerStopped,
                     [&] { log.push_back(inTick ? "stopped in tick" : "stopped"); });
    t.setInterval(50);
    ASSERT_TRUE(t.StartTimer());
    // The tick is delivered by hand with the timer's id and a tick count, so no time has to pass.
    // The timer is already stopped when the call returns.
    apiTimerTick(t.timerId(), 1234);
    EXPECT_EQ(log, Log({"tick", "stopped in tick"}));
    EXPECT_FALSE(t.isRunning());
    EXPECT_FALSE(timerCollExists());
}

TEST(clsTimer, AHandlerThatLeavesContinueKeepsItRunning) {
    clsTimer t;
    Log log;
    Recorder r(t, log);
    t.setInterval(50);
    ASSERT_TRUE(t.StartTimer());
    // The recorder never touches the flag, so this also shows that a timer goes on unless a
    // handler says otherwise.
    apiTimerTick(t.timerId(), 1);
    apiTimerTick(t.timerId(), 2);
    EXPECT_EQ(log, Log({"started", "tick 1", "tick 2"}));
    EXPECT_TRUE(t.isRunning());
}

TEST(clsTimer, TwoTimersReceiveOnlyTheirOwnTicks) {
    clsTimer a, b;
    Log log;
    Recorder ra(a, log, "a "), rb(b, log, "b ");
    a.setInterval(100);
    b.setInterval(250);
    ASSERT_TRUE(a.StartTimer());
    ASSERT_TRUE(b.StartTimer());
    EXPECT_NE(a.timerId(), b.timerId());
    EXPECT_EQ(timerColl(), std::vector<clsTimer*>({&a, &b}));
    // Drops the two start events, leaving only ticks in the log.
    log.clear();
    // The ticks come in a different order from the starts, so they can reach the right timer only
    // by id.
    apiTimerTick(b.timerId(), 10);
    apiTimerTick(a.timerId(), 11);
    apiTimerTick(b.timerId(), 12);
    EXPECT_EQ(log, Log({"b tick 10", "a tick 11", "b tick 12"}));
}

TEST(clsTimer, ALateTickOfAKilledTimerDoesNothing) {
    clsTimer t;
    Log log;
    Recorder r(t, log);
    t.setInterval(100);
    ASSERT_TRUE(t.StartTimer());
    // The id has to be saved now, because timerId() goes back to 0 once the timer stops.
    const int32_t oldId = t.timerId();
    t.StopTimer();
    EXPECT_FALSE(timerCollExists());
    apiTimerTick(oldId, 5);
    // Running again under a new id, the old id still reaches nothing.
    ASSERT_TRUE(t.StartTimer());
    apiTimerTick(oldId, 6);
    EXPECT_EQ(log, Log({"started", "stopped", "started"}));
}

TEST(clsTimer, DestroyingARunningTimerStopsIt) {
    auto t = std::make_unique<clsTimer>();
    t->setInterval(100);
    ASSERT_TRUE(t->StartTimer());
    const int32_t id = t->timerId();
    // Destroying the timer must also take it out of the collection; otherwise the tick below would
    // reach a deleted object.
    t.reset();
    EXPECT_FALSE(timerCollExists());
    apiTimerTick(id, 1);
}

TEST(clsTimer, AHandlerMayLetTheTimerGo) {
    auto* t = new clsTimer;
    QPointer<clsTimer> watch(t);
    // The handler destroys the timer whose signal is being sent, so the tick code must not use the
    // timer again after the handlers return. The flag is cleared before the delete, since nothing
    // that belongs to the timer may be touched afterwards.
    QObject::connect(t, &clsTimer::Timer, [t](int32_t, bool& bContinueTimer) {
        bContinueTimer = false;
        delete t;
    });
    t->setInterval(10);
    ASSERT_TRUE(t->StartTimer());
    apiTimerTick(t->timerId(), 1);
    EXPECT_TRUE(watch.isNull());
    EXPECT_FALSE(timerCollExists());
}

TEST(clsTimer, TheEventLoopDeliversTicks) {
    clsTimer t;
    QEventLoop loop;
    int ticks = 0;
    QObject::connect(&t, &clsTimer::Timer, [&](int32_t, bool& bContinueTimer) {
        // The third tick stops the timer and leaves the loop, so a fourth would mean that the stop
        // came too late.
        if (++ticks == 3) {
            bContinueTimer = false;
            loop.quit();
        }
    });
    t.setInterval(1);
    ASSERT_TRUE(t.StartTimer());
    // If the ticks never come, this ends the loop after 20 seconds and the count below fails, so
    // the test does not hang.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit); // a guard, not a timing
    loop.exec();
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(t.isRunning());
}

} // namespace
