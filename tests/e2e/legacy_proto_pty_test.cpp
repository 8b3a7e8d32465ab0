// The older single-byte protocol on the line. Connected to the simulated ECU with the framed
// protocol selected, the live poll runs and nothing but framed requests goes out; the older
// version request is never started. With the older protocol selected, the live poll, the
// ignition debug window's requests and the EEPROM writers put exactly their single bytes there.
#include "e2e/pty_bench.h"
#include "link/rawee.h"
#include "platform/prompts.h"
#include "sim/sim_frame.h"
#include "tools/frmIGNDebug.h"

#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include <QComboBox>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

TEST(OlderProtocolOnPty, ConnectAndPollSendOnlyFramedRequests) {
    PtyBench bench;
    ASSERT_TRUE(bench.connected);
    // Connect as the user does, on COM1 (the simulator).
    bench.window.MSComm1->setPortOpen(false);
    bench.window.ComboPort->setCurrentIndex(0);
    bench.window.btnConnect_Click();
    ASSERT_TRUE(bench.window.MSComm1->portOpen());
    ASSERT_TRUE(bench.window.TimerRequestData->isActive());
    EXPECT_FALSE(bench.window.TimerGetSettings->isActive());

    // Five seconds of live polling.
    QElapsedTimer clock;
    clock.start();
    waitForEvents([&] { return clock.elapsed() >= 5000; }, 10000);
    EXPECT_FALSE(bench.window.TimerGetSettings->isActive());
    bench.window.TimerRequestData->stop();
    ASSERT_TRUE(bench.mark());

    const std::vector<uint8_t> raw = bench.sim.rawReceived();
    ecusim::FrameDecoder decoder;
    const std::vector<Frame> frames = decoder.feed(raw);
    EXPECT_EQ(decoder.droppedBytes(), 0u);
    EXPECT_EQ(decoder.checkErrors(), 0u);
    EXPECT_FALSE(decoder.inFrame());
    EXPECT_GT(
        std::count_if(frames.begin(), frames.end(), [](const Frame& f) { return f.command == reqLiveData; }),
        10);
}

// The bytes on the line since the last clear, up to the last marker frame.
Bytes bytesBeforeLastMarker(const PtyBench& bench) {
    const Bytes raw = bench.sim.rawReceived();
    const Bytes marker = ecusim::encodeFrame(Frame{reqApplyGroup, {0xEE, uint8_t(bench.markers - 1)}});
    const auto at = std::search(raw.begin(), raw.end(), marker.begin(), marker.end());
    EXPECT_NE(at, raw.end()) << "the marker is on the line";
    return Bytes(raw.begin(), at);
}

TEST(OlderProtocolOnPty, TheLivePollAsksWithTheSingleLetter) {
    PtyBench bench;
    ASSERT_TRUE(bench.connected);
    newCommunication = 0;
    bench.sim.clearReceived();
    bench.window.TimerRequestData->setInterval(10);
    bench.window.TimerRequestData->start();
    const auto polls = [&bench] {
        const Bytes raw = bench.sim.rawReceived();
        return std::count(raw.begin(), raw.end(), uint8_t('x'));
    };
    ASSERT_TRUE(bench.pumpUntil([&] { return polls() >= 3; }));
    bench.window.TimerRequestData->stop();
    ASSERT_TRUE(bench.mark());
    const Bytes before = bytesBeforeLastMarker(bench);
    EXPECT_GE(before.size(), 3u);
    EXPECT_EQ(std::count(before.begin(), before.end(), uint8_t('x')), std::ptrdiff_t(before.size()))
        << "nothing but the letter";
    EXPECT_EQ(bench.sim.received().size(), 1u) << "no framed request but the marker";
    newCommunication = 1;
}

TEST(OlderProtocolOnPty, DebugRequestsAndEepromWritesGoAsTheirSingleBytes) {
    PtyBench bench;
    ASSERT_TRUE(bench.connected);
    ScriptedPrompts prompts;
    newCommunication = 0;
    bench.sim.clearReceived();

    frmIGNDebug& debug = frmIGNDebug::load();
    debug.TimeruartDebug_Timer();
    debug.txtSparks->setText("200");
    debug.btnCleanSparkPlugs->click();
    writeEEWord(0x0102, 0x1234);
    eeImage[300].is16bit = true;
    writeEEByte(300, 5, false);
    ASSERT_TRUE(bench.mark());

    EXPECT_EQ(bytesBeforeLastMarker(bench), (Bytes{0x64, 0x00, 0x9B,                      // debug values
                                                   0x21, 0x01, 200,  0xDE,                // test fire
                                                   0x57, 0x02, 0x01, 0x34, 0x34, 0xA8,    // word, low byte
                                                   0x57, 0x03, 0x01, 0x12, 0x12, 0xA8,    // and high byte
                                                   0x57, 0x2C, 0x01, 0x05, 0x05, 0xA8,    // marked entry
                                                   0x57, 0x2D, 0x01, 0x00, 0x00, 0xA8})); // as a word
    EXPECT_EQ(bench.sim.received().size(), 1u) << "no framed request but the marker";
    EXPECT_TRUE(prompts.seen.empty());
    newCommunication = 1;
}

} // namespace
