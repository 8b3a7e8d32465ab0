// The receive path on a real pseudo-terminal: a transfer takes in its answers while it lets
// events run, wherever it was started, also nested inside a receive event. Bytes arriving while
// a receive event is handled are each delivered once, in the order they came, before the
// transfer's bounded wait ends.
#include "e2e/pty_bench.h"
#include "link/dispatcher.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <string>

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

} // namespace
