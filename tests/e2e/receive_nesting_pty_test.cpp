// The receive path on a real pseudo-terminal: a transfer takes in its answers while it lets
// events run, wherever it was started, also nested inside a receive event. Bytes arriving while
// a receive event is handled are each delivered once, in the order they came, before the
// transfer's bounded wait ends.
#include "e2e/pty_bench.h"
#include "legacy/frmMisc.h"
#include "link/dispatcher.h"
#include "maps/frmBaseMap2.h"
#include "maps/frmMaps_V4.h"
#include "maps/mapcoll.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace {

// Where a transfer starts, as a user's action or a timer can start it.
enum class Start {
    mainLoop,       // a queued call from the window loop
    insideDispatch, // straight from the handling of a received frame
    closingPass,    // a queued call run in the receiver's closing event pass
    timerInPass,    // a timer that fires in that pass
    twoDeep,        // started in the closing pass, and a second one inside its wait
};

struct NestingCase {
    std::string name;
    Start start;
};

class ReceiveNesting : public ::testing::TestWithParam<NestingCase> {
  protected:
    ReceiveNesting() {
        setPacketTap([this](uint8_t command, int32_t, const std::vector<uint8_t>& data) {
            if (command == msgParamValue && data.size() >= 2) answers.push_back(data[0] | data[1] << 8);
            if (command == msgLiveData && trigger) std::exchange(trigger, {})();
        });
        // Live records flow meanwhile, as they do while a tuner works.
        bench.window.TimerRequestData->setInterval(10);
        bench.window.TimerRequestData->start();
    }
    ~ReceiveNesting() override {
        setPacketTap({});
        bench.window.TimerRequestData->stop();
    }

    // One transfer: one-byte parameter reads at `count` offsets from `first`, then the bounded
    // wait a transfer makes (a pause, an event pass) until every answer is in. `inside`, when
    // given, runs once in the first event pass of that wait.
    bool transfer(int first, int count, const std::function<void()>& inside = {}) {
        const size_t before = answers.size();
        for (int i = 0; i < count; ++i) {
            const int offset = first + i;
            sendComPacket(reqParamRead, {uint8_t(offset & 0xFF), uint8_t(offset >> 8), 1, 0});
        }
        auto answered = [&] {
            int seen = 0;
            for (size_t i = before; i < answers.size(); ++i)
                if (answers[i] >= first && answers[i] < first + count) ++seen;
            return seen >= count;
        };
        QElapsedTimer waited;
        waited.start();
        // Queued before the first pass: runs inside it.
        if (inside) QMetaObject::invokeMethod(&bench.window, inside, Qt::QueuedConnection);
        while (!answered() && waited.elapsed() < lineTimeoutMs) {
            QThread::msleep(2);
            doEvents();
        }
        return answered();
    }

    PtyBench bench;
    std::vector<int> answers;
    std::function<void()> trigger; // run once, inside the dispatch of the next live record
};

TEST_P(ReceiveNesting, EveryAnswerArrivesOnceInOrderBeforeTheWaitEnds) {
    ASSERT_TRUE(bench.connected);
    int ended = 0;
    bool outer = false, inner = false;
    auto run = [&] {
        if (GetParam().start == Start::twoDeep)
            outer = transfer(100, 20, [&] { inner = transfer(300, 20); });
        else
            outer = inner = transfer(100, 20);
        ++ended;
    };
    switch (GetParam().start) {
    case Start::mainLoop:
        QTimer::singleShot(0, &bench.window, run);
        break;
    case Start::insideDispatch:
        trigger = run;
        break;
    case Start::closingPass:
    case Start::twoDeep:
        trigger = [&] { QMetaObject::invokeMethod(&bench.window, run, Qt::QueuedConnection); };
        break;
    case Start::timerInPass:
        trigger = [&] { QTimer::singleShot(0, &bench.window, run); };
        break;
    }
    ASSERT_TRUE(bench.pumpUntil([&] { return ended == 1; }));
    EXPECT_TRUE(outer);
    EXPECT_TRUE(inner);

    // The ECU answers in order: once the answer to one more read is in, so is everything it sent
    // before it.
    bench.window.TimerRequestData->stop();
    ASSERT_TRUE(transfer(900, 1));
    // Once each and in order: the reads of each transfer were answered as they were sent.
    std::vector<int> expected;
    for (int i = 0; i < 20; ++i)
        expected.push_back(100 + i);
    std::vector<int> outerAnswers, innerAnswers;
    for (int offset : answers) {
        if (offset >= 100 && offset < 120) outerAnswers.push_back(offset);
        if (offset >= 300 && offset < 320) innerAnswers.push_back(offset);
    }
    EXPECT_EQ(outerAnswers, expected);
    if (GetParam().start == Start::twoDeep) {
        for (int& offset : expected)
            offset += 200;
        EXPECT_EQ(innerAnswers, expected);
    }
    // Not a byte taken twice or lost: the program counted what the ECU sent.
    EXPECT_EQ(uint64_t(bench.window.bytesReceived()), bench.sim.bytesSent());
}

