/*
 * Exercises the simulator from the program's side: a test opens the slave end of its
 * pseudo-terminal, writes encoded requests and reads back what arrives. The simulator records a
 * request that decodes and then asks a responder set for its command or, without one, its model.
 * The faults tested later act on that path, on hearing, answering or the line itself. Requests are
 * handled asynchronously, so tests wait for a count or an answer before they read counters or
 * change settings. Absence is mostly proved by order: a later request's answer arrives first, so
 * no test has to sit out a timeout.
 */
#include "sim/ecu_simulator.h"
#include "slave_line.h"

#include <gtest/gtest.h>

#include <termios.h>

using namespace ecusim;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Start byte, command, a two-byte length, one data byte and a check byte. The check byte equals
// the sum of what lies between it and the start byte: 0x78 + 0x00 + 0x01 + 0x01 = 0x7A. A frame is
// therefore five bytes longer than its data, which the byte counts below rely on.
const Bytes liveRequest{0xBB, 0x78, 0x00, 0x01, 0x01, 0x7A};

// Answers 'x' requests with a frame that echoes the request's data, so each answer shows which
// request it belongs to.
EcuSimulator::Responder echo() {
    return [](const Frame& request) { return std::vector<Frame>{Frame{0x52, request.data}}; };
}

// Reduces answers to their first data byte, so that one comparison checks both which requests were
// answered and in what order. A frame without data yields -1, which no byte can equal, instead of
// reading past an empty vector.
std::vector<int> tags(const std::vector<Frame>& frames) {
    std::vector<int> out;
    for (const auto& f : frames)
        out.push_back(f.data.empty() ? -1 : f.data[0]);
    return out;
}

class EcuSimulatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        line = std::make_unique<SlaveLine>(sim.slavePath());
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the line
        // without checking it again.
        ASSERT_TRUE(line->isOpen());
    }

    // The frame is six bytes long, the same as liveRequest, and with an echo responder the tag
    // comes back as the first data byte.
    void sendTagged(std::uint8_t tag) { line->writeFrame(req::reqLiveData, {tag}); }

    // The order of these two members matters: they are destroyed in reverse, so the slave end is
    // closed before the simulator goes away.
    EcuSimulator sim;
    std::unique_ptr<SlaveLine> line;
};

} // namespace

TEST_F(EcuSimulatorTest, SlaveIsAPseudoTerminal) {
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    EXPECT_EQ(sim.slavePath().rfind("/dev/pts/", 0), 0u) << sim.slavePath();
    EXPECT_TRUE(isatty(line->fd()));
}

TEST_F(EcuSimulatorTest, LiveRequestIsRecordedAndAnsweredWithARecord) {
    line->write(liveRequest);
    // The simulator reads the line on its own time. Without this wait the checks below could run
    // before the request has been recorded.
    ASSERT_TRUE(sim.waitForFrames(1, lineTimeoutMs));
    const auto received = sim.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].command, req::reqLiveData);
    EXPECT_EQ(received[0].data, Bytes{1});
    EXPECT_EQ(sim.bytesReceived(), 6u);
    EXPECT_EQ(sim.rawReceived(), liveRequest);

    const auto frames = line->readFrames(1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].command, msg::msgLiveData);
    ASSERT_EQ(frames[0].data.size(), liveRecordLength);
    // The first two data bytes hold the engine speed, high byte first. The first record carries
    // the default value, before any movement shows.
    EXPECT_EQ(frames[0].data[0] * 256 + frames[0].data[1], defaultLiveValues().rpm);
}

TEST_F(EcuSimulatorTest, RequestsWrittenOneByteAtATimeAreDecoded) {
    line->write(liveRequest, true);
    line->write(liveRequest, true);
    ASSERT_TRUE(sim.waitForFrames(2, lineTimeoutMs));
    // Reading both answers first settles the model's counter, which is checked next.
    EXPECT_EQ(line->readFrames(2).size(), 2u);
    EXPECT_EQ(sim.model().liveRecordsSent(), 2);
}

