#pragma once
// The wall clock, replaceable so tests can put the program on either side of midnight; a
// monotonic clock for measuring intervals, replaceable so tests move time on by hand; and the
// scale of the program's long timers and waits, which tests shrink so they run fast.
#include <QDateTime>
#include <QtGlobal>
#include <functional>

QDateTime currentDateTime();
void setClock(std::function<QDateTime()> clock); // empty function: the real clock

// Milliseconds on a clock that only moves forward, whatever happens to the wall clock; only
// differences between two readings mean anything.
qint64 monotonicMs();
// Installs a monotonic clock (empty function: the real one) and returns the one it replaces.
std::function<qint64()> setMonotonicClock(std::function<qint64()> clock);

// A monotonic clock for tests that moves only when told; installed for its lifetime (the clock
// it replaced comes back afterwards).
class FakeMonotonicClock {
  public:
    explicit FakeMonotonicClock(qint64 startMs = 0);
    ~FakeMonotonicClock();
    FakeMonotonicClock(const FakeMonotonicClock&) = delete;
    FakeMonotonicClock& operator=(const FakeMonotonicClock&) = delete;

    void advance(qint64 ms) { now_ += ms; }
    void set(qint64 ms) { now_ = ms; }
    qint64 now() const { return now_; }

  private:
    qint64 now_;
    std::function<qint64()> previous_;
};

// The factor every long timer interval and wait of the program is multiplied by: 1.0 in the
// program, smaller in tests.
double timerScale();
// Throws std::invalid_argument unless scale is positive and finite.
void setTimerScale(double scale);

// Sets the timer scale for its lifetime, then puts the previous one back.
class ScopedTimerScale {
  public:
    explicit ScopedTimerScale(double scale);
    ~ScopedTimerScale();
    ScopedTimerScale(const ScopedTimerScale&) = delete;
    ScopedTimerScale& operator=(const ScopedTimerScale&) = delete;

  private:
    double previous_;
};

// A timer interval or wait of ms milliseconds at the current timer scale: rounded to the
// nearest millisecond, never below 1 for a positive interval (a scaled timer never becomes a
// zero-delay one) and at most INT_MAX; 0 and below come back unchanged.
int scaledInterval(int ms);

// The seconds field (0..59) of currentDateTime(). With the real clock it is read without the
// local-time conversion, which consults the system's time-zone file on every call: time zones
// differ from UTC by whole minutes, so the seconds field is UTC's.
int currentSecondOfMinute();