INSTANTIATE_TEST_SUITE_P(Starts, ReceiveNesting,
                         ::testing::Values(NestingCase{"mainLoop", Start::mainLoop},
                                           NestingCase{"insideDispatch", Start::insideDispatch},
                                           NestingCase{"closingPass", Start::closingPass},
                                           NestingCase{"timerInPass", Start::timerInPass},
                                           NestingCase{"twoDeep", Start::twoDeep}),
                         [](const auto& info) { return info.param.name; });

// A transfer that waits inside a receive event takes in, in the very event pass its wait runs,
// an answer that is already waiting on the line when the pass begins: the pass ends by taking in
// what came during it, so a transfer's pause and pump keep their pace.
class AnswerInTheWaitsPass : public ::testing::TestWithParam<NestingCase> {};

TEST_P(AnswerInTheWaitsPass, IsTakenInByTheSamePass) {
    PtyBench bench;
    ASSERT_TRUE(bench.connected);
    // A second look at the line, opened before the program holds it alone: how many bytes wait
    // in the terminal for the program to read.
    bench.window.MSComm1->setPortOpen(false);
    const int line = ::open(bench.sim.slavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(line, 0);
    bench.window.MSComm1->setPortOpen(true);
    auto waiting = [line] {
        int n = 0;
        return ::ioctl(line, FIONREAD, &n) == 0 ? n : -1;
    };
    int answers = 0;
    std::function<void()> trigger;
    setPacketTap([&](uint8_t command, int32_t, const std::vector<uint8_t>& data) {
        if (command == msgParamValue && data.at(0) == 100 && data.at(1) == 0) ++answers;
        if (command == msgLiveData && trigger) std::exchange(trigger, {})();
    });
    std::optional<bool> takenInItsPass;
    size_t requestsBefore = 0; // the frames the ECU had had before the record that starts it
    auto transfer = [&] {
        const int before = answers;
        sendComPacket(reqParamRead, {100, 0, 1, 0});
        // The whole answer (start, command, two length bytes, offset, value, check) waits on the
        // line before the wait lets events run; nothing ran since the request went. It is the
        // only answer due: the ECU has had no other request since the live record's.
        constexpr int answerBytes = 8;
        QElapsedTimer waited;
        waited.start();
        while ((bench.sim.received().size() < requestsBefore + 2 || waiting() < answerBytes) &&
               waited.elapsed() < lineTimeoutMs)
            QThread::usleep(200);
        doEvents();
        takenInItsPass = answers == before + 1;
    };
    // A first live record loads what the live display loads, and the hidden older settings
    // window the live records mark their acceleration cell on asks for its lambda type as it
    // loads. Their own requests are answered before the transfer's request goes out: once the
    // record is in, a marker behind those requests, and their answers in too.
    auto allTakenIn = [&] { return uint64_t(bench.window.bytesReceived()) == bench.sim.bytesSent(); };
    frmMisc::load();
    sendComPacket(reqLiveData, {1}, 1);
    ASSERT_TRUE(bench.mark());
    bench.pumpUntil(allTakenIn);
    ASSERT_TRUE(bench.mark());
    ASSERT_TRUE(bench.pumpUntil(allTakenIn));
    if (GetParam().start == Start::insideDispatch)
        trigger = transfer;
    else
        trigger = [&] { QMetaObject::invokeMethod(&bench.window, transfer, Qt::QueuedConnection); };
    requestsBefore = bench.sim.received().size();
    sendComPacket(reqLiveData, {1}, 1);
    ASSERT_TRUE(bench.pumpUntil([&] { return takenInItsPass.has_value(); }));
    EXPECT_TRUE(*takenInItsPass) << "the answer waited for a later pass";
    const std::vector<ReceivedFrame> requests = bench.sim.received();
    ASSERT_EQ(requests.size(), requestsBefore + 2)
        << "the program asked for more than the record and the read";
    EXPECT_EQ(requests.back().command, reqParamRead);
    setPacketTap({});
    ::close(line);
}

INSTANTIATE_TEST_SUITE_P(Starts, AnswerInTheWaitsPass,
                         ::testing::Values(NestingCase{"insideDispatch", Start::insideDispatch},
                                           NestingCase{"closingPass", Start::closingPass}),
                         [](const auto& info) { return info.param.name; });

// A machine that handles a live record slower than the poll asks for them (12 ms a record at the
// 10 ms poll, the maps window open) lags: the receive event does not nest deeper with every
// record, so the stack it uses stays within a small bound, and every record is taken once and in
// the order the ECU sent it.
TEST(SlowHandling, LagsWithoutNestingDeeper) {
    PtyBench bench;
    ASSERT_TRUE(bench.connected);
    fMaps = new frmMaps_V4;
    fMaps->show();
    fMaps->fInjMap->chkTrace->setChecked(true);
    // Each live record carries its number behind the record itself.
    std::atomic<int> sent{0};
    bench.sim.setResponder(reqLiveData, [&](const Frame&) {
        std::vector<uint8_t> record = bench.sim.model().nextLiveRecord();
        const int n = sent++;
        record.push_back(uint8_t(n >> 8));
        record.push_back(uint8_t(n));
        return std::vector<Frame>{{msgLiveData, record}};
    });
    constexpr auto handling = std::chrono::milliseconds(12);
    // The bound on the stack the receive path uses beyond its first record's (a few receive
    // events deep at most; every record one deeper would pass it within a second).
    constexpr std::ptrdiff_t stackBound = 64 * 1024;
    const char* first = nullptr;
    std::ptrdiff_t deepest = 0;
    int taken = 0;
    bool outOfOrder = false;
    setPacketTap([&](uint8_t command, int32_t length, const std::vector<uint8_t>& data) {
        if (command != msgLiveData) return;
        const auto* here = static_cast<const char*>(__builtin_frame_address(0));
        if (!first) first = here;
        deepest = std::max(deepest, first - here);
        // Nesting on would end in a stack overflow: the poll stops, and the test fails below.
        if (deepest > stackBound) bench.window.TimerRequestData->stop();
        const int n = length >= 2 ? data[size_t(length) - 2] << 8 | data[size_t(length) - 1] : -1;
        outOfOrder = outOfOrder || n != taken;
        ++taken;
        std::this_thread::sleep_for(handling);
    });
    bench.window.TimerRequestData->setInterval(10);
    bench.window.TimerRequestData->start();
    QElapsedTimer running;
    running.start();
    bench.pumpUntil([&] { return running.elapsed() >= 20000 || deepest > stackBound || outOfOrder; });
    bench.window.TimerRequestData->stop();
    EXPECT_LE(deepest, stackBound) << "the receive path nested deeper with the records, after " << taken;
    EXPECT_FALSE(outOfOrder) << "record " << taken << " came out of order";
    // Every record the ECU sent was taken in, once (the marker follows the last poll).
    ASSERT_TRUE(bench.mark());
    EXPECT_TRUE(bench.pumpUntil([&] { return taken == sent.load(); })) << taken << " of " << sent.load();
    EXPECT_EQ(uint64_t(bench.window.bytesReceived()), bench.sim.bytesSent());
    EXPECT_GT(taken, 200) << "the records did not flow";
    setPacketTap({});
    bench.sim.setResponder(reqLiveData, {});
    delete fMaps.data();
}

} // namespace