TEST_F(EcuSimulatorTest, SuccessiveRecordsMove) {
    for (int i = 0; i < 5; ++i)
        line->write(liveRequest);
    const auto frames = line->readFrames(5);
    ASSERT_EQ(frames.size(), 5u);
    // Only the first and the fifth speed are compared, so two neighbouring records may be equal.
    // The at() calls throw on a short record instead of reading outside it.
    EXPECT_NE(frames[0].data.at(0) * 256 + frames[0].data.at(1),
              frames[4].data.at(0) * 256 + frames[4].data.at(1));
}

TEST_F(EcuSimulatorTest, BadFramesFromTheProgramAreCountedNotRecorded) {
    Bytes bad = encodeFrame(req::reqParamRead, Bytes{0x32, 0x00, 0x64, 0x00});
    // Flipping one bit of the check byte leaves a frame that is complete and correctly delimited
    // but fails its check.
    bad.back() ^= 0x01;
    // Stray bytes without a start byte are skipped. They count as received, but not as a check
    // error.
    line->write(Bytes{0x00, 0x55});
    line->write(bad);
    line->write(liveRequest);
    // Bytes are decoded in the order they were written, so once the last request is recorded the
    // two bad pieces before it have been dealt with and the counters are final.
    ASSERT_TRUE(sim.waitForFrames(1, lineTimeoutMs));
    EXPECT_EQ(sim.received().at(0).command, req::reqLiveData);
    EXPECT_EQ(sim.checkErrors(), 1u);
    // The total covers rejected bytes too: 2 stray + 9 of the bad frame + 6 of the good one = 17.
    EXPECT_EQ(sim.bytesReceived(), 2u + bad.size() + liveRequest.size());
    EXPECT_EQ(line->readFrames(1).size(), 1u);
}

TEST_F(EcuSimulatorTest, UnknownRequestIsRecordedButNotAnswered) {
    line->writeFrame(0x41, {1, 2});
    line->write(liveRequest);
    // Answers go out in order: the first frame back belongs to the second request.
    const auto frames = line->readFrames(1);
    ASSERT_GE(frames.size(), 1u);
    EXPECT_EQ(frames[0].command, msg::msgLiveData);
    ASSERT_TRUE(sim.waitForFrames(2, lineTimeoutMs));
    EXPECT_EQ(sim.received().at(0).command, 0x41);
}

TEST_F(EcuSimulatorTest, ResponderTakesPrecedenceAndCanBeRemoved) {
    sim.setResponder(req::reqParamRead, [](const Frame& request) {
        // offset back little-endian, then two value bytes
        return std::vector<Frame>{
            Frame{msg::msgParamValue, {request.data.at(0), request.data.at(1), 0x12, 0x34}},
            Frame{msg::msgC0, {}}};
    });
    line->writeFrame(req::reqParamRead, {0x32, 0x00, 0x02, 0x00});
    auto frames = line->readFrames(2);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], (Frame{msg::msgParamValue, {0x32, 0x00, 0x12, 0x34}}));
    EXPECT_EQ(frames[1], (Frame{msg::msgC0, {}}));

    // A responder that returns no frames still takes the request, so the model is not asked.
    // Passing nullptr removes the responder and hands the command back to the model.
    sim.setResponder(req::reqLiveData, [](const Frame&) { return std::vector<Frame>{}; });
    sim.setResponder(req::reqParamRead, nullptr);
    line->write(liveRequest);                                      // answered by nobody
    sendTagged(7);                                                 // nobody either
    line->writeFrame(req::reqParamRead, {0x32, 0x00, 0x02, 0x00}); // back to the model's EEPROM
    sim.setResponder(0x01, echo());
    // This request closes the sequence. Had either live request been answered, its frame would
    // stand before the two expected ones and the tags would differ.
    line->writeFrame(0x01, {9});
    frames = line->readFrames(2);
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(tags(frames), (std::vector<int>{0x32, 9}));
    // The request asks for two bytes at offset 0x0032, which is 50. The answer repeats the offset
    // and then carries what the model's initial EEPROM image holds there.
    EXPECT_EQ(frames[0], (Frame{msg::msgParamValue, {0x32, 0x00, 'V', 'e'}}));
}

