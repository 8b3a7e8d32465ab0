#pragma once
// Lets the event loop run for a while, sleeping between events (timers, the serial line,
// repaints), for tests that watch what happens over a stretch of time.
#include <QEventLoop>
#include <QTimer>

inline void runEventsFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
