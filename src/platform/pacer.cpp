#include "pacer.h"

#include <QCoreApplication>
#include <QThread>

namespace {
Pacer*& current() {
    static Pacer* p = nullptr;
    return p;
}
} // namespace

void sleepMs(int ms) {
    if (current()) return current()->sleepMs(ms);
    if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

void doEvents() {
    if (current()) return current()->doEvents();
    QCoreApplication::processEvents();
}

void setPacer(Pacer* pacer) {
    current() = pacer;
}

void FastPacer::sleepMs(int ms) {
    totalSleptMs += ms;
    ++sleeps;
}

void FastPacer::doEvents() {
    QCoreApplication::processEvents();
}
