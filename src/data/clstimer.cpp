/*
 * Runs timers whose ticks are delivered by id through a shared list rather than directly. Starting
 * a timer gives it an id and lists it; a timeout passes that id to apiTimerTick, which finds the
 * timer and has it raise Timer. Stopping removes it from the list and clears the id, so a tick
 * with an old id finds nothing. The list and the id counter are shared by all timers without a
 * lock, so they belong to one thread.
 */
#include "clstimer.h"

#include <QPointer>
#include <algorithm>
#include <chrono>
#include <optional>

namespace {
std::optional<std::vector<clsTimer*>>& coll() {
    static std::optional<std::vector<clsTimer*>> c;
    return c;
}

// Every start gets a fresh id, as each start made a new system timer; 0 means "none".
int32_t nextTimerId() {
    static int32_t last = 0;
    // Restarts at 1 after INT32_MAX, which avoids signed overflow and keeps 0 free to mean
    // stopped.
    last = last == INT32_MAX ? 1 : last + 1;
    return last;
}
} // namespace

clsTimer::clsTimer(QObject* parent) : QObject(parent) {
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this,
            [this] { modTimerCallBack::apiTimerTick(timerId_, modTimerCallBack::tickCount()); });
}

clsTimer::~clsTimer() {
    // Stop without raising events: the owner is letting this timer go.
    blockSignals(true);
    // Takes the timer off the shared list, which would otherwise keep a dangling pointer.
    StopTimer();
}

void clsTimer::setInterval(int32_t lNewInterval) {
    if (lNewInterval < 0 || lNewInterval == interval_) return;
    interval_ = lNewInterval;
    if (running_) {
        // StartTimer refuses a running timer, so it must be stopped first; the restart also begins
        // a full new interval under a new id.
        StopTimer();
        StartTimer();
    }
}

bool clsTimer::StartTimer() {
    if (running_) return false;
    if (interval_ <= 0) return false;
    timer_.start(interval_);
    if (!timer_.isActive()) return false;
    timerId_ = nextTimerId();
    modTimerCallBack::addTimer(this);
    running_ = true;
    emit TimerStarted();
    return true;
}

void clsTimer::StopTimer() {
    if (!running_ || timerId_ == 0) return;
    timer_.stop();
    modTimerCallBack::removeTimer(this);
    timerId_ = 0;
    running_ = false;
    // Raised last, when the state is already cleared, so a handler can start the timer again.
    emit TimerStopped();
}

void clsTimer::TimerElapsed(int32_t ticks) {
    bool bContinueTimer = true;
    // Becomes null if a handler deletes this timer, so no member is touched afterwards.
    QPointer<clsTimer> self(this);
    emit Timer(ticks, bContinueTimer);
    if (!self) return; // the handler let the timer go
    if (!bContinueTimer) StopTimer();
}

namespace modTimerCallBack {

void apiTimerTick(int32_t eventId, int32_t tickCount) {
    if (!coll()) return;
    clsTimer* target = nullptr;
    for (clsTimer* t : *coll()) {
        if (t->timerId() == eventId) {
            target = t;
            break;
        }
    }
    // Called after the loop has ended, because a handler may start or stop timers and so change or
    // destroy the list being walked.
    if (target) target->TimerElapsed(tickCount);
}

void addTimer(clsTimer* timer) {
    if (!coll()) coll().emplace();
    coll()->push_back(timer);
}

void removeTimer(clsTimer* timer) {
    if (!coll()) return;
    auto& v = *coll();
    const auto it = std::find(v.begin(), v.end(), timer);
    if (it != v.end()) v.erase(it);
    if (v.empty()) coll().reset();
}

bool timerCollExists() {
    return coll().has_value();
}

const std::vector<clsTimer*>& timerColl() {
    static const std::vector<clsTimer*> none;
    return coll() ? *coll() : none;
}

int32_t tickCount() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    // Keeps the low 32 bits: 2147483648 ms comes out as -2147483648, so tick counts can be
    // negative.
    return int32_t(uint32_t(uint64_t(ms)));
}

} // namespace modTimerCallBack
