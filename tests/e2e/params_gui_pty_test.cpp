// The settings and measurements pages against the simulated ECU on a pseudo-terminal: the
// Bluetooth module's requests as the ECU receives them, raw byte and word access, and Read ALL
// then Save All over the measurement channels leaving the EEPROM as it was. Frames are matched
// by offset (the hidden older settings window asks for 518 itself).
#include "e2e/pty_bench.h"
#include "link/sequence.h"
#include "params/frmGUIParams.h"
#include "params/frmVlk4MeasParNew.h"
#include "params/frmVlk4parameters.h"
#include "platform/prompts.h"
#include "support/events.h"
#include "support/user_input.h"

#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class SettingsPagesOnPty : public ::testing::Test {
  protected:
    ~SettingsPagesOnPty() override { frmVlk4parameters::unload(); }
    frmGUIParams& settings() { return *frmVlk4parameters::load().fGUIpar(); }
    frmVlk4MeasParNew& measurements() { return *frmVlk4parameters::load().fMeasPar(); }
    std::vector<int> writtenOffsets(int from) const {
        std::vector<int> out;
        for (const Frame& f : bench.between(from, reqParamWrite))
            out.push_back(f.data.at(0) | f.data.at(1) << 8);
        return out;
    }
    bool bluetoothUnlocked() {
        frmGUIParams& p = settings();
        return p.btnTest115200->isEnabled() && p.btnSetName->isEnabled() && p.btnSetPin->isEnabled() &&
               p.btnSetBaud->isEnabled();
    }

    PtyBench bench;
    ScriptedPrompts prompts;
};

TEST_F(SettingsPagesOnPty, TheBluetoothModuleGetsWhatTheButtonsSend) {
    ASSERT_TRUE(bench.connected);
    frmGUIParams& p = settings();
    p.txtName->setText(QString::fromUtf8("Älvä_car"));
    p.btnSetName->click();
    EXPECT_FALSE(bluetoothUnlocked());
    // The lock ends by itself after five seconds.
    EXPECT_TRUE(waitForEvents([&] { return bluetoothUnlocked(); }, bluetoothLockMs + 3000));
    p.txtPin->setText("4321");
    p.btnSetPin->click();
    p.TimerBT_Timer();
    p.btnTest115200->click();
    p.TimerBT_Timer();
    p.btnSetBaud->click();
    ASSERT_TRUE(bench.mark());

    const std::vector<Bytes> sent{
        {0x01, 0xC4, 'l', 'v', 0xE4, '_', 'c', 'a', 'r'}, {0x02, '4', '3', '2', '1'}, {0x00}, {0x03}};
    std::vector<Bytes> received;
    for (const Frame& f : bench.between(0, reqBluetooth))
        received.push_back(f.data);
    EXPECT_EQ(received, sent);
    const ecusim::BluetoothModule module = bench.sim.model().bluetooth();
    EXPECT_EQ(module.commands, sent);
    EXPECT_EQ(module.name, "\xC4lv\xE4_car");
    EXPECT_EQ(module.pin, "4321");
    EXPECT_EQ(module.versionTests, 1);
    EXPECT_TRUE(module.baud115200);
    EXPECT_EQ(bench.sim.checkErrors(), 0u);
    EXPECT_TRUE(prompts.seen.empty());
}

TEST_F(SettingsPagesOnPty, RawBytesAndWordsAreReadAndWrittenAtTheTypedOffset) {
    ASSERT_TRUE(bench.connected);
    ecusim::EcuModel& m = bench.sim.model();
    m.setEeprom(1100, {0x9C, 0x40}); // 40000 as a word
    frmGUIParams& p = settings();

    p.TextOs->setText("1100");
    p.btnEEread16bit->click();
    ASSERT_TRUE(bench.pumpUntil([] { return pendingEEReads.empty(); }));
    EXPECT_EQ(p.TextArvo->text(), "40000") << "a word above 32767 shows unsigned";
    EXPECT_EQ(eeImage[1100].descriptor, "frmGUIParams;TextBox;TextArvo;null");

    p.TextOs->setText("1100.5"); // halves go to the even neighbour
    p.Command2->click();
    ASSERT_TRUE(bench.pumpUntil([] { return pendingEEReads.empty(); }));
    EXPECT_EQ(p.TextArvo->text(), "156");

    p.TextOs->setText("1200");
    p.TextArvo->clear();
    typeInto(p.TextArvo, "77");
    p.Command1->click();
    ASSERT_TRUE(bench.mark());
    EXPECT_EQ(m.eeprom(1200, 2), (Bytes{77, 0}));

    p.TextArvo->clear();
    typeInto(p.TextArvo, "40001");
    p.btnWriteEE16bit->click();
    ASSERT_TRUE(bench.mark());
    EXPECT_EQ(m.eeprom(1200, 2), (Bytes{0x9C, 0x41}));

    // A byte that does not fit is refused whole.
    p.TextArvo->clear();
    typeInto(p.TextArvo, "300");
    p.Command1->click();
    ASSERT_TRUE(bench.mark());
    EXPECT_TRUE(bench.between(2, reqParamWrite).empty());
    EXPECT_EQ(m.eeprom(1200, 2), (Bytes{0x9C, 0x41}));
    EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the transfer has returned
    EXPECT_EQ(prompts.seen.size(), 1u);
}

