// The simulator on its pseudo-terminal playing the ECU's other messages: sent on demand, as
// answers, and the scope stream its serving thread sends until the test stops it.
#include "sim/ecu_simulator.h"
#include "slave_line.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace ecusim;
using Bytes = std::vector<std::uint8_t>;

namespace {

const Frame liveRequest{req::reqLiveData, {1}};

// The cast turns the signed count into a size_t, so it can be compared with sizes and counters
// without mixing signs.
std::size_t countOf(const std::vector<Frame>& frames, std::uint8_t command) {
    return static_cast<std::size_t>(std::count_if(
        frames.begin(), frames.end(), [command](const Frame& f) { return f.command == command; }));
}

// Waits for a condition the serving thread brings about; false when it did not come in time.
template <class F> bool eventually(F done, int timeoutMs = lineTimeoutMs) {
    // A steady clock keeps the limit right even if the system time is changed. The condition is
    // tested before the deadline each time round, so it is tried at least once and a late success
    // still counts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Opens the program's end of the line and waits until the simulator has noticed it. Without that
// wait a message sent at the start of a test could be made while nobody counts as connected.
class SimulatorMessages : public ::testing::Test {
  protected:
    void SetUp() override {
        line = std::make_unique<SlaveLine>(sim.slavePath());
        ASSERT_TRUE(line->isOpen());
        ASSERT_TRUE(sim.waitForConnection(true, lineTimeoutMs));
    }

    void request(const Frame& f) { line->writeFrame(f.command, f.data); }

    // Every frame read until one satisfies done (or the time is up).
    std::vector<Frame> readUntilFrame(const std::function<bool(const Frame&)>& done) {
        std::vector<Frame> frames;
        // readUntil shows the predicate everything received so far, again and again. This index
        // remembers how much was already decoded, so no byte enters the decoder twice.
        std::size_t decoded = 0;
        line->readUntil([&](const Bytes& bytes) {
            for (; decoded < bytes.size(); ++decoded) {
                if (auto f = decoder.push(bytes[decoded])) {
                    frames.push_back(std::move(*f));
                    // Stopping here makes the wanted frame the last in the list. When time runs
                    // out the list holds whatever came, so callers check its last frame or that it
                    // is not empty.
                    if (done(frames.back())) return true;
                }
            }
            return false;
        });
        return frames;
    }
    std::vector<Frame> readUntilCommand(std::uint8_t command) {
        return readUntilFrame([command](const Frame& f) { return f.command == command; });
    }

    EcuSimulator sim;
    std::unique_ptr<SlaveLine> line;
    // Kept for the whole test, so a frame cut in two by one read is completed by the next.
    FrameDecoder decoder;
};

} // namespace

// Frames sent by direct calls must arrive in the order of the calls. '?' is no named fault kind
// and still goes out unchanged.
TEST_F(SimulatorMessages, OnDemandMessagesReachTheProgram) {
    sim.sendDeviceStarted(resetCause::watchdog);
    sim.sendFaultEvent(faultKind::ignitionSpark, 0x0102, 5);
    sim.sendFaultEvent(FaultEvent{'?', 1, 2});
    sim.sendText("Check engine");
    sim.sendC0();
    const auto frames = line->readFrames(5, decoder);
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[0], deviceStartedMessage(resetCause::watchdog, DeviceIdentity{}));
    EXPECT_EQ(frames[1], (Frame{msg::msgFaultEvent, {0x49, 0x01, 0x02, 0x00, 0x05}}));
    EXPECT_EQ(frames[2], faultEventMessage('?', 1, 2));
    EXPECT_EQ(frames[3], textMessage("Check engine"));
    EXPECT_EQ(frames[4], (Frame{msg::msgC0, {}}));
    // Sending the device started message counts as a restart of the model, just as an answered
    // request does.
    EXPECT_EQ(sim.model().restarts(), 1);
}

// Three requests give two frames. Since the restart message comes first, the 0xEE code before it
// was passed over without an answer.
TEST_F(SimulatorMessages, RestartRequestIsAnsweredAndOtherApplyCodesAreNot) {
    request(Frame{req::reqApplyGroup, {0xEE, 0}});
    request(Frame{req::reqApplyGroup, {255, 0}});
    request(liveRequest);
    const auto frames = line->readFrames(2, decoder);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], deviceStartedMessage(resetCause::external, sim.model().deviceIdentity()));
    EXPECT_EQ(frames[1].command, msg::msgLiveData);
}

