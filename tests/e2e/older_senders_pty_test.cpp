// The older generation's senders on the line with the older protocol selected: the live poll,
// the ignition debug window's requests and the EEPROM writers put exactly their single bytes
// there, and nothing framed.
#include "e2e/pty_bench.h"
#include "link/rawee.h"
#include "platform/prompts.h"
#include "sim/sim_frame.h"
#include "tools/frmIGNDebug.h"

#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The bytes on the line since the last clear, up to the last marker frame.
Bytes bytesBeforeLastMarker(const PtyBench& bench) {
    const Bytes raw = bench.sim.rawReceived();
    const Bytes marker = ecusim::encodeFrame(Frame{reqApplyGroup, {0xEE, uint8_t(bench.markers - 1)}});
    const auto at = std::search(raw.begin(), raw.end(), marker.begin(), marker.end());
    EXPECT_NE(at, raw.end()) << "the marker is on the line";
    return Bytes(raw.begin(), at);
}

TEST(OlderSendersOnPty, TheLivePollAsksWithTheSingleLetter) {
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

TEST(OlderSendersOnPty, DebugRequestsAndEepromWritesGoAsTheirSingleBytes) {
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
