// The older settings window's incoming values: which control each offset reaches, the misc
// block and the lambda tables.
#include "data/globals.h"
#include "legacy/frmMisc.h"
#include "link/host.h"
#include "platform/pacer.h"
#include "support/fake_host.h"
#include "support/separators.h"
#include "support/window_test.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Lists of value and offset pairs are sent through UpdateReadEE, and the resulting texts, ticks
// and choices are read back from the window's controls. Two further tests pass whole blocks to
// LoadMisc2 and loadLambdaTables, which spread the bytes over many boxes at once. Values made of
// two bytes are put together from legacyEEImage, so the image, the order of the inputs and the
// offsets chosen by setEEOffsets all affect what is shown. The window outlives a single call, and
// tests that need empty boxes unload it first.
struct Input {
    int32_t value, offset;
    bool bit16 = false;
};

class OlderSettingsValues : public WindowTest<frmMisc, SeparatorTest> {
  public:
    // Loads on demand, so the first call after frmMisc::unload() yields a fresh window. Don't hold
    // the reference across an unload.
    static frmMisc& w() { return frmMisc::load(); }

    // A control that is neither a line edit nor a label gives "?", which no expected number
    // equals, so a wrong control type fails the comparison.
    QString text(const char* name, int index = 0) const {
        QWidget* c = w().controlArray(name).at(size_t(index));
        if (auto* box = qobject_cast<QLineEdit*>(c)) return box->text();
        if (auto* label = qobject_cast<QLabel*>(c)) return label->text();
        return "?";
    }
    QString ticks(const std::vector<QCheckBox*>& boxes) const {
        QString s;
        for (auto* b : boxes)
            s += b->isChecked() ? 'x' : '.';
        return s;
    }
    // Spelling out the whole group also exposes a state with no option or several options checked,
    // which a single index would hide.
    QString chosen(const std::vector<QRadioButton*>& options) const {
        QString s;
        for (auto* o : options)
            s += o->isChecked() ? 'x' : '.';
        return s;
    }
};

