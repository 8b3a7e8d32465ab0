// The tuning agent against the simulated ECU on a pseudo-terminal: with the older protocol
// selected, a correction's key press and the smoothing put their single cell frames on the line;
// with the framed protocol selected, the agent's step puts nothing there.
#include "data/globals.h"
#include "e2e/pty_bench.h"
#include "legacy/frmMaps_Large.h"
#include "maps/clsInjAnalyser.h"

#include <QCheckBox>
#include <QTabBar>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

class TuningAgentOnPty : public ::testing::Test {
  protected:
    TuningAgentOnPty() {
        resetInjAnalyser();
        window = std::make_unique<frmMaps_Large>();
        fMapsLarge = window.get();
        window->Form_Load(15375);
        window->TimerInitialGetData->stop();
        emit window->TabStrip1->tabBarClicked(3);
        // Cell 37 ran lean in a 20-column map; the fuel map has one step the smoothing levels.
        clsInjAnalyser& a = injAnalyser();
        a.setLogData(true);
        a.Setpoint(15, 37);
        for (int i = 0; i < 30; ++i)
            a.addValuesNew(16, 37, 3000, 1, 20);
        fuelMapIn.fill(50);
        fuelMapOut.fill(50);
        fuelMapOut[2] = 100;
        fuelMapOut[3] = 90;
        bench.sim.clearReceived();
    }
    ~TuningAgentOnPty() override {
        window.reset();
        resetInjAnalyser();
    }
    bool lineHas(const std::vector<uint8_t>& bytes) const {
        const std::vector<uint8_t> raw = bench.sim.rawReceived();
        return std::search(raw.begin(), raw.end(), bytes.begin(), bytes.end()) != raw.end();
    }
    void stepOnce() {
        window->chkUseTuningAgent->click();
        ASSERT_TRUE(injAnalyser().AgentEnable());
        modTimerCallBack::apiTimerTick(injAnalyser().timerAgent().timerId(), 1);
        window->chkUseTuningAgent->click();
    }

    PtyBench bench;
    std::unique_ptr<frmMaps_Large> window;
};

TEST_F(TuningAgentOnPty, OlderProtocolCorrectionsAndSmoothingSendTheirCells) {
    ASSERT_TRUE(bench.connected);
    newCommunication = 0;
    stepOnce();
    EXPECT_EQ(fuelMapOut[37], 51);
    EXPECT_EQ(fuelMapOut[3], 95);
    // The press on cell 37, then the smoothing's first change: cell 3 to 95.
    ASSERT_TRUE(bench.pumpUntil([&] { return lineHas({0x67, 3, 3, 95, 95, 0x98}); }));
    EXPECT_TRUE(lineHas({0x67, 37, 37, 51, 51, 0x98}));
    EXPECT_FALSE(window->chkOnlineChanges->isChecked());
}

TEST_F(TuningAgentOnPty, WithTheFramedProtocolTheStepPutsNothingOnTheLine) {
    ASSERT_TRUE(bench.connected);
    stepOnce();
    EXPECT_EQ(fuelMapOut[37], 51);
    EXPECT_EQ(fuelMapOut[3], 95);
    ASSERT_TRUE(bench.mark());
    const std::vector<uint8_t> raw = bench.sim.rawReceived();
    EXPECT_EQ(std::count(raw.begin(), raw.end(), uint8_t(0x67)), 0);
    EXPECT_EQ(bench.sim.received().size(), 1u) << "only the marker";
}

} // namespace