TEST_F(SimulatorMessages, MapCellsWrittenAreAcknowledgedAndReadBack) {
    // The data is map, kind, row, column and the value as a word: 253 * 256 + 232 = 65000 goes
    // into row 0, column 0.
    request(Frame{req::reqMapCellWrite, {0, 2, 0, 0, 253, 232}});
    request(Frame{req::reqMapCellWrite, {0, 2, 0, 1, 0x01, 0x02}});
    request(Frame{req::reqMapCellWrite, {9, 2, 0, 1, 0x01, 0x02}}); // no such map: still acknowledged
    // Column 100 asks for the whole row, so the two cells just written come back side by side
    // behind the four header bytes.
    request(Frame{req::reqMapRead, {0, 2, 0, 100}});
    request(Frame{req::reqMapRead, {0, 11, 0, 0}});
    const auto frames = line->readFrames(5, decoder);
    ASSERT_EQ(frames.size(), 5u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(frames[static_cast<std::size_t>(i)], writeAckMessage());
    EXPECT_EQ(Bytes(frames[3].data.begin(), frames[3].data.begin() + 8),
              (Bytes{0, 2, 0, 100, 253, 232, 1, 2}));
    EXPECT_EQ(frames[4], mapBlockMessage(0, 11, 0, 0, sim.model().mapAxis(0, mapKind::rpmAxis)));
    // The write to map 9 was acknowledged but changed nothing, so it is not counted.
    EXPECT_EQ(sim.model().mapCellWrites(), 2);
}

// The values are set on the model directly and read back over the line, so the answers are made
// from the model's current state.
TEST_F(SimulatorMessages, PidAndIgnitionDebugAnswers) {
    sim.model().setPidValues(3, {1, 2, 3, 4, 5, 6});
    request(Frame{req::reqPidValues, {3, 0}});
    request(Frame{req::reqIgnDebug, {1}});
    const auto frames = line->readFrames(2, decoder);
    ASSERT_EQ(frames.size(), 2u);
    const float six[] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(frames[0], pidValuesMessage(3, six));
    EXPECT_EQ(frames[1], ignDebugMessage(EcuModel::defaultIgnDebugValues()));
}

TEST_F(SimulatorMessages, ScopeStreamRunsUntilStopped) {
    EXPECT_FALSE(sim.scopeStreaming());
    EXPECT_EQ(sim.scopeIntervalMs(), 20);
    request(Frame{req::reqScopeStart, {1, 1}});
    // A read may bring more frames than asked for while the stream runs.
    const auto frames = line->readFrames(4, decoder);
    ASSERT_GE(frames.size(), 4u);
    EXPECT_TRUE(sim.scopeStreaming());

    // One signal across the messages: the stamps go on rising from message to message.
    const int halfTooth = 30'000'000 / (defaultLiveValues().rpm * ScopeSignal::teeth);
    // -1 means there is no earlier sample. The first stamp has nothing to be compared with, and
    // from then on the comparison also runs across message borders.
    int previous = -1;
    for (const Frame& f : frames) {
        ASSERT_EQ(f.command, msg::msgScopeSamples);
        ASSERT_EQ(f.data.size(), 32u * 4u);
        for (std::size_t i = 0; i < f.data.size(); i += 4) {
            const int stamp = f.data[i + 2] * 256 + f.data[i + 3];
            if (previous >= 0) {
                // Takes the 16-bit wrap out of the difference, as the stamps pass 65535 during the
                // stream.
                const int delta = (stamp - previous + 65536) % 65536;
                EXPECT_TRUE(delta == halfTooth || delta == 3 * halfTooth) << delta;
            }
            previous = stamp;
        }
    }

    sim.stopScopeStream();
    EXPECT_FALSE(sim.scopeStreaming());
    // Read after the stop, so it is the final number; any later rise would mean a message was made
    // although the stream was off.
    const std::uint64_t made = sim.scopeMessagesSent();
    // Once the live answer is here the serving thread has gone round again: nothing new came.
    request(liveRequest);
    // Scope messages already on their way arrive before the answer, so they are collected here
    // rather than taken as an error.
    const auto rest = readUntilCommand(msg::msgLiveData);
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.back().command, msg::msgLiveData);
    EXPECT_EQ(sim.scopeMessagesSent(), made);
    // The program cannot have received more scope messages than the simulator counted as sent.
    EXPECT_LE(frames.size() + countOf(rest, msg::msgScopeSamples), made);
}