TEST_F(EcuSimulatorTest, UnsolicitedFramesAndRawBytesReachTheProgram) {
    // Frames sent before the simulator sees the line open are lost, so the wait has to come first.
    ASSERT_TRUE(sim.waitForConnection(true, lineTimeoutMs));
    sim.send(Frame{msg::msgDeviceStarted, {0x6E, 0x00, 0x04, 0xD2, 0x00, 0x07}});
    // Raw bytes go out as they stand, without framing. The last one is a start byte with nothing
    // behind it, so the comparison below is made on bytes and not on decoded frames.
    sim.sendRaw(Bytes{0x01, 0x02, 0xBB});
    const Bytes expected = [] {
        Bytes b = encodeFrame(msg::msgDeviceStarted, Bytes{0x6E, 0x00, 0x04, 0xD2, 0x00, 0x07});
        b.insert(b.end(), {0x01, 0x02, 0xBB});
        return b;
    }();
    const Bytes got = line->readUntil([&](const Bytes& b) { return b.size() >= expected.size(); });
    EXPECT_EQ(got, expected);
    EXPECT_GE(sim.bytesSent(), expected.size());
}

TEST_F(EcuSimulatorTest, WaitForPredicateAndClearReceived) {
    sendTagged(1);
    sendTagged(2);
    EXPECT_TRUE(sim.waitFor(
        [](const std::vector<ReceivedFrame>& frames) {
            // The predicate may be called while nothing has arrived yet, so it has to test for
            // empty before calling back().
            return !frames.empty() && frames.back().data == Bytes{2};
        },
        lineTimeoutMs));
    EXPECT_TRUE(sim.waitForCommand(req::reqLiveData, 2, lineTimeoutMs));
    // With a timeout of 0 the call reports the present state without waiting.
    EXPECT_FALSE(sim.waitForCommand(req::reqParamRead, 1, 0));
    const auto received = sim.received();
    ASSERT_EQ(received.size(), 2u);
    // Equal times are allowed, since both frames may be taken within one tick of the clock.
    EXPECT_LE(received[0].time, received[1].time);

    sim.clearReceived();
    EXPECT_TRUE(sim.received().empty());
    EXPECT_TRUE(sim.rawReceived().empty());
    // Clearing drops the recorded frames and raw bytes but not the running total, which stays at 2
    // * 6 = 12.
    EXPECT_EQ(sim.bytesReceived(), 12u);
    EXPECT_FALSE(sim.waitForFrames(1, 0));
}

TEST_F(EcuSimulatorTest, KeepsServingWhenTheProgramClosesAndReopensTheLine) {
    line->write(liveRequest);
    ASSERT_EQ(line->readFrames(1).size(), 1u);
    EXPECT_TRUE(sim.isConnected());
    line->close();
    // The simulator must have noticed the close before the next send. Otherwise the frame could
    // still go to a line it takes for connected, and might reach the next user.
    ASSERT_TRUE(sim.waitForConnection(false, lineTimeoutMs));
    // What is sent while nobody is connected is lost, not kept for the next user of the line.
    sim.send(Frame{msg::msgC0, {}});
    line = std::make_unique<SlaveLine>(sim.slavePath());
    ASSERT_TRUE(line->isOpen());
    EXPECT_TRUE(sim.waitForConnection(true, lineTimeoutMs));
    line->write(liveRequest);
    // The count includes the request from before the close, because reopening the line does not
    // clear what was recorded.
    ASSERT_TRUE(sim.waitForFrames(2, lineTimeoutMs));
    const auto frames = line->readFrames(1);
    ASSERT_GE(frames.size(), 1u);
    EXPECT_EQ(frames[0].command, msg::msgLiveData);
}

