// The recording pacer: sleeps, event pumps and writes to an in-memory line as one ordered list.
#include "platform/pacer.h"
#include "platform/serialport.h"

#include <QCoreApplication>
#include <chrono>
#include <csignal>
#include <memory>
#include <pthread.h>
#include <thread>

#include <gtest/gtest.h>

namespace {

using Rows = std::vector<std::string>;

QByteArray bytesOf(std::initializer_list<uint8_t> values) {
    QByteArray out;
    for (uint8_t v : values)
        out.append(static_cast<char>(v));
    return out;
}

TEST(RecordingPacer, WritesSleepsAndPumpsStandInTheOrderTheyHappened) {
    MemorySerialPort port;
    port.setPortOpen(true);
    RecordingPacer pacer(&port);
    port.write(bytesOf({0xBB, 0x57, 0x00}));
    port.writeByte(0x0A);
    sleepMs(5);
    port.write(bytesOf({0x01}));
    doEvents();
    sleepMs(0);
    EXPECT_EQ(pacer.table(), (Rows{"write BB 57 00", "write 0A", "sleep 5", "write 01", "pump", "sleep 0"}))
        << "each write is its own entry";
    ASSERT_EQ(pacer.entries().size(), 6u);
    EXPECT_EQ(pacer.entries()[0], (PaceEntry{PaceEntry::Kind::Write, bytesOf({0xBB, 0x57, 0x00}), 0}));
    EXPECT_EQ(pacer.entries()[2], (PaceEntry{PaceEntry::Kind::Sleep, {}, 5}));
    EXPECT_EQ(port.takeWritten(), bytesOf({0xBB, 0x57, 0x00, 0x0A, 0x01}))
        << "the port still keeps its bytes";

    pacer.clear();
    EXPECT_TRUE(pacer.entries().empty());
}

TEST(RecordingPacer, ASleepRunsNoEventsAndAPumpDoes) {
    RecordingPacer pacer;
    int ran = 0;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { ++ran; }, Qt::QueuedConnection);
    sleepMs(50);
    EXPECT_EQ(ran, 0) << "a sleep only blocks";
    doEvents();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(pacer.table(), (Rows{"sleep 50", "pump"}));
}

TEST(RecordingPacer, WritesDuringAPumpFollowIt) {
    MemorySerialPort port;
    port.setPortOpen(true);
    RecordingPacer pacer(&port);
    QMetaObject::invokeMethod(
        &port, [&] { port.writeByte(0x42); }, Qt::QueuedConnection);
    doEvents();
    EXPECT_EQ(pacer.table(), (Rows{"pump", "write 42"}));
}

TEST(RecordingPacer, OnlyTheWatchedPortIsRecordedAndOnlyWhileWatched) {
    MemorySerialPort first;
    MemorySerialPort second;
    first.setPortOpen(true);
    second.setPortOpen(true);
    RecordingPacer pacer;
    first.writeByte(1);
    pacer.watch(&first);
    first.writeByte(2);
    second.writeByte(3);
    pacer.watch(&second);
    first.writeByte(4);
    second.writeByte(5);
    pacer.watch(nullptr);
    second.writeByte(6);
    EXPECT_EQ(pacer.table(), (Rows{"write 02", "write 05"}));

    auto gone = std::make_unique<MemorySerialPort>();
    gone->setPortOpen(true);
    pacer.watch(gone.get());
    gone->writeByte(7);
    gone.reset();
    sleepMs(1);
    EXPECT_EQ(pacer.table(), (Rows{"write 02", "write 05", "write 07", "sleep 1"}))
        << "a destroyed port just stops being recorded";
}

TEST(RecordingPacer, InstalledForItsLifetimeThenThePreviousPacerComesBack) {
    FastPacer outer;
    {
        RecordingPacer inner;
        sleepMs(5);
        doEvents();
        EXPECT_EQ(inner.table(), (Rows{"sleep 5", "pump"}));
        EXPECT_EQ(outer.sleeps, 0);
    }
    sleepMs(7);
    EXPECT_EQ(outer.sleeps, 1);
    EXPECT_EQ(outer.totalSleptMs, 7);
}

TEST(RecordingPacer, HexTextIsUpperCasePairsSeparatedBySpaces) {
    const struct {
        QByteArray bytes;
        const char* text;
    } cases[] = {
        {{}, ""},
        {bytesOf({0x00}), "00"},
        {bytesOf({0xBB, 0x57, 0x00, 0x06}), "BB 57 00 06"},
        {bytesOf({0x0A, 0xFF, 0x7E}), "0A FF 7E"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hexText(c.bytes), c.text);
    EXPECT_EQ((PaceEntry{PaceEntry::Kind::Write, {}, 0}).text(), "write") << "an empty write";
}

// The real sleep lasts its whole length even when a signal wakes the thread part-way (a short
// pause would reach the ECU as frames closer together than it takes them).
TEST(RealPacer, ASignalDoesNotCutASleepShort) {
    struct sigaction ignore {};
    ignore.sa_handler = [](int) {};
    struct sigaction previous {};
    sigaction(SIGUSR1, &ignore, &previous);
    const pthread_t sleeper = pthread_self();
    std::thread waker([sleeper] {
        for (int i = 0; i < 5; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            pthread_kill(sleeper, SIGUSR1);
        }
    });
    // Not a pause after a write: an earlier test's write would shorten it by design.
    sleepMs(1);
    const auto t0 = std::chrono::steady_clock::now();
    sleepMs(80);
    const auto slept = std::chrono::steady_clock::now() - t0;
    waker.join();
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_GE(slept, std::chrono::milliseconds(80));
}

// A pause right after a write counts from the write (the gap the line sees); every other pause
// lasts its whole length from the call. Only lower bounds are checked: how much shorter a
// pause after a write is depends on the machine.
TEST(RealPacer, APauseIsNeverShorterThanTheGapTheLineMustSee) {
    using namespace std::chrono;
    const auto busy = [](milliseconds length) {
        const auto until = steady_clock::now() + length;
        while (steady_clock::now() < until) {
        }
    };
    const auto lasted = [](auto from) { return steady_clock::now() - from; };

    noteLineWrite();
    const auto written = steady_clock::now();
    busy(milliseconds(5));
    sleepMs(20);
    EXPECT_GE(lasted(written), milliseconds(20)) << "from the write to the end of the pause after it";

    auto t0 = steady_clock::now();
    sleepMs(20);
    EXPECT_GE(lasted(t0), milliseconds(20)) << "a second pause in a row, with no write between";

    noteLineWrite();
    busy(milliseconds(30));
    t0 = steady_clock::now();
    sleepMs(20);
    EXPECT_GE(lasted(t0), milliseconds(20)) << "a pause whose write lies further back than its length";
}

} // namespace
