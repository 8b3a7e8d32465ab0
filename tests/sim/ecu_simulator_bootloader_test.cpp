// The simulator hands the line to its bootloader and back.
#include "sim/ecu_simulator.h"
#include "slave_line.h"

#include <gtest/gtest.h>

using namespace ecusim;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A live request as raw bytes: five bytes of framing around one data byte. The last byte is the
// sum of those after the first: 0x78 + 0x00 + 0x01 + 0x01 = 0x7A.
const Bytes liveRequest{0xBB, 0x78, 0x00, 0x01, 0x01, 0x7A};

class SimulatorBootloader : public ::testing::Test {
  protected:
    void SetUp() override {
        line = std::make_unique<SlaveLine>(sim.slavePath());
        ASSERT_TRUE(line->isOpen());
        // No pause before the restart, so the tests need not wait for it.
        sim.bootloader().setRestartDelayMs(0);
    }
    bool waitForState(const std::function<bool(const BootloaderState&)>& predicate) {
        return sim.bootloader().waitFor(predicate, lineTimeoutMs);
    }

    // Declared before the line, so it is destroyed after it: the line closes while the simulator
    // still exists.
    EcuSimulator sim;
    std::unique_ptr<SlaveLine> line;
};

TEST_F(SimulatorBootloader, TheRebootRequestStopsTheScopeStreamAndFramedAnswers) {
    ASSERT_TRUE(line->setSpeed(115200));
    sim.startScopeStream();
    // Waits for the first stream bytes, so the stream is known to run before the request has to
    // stop it.
    ASSERT_FALSE(line->readUntil([](const Bytes& b) { return !b.empty(); }).empty());
    line->writeFrame(req::reqBootloader, {0x56, 0x4C, 0x4B, 0x34});
    line->write(liveRequest);
    // The bootloader does not understand frames and counts these bytes as garbled. Waiting for all
    // six means the serving thread has dealt with them before the checks below.
    ASSERT_TRUE(waitForState([](const BootloaderState& s) { return s.garbledBytes >= liveRequest.size(); }));
    EXPECT_FALSE(sim.scopeStreaming());
    EXPECT_TRUE(sim.bootloader().active());
    // The request is on record as a frame; what followed went to the bootloader.
    ASSERT_EQ(sim.received().size(), 1u);
    EXPECT_EQ(sim.received()[0].command, req::reqBootloader);
    EXPECT_EQ(sim.model().liveRecordsSent(), 0);
    // The reboot request is 4 data bytes and 5 of framing.
    EXPECT_EQ(sim.rawReceived().size(), 9u + liveRequest.size());
}

TEST_F(SimulatorBootloader, BytesAfterTheClosingRecordAreFramedAgain) {
    ASSERT_TRUE(line->setSpeed(57600));
    sim.powerCycleToBootloader();
    line->write(Bytes{'i', 'f'});
    EXPECT_EQ(line->readUntil([](const Bytes& b) { return b.size() >= 2; }), (Bytes{'>', '_'}));
    // The termination record and a live request in one write.
    Bytes bytes{'S', '9', '0', '3', '0', '0', '0', '0', 'F', 'C', '\n'};
    bytes.insert(bytes.end(), liveRequest.begin(), liveRequest.end());
    line->write(bytes);
    FrameDecoder decoder;
    const std::vector<Frame> frames = line->readFrames(2, decoder);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].command, msg::msgDeviceStarted);
    EXPECT_EQ(frames[1].command, msg::msgLiveData);
    // The bootloader's closing bytes are not framed, so the decoder skips them until the first
    // frame starts.
    EXPECT_EQ(decoder.droppedBytes(), 1u + Bootloader::closingText.size());
    EXPECT_FALSE(sim.bootloader().active());
    EXPECT_EQ(sim.model().restarts(), 1);
}

} // namespace