// Does without the fixture, whose SetUp would already have opened the line.
TEST(EcuSimulator, NobodyIsConnectedUntilTheProgramOpensTheLine) {
    EcuSimulator sim;
    EXPECT_FALSE(sim.isConnected());
    sim.send(Frame{msg::msgC0, {}}); // lost: nobody listens
    SlaveLine line(sim.slavePath());
    ASSERT_TRUE(sim.waitForConnection(true, lineTimeoutMs));
    line.write(liveRequest);
    const auto frames = line.readFrames(1);
    ASSERT_GE(frames.size(), 1u);
    EXPECT_EQ(frames[0].command, msg::msgLiveData);
}

TEST_F(EcuSimulatorTest, ReportsTheSpeedTheProgramSet) {
    ASSERT_TRUE(line->setStandardSpeed(B57600));
    EXPECT_EQ(sim.currentBaud(), 57600);
    ASSERT_TRUE(line->setStandardSpeed(B115200));
    EXPECT_EQ(sim.currentBaud(), 115200);
    // termios on Linux has no B constant for 256000, so this speed is given as a plain number.
    ASSERT_TRUE(line->setSpeed(256000));
    EXPECT_EQ(sim.currentBaud(), 256000);
}

// Faults

TEST_F(EcuSimulatorTest, SilenceAnswersNothingButRecords) {
    sim.setResponder(req::reqLiveData, echo());
    sim.setSilent(true);
    EXPECT_TRUE(sim.faults().silent);
    sendTagged(1);
    // Silence must still hold when the first request is handled. Lifting it without this wait
    // could let that request be answered after all.
    ASSERT_TRUE(sim.waitForFrames(1, lineTimeoutMs));
    sim.setSilent(false);
    sendTagged(2);
    const auto frames = line->readFrames(1);
    EXPECT_EQ(tags(frames), std::vector<int>{2});
}

TEST_F(EcuSimulatorTest, SilenceAfterSomeRequestsOfOneCommandKeepsTheLineUp) {
    sim.setResponder(req::reqLiveData, echo());
    sim.setResponder(0x01, echo());
    sim.silenceAfter(req::reqLiveData, 2);
    line->writeFrame(0x01, {9}); // another command does not count
    for (std::uint8_t tag : {1, 2, 3, 4})
        sendTagged(tag);
    ASSERT_TRUE(sim.waitForFrames(5, lineTimeoutMs));
    // Of the five requests, 9 is not counted, 1 and 2 use up the allowance, and 3 and 4 get no
    // answer.
    const auto frames = line->readFrames(3);
    EXPECT_EQ(tags(frames), (std::vector<int>{9, 1, 2}));
    EXPECT_TRUE(sim.faults().silent);
    EXPECT_FALSE(sim.isHungUp());
    // Once it has set in, silence covers other commands as well: this one was answered before and
    // is now only recorded.
    line->writeFrame(0x01, {8});
    ASSERT_TRUE(sim.waitForFrames(6, lineTimeoutMs));
    sim.clearFaults();
    sendTagged(5);
    // Tag 5 comes first, so the answers to 3, 4 and 8 were discarded and not held back until the
    // fault was cleared.
    EXPECT_EQ(tags(line->readFrames(1)), std::vector<int>{5});
}