TEST_P(OlderSettingsValues, EachValueReachesTheControlOfItsOffset) {
    const struct {
        const char* name;
        // Sent in order to the same window, so a later input can show what replaces or keeps an
        // earlier one.
        std::vector<Input> inputs;
        std::function<void(OlderSettingsValues&)> check;
    } cases[] = {
        {"lambda type 0",
         {{0, 518}},
         [](OlderSettingsValues& t) {
             EXPECT_EQ(t.chosen(t.w().optLambdaType), ".x");
             EXPECT_EQ(legacyLambdaType, 0);
         }},
        {"misc flags 5",
         {{0xFF, 1}, {5, 1}},
         [](OlderSettingsValues& t) { EXPECT_EQ(t.ticks(t.w().chkMisc2), "x.x....."); }},
        {"an offset no row names",
         {{7, 30}},
         [](OlderSettingsValues& t) {
             // TextArvo is the raw box that takes a value whose offset has no row of its own; the
             // byte still goes into the image.
             EXPECT_EQ(t.w().TextArvo->text(), "7");
             EXPECT_EQ(legacyEEImage[30], 7);
         }},
        {"a word for the idle setpoint",
         {{300, 504, true}},
         [](OlderSettingsValues& t) {
             // A word arrives whole and is shown at once, but 300 does not fit a byte, so the
             // image keeps its 0.
             EXPECT_EQ(t.w().txtIdleValveSetpoint->text(), "300");
             EXPECT_EQ(legacyEEImage[504], 0);
         }},
        {"engine brake, low byte alone",
         {{0xE8, 507}},
         [](OlderSettingsValues& t) {
             // The box waits for the second byte. The pair is stored low byte first, so 0xE8 and
             // then 0x03 give 0x03E8, which is 1000. The pair is also signed: 0xFF twice gives -1
             // in the stop box.
             EXPECT_EQ(t.w().txtMotorBrakeLow->text(), "");
             EXPECT_EQ(t.w().TextArvo->text(), "232") << "no row names the pair's first byte";
         }},
        {"engine brake, both bytes",
         {{0xE8, 507}, {0x03, 508}},
         [](OlderSettingsValues& t) { EXPECT_EQ(t.w().txtMotorBrakeLow->text(), "1000"); }},
        {"engine brake stop, negative",
         {{0xFF, 509}, {0xFF, 510}},
         [](OlderSettingsValues& t) { EXPECT_EQ(t.w().txtMotorBrakeHigh->text(), "-1"); }},
        {"charge time",
         {{100, 13}},
         [](OlderSettingsValues& t) {
             // The tooltip keeps the raw value while the text shows the scaled one, so both have
             // to be checked.
             EXPECT_EQ(t.w().txtChargeTime->toolTip(), "100");
             EXPECT_EQ(t.w().txtChargeTime->text(), "2");
         }},
        {"raw boxes and their scales",
         {{3, 967}, {3, 968}, {72, 11}, {36, 12}, {100, 361}},
         [](OlderSettingsValues& t) {
             // The same raw 3 gives 13.5 here and 15 in the fuel box, so the two scales differ.
             // The start, choke and voltage boxes divide by 72: 36 / 72 is 0.5 and 100 / 72 rounds
             // to 1.3889.
             EXPECT_EQ(t.w().txtALS_ign_retard->text(), t.OlderSettingsValues::local("13.5"));
             EXPECT_EQ(t.w().txtALS_fuel->text(), "15");
             EXPECT_EQ(t.w().txtStart->text(), "1");
             EXPECT_EQ(t.w().txtRyyppy->text(), t.OlderSettingsValues::local("0.5"));
             EXPECT_EQ(t.w().txtVolt[0]->toolTip(), "100");
             EXPECT_EQ(t.w().txtVolt[0]->text(), t.OlderSettingsValues::local("1.3889"));
         }},
        {"the other voltage steps go to the raw box",
         {{9, 362}},
         [](OlderSettingsValues& t) {
             // Offset 361 has a row but 362 does not, so txtVolt[1] stays untouched here.
             // LoadMisc2 is what fills the later voltage boxes.
             EXPECT_EQ(t.w().TextArvo->text(), "9");
             EXPECT_EQ(t.w().txtVolt[1]->toolTip(), "");
         }},
        {"volt warnings are doubled",
         {{6, 984}, {7, 987}},
         [](OlderSettingsValues& t) {
             EXPECT_EQ(t.w().txtVolt1Warning->text(), "12");
             EXPECT_EQ(t.w().txtVolt4Warning->text(), "14");
         }},
        {"load mode",
         {{0, 498}},
         [](OlderSettingsValues& t) { EXPECT_EQ(t.chosen(t.w().optLoadMode), "x."); }},
        {"load mode throttle",
         {{0, 498}, {1, 498}},
         [](OlderSettingsValues& t) { EXPECT_EQ(t.chosen(t.w().optLoadMode), ".x"); }},
        {"PWM modes, one of each group",
         {{0x42, 399}},
         [](OlderSettingsValues& t) {
             // 0x42 is 0100 0010 in binary. The low half has bit 1 set and picks option 1 of the
             // first group; the high half has its bit 2 set and picks option 2 of the second.
             EXPECT_EQ(t.chosen(t.w().OptionPWM1), ".x..");
             EXPECT_EQ(t.chosen(t.w().OptionPWM2), "..x.");
         }},
        {"PWM modes, none after one",
         {{0x42, 399}, {0, 399}},
         [](OlderSettingsValues& t) {
             // Zero must clear the earlier choice in both groups. Qt refuses to uncheck the
             // checked button of an exclusive group, so a plain setChecked(false) is not enough
             // while exclusivity is on.
             EXPECT_EQ(t.chosen(t.w().OptionPWM1), "....");
             EXPECT_EQ(t.chosen(t.w().OptionPWM2), "....");
         }},
        {"map sensor type",
         {{2, 1029}},
         [](OlderSettingsValues& t) {
             // Selector and info text share one index. Of the other values tried, 9 falls back to
             // entry 0, while 4 and -1 leave the earlier choice of 2 standing.
             EXPECT_EQ(t.w().ComboMapSensorType->currentIndex(), 2);
             EXPECT_EQ(t.w().lblMAPtypeInfo->text(), mapSensorInfos[2]);
         }},
        {"map sensor type above 5 picks the first",
         {{2, 1029}, {9, 1029}},
         [](OlderSettingsValues& t) { EXPECT_EQ(t.w().ComboMapSensorType->currentIndex(), 0); }},
        {"map sensor type the list lacks",
         {{2, 1029}, {4, 1029}, {-1, 1029}},
         [](OlderSettingsValues& t) { EXPECT_EQ(t.w().ComboMapSensorType->currentIndex(), 2); }},
        {"launch mode",
         {{5, 971}, {6, 971}},
         [](OlderSettingsValues& t) { EXPECT_EQ(t.w().ComboLaunchMode->currentIndex(), 5); }},
        {"1028 only reaches the image",
         {{4, 1028}},
         [](OlderSettingsValues& t) {
             // Unlike offset 30, this one is kept out of the raw box although no control shows it.
             EXPECT_EQ(t.w().TextArvo->text(), "");
             EXPECT_EQ(legacyEEImage[1028], 4);
         }},
        {"idle setpoint from both bytes",
         {{0x10, 504}, {0x02, 505}, {0x02, 505}},
         [](OlderSettingsValues& t) { EXPECT_EQ(t.w().txtIdleValveSetpoint->text(), "528"); }},
        {"acceleration cell",
         {{72, 352}},
         [](OlderSettingsValues& t) { EXPECT_EQ(t.w().txtAccel[2]->text(), "1"); }},
    };
    for (const auto& c : cases) {
        // A fresh window and a zeroed image keep one case's texts and stored bytes out of the
        // next; the checks for empty boxes and the two-byte sums depend on it.
        frmMisc::unload();
        legacyEEImage.fill(0);
        for (const Input& in : c.inputs)
            w().UpdateReadEE(in.value, in.offset, in.bit16);
        // The checks run inside lambdas that don't know the case, so the trace puts its name into
        // their failure messages.
        SCOPED_TRACE(c.name);
        c.check(*this);
    }
}

