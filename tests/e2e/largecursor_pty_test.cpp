// The large map windows' live cursor and PWM page against the simulated ECU, with the framed
// live poll running: the live records move the cursor of the window held in fMapsLarge, and no
// button of the cursor or the PWM page puts a single-byte frame on the framed line.
#include "e2e/pty_bench.h"
#include "legacy/frmMaps_Large.h"
#include "legacy/frmMaps_LargeV4.h"
#include "legacy/largepwm.h"
#include "platform/prompts.h"
#include "platform/textboxgrid.h"

#include <QCheckBox>
#include <gtest/gtest.h>
#include <memory>
#include <numeric>

namespace {

class LargeCursorOnTheLine : public ::testing::Test {
  protected:
    LargeCursorOnTheLine() {
        large = std::make_unique<frmMaps_Large>();
        fMapsLarge = large.get();
        large->Form_Load(15375);
        bench.sim.model().setLiveMoving(false);
    }
    ~LargeCursorOnTheLine() override { fMapsLarge = nullptr; }

    void startPoll() {
        bench.window.TimerRequestData->setInterval(10);
        bench.window.TimerRequestData->start();
    }
    int liveRequests() const {
        const std::vector<ReceivedFrame> frames = bench.sim.received();
        return int(std::count_if(frames.begin(), frames.end(),
                                 [](const ReceivedFrame& f) { return f.command == reqLiveData; }));
    }

    PtyBench bench;
    ScriptedPrompts prompts;
    std::unique_ptr<frmMaps_Large> large;
};

// The cursor cell is the only red cell of each map after every record.
bool cursorOnlyAtMapPlace(const frmMaps_Large& w) {
    for (TextBoxGrid* grid : {w.txtFuel, w.txtIgn, w.txtPWM})
        for (int i = 0; i < grid->count(); ++i)
            if ((grid->backColor(i) == QColor(255, 0, 0)) != (i == mapPlace)) return false;
    return prevMapPlace == mapPlace;
}

TEST_F(LargeCursorOnTheLine, LiveRecordsMoveTheCursorOfTheLargeWindow) {
    ASSERT_TRUE(bench.connected);
    mapPlace = -998;
    prevMapPlace = -999;
    startPoll();
    ASSERT_TRUE(bench.pumpUntil([] { return prevMapPlace != -999; }));
    EXPECT_NE(mapPlace, -998) << "the record carries the operating point";
    EXPECT_TRUE(cursorOnlyAtMapPlace(*large));
    bench.window.TimerRequestData->stop();
}

TEST_F(LargeCursorOnTheLine, TheCursorAndPwmButtonsPutNoByteOnTheFramedLine) {
    ASSERT_TRUE(bench.connected);
    ASSERT_EQ(newCommunication, 1);
    frmMaps_LargeV4 v4;
    v4.Form_Load(15375);
    ASSERT_TRUE(bench.mark());
    const size_t framesBefore = bench.sim.received().size();
    const size_t bytesBefore = bench.sim.rawReceived().size();
    startPoll();

    large->btnSavePWM_Click();
    EXPECT_EQ(large->windowTitle(), framedProtocolRefusal);
    v4.btnSavePWM_Click();
    EXPECT_EQ(v4.windowTitle(), framedPwmTableRefusal);
    for (QCheckBox* box : {large->chkTrace, large->chkFocusOnMAP, v4.chkTrace, v4.chkFocusOnMAP}) {
        box->setEnabled(true);
        box->click();
        large->Timer1_Timer();
        v4.Timer1_Timer();
        box->click();
    }
    pwmMapOut[100] = 10;
    large->txtPWM_KeyDown(100, 187, 0);
    v4.txtPWM_KeyDown(100, 187, 0);

    // The poll still runs: new live requests arrive after the presses.
    EXPECT_TRUE(bench.window.TimerRequestData->isActive());
    const int before = liveRequests();
    ASSERT_TRUE(bench.pumpUntil([&] { return liveRequests() >= before + 3; }));
    bench.window.TimerRequestData->stop();
    ASSERT_TRUE(bench.mark());

    // Every byte that arrived belongs to a good frame (live requests, the main window's own
    // parameter reads, the marker), and no map cell was written.
    const std::vector<ReceivedFrame> all = bench.sim.received();
    const std::vector<ReceivedFrame> frames(all.begin() + std::ptrdiff_t(framesBefore), all.end());
    const size_t framed =
        std::accumulate(frames.begin(), frames.end(), size_t(0),
                        [](size_t n, const ReceivedFrame& f) { return n + 5 + f.data.size(); });
    EXPECT_EQ(bench.sim.rawReceived().size() - bytesBefore, framed);
    for (const ReceivedFrame& f : frames)
        EXPECT_NE(f.command, reqMapCellWrite);
    EXPECT_EQ(bench.sim.checkErrors(), 0u);
}

TEST_F(LargeCursorOnTheLine, AnOlderEcusPwmTableGoesOutWholeWithThePollHeldOff) {
    ASSERT_TRUE(bench.connected);
    newCommunication = 0;
    for (int i = 0; i < 1024; ++i)
        pwmMapOut[size_t(i)] = (i * 7) % 256;
    std::vector<uint8_t> expected;
    for (int i = pwmTableFirstCell; i <= pwmTableLastCell; ++i) {
        const auto v = uint8_t(pwmMapOut[size_t(i)]);
        expected.insert(expected.end(), {0x50, uint8_t(i), uint8_t(i), v, v, 0xAF});
    }
    expected.insert(expected.end(), {0x6F, 0x90, 0x58, 0xA7});
    startPoll();

    large->btnSavePWM_Click();
    EXPECT_TRUE(large->windowTitle().startsWith("PWM table have been sent to ECU "))
        << large->windowTitle().toStdString();
    EXPECT_TRUE(bench.window.TimerRequestData->isActive()) << "the poll runs again";
    bench.window.TimerRequestData->stop();
    auto arrived = [&] {
        const std::vector<uint8_t> raw = bench.sim.rawReceived();
        return std::search(raw.begin(), raw.end(), expected.begin(), expected.end()) != raw.end();
    };
    EXPECT_TRUE(bench.pumpUntil(arrived)) << "the 99 cell frames and the two closing frames, uninterrupted";
}

} // namespace
