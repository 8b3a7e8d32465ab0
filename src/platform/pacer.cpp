#include "pacer.h"

#include "serialport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cerrno>
#include <ctime>
#include <sys/prctl.h>

namespace {
Pacer*& current() {
    static Pacer* p = nullptr;
    return p;
}
} // namespace

void sleepMs(int ms) {
    if (current()) return current()->sleepMs(ms);
    if (ms <= 0) return;
    // The kernel lets a sleeper wake up to its timer slack (50 us by default) late; a map write
    // sleeps a thousand times, so the slack alone would stretch it by a visible share. The slack
    // belongs to the thread, so it is set once in each thread that sleeps.
    thread_local const bool precise = prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL) == 0;
    (void)precise;
    // Sleeping to a deadline: a signal that wakes the thread early does not start the pause
    // again from its full length, and the pause is never cut short either.
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += ms / 1000;
    deadline.tv_nsec += long(ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_nsec -= 1000000000L;
        ++deadline.tv_sec;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

void doEvents() {
    if (current()) return current()->doEvents();
    QCoreApplication::processEvents();
}

Pacer* setPacer(Pacer* pacer) {
    Pacer* previous = current();
    current() = pacer;
    return previous;
}

void FastPacer::sleepMs(int ms) {
    totalSleptMs += ms;
    ++sleeps;
}

void FastPacer::doEvents() {
    ++pumps;
    if (beforeEvents) beforeEvents();
    QCoreApplication::processEvents();
}

std::string hexText(const QByteArray& bytes) {
    return bytes.toHex(' ').toUpper().toStdString();
}

std::string PaceEntry::text() const {
    switch (kind) {
    case Kind::Write:
        return bytes.isEmpty() ? "write" : "write " + hexText(bytes);
    case Kind::Sleep:
        return "sleep " + std::to_string(ms);
    case Kind::Pump:
        break;
    }
    return "pump";
}

RecordingPacer::RecordingPacer(MemorySerialPort* port) : previous_(setPacer(this)) {
    watch(port);
}

RecordingPacer::~RecordingPacer() {
    QObject::disconnect(watching_);
    setPacer(previous_);
}

void RecordingPacer::watch(MemorySerialPort* port) {
    QObject::disconnect(watching_);
    watching_ = {};
    if (!port) return;
    watching_ = QObject::connect(port, &MemorySerialPort::written, [this](const QByteArray& bytes) {
        entries_.push_back({PaceEntry::Kind::Write, bytes, 0});
    });
}

void RecordingPacer::sleepMs(int ms) {
    entries_.push_back({PaceEntry::Kind::Sleep, {}, ms});
}

void RecordingPacer::doEvents() {
    entries_.push_back({PaceEntry::Kind::Pump, {}, 0});
    QCoreApplication::processEvents();
}

std::vector<std::string> RecordingPacer::table() const {
    std::vector<std::string> rows;
    rows.reserve(entries_.size());
    for (const PaceEntry& e : entries_)
        rows.push_back(e.text());
    return rows;
}

bool waitForEvents(const std::function<bool()>& done, int timeoutMs) {
    if (done()) return true;
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    look.start(5);
    loop.exec();
    return done();
}