// Frames sent in one write after the count-th: the cut falls inside one read of the line, and
// what follows it is neither recorded, counted, nor answered, until the ECU hears again.
TEST_F(EcuSimulatorTest, DeafAfterSomeFramesOfOneCommandHearsNothingBehindThem) {
    sim.setResponder(req::reqLiveData, echo());
    sim.setResponder(0x01, echo());
    sim.deafAfter(req::reqLiveData, 2);
    Bytes burst;
    const auto add = [&](std::uint8_t command, std::uint8_t tag) {
        const Bytes frame = encodeFrame(Frame{command, {tag}});
        burst.insert(burst.end(), frame.begin(), frame.end());
    };
    add(0x01, 9); // another command does not count
    for (std::uint8_t tag : {1, 2, 3, 4})
        add(req::reqLiveData, tag);
    // Tags 9, 1 and 2 are heard. With six bytes a frame that makes 18 of the 30 bytes in the
    // burst, which leaves 12 lost.
    const std::size_t heard = 3 * encodeFrame(Frame{0x01, {9}}).size();
    line->write(burst);
    ASSERT_TRUE(sim.waitForBytesLost(burst.size() - heard, lineTimeoutMs));
    EXPECT_EQ(tags(line->readFrames(3)), (std::vector<int>{9, 1, 2})) << "the last frame heard is answered";
    const std::vector<ReceivedFrame> frames = sim.received();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames.back().data, Bytes{2});
    EXPECT_EQ(sim.rawReceived(), Bytes(burst.begin(), burst.begin() + std::ptrdiff_t(heard)));
    EXPECT_EQ(sim.bytesReceived(), heard);
    EXPECT_TRUE(sim.faults().deaf);
    EXPECT_FALSE(sim.isHungUp());
    EXPECT_TRUE(sim.isConnected());

    sendTagged(5);
    // The lost count keeps adding up: 12 from the burst and 6 from this request make 18. Waiting
    // for it shows that the request was read and thrown away before the fault is cleared.
    ASSERT_TRUE(sim.waitForBytesLost(burst.size() - heard + liveRequest.size(), lineTimeoutMs));
    EXPECT_EQ(sim.received().size(), 3u);
    sim.clearFaults();
    sendTagged(6);
    EXPECT_EQ(tags(line->readFrames(1)), std::vector<int>{6});
    EXPECT_EQ(sim.received().size(), 4u);
}

// Map cells sent in one write: the ECU takes the first three and hangs up behind the third;
// nothing after it is heard.
TEST_F(EcuSimulatorTest, HangUpAfterSomeFramesOfOneCommandTakesThemAndDropsTheLine) {
    Bytes burst;
    const auto add = [&](const Frame& frame) {
        const Bytes bytes = encodeFrame(frame);
        burst.insert(burst.end(), bytes.begin(), bytes.end());
    };
    add(Frame{req::reqParamWrite, {0xC8, 0x00, 0x01, 0x00, 0x07}}); // another command does not count
    for (std::uint8_t column = 0; column < 5; ++column)
        add(Frame{req::reqMapCellWrite, {0, mapKind::wordCells, 0, column, 0x12, 0x34}});
    // Only the sizes matter here, so one cell frame stands for the three. That is 10 bytes for the
    // parameter write and 3 * 11 for the cells, 43 in total.
    const std::size_t heard = encodeFrame(Frame{req::reqParamWrite, {0xC8, 0x00, 0x01, 0x00, 0x07}}).size() +
                              3 * encodeFrame(Frame{req::reqMapCellWrite, {0, 2, 0, 0, 0x12, 0x34}}).size();
    // Set before the burst is written, because the frames are counted as they arrive.
    sim.hangUpAfter(req::reqMapCellWrite, 3);
    line->write(burst);
    ASSERT_TRUE(line->waitForHangUp());
    EXPECT_TRUE(sim.isHungUp());
    const std::vector<ReceivedFrame> frames = sim.received();
    ASSERT_EQ(frames.size(), 4u);
    // Columns start at 0, so the third and last cell taken is column 2.
    EXPECT_EQ(frames.back().data.at(3), 2);
    EXPECT_EQ(sim.model().mapCellWrites(), 3) << "the cells it got, each taken";
    EXPECT_EQ(sim.model().eepromWrites(), 1);
    EXPECT_EQ(sim.rawReceived(), Bytes(burst.begin(), burst.begin() + std::ptrdiff_t(heard)));
    EXPECT_EQ(sim.bytesReceived(), heard);
}