// The rows that show the value as it came, by offset and control.
TEST_P(OlderSettingsValues, PlainRowsShowTheValueInTheirControl) {
    // For control arrays the first and last elements are listed, which pins the range: 540 is
    // txtBoostTav 0, and 555 is element 555 - 540 = 15.
    const struct {
        int32_t offset;
        const char* control;
        int index;
    } rows[] = {
        {1027, "txtStartHelpLen", 0},
        {367, "txtChokeEnd", 0},
        {365, "lblMINTHR", 0},
        {366, "lblMAXTHR", 0},
        {497, "txtLoadOffset", 0},
        {496, "txtLoadGain", 0},
        {540, "txtBoostTav", 0},
        {555, "txtBoostTav", 15},
        {346, "txtIgnEdge", 0},
        {345, "txtInjMode", 0},
        {1026, "txtInjMultiplier", 0},
        {516, "txtNTC1", 0},
        {517, "txtNTC2", 0},
        {558, "txtInjAdv", 0},
        {573, "txtInjAdv", 15},
        {950, "txtInjIdleMap", 0},
        {965, "txtInjIdleMap", 15},
        {392, "txtIdleAdv", 0},
        {396, "txtIdleAdv", 4},
        {972, "txtlaunchdelay", 0},
        {977, "txtflatshiftstartdelay", 0},
        {978, "txtflatshiftstopdelay", 0},
        {14, "txtAccelDelay", 0},
        {973, "txtAccelLimiterMode", 0},
        {974, "txtAccelLimiterValue", 0},
        {503, "txtIdleValveMax", 0},
        {502, "txtIdleValveMin", 0},
        {504, "txtIdleValveSetpoint", 0},
        {982, "txtOilWarning", 0},
        {981, "txtAirWarning", 0},
        {980, "txtWaterWarning", 0},
        {983, "txtTemp4Warning", 0},
        {1005, "txtColdRPMlimit", 0},
        {969, "txtNTC3", 0},
        {970, "txtNTC4", 0},
        {979, "txtNTCMultiplier", 0},
        {515, "txtBoostIgnCut", 0},
    };
    // Values count up from 11, so no two rows share one and a value that lands in another row's
    // control is noticed.
    int value = 10;
    for (const auto& row : rows) {
        ++value;
        w().UpdateReadEE(value, row.offset, false);
        EXPECT_EQ(text(row.control, row.index), QString::number(value)) << row.offset;
        EXPECT_EQ(legacyEEImage[size_t(row.offset)], value) << row.offset;
    }
    EXPECT_EQ(w().TextArvo->text(), "") << "no row fell through to the raw box";
    // Loading the window and feeding it values must not bring it onto the screen.
    EXPECT_TRUE(w().isHidden());
}