TEST_F(SimulatorMessages, RestartEndsTheScopeStream) {
    sim.startScopeStream();
    // Makes sure the stream really runs before the restart is asked for.
    ASSERT_EQ(line->readFrames(1, decoder).at(0).command, msg::msgScopeSamples);
    request(Frame{req::reqApplyGroup, {255, 0}});
    const auto frames = readUntilCommand(msg::msgDeviceStarted);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().command, msg::msgDeviceStarted);
    EXPECT_FALSE(sim.scopeStreaming());
    const std::uint64_t made = sim.scopeMessagesSent();
    // The answer to this request proves the serving thread has worked on after the restart, which
    // gives a surviving stream the chance to show itself in the counter.
    request(liveRequest);
    ASSERT_FALSE(readUntilCommand(msg::msgLiveData).empty());
    EXPECT_EQ(sim.scopeMessagesSent(), made);

    // The program can start it again.
    request(Frame{req::reqScopeStart, {1, 1}});
    ASSERT_EQ(readUntilCommand(msg::msgScopeSamples).back().command, msg::msgScopeSamples);
    sim.sendDeviceStarted(); // an unasked restart ends it too
    EXPECT_FALSE(sim.scopeStreaming());
}

// The garbage set for the simulator goes in front of streamed messages too. One message is then 2
// bytes of garbage, 5 of framing and 32 * 4 = 128 of data.
TEST_F(SimulatorMessages, ScopeStreamCarriesGarbageLikeOtherMessages) {
    sim.setGarbage({0x00, 0x13});
    sim.startScopeStream();
    const Bytes got = line->readUntil([](const Bytes& b) { return b.size() >= 2 + 5 + 128; });
    sim.stopScopeStream();
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 3), (Bytes{0x00, 0x13, frameStart}));
}

// The simulator must drop messages rather than pile them up or block when the program does not
// read. Messages are skipped whole, which is why the frames read afterwards still have their full
// length.
TEST_F(SimulatorMessages, AStreamNobodyReadsStaysBounded) {
    // Large messages as fast as the clock allows, and the program reads nothing.
    sim.model().setScopeSamplesPerMessage(511);
    sim.setScopeIntervalMs(1);
    EXPECT_EQ(sim.scopeIntervalMs(), 1);
    sim.startScopeStream();
    // Each message is 2044 data bytes, so the unread line fills up soon. The long limit leaves
    // room for a slow machine.
    ASSERT_TRUE(eventually([&] { return sim.scopeMessagesSkipped() >= 20; }, 30000));
    EXPECT_TRUE(sim.isConnected()) << "skipped for the unread backlog, not for a lost line";
    sim.stopScopeStream();

    // What was sent can still be read, and it is whole frames.
    const auto frames = line->readFrames(3, decoder);
    ASSERT_GE(frames.size(), 3u);
    for (const Frame& f : frames)
        EXPECT_EQ(f.data.size(), 511u * 4u);
}

TEST(SimulatorScope, StreamsWhileNobodyListensAndReachesWhoeverConnects) {
    EcuSimulator sim;
    sim.setScopeIntervalMs(0); // taken as 1
    EXPECT_EQ(sim.scopeIntervalMs(), 1);
    sim.startScopeStream();
    // With no program connected, messages are counted as skipped and none as sent. The stream
    // keeps running, so a program that connects later receives it without asking.
    ASSERT_TRUE(eventually([&] { return sim.scopeMessagesSkipped() >= 3; }));
    EXPECT_EQ(sim.scopeMessagesSent(), 0u);

    SlaveLine line(sim.slavePath());
    const auto frames = line.readFrames(2);
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[0].command, msg::msgScopeSamples);
    EXPECT_GE(sim.scopeMessagesSent(), 2u);
}