// The restart is taken (the ECU restarts), but no start message comes; other requests are
// answered as usual.
TEST_F(EcuSimulatorTest, ARequestLeftUnansweredIsTakenWithoutAnAnswer) {
    sim.leaveUnanswered(req::reqApplyGroup);
    EXPECT_EQ(sim.faults().unansweredCommand, req::reqApplyGroup);
    line->writeFrame(req::reqApplyGroup, {255, 0});
    line->write(liveRequest);
    const auto frames = line->readFrames(1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].command, msg::msgLiveData) << "no start message before the live record";
    // The model took the request although its answer was withheld. That is how this fault differs
    // from being deaf.
    EXPECT_EQ(sim.model().restarts(), 1);
    sim.clearFaults();
    line->writeFrame(req::reqApplyGroup, {255, 0});
    const auto started = line->readFrames(1);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].command, msg::msgDeviceStarted);
    EXPECT_EQ(sim.model().restarts(), 2);
}

TEST_F(EcuSimulatorTest, DroppedAnswersAreSwallowedThenAnswersResume) {
    sim.setResponder(req::reqLiveData, echo());
    sim.dropNextAnswers(2);
    for (std::uint8_t tag : {1, 2, 3, 4})
        sendTagged(tag);
    const auto frames = line->readFrames(2);
    // The drop count goes down by one for an answer swallowed: tags 1 and 2 bring it from 2 to 0,
    // and 3 and 4 pass.
    EXPECT_EQ(tags(frames), (std::vector<int>{3, 4}));
    EXPECT_EQ(sim.faults().dropAnswers, 0);
}

TEST_F(EcuSimulatorTest, CorruptedAnswersCarryAWrongCheckByte) {
    sim.setResponder(req::reqLiveData, echo());
    sim.corruptNextAnswers(1);
    sendTagged(1);
    sendTagged(2);
    FrameDecoder decoder;
    Bytes raw;
    const auto got = line->readUntil([&](const Bytes& b) {
        raw = b;
        // Two answers of six bytes each. Raw bytes are read because the damaged one would not come
        // out of a decoder as a frame.
        return b.size() >= 12;
    });
    const auto frames = decoder.feed(got);
    EXPECT_EQ(tags(frames), std::vector<int>{2});
    EXPECT_EQ(decoder.checkErrors(), 1u);
    const Bytes good = encodeFrame(0x52, Bytes{1});
    ASSERT_GE(got.size(), good.size());
    // All bytes but the last must match the intact frame, which shows that only the check byte was
    // altered.
    EXPECT_TRUE(std::equal(good.begin(), good.end() - 1, got.begin()));
    EXPECT_NE(got[good.size() - 1], good.back());
    EXPECT_EQ(sim.faults().corruptAnswers, 0);
}

TEST_F(EcuSimulatorTest, GarbageGoesBeforeEveryFrame) {
    const Bytes garbage{0x00, 0x13, 0xFF, 0x7A};
    sim.setGarbage(garbage);
    sim.setResponder(req::reqLiveData, echo());
    sendTagged(1);
    sendTagged(2);
    const Bytes frame1 = encodeFrame(0x52, Bytes{1});
    const Bytes frame2 = encodeFrame(0x52, Bytes{2});
    // Two times 4 bytes of garbage and two frames of 6 bytes make 20.
    const std::size_t total = 2 * garbage.size() + frame1.size() + frame2.size();
    const Bytes got = line->readUntil([&](const Bytes& b) { return b.size() >= total; });
    Bytes expected = garbage;
    expected.insert(expected.end(), frame1.begin(), frame1.end());
    expected.insert(expected.end(), garbage.begin(), garbage.end());
    expected.insert(expected.end(), frame2.begin(), frame2.end());
    EXPECT_EQ(got, expected);

    FrameDecoder decoder;
    EXPECT_EQ(tags(decoder.feed(got)), (std::vector<int>{1, 2}));
    // The garbage contains no start byte, so the decoder drops its 8 bytes and still finds both
    // frames.
    EXPECT_EQ(decoder.droppedBytes(), 2 * garbage.size());

    sim.clearFaults();
    EXPECT_EQ(sim.faults(), FaultSettings{});
}

