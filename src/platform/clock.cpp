/*
 * Serves the wall clock, a monotonic clock and the timer scale from function-local statics that
 * setters replace. An empty function in either clock slot selects the real clock. The two scoped
 * classes restore the value they replaced on destruction, so nested ones must end in reverse
 * order.
 */
#include "clock.h"

#include <QElapsedTimer>
#include <climits>
#include <cmath>
#include <stdexcept>

namespace {
std::function<QDateTime()>& clockFn() {
    static std::function<QDateTime()> f;
    return f;
}

std::function<qint64()>& monotonicFn() {
    static std::function<qint64()> f;
    return f;
}

qint64 realMonotonicMs() {
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

double& scale() {
    static double s = 1.0;
    return s;
}
} // namespace

QDateTime currentDateTime() {
    return clockFn() ? clockFn()() : QDateTime::currentDateTime();
}
void setClock(std::function<QDateTime()> clock) {
    clockFn() = std::move(clock);
}

qint64 monotonicMs() {
    return monotonicFn() ? monotonicFn()() : realMonotonicMs();
}
std::function<qint64()> setMonotonicClock(std::function<qint64()> clock) {
    std::swap(monotonicFn(), clock);
    return clock;
}

// now_ is declared before previous_, so it holds startMs before the lambda that reads it is
// installed.
FakeMonotonicClock::FakeMonotonicClock(qint64 startMs)
    : now_(startMs), previous_(setMonotonicClock([this] { return now_; })) {}
FakeMonotonicClock::~FakeMonotonicClock() {
    setMonotonicClock(std::move(previous_));
}

double timerScale() {
    return scale();
}
void setTimerScale(double s) {
    if (!(s > 0) || !std::isfinite(s)) throw std::invalid_argument("timer scale must be positive and finite");
    scale() = s;
}

ScopedTimerScale::ScopedTimerScale(double s) : previous_(timerScale()) {
    setTimerScale(s);
}
ScopedTimerScale::~ScopedTimerScale() {
    // Assigned directly, since the saved scale is already valid and a throwing check has no place
    // in a destructor.
    scale() = previous_;
}

int scaledInterval(int ms) {
    if (ms <= 0) return ms;
    const double scaled = std::round(ms * scale());
    // Tested before the cast, because converting an out-of-range double to int is undefined.
    if (scaled >= double(INT_MAX)) return INT_MAX;
    // At scale 0.01, 20 ms rounds to 0 and becomes 1.
    return scaled < 1 ? 1 : static_cast<int>(scaled);
}

int currentSecondOfMinute() {
    if (clockFn()) return clockFn()().time().second();
    return int(QDateTime::currentSecsSinceEpoch() % 60);
}
