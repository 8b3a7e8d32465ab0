#pragma once
// A timer that belongs to no window and raises events to its owner. It runs on a QTimer on the
// GUI thread, so its Timer event runs between other event handlers, never at the same time as
// one. The running timers are listed in modTimerCallBack's timerColl, through which a tick
// finds its timer by id.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <vector>

class clsTimer : public QObject {
    Q_OBJECT
  public:
    explicit clsTimer(QObject* parent = nullptr);
    ~clsTimer() override; // stops the timer

    int32_t Interval() const { return interval_; }
    // Ignores a negative value or the current one; otherwise stores it and, while running,
    // restarts the timer (TimerStopped, then TimerStarted unless the new interval is 0).
    void setInterval(int32_t lNewInterval);

    // False (and no event) when already running, when Interval is 0 or less, or when the
    // system timer cannot be made.
    bool StartTimer();
    // Does nothing on a stopped timer.
    void StopTimer();

    bool isRunning() const { return running_; }

    // For the tick path: the id of the running system timer, 0 while stopped.
    int32_t timerId() const { return timerId_; }
    // For the tick path: raises Timer; a handler that clears bContinueTimer stops the timer.
    void TimerElapsed(int32_t ticks);

  signals:
    // lTickCount: the system tick count in milliseconds. bContinueTimer comes in true.
    void Timer(int32_t lTickCount, bool& bContinueTimer);
    void TimerStarted();
    void TimerStopped();

  private:
    QTimer timer_;
    int32_t timerId_ = 0;
    int32_t interval_ = 0;
    bool running_ = false;
};

namespace modTimerCallBack {
// The tick of the system timer with id eventId: the first running timer with that id gets
// TimerElapsed(tickCount); a tick whose id matches none is dropped.
void apiTimerTick(int32_t eventId, int32_t tickCount);
void addTimer(clsTimer* timer);
void removeTimer(clsTimer* timer);
// The running timers in the order they started; the collection exists only while one runs.
bool timerCollExists();
const std::vector<clsTimer*>& timerColl(); // empty when it does not exist
// The system tick count in milliseconds (wraps like a signed 32-bit number).
int32_t tickCount();
} // namespace modTimerCallBack