TEST_P(OlderSettingsValues, TheLaunchRpmFollowsTheSoftwareType) {
    // Two candidate pairs are planted, low byte first: 0x1194 is 4500 at 500 and 501, and 0x2710
    // is 10000 at 511 and 512. The software type decides which of them the box shows.
    legacyEEImage[500] = 0x94;
    legacyEEImage[501] = 0x11;
    legacyEEImage[511] = 0x10;
    legacyEEImage[512] = 0x27;
    setEEOffsets(30);
    w().UpdateReadEE(0x94, 500, false);
    EXPECT_EQ(w().txtLaunchcontrol->text(), "4500");
    // The low byte 0x94 comes from the image, so the pair is now 0x1294, or 4756.
    w().UpdateReadEE(0x12, 501, false);
    EXPECT_EQ(w().txtLaunchcontrol->text(), "4756") << "either byte shows the pair";
    // The raw box gets this byte, but it also replaces 0x10 in the image, which matters for the
    // sum after the type changes.
    w().UpdateReadEE(0x05, 511, false);
    EXPECT_EQ(w().txtLaunchcontrol->text(), "4756");
    EXPECT_EQ(w().TextArvo->text(), "5") << "511 is no setting of type 30";
    EXPECT_EQ(eeOffset(515), 515);

    setEEOffsets(0);
    // Joins the 0x05 stored under the previous type: 0x2705 is 9989, not the 9989 + 11 = 10000
    // planted at the start.
    w().UpdateReadEE(0x27, 512, false);
    EXPECT_EQ(w().txtLaunchcontrol->text(), "9989");
    // Now the roles are swapped: 500 is the offset without a setting, so 0x30 shows as 48 in the
    // raw box and the launch box stays.
    w().UpdateReadEE(0x30, 500, false);
    EXPECT_EQ(w().txtLaunchcontrol->text(), "9989");
    EXPECT_EQ(w().TextArvo->text(), "48");
}

class OlderSettingsBlocks : public OlderSettingsValues {
  protected:
    // Keeps the poll flag in a plain member, so a test can set it before LoadMisc2 and see how the
    // call leaves it.
    struct PollHost : FakeHost {
        bool livePollActive() const override { return pollOn; }
        void setLivePollActive(bool active) override { pollOn = active; }
        bool pollOn = true;
    } host;
    RecordingPacer pacer;
};

