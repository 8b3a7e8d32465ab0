// The older large map window's transfer buttons against the simulated ECU, which speaks the
// framed protocol: none of them puts a byte of the older protocol on the line, and the live
// poll goes on.
#include "e2e/pty_bench.h"
#include "legacy/frmMaps_Large.h"
#include "legacy/largetransfer.h"
#include "platform/prompts.h"
#include "sim/sim_frame.h"
#include "support/events.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(LargeTransferPty, WithTheFramedProtocolNoButtonWritesAByteAndTheLivePollGoesOn) {
    PtyBench bench;
    ASSERT_TRUE(bench.connected);
    ASSERT_EQ(newCommunication, 1);
    ScriptedPrompts prompts;
    auto window = std::make_unique<frmMaps_Large>();
    fMapsLarge = window.get();
    window->Form_Load(15375);
    for (QTimer* t : window->findChildren<QTimer*>())
        t->stop();
    auto liveRequests = [&] {
        const std::vector<ReceivedFrame> frames = bench.sim.received();
        return std::count_if(frames.begin(), frames.end(),
                             [](const ReceivedFrame& f) { return f.command == reqLiveData; });
    };
    bench.window.setLivePollActive(true);
    ASSERT_TRUE(bench.pumpUntil([&] { return liveRequests() >= 2; }));

    window->TimerInitialGetData_Timer();
    for (auto click : {&frmMaps_Large::btnReadFuel_Click, &frmMaps_Large::btnReadIgn_Click,
                       &frmMaps_Large::btnReadMisc_Click, &frmMaps_Large::btnReadPWM_Click,
                       &frmMaps_Large::btnWriteFuel_Click, &frmMaps_Large::btnWriteIgn_Click}) {
        (window.get()->*click)();
        EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows before the next click
    }
    ASSERT_EQ(prompts.seen.size(), 6u);
    for (const PromptRequest& p : prompts.seen)
        EXPECT_EQ(p.text, largeOlderProtocolOffText);

    // The poll still runs: more live requests arrive after the clicks.
    EXPECT_TRUE(bench.window.TimerRequestData->isActive());
    const auto before = liveRequests();
    EXPECT_TRUE(bench.pumpUntil([&] { return liveRequests() >= before + 3; }));
    bench.window.setLivePollActive(false);
    ASSERT_TRUE(bench.mark());

    // Everything on the line is a whole, good framed request: a byte of the older protocol
    // would be dropped by the decoder.
    ecusim::FrameDecoder decoder;
    const std::vector<Frame> frames = decoder.feed(bench.sim.rawReceived());
    EXPECT_EQ(decoder.droppedBytes(), 0u);
    EXPECT_EQ(decoder.checkErrors(), 0u);
    EXPECT_FALSE(decoder.inFrame());
    EXPECT_GE(
        std::count_if(frames.begin(), frames.end(), [](const Frame& f) { return f.command == reqLiveData; }),
        before + 3);
    window.reset();
}

} // namespace
