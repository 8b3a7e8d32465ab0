#include "pacer.h"

#include "serialport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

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
