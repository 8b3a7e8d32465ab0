// The older single-byte protocol stays off the line: connected to the simulated ECU with the
// framed protocol selected, the live poll runs and nothing but framed requests goes out; the
// older version request is never started.
#include "e2e/pty_bench.h"
#include "sim/sim_frame.h"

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

} // namespace
