// The hidden older settings window against the simulated ECU: the first live record loads it,
// its load asks for the lambda type once, and its initial read-all stays off the line; what its
// "Save" writes lands in the ECU's EEPROM and its raw reads bring it back.
#include "e2e/pty_bench.h"
#include "legacy/frmMisc.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class OlderSettingsOnPty : public ::testing::Test {
  protected:
    ~OlderSettingsOnPty() override { frmMisc::unload(); }
    PtyBench bench;
};

TEST_F(OlderSettingsOnPty, TheFirstLiveRecordLoadsItHiddenAndItAsksOnlyForTheLambdaType) {
    ASSERT_TRUE(bench.connected);
    ASSERT_EQ(frmMisc::loaded(), nullptr);
    bench.sim.model().setEeprom(518, {1});
    sendComPacket(reqLiveData, {1}, 1);
    ASSERT_TRUE(bench.pumpUntil([] { return frmMisc::loaded() != nullptr; }));
    frmMisc& w = *frmMisc::loaded();
    EXPECT_TRUE(w.isHidden());
    // The initial read-all runs once its timer has ticked; it returns at once.
    ASSERT_TRUE(bench.pumpUntil([&] { return !w.TimerInitialGetData->isActive(); }));
    ASSERT_TRUE(bench.mark());
    std::vector<Frame> reads;
    for (const ReceivedFrame& f : bench.sim.received())
        if (f.command == reqParamRead) reads.push_back(f);
    EXPECT_EQ(reads, (std::vector<Frame>{Frame{reqParamRead, {0x06, 0x02, 1, 0}}}));
    EXPECT_EQ(w.windowTitle(), "Misc");
    EXPECT_TRUE(w.isHidden());
    // The answer reaches the window.
    ASSERT_TRUE(
        bench.pumpUntil([&] { return w.optLambdaType[0]->isChecked() || w.optLambdaType[1]->isChecked(); }));
}

TEST_F(OlderSettingsOnPty, ASavedEngineBrakeLandsLowByteFirstAndTheRawReadsBringItBack) {
    ASSERT_TRUE(bench.connected);
    frmMisc& w = frmMisc::load();
    w.TimerInitialGetData->stop();
    bench.sim.model().setEeprom(507, {0, 0, 0, 0});
    w.txtMotorBrakeLow->setText("1000");
    w.txtMotorBrakeHigh->setText("-2");
    w.btnSaveMotorbrake_Click();
    ASSERT_TRUE(bench.mark());
    EXPECT_EQ(bench.sim.model().eeprom(507, 4), (Bytes{0xE8, 0x03, 0xFE, 0xFF}));

    w.txtMotorBrakeLow->clear();
    legacyEEImage[507] = legacyEEImage[508] = 0;
    w.TextOs->setText("507");
    w.Command2_Click();
    ASSERT_TRUE(bench.pumpUntil([] { return legacyEEImage[507] == 0xE8; }));
    w.TextOs->setText("508");
    w.Command2_Click();
    ASSERT_TRUE(bench.pumpUntil([&] { return w.txtMotorBrakeLow->text() == "1000"; }))
        << w.txtMotorBrakeLow->text().toStdString();
}

TEST_F(OlderSettingsOnPty, TheRawToolsReachOffsetsBeyondTheOlderImage) {
    ASSERT_TRUE(bench.connected);
    frmMisc& w = frmMisc::load();
    w.TimerInitialGetData->stop();
    bench.sim.model().setEeprom(3004, {0});
    ASSERT_TRUE(bench.mark());
    w.TextOs->setText("3004");
    w.TextArvo->setText("77");
    w.Command1_Click();
    w.TextArvo->clear();
    w.Command2_Click();
    ASSERT_TRUE(bench.pumpUntil([&] { return w.TextArvo->text() == "77"; }))
        << w.TextArvo->text().toStdString();
    ASSERT_TRUE(bench.mark());
    EXPECT_EQ(bench.between(1, reqParamWrite),
              (std::vector<Frame>{Frame{reqParamWrite, {0xBC, 0x0B, 1, 0, 77}}}));
    EXPECT_EQ(bench.between(1, reqParamRead), (std::vector<Frame>{Frame{reqParamRead, {0xBC, 0x0B, 1, 0}}}));
    EXPECT_EQ(bench.sim.model().eeprom(3004, 1), Bytes{77});

    // An offset past 32767: the answer shows in TextArvo, the main caption says nothing.
    bench.sim.model().setEeprom(40000, {123});
    const QString caption = bench.window.windowTitle();
    w.TextOs->setText("40000");
    w.TextArvo->clear();
    w.Command2_Click();
    ASSERT_TRUE(bench.pumpUntil([&] { return w.TextArvo->text() == "123"; }))
        << w.TextArvo->text().toStdString();
    EXPECT_EQ(bench.window.windowTitle(), caption);
    ASSERT_TRUE(bench.mark());
    EXPECT_EQ(bench.between(2, reqParamRead), (std::vector<Frame>{Frame{reqParamRead, {0x40, 0x9C, 1, 0}}}));
}

} // namespace