TEST_F(EcuSimulatorTest, DelayedAnswerComesNoSoonerThanTheDelay) {
    constexpr int delayMs = 300;
    sim.setAnswerDelayMs(delayMs);
    line->write(liveRequest);
    const auto frames = line->readFrames(1);
    const auto arrived = std::chrono::steady_clock::now();
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(sim.received().size(), 1u);
    // Only a lower bound: the answer cannot leave before its time, however slow the machine.
    EXPECT_GE(arrived - sim.received()[0].time, std::chrono::milliseconds(delayMs));
}

TEST_F(EcuSimulatorTest, DelayedAnswersKeepTheirOrder) {
    sim.setResponder(req::reqLiveData, echo());
    sim.setAnswerDelayMs(200);
    sendTagged(1);
    // Makes sure the first request was taken while the delay was 200 ms. The second then has no
    // delay of its own but must still wait behind it.
    ASSERT_TRUE(sim.waitForFrames(1, lineTimeoutMs));
    sim.setAnswerDelayMs(0);
    sendTagged(2);
    EXPECT_EQ(tags(line->readFrames(2)), (std::vector<int>{1, 2}));
}

TEST_F(EcuSimulatorTest, HangUpDropsTheLine) {
    line->write(liveRequest);
    ASSERT_EQ(line->readFrames(1).size(), 1u);
    sim.hangUp();
    EXPECT_TRUE(sim.isHungUp());
    EXPECT_TRUE(sim.faults().hungUp);
    EXPECT_TRUE(line->waitForHangUp());
    // A hung-up line has no speed to report, and -1 stands for that.
    EXPECT_EQ(sim.currentBaud(), -1);
    EXPECT_FALSE(sim.isConnected());
    // Nothing more happens, and nothing breaks.
    sim.send(Frame{msg::msgC0, {}});
    sim.hangUp();
    // Clearing the faults does not bring the line back; a hang-up is final for this simulator.
    sim.clearFaults();
    EXPECT_TRUE(sim.isHungUp());
}

TEST_F(EcuSimulatorTest, ResponderMayHangUpTheLine) {
    sim.setResponder(req::reqLiveData, [this](const Frame&) {
        // The hang-up comes from inside the responder, while the simulator is still handling the
        // request. If it held a non-recursive lock here that hangUp also takes, this test would
        // block. The frame returned afterwards has no line left to go out on.
        sim.hangUp();
        return std::vector<Frame>{Frame{0x52, {1}}};
    });
    line->write(liveRequest);
    EXPECT_TRUE(line->waitForHangUp());
    EXPECT_TRUE(sim.isHungUp());
}

TEST(EcuSimulator, StopsAndHangsUpWithoutAProgramConnected) {
    EcuSimulator sim;
    sim.stop();
    // Stopping a second time is allowed, and so is hanging up after the stop.
    sim.stop();
    sim.hangUp();
    EXPECT_TRUE(sim.isHungUp());
}

TEST(EcuSimulator, SharesAModelTheTestCanSteer) {
    auto model = std::make_shared<EcuModel>();
    // Holds the live values still, so the record can be compared with an exact number.
    model->setLiveMoving(false);
    LiveValues v = defaultLiveValues();
    v.rpm = 5555;
    model->setLiveValues(v);
    EcuSimulator sim(model);
    SlaveLine line(sim.slavePath());
    line.write(liveRequest);
    const auto frames = line.readFrames(1);
    ASSERT_EQ(frames.size(), 1u);
    // 5555 is 0x15B3, so the bytes are 0x15 and 0xB3: 21 * 256 + 179.
    EXPECT_EQ(frames[0].data.at(0) * 256 + frames[0].data.at(1), 5555);
    EXPECT_EQ(&sim.model(), model.get());
}
