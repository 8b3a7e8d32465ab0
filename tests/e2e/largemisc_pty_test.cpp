// The older large map window's Misc frame against the simulated ECU, which speaks the framed
// protocol: "Send Misc" is refused without a byte on the line, and the live poll runs on.
#include "e2e/pty_bench.h"
#include "legacy/frmMaps_Large.h"
#include "platform/prompts.h"
#include "sim/sim_frame.h"

#include <QPushButton>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

namespace {

TEST(LargeMiscPty, SendMiscOnTheFramedLinePutsNoByteOnItAndThePollRunsOn) {
    PtyBench bench;
    ASSERT_TRUE(bench.connected);
    ASSERT_EQ(newCommunication, 1);
    ScriptedPrompts prompts;
    frmMaps_Large window;
    window.Form_Load(15375);
    for (QTimer* t : window.findChildren<QTimer*>())
        t->stop();
    window.txtMisc[0]->setText("6000");

    auto liveRequests = [&bench] {
        const std::vector<ReceivedFrame> frames = bench.sim.received();
        return std::count_if(frames.begin(), frames.end(),
                             [](const ReceivedFrame& f) { return f.command == reqLiveData; });
    };
    bench.window.TimerRequestData->start();
    ASSERT_TRUE(bench.pumpUntil([&] { return liveRequests() >= 1; }));

    ASSERT_TRUE(bench.mark());
    window.btnSaveMisc->click();
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text, "Misc not sent: the ECU uses the framed protocol");
    EXPECT_TRUE(bench.window.TimerRequestData->isActive());
    const auto before = liveRequests();
    EXPECT_TRUE(bench.pumpUntil([&] { return liveRequests() >= before + 2; })) << "the poll runs on";

    // Up to the second marker every byte on the line belongs to a frame: the refused send wrote
    // none of its single bytes. The poll stops first, so that the marker follows its requests.
    bench.window.TimerRequestData->stop();
    ASSERT_TRUE(bench.mark());
    const std::vector<uint8_t> raw = bench.sim.rawReceived();
    ecusim::FrameDecoder decoder;
    size_t framed = 0, consumed = 0;
    int markers = 0;
    for (uint8_t b : raw) {
        ++consumed;
        const std::optional<Frame> f = decoder.push(b);
        if (!f) continue;
        framed += ecusim::encodeFrame(*f).size();
        if (f->command == reqApplyGroup && f->data.size() == 2 && f->data[0] == 0xEE && ++markers == 2) break;
    }
    EXPECT_EQ(markers, 2);
    EXPECT_EQ(framed, consumed);
}

} // namespace