TEST_P(OlderSettingsBlocks, TheMiscBlockFillsItsBoxesAndTheThrottleReadings) {
    // The layout is positional, 19 bytes in total: 10 cells, 2 start values, 4 voltage steps, 1
    // charge time and 2 throttle readings.
    std::vector<uint8_t> block = {72,  144, 0, 1, 2, 3, 4, 5, 6, 7, // acceleration cells
                                  36,  72,                          // start help, choke
                                  100, 1,   2, 3,                   // voltage correction
                                  100,                              // charge time
                                  21,  230};                        // throttle at 0 % and 100 %
    // Stopping the timer first gives the last check of this part its meaning: a complete block
    // must not start it. Clearing the pacer drops pauses recorded before the call.
    w().TimeOutTimer->stop();
    pacer.clear();
    EXPECT_TRUE(w().LoadMisc2(block));
    // The pauses tell the two outcomes apart: a complete block records two, a short one only the
    // first.
    EXPECT_EQ(pacer.table(), (std::vector<std::string>{"sleep 300", "sleep 300"}));
    EXPECT_TRUE(host.pollOn);
    EXPECT_EQ(w().txtAccel[0]->text(), "1");
    EXPECT_EQ(w().txtAccel[1]->text(), "2");
    EXPECT_EQ(w().txtAccel[9]->text(), OlderSettingsValues::local("0.0972"));
    EXPECT_EQ(w().txtStart->toolTip(), "36");
    EXPECT_EQ(w().txtStart->text(), OlderSettingsValues::local("0.5"));
    EXPECT_EQ(w().txtRyyppy->text(), "1");
    EXPECT_EQ(w().txtVolt[0]->toolTip(), "100");
    EXPECT_EQ(w().txtVolt[3]->toolTip(), "3");
    EXPECT_EQ(w().txtVolt[3]->text(), OlderSettingsValues::local("0.0417"));
    EXPECT_EQ(w().txtChargeTime->text(), "2");
    // The throttle readings go to the globals as well as the labels, so both are compared.
    EXPECT_EQ(tpsMin, 21);
    EXPECT_EQ(tpsMax, 230);
    EXPECT_EQ(w().lblMINTHR->text(), "21");
    EXPECT_EQ(w().lblMAXTHR->text(), "230");
    EXPECT_EQ(w().timeOutCount(), 0);
    EXPECT_FALSE(w().TimeOutTimer->isActive());

    // One byte short: everything but the last field, and the poll runs again.
    frmMisc::unload();
    // Zeroing the globals proves that the 21 found afterwards comes from this shorter block and
    // not from the earlier call.
    tpsMin = tpsMax = 0;
    block.pop_back();
    host.pollOn = true;
    pacer.clear();
    EXPECT_FALSE(w().LoadMisc2(block));
    EXPECT_EQ(pacer.table(), (std::vector<std::string>{"sleep 300"}));
    EXPECT_TRUE(host.pollOn);
    // Fields are applied as they are reached and not rolled back: the first throttle byte is kept
    // although the call returns false.
    EXPECT_EQ(tpsMin, 21);
    EXPECT_EQ(tpsMax, 0);
    EXPECT_EQ(w().lblMAXTHR->text(), "");
    EXPECT_TRUE(w().TimeOutTimer->isActive());

    // Shorter still: the fields before the gap.
    frmMisc::unload();
    // Thirteen bytes cover the 10 cells, both start values and one voltage step, so filling stops
    // at txtVolt[1].
    EXPECT_FALSE(w().LoadMisc2(std::vector<uint8_t>(block.begin(), block.begin() + 13)));
    EXPECT_EQ(w().txtVolt[0]->toolTip(), "100");
    EXPECT_EQ(w().txtVolt[1]->toolTip(), "");
    EXPECT_EQ(w().txtChargeTime->text(), "");
    EXPECT_TRUE(w().LoadMisc2({}) == false);
}

TEST_P(OlderSettingsBlocks, TheLambdaTablesFillSetpointsThenMaximumCorrections) {
    // Values 100 to 119 make the split visible: bytes 0 to 9 are the setpoints and bytes 10 to 19
    // the corrections.
    std::vector<uint8_t> bytes(20);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(100 + i);
    w().loadLambdaTables(bytes);
    EXPECT_EQ(w().txtLambdaTav[0]->text(), "100");
    EXPECT_EQ(w().txtLambdaTav[9]->text(), "109");
    EXPECT_EQ(w().txtLambdaVaik[0]->text(), "110");
    EXPECT_EQ(w().txtLambdaVaik[9]->text(), "119");
    frmMisc::unload();
    // A short table fills the boxes it has bytes for and leaves the rest empty.
    w().loadLambdaTables(std::vector<uint8_t>{1, 2, 3});
    EXPECT_EQ(w().txtLambdaTav[2]->text(), "3");
    EXPECT_EQ(w().txtLambdaTav[3]->text(), "");
}

// A derived fixture does not inherit its base's instantiation in GoogleTest, so both suites need
// their own line.
INSTANTIATE_FOR_BOTH_SEPARATORS(OlderSettingsBlocks);

INSTANTIATE_FOR_BOTH_SEPARATORS(OlderSettingsValues);

} // namespace
