#include "pacer.h"

#include "promptqueue.h"
#include "serialport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <sched.h>
#include <sys/prctl.h>
#include <utility>

namespace {
Pacer*& current() {
    static Pacer* p = nullptr;
    return p;
}
} // namespace

namespace {

using SteadyClock = std::chrono::steady_clock;

// The last write to a serial line, and the end of the last real sleep.
SteadyClock::time_point lastLineWrite;
SteadyClock::time_point lastSleepEnd;

// How long before its deadline a sleep hands over to a short wait on the clock: waking a
// sleeping thread takes the kernel about a tenth of a millisecond, which a thousand cell pauses
// would otherwise add to a map write.
constexpr auto wakeMargin = std::chrono::microseconds(200);

void sleepUntil(SteadyClock::time_point deadline) {
    // The kernel may also let a sleeper wake up to its timer slack (50 us by default) late; the
    // slack belongs to the thread, so it is set once in each thread that sleeps.
    thread_local const bool precise = prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL) == 0;
    (void)precise;
    const auto wake = deadline - wakeMargin;
    if (SteadyClock::now() < wake) {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wake.time_since_epoch()).count();
        const timespec at{time_t(ns / 1000000000), long(ns % 1000000000)};
        // To a deadline: a signal that wakes the thread early does not start the pause again.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
        }
    }
    while (SteadyClock::now() < deadline)
        sched_yield();
}

} // namespace

void noteLineWrite() {
    lastLineWrite = SteadyClock::now();
}

void sleepMs(int ms) {
    if (current()) return current()->sleepMs(ms);
    if (ms <= 0) return;
    const auto now = SteadyClock::now();
    // A pause right after a write is the gap the line must see after it; any other pause (a
    // second one in a row, one whose write lies further back than its length) counts from now.
    const auto pause = std::chrono::milliseconds(ms);
    const bool afterWrite = lastLineWrite > lastSleepEnd && now - lastLineWrite < pause;
    const auto from = afterWrite ? lastLineWrite : now;
    sleepUntil(from + pause);
    lastSleepEnd = SteadyClock::now();
}

namespace {
// Set for the pass doEventsAfterReceive asks for.
bool nextPassEndsReceive = false;

// One pass of events, ending with the bytes that came on a serial line during it (none in the
// pass that ends a receive event: they go to the receive event that follows it).
// How many passes run, one inside another.
int passesRunning = 0;

void eventPass() {
    ++passesRunning;
    {
        const SerialPort::EventPass pass(std::exchange(nextPassEndsReceive, false));
        QCoreApplication::processEvents();
        SerialPort::deliverWaitingInput();
    }
    if (--passesRunning == 0) prompts::eventPassEnded();
}
} // namespace

bool inEventPass() {
    return passesRunning > 0;
}

void doEventsAfterReceive() {
    nextPassEndsReceive = true;
    doEvents();
    nextPassEndsReceive = false;
}

void doEvents() {
    if (current()) return current()->doEvents();
    eventPass();
}

namespace {
// The pauses and pumps of awaitAnswers, through whichever pacer is installed.
bool pausedAwait(const std::function<bool()>& done, int timeoutMs) {
    for (int waited = 0;; waited += answerPauseMs) {
        if (done()) return true;
        if (waited >= timeoutMs) return false;
        sleepMs(answerPauseMs);
        doEvents();
    }
}
} // namespace

bool Pacer::awaitAnswers(const std::function<bool()>& done, int timeoutMs) {
    return pausedAwait(done, timeoutMs);
}

bool awaitAnswers(const std::function<bool()>& done, int timeoutMs) {
    if (current()) return current()->awaitAnswers(done, timeoutMs);
    return pausedAwait(done, timeoutMs);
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
    eventPass();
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
    eventPass();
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
