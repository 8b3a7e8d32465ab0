// The ignition debug window against the simulated ECU on a real pseudo-terminal: test fire and
// the manual map-block request as the ECU receives them, the debug poll filling the labels, and
// the older protocol's "S" poll on the line with the main window's live poll held off.
#include "platform/prompts.h"
#include "pty_bench.h"
#include "support/windows.h"
#include "tools/frmIGNDebug.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

class ToolsOnPty : public ::testing::Test {
  protected:
    ToolsOnPty() { unloadMessageWindows(); }
    ~ToolsOnPty() override { unloadMessageWindows(); }
    void SetUp() override { ASSERT_TRUE(bench.connected); }

    size_t framesOf(uint8_t command) const {
        const auto frames = bench.sim.received();
        return size_t(std::count_if(frames.begin(), frames.end(),
                                    [&](const ReceivedFrame& f) { return f.command == command; }));
    }
    // How many times the "S" poll's three bytes stand on the line.
    size_t sPolls() const {
        const Bytes raw = bench.sim.rawReceived();
        const Bytes poll(std::begin(ignPollBytes), std::end(ignPollBytes));
        size_t n = 0;
        for (auto it = raw.begin(); (it = std::search(it, raw.end(), poll.begin(), poll.end())) != raw.end();
             ++it)
            ++n;
        return n;
    }
    bool livePolling() const { return bench.window.TimerRequestData->isActive(); }
    // Live requests go out: more arrive than had arrived.
    bool liveRequestsGoOut() {
        const size_t before = framesOf(reqLiveData);
        return bench.pumpUntil([&] { return framesOf(reqLiveData) >= before + 3; });
    }

    PtyBench bench;
    ScriptedPrompts prompts;
};

TEST_F(ToolsOnPty, TestFireAndMapRequestReachTheEcuAsSent) {
    frmIGNDebug& w = frmIGNDebug::load();
    w.ComboDevice->setCurrentIndex(1);
    w.Comboign->setCurrentIndex(4);
    w.txtSparks->setText("300");
    w.TextTestSpeed->setText("300");
    w.btnCleanSparkPlugs->click();
    w.Command4->click();
    ASSERT_TRUE(bench.mark());

    const std::vector<Frame> fire = bench.between(0, reqTestFire);
    ASSERT_EQ(fire.size(), 1u);
    EXPECT_EQ(fire[0].data, (Bytes{1, 4, 1, 44, 0, 200}));
    const std::vector<Frame> map = bench.between(0, reqMapRead);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map[0].data, (Bytes{2, 2, 0, 111}));
    EXPECT_EQ(bench.sim.checkErrors(), 0u);
    EXPECT_TRUE(prompts.seen.empty());
}

TEST_F(ToolsOnPty, DebugPollShowsTheSimulatorsValues) {
    bench.sim.model().setIgnDebugValues({11, 22, 65535});
    frmIGNDebug& w = frmIGNDebug::load();
    w.Textdeb->setText("10");
    w.Command3->click();
    ASSERT_TRUE(bench.pumpUntil([&] { return w.Label4[3]->text() == "65535"; }));
    EXPECT_EQ(w.Label4[1]->text(), "11");
    EXPECT_EQ(w.Label4[2]->text(), "22");
    EXPECT_EQ(w.Label4[0]->text(), "-");
    EXPECT_EQ(w.Label4[4]->text(), "-");
    w.Command3->click();
    EXPECT_FALSE(w.TimeruartDebug->isActive());

    ASSERT_TRUE(bench.mark());
    const std::vector<Frame> polls = bench.between(0, reqIgnDebug);
    ASSERT_FALSE(polls.empty());
    for (const Frame& f : polls)
        EXPECT_EQ(f.data, Bytes{1});
    EXPECT_EQ(polls.size() + 1, bench.sim.received().size()) << "nothing but debug requests and the mark";
}

TEST_F(ToolsOnPty, SPollHoldsTheLivePollOffUntilStopOrClose) {
    bench.window.TimerRequestData->setInterval(10);
    bench.window.TimerRequestData->start();
    ASSERT_TRUE(liveRequestsGoOut());

    frmIGNDebug& w = frmIGNDebug::load();
    w.show();
    w.Command1->click();
    EXPECT_FALSE(livePolling());
    ASSERT_TRUE(bench.mark());
    const size_t liveBefore = framesOf(reqLiveData);
    ASSERT_TRUE(bench.pumpUntil([&] { return sPolls() >= 5; }));

    // Frames after the poll's bytes are still read on both sides of the line.
    bench.sim.model().setIgnDebugValues({4321});
    w.btnCleanSparkPlugs->click();
    sendComPacket(reqIgnDebug, {1}, 1);
    ASSERT_TRUE(bench.pumpUntil([&] { return w.Label4[1]->text() == "4321"; }));
    ASSERT_TRUE(bench.mark());
    EXPECT_EQ(bench.between(1, reqTestFire).size(), 1u);
    EXPECT_EQ(framesOf(reqLiveData), liveBefore) << "no live requests during the poll";
    EXPECT_EQ(bench.sim.checkErrors(), 0u);

    w.Command2->click();
    EXPECT_FALSE(w.TimerIGN->isActive());
    EXPECT_TRUE(livePolling());
    EXPECT_TRUE(liveRequestsGoOut());

    // Closing the window in the middle of the poll resumes it as well.
    w.Command1->click();
    EXPECT_FALSE(livePolling());
    w.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmIGNDebug::loaded(), nullptr);
    EXPECT_TRUE(livePolling());
    EXPECT_TRUE(liveRequestsGoOut());
    const size_t polls = sPolls();
    ASSERT_TRUE(bench.mark());
    EXPECT_EQ(sPolls(), polls) << "the poll's bytes stop with the window";
    EXPECT_TRUE(prompts.seen.empty());
}

} // namespace