class MeasurementsOnPty : public SettingsPagesOnPty {
  protected:
    // Every channel with a value in each of its parameters that its control gives back as it
    // shows it; channel k's scale is (k + 1) / 4, never 0.
    void seedEeprom() {
        ecusim::EcuModel& m = bench.sim.model();
        m.setEeprom(200, {0x1B, 0x58});
        m.setEeprom(204, {0x17, 0x70});
        m.setEeprom(208, {0xFF, 0xFF});
        m.setEeprom(212, {0x04, 0xD2});
        m.setEeprom(216, {0x02});
        for (int k = 0; k < measChannelCount; ++k) {
            const int c = measChannelOffset(k), w = measWarningOffset(k);
            m.setEeprom(size_t(c), singleBytes(0.25f * float(k + 1)));
            m.setEeprom(size_t(c + 4), singleBytes(0.5f - 1.5f * float(k)));
            m.setEeprom(size_t(c + 8), singleBytes(1000.0f + float(k)));
            m.setEeprom(size_t(c + 12), singleBytes(0.125f * float(k)));
            m.setEeprom(size_t(c + 16), {uint8_t(k % 6)});
            m.setEeprom(size_t(measPeakOffset(k)), singleBytes(12.5f * float(k)));
            m.setEeprom(size_t(w), {uint8_t(k % 2)});
            m.setEeprom(size_t(w + 4), {uint8_t((k / 2) % 2)});
            m.setEeprom(size_t(w + 8), wordBytes(k * 100 - 300));
            m.setEeprom(size_t(w + 12), {uint8_t(k % 7)});
            m.setEeprom(size_t(w + 16), wordBytes(-k));
            m.setEeprom(size_t(w + 20), wordBytes(5 * k + 3));
        }
    }
    // The writes of the General page and the measurement channels; the other pages write too.
    static std::vector<int> generalAndMeasurements(std::vector<int> offsets) {
        std::erase_if(offsets, [](int o) { return !(o >= 200 && o <= 216) && !(o >= 1800 && o < 2900); });
        return offsets;
    }
    static std::vector<int> channelWrites(int k) {
        const int c = measChannelOffset(k), w = measWarningOffset(k);
        return {c, c + 4, c + 8, c + 12, c + 16, w, w + 4, w + 8, w + 12, w + 16, w + 20};
    }
};

TEST_F(MeasurementsOnPty, ReadAllThenSaveAllLeavesTheChannelsAsTheyWere) {
    ASSERT_TRUE(bench.connected);
    seedEeprom();
    bench.window.btnReadAll->click();
    ASSERT_TRUE(bench.pumpUntil([] { return pendingEEReads.empty(); }));
    frmVlk4MeasParNew& p = measurements();
    EXPECT_EQ(p.txtMeasScale[3]->text(), "1");
    EXPECT_EQ(p.txtMeasLowOffset[3]->text(), "-4");
    EXPECT_EQ(p.ComboMeasType[5]->currentText(), "NTC");
    EXPECT_EQ(p.txtMeasHighest[2]->text(), "25");
    EXPECT_EQ(p.txtWarnLimitValue[1]->text(), "-200");
    EXPECT_EQ(p.txtWarnDelay[2]->text(), "2.6");
    EXPECT_EQ(p.ComboWarnFunc[6]->currentText(), "Sammuta moottori");

    const Bytes before = bench.sim.model().eeprom(0, 9000);
    bench.window.btnSaveAll->click();
    ASSERT_TRUE(bench.mark());
    std::vector<int> expected{200, 204, 208, 212, 216};
    for (int k = 0; k < measChannelCount; ++k)
        for (int offset : channelWrites(k))
            expected.push_back(offset);
    EXPECT_EQ(generalAndMeasurements(writtenOffsets(0)), expected) << "no peak value";
    for (const Frame& f : bench.between(0, reqApplyGroup))
        EXPECT_NE(f.data.at(0), measWriteGroupCode) << "the page's write-all sends no group code";
    EXPECT_EQ(bench.sim.model().eeprom(0, 9000), before);
    ASSERT_EQ(prompts.seen.size(), 1u) << "the question alone";
    EXPECT_TRUE(frmVlk4parameters::loaded()->windowTitle().startsWith("ALL Parameters WRITE DONE. "));

    // A channel whose scale the ECU holds as 0 is read, then refused by name and not written.
    bench.sim.model().setEeprom(size_t(measChannelOffset(2)), singleBytes(0));
    p.btnMeasRead[2]->click();
    ASSERT_TRUE(bench.pumpUntil([] { return pendingEEReads.empty(); }));
    EXPECT_EQ(p.txtMeasScale[2]->text(), "0");
    prompts.seen.clear();
    bench.window.btnSaveAll->click();
    ASSERT_TRUE(bench.mark());
    const std::vector<int> written = generalAndMeasurements(writtenOffsets(1));
    EXPECT_EQ(written.size(), expected.size() - 11);
    EXPECT_EQ(std::count(written.begin(), written.end(), measChannelOffset(2)), 0);
    EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the transfer has returned
    ASSERT_EQ(prompts.seen.size(), 2u);
    EXPECT_EQ(prompts.seen[1].text, "Skaalaus on 0 ei tallenneta! Volt 5V");

    // One channel's "Write" ends with its group code.
    p.btnMeasWrite[4]->click();
    ASSERT_TRUE(bench.mark());
    EXPECT_EQ(writtenOffsets(2), channelWrites(4));
    const std::vector<Frame> groups = bench.between(2, reqApplyGroup);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].data, (Bytes{2, 0}));
    const size_t c4 = size_t(measChannelOffset(4));
    EXPECT_EQ(bench.sim.model().eeprom(c4, 20),
              Bytes(before.begin() + long(c4), before.begin() + long(c4) + 20));
}

} // namespace