// Hanging up leaves the streaming flag alone. The calls at the end, in this order, must also
// return when the line is gone and after the simulator has been stopped.
TEST(SimulatorScope, HangUpEndsSendingButNotTheSimulator) {
    EcuSimulator sim;
    SlaveLine line(sim.slavePath());
    sim.startScopeStream();
    ASSERT_GE(line.readFrames(1).size(), 1u);
    sim.hangUp();
    EXPECT_TRUE(line.waitForHangUp());
    EXPECT_TRUE(sim.scopeStreaming()) << "the ECU goes on; only the line is gone";
    sim.setScopeIntervalMs(5);
    sim.stop();
    sim.stopScopeStream();
}

// One thread sends requests while this one changes the model, switches the stream and reads the
// answers. Every request must still get its one answer, and no written cell may be lost.
TEST_F(SimulatorMessages, TestsChangeTheModelWhileTheLineIsServed) {
    constexpr int rounds = 60;
    std::atomic<bool> written{false};
    std::thread requester([&] {
        for (int i = 0; i < rounds; ++i) {
            request(liveRequest);
            // Rows repeat after 32 rounds. Rounds 32 to 59 write rows 0 to 27 again, so row 27
            // ends at 59 while row 28 keeps 28.
            request(Frame{req::reqMapCellWrite, {1, 2, std::uint8_t(i % 32), 5, 0, std::uint8_t(i)}});
            request(Frame{req::reqPidValues, {std::uint8_t(i % 4), 0}});
            request(Frame{req::reqIgnDebug, {1}});
            request(Frame{req::reqMapRead, {1, 2, std::uint8_t(i % 32), 100}});
        }
        // Set after the last request, so the reading loop cannot end while requests are still
        // being written.
        written = true;
    });
    std::vector<Frame> frames;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Five requests a round must bring 5 * 60 = 300 frames, not counting the scope messages, whose
    // number depends on timing.
    for (int i = 0; !written || frames.size() < std::size_t{5 * rounds}; ++i) {
        LiveValues v = sim.model().liveValues();
        v.rpm = static_cast<std::uint16_t>(1000 + i % 5000);
        sim.model().setLiveValues(v);
        // Uses map 2, kind 1, while the requests write map 1, kind 2, so these changes cannot
        // disturb the cells checked at the end.
        sim.model().setMapCell(2, 1, i % 32, 0, static_cast<std::uint16_t>(i));
        sim.model().setPidValues(static_cast<std::uint8_t>(i % 4), {float(i), 1, 2, 3});
        sim.model().setIgnDebugValues(std::vector<std::uint16_t>(15, static_cast<std::uint16_t>(i)));
        if (i % 2 == 0)
            sim.startScopeStream();
        else
            sim.stopScopeStream();
        // Reading alongside keeps the line moving.
        for (Frame& f : line->readFrames(1, decoder, 20))
            if (f.command != msg::msgScopeSamples) frames.push_back(std::move(f));
        // Ends the loop when answers are missing, so the test fails on its counts instead of
        // running forever.
        if (std::chrono::steady_clock::now() > deadline) break;
    }
    // The thread uses this function's variables by reference, and destroying a std::thread that
    // was not joined ends the program.
    requester.join();
    sim.stopScopeStream();
    EXPECT_EQ(countOf(frames, msg::msgLiveData), std::size_t{rounds});
    EXPECT_EQ(countOf(frames, msg::msgWriteAck), std::size_t{rounds});
    EXPECT_EQ(countOf(frames, msg::msgPidValues), std::size_t{rounds});
    EXPECT_EQ(countOf(frames, msg::msgIgnDebug), std::size_t{rounds});
    EXPECT_EQ(countOf(frames, msg::msgMapBlock), std::size_t{rounds});
    // Only the writes that came as requests are counted; the setMapCell calls above are not.
    EXPECT_EQ(sim.model().mapCellWrites(), rounds);
    // The last writes of each row are what the map holds.
    for (int r = 0; r < 32; ++r)
        EXPECT_EQ(sim.model().mapCell(1, 2, r, 5), r + 32 < rounds ? r + 32 : r) << r;
}
