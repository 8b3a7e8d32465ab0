// The Inputs and Outputs pages against the simulated ECU on a pseudo-terminal: the PID values
// the ECU answers to "pid arvot", and a read-all and write-all of both pages that leaves the
// EEPROM as it was and restarts the ECU once, after everything else.
#include "basic/numbers.h"
#include "e2e/param_seeds.h"
#include "e2e/pty_bench.h"
#include "link/sequence.h"
#include "params/frmVlk4Inputs.h"
#include "params/frmVlk4OutputPar.h"
#include "params/frmVlk4parameters.h"
#include "platform/prompts.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

class IoPagesOnPty : public ::testing::Test {
  protected:
    ~IoPagesOnPty() override { frmVlk4parameters::unload(); }

    // Puts a marker frame on the line and waits for that very frame: the bench's own wait
    // counts every group-code frame, and these pages send group codes of their own.
    bool mark() {
        const auto marker = Bytes{0xEE, uint8_t(bench.markers)};
        bench.mark();
        return bench.sim.waitFor(
            [&marker](const std::vector<ReceivedFrame>& frames) {
                return std::any_of(frames.begin(), frames.end(), [&marker](const ReceivedFrame& f) {
                    return f.command == reqApplyGroup && f.data == marker;
                });
            },
            lineTimeoutMs);
    }
    // The frames of every command that arrived between marker `from` and the next one.
    std::vector<Frame> framesBetween(int from) const {
        std::vector<Frame> out;
        int seen = 0;
        for (const ReceivedFrame& f : bench.sim.received()) {
            if (f.command == reqApplyGroup && !f.data.empty() && f.data[0] == 0xEE)
                ++seen;
            else if (seen == from)
                out.push_back(f);
        }
        return out;
    }
    static QStringList captions(const std::vector<QLabel*>& labels) {
        QStringList out;
        for (const QLabel* l : labels)
            out << l->text();
        return out;
    }

    PtyBench bench;
    ScriptedPrompts prompts;
};

TEST_F(IoPagesOnPty, PidValuesOfTheSelectedControllerFillTheLabels) {
    ASSERT_TRUE(bench.connected);
    frmVlk4OutputPar* p = frmVlk4parameters::load().fOutputPar();

    // "Lambda": the simulator's four values of controller 1; the last two labels keep theirs.
    const std::vector<float> lambda = ecusim::EcuModel::defaultPidValues(1);
    ASSERT_EQ(lambda.size(), 4u);
    QStringList expected;
    for (float v : lambda)
        expected << numberText(v);
    expected << "uc="
             << "outval";
    p->TabStripPid->setCurrentIndex(1);
    p->Command1->click();
    EXPECT_TRUE(bench.pumpUntil([&] { return captions(p->Labelpidval) == expected; }))
        << captions(p->Labelpidval).join(' ').toStdString();

    // "Boost": six values.
    bench.sim.model().setPidValues(2, {-1.5f, 2, 0.125f, 4, 5.5f, -600});
    p->TabStripPid->setCurrentIndex(2);
    p->Command1->click();
    const QStringList six{numberText(-1.5), "2", numberText(0.125), "4", numberText(5.5), "-600"};
    EXPECT_TRUE(bench.pumpUntil([&] { return captions(p->Labelpidval) == six; }))
        << captions(p->Labelpidval).join(' ').toStdString();

    ASSERT_TRUE(mark());
    std::vector<Bytes> asked;
    for (const Frame& f : bench.between(0, reqPidValues))
        asked.push_back(f.data);
    EXPECT_EQ(asked, (std::vector<Bytes>{{1, 0}, {2, 0}}));
}

TEST_F(IoPagesOnPty, ReadAllThenWriteAllLeavesTheEepromAsItWasAndRestartsOnceLast) {
    ASSERT_TRUE(bench.connected);
    ecusim::EcuModel& m = bench.sim.model();
    m.setEeprom(1100, {1});                      // input 1 active "High"
    m.setEeprom(1104, {1});                      // pull-up "Yes"
    m.setEeprom(1132, {2});                      // input 5 active "error"
    m.setEeprom(1150, {7});                      // map 2: the second "Allways OFF"
    m.setEeprom(1162, {5});                      // warnings off: "Allways ON"
    m.setEeprom(3516, {0x00, 0x11});             // rule 1 compares " input 1"
    m.setEeprom(3520, {0xFE, 0xD4});             // with -300
    m.setEeprom(3524, {0x00, 0x01});             // "Suurempi kuin"
    m.setEeprom(3526, {0x00, 0x32});             // hysteresis 50
    m.setEeprom(3528, {0x00, 0x02});             // "rele 2"
    m.setEeprom(3814, {21});                     // PID 2 input "RPM "
    m.setEeprom(3818, {3});                      // an output no entry shows
    m.setEeprom(3822, {0x3F, 0xC0, 0x00, 0x00}); // setpoint 1.5
    m.setEeprom(3842, {0xBE, 0x80, 0x00, 0x00}); // Td -0.25
    m.setEeprom(4060, {7});                      // PWM 4 driven by "ERROR LED"
    m.setEeprom(4062, {8});                      // "#8"
    m.setEeprom(4064, {1});                      // inverted
    m.setEeprom(4066, {0x03, 0xE8});             // 1000
    m.setEeprom(4070, {0xFD, 0xE8});             // 65000

    seedMeasurementScales(m);

    frmVlk4parameters& w = frmVlk4parameters::load();
    EXPECT_EQ(w.ReadAll(), sequenceDone);
    ASSERT_TRUE(bench.pumpUntil([] { return pendingEEReads.empty(); }));
    frmVlk4Inputs* in = w.fInputs();
    EXPECT_EQ(in->ComboActivelevel[0]->currentText(), "High");
    EXPECT_EQ(in->ComboPullUp[0]->currentText(), "Yes");
    EXPECT_EQ(in->ComboActivelevel[4]->currentText(), "error");
    EXPECT_EQ(in->ComboMAP2IO[0]->currentIndex(), 7);
    EXPECT_EQ(in->ComboWarningsOff[0]->currentText(), "Allways ON");
    frmVlk4OutputPar* out = w.fOutputPar();
    EXPECT_EQ(out->Comboinputitem[1]->currentText(), " input 1");
    EXPECT_EQ(out->txtOutputVal[1]->text(), "-300");
    EXPECT_EQ(out->ComboOutputFunc[1]->currentText(), "Suurempi kuin");
    EXPECT_EQ(out->txtOutputVal2[1]->text(), "50");
    EXPECT_EQ(out->comboOutIO[1]->currentText(), "rele 2");
    EXPECT_EQ(out->Combopidin[2]->currentText(), "RPM ");
    EXPECT_EQ(out->Combopidout[2]->currentIndex(), -1);
    EXPECT_EQ(eeImage[3818].descriptor, "frmVlk4OutputPar;ComboBox;Combopidout;2");
    EXPECT_EQ(out->TextPidSetpoint[2]->text(), numberText(1.5));
    EXPECT_EQ(out->TextPid_Td[2]->text(), numberText(-0.25));
    EXPECT_EQ(out->ComboPwmSource[3]->currentText(), "ERROR LED");
    EXPECT_EQ(out->ComboPwmSourceIndex[3]->currentText(), "#8");
    EXPECT_TRUE(out->chkPwmInvert[3]->isChecked());
    EXPECT_EQ(out->txtPWMFreq[3]->text(), "1000");
    EXPECT_EQ(out->txtPWMRPMMax[3]->text(), "65000");

    ASSERT_TRUE(mark());
    const Bytes before = m.eeprom(0, 9000);
    const int writesBefore = m.eepromWrites();
    EXPECT_EQ(w.WriteAll(), sequenceDone);
    ASSERT_TRUE(mark());
    EXPECT_TRUE(prompts.seen.empty()) << "everything was read: nothing skipped";

    const std::vector<Frame> frames = framesBetween(1);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().command, reqApplyGroup);
    EXPECT_EQ(frames.back().data, (Bytes{255, 0})) << "the restart comes last";
    // Other pages write and send group codes too: count what these two pages and the General
    // page send (inputs at 1100..1139, 1150 and 1162, relay rules, PID controllers and PWM outputs at
    // 3500..4149).
    const auto ours = [](int offset) {
        return (offset >= 200 && offset <= 216) || (offset >= 1100 && offset < 1140) || offset == 1150 ||
               offset == 1162 || (offset >= 3500 && offset < 4150);
    };
    int restarts = 0, groups = 0, writes = 0, ourWrites = 0, lastWrite = -1;
    for (const Frame& f : frames) {
        if (f.command == reqParamWrite) {
            ++writes;
            lastWrite = f.data.at(0) | f.data.at(1) << 8;
            ourWrites += ours(lastWrite);
        }
        if (f.command == reqApplyGroup && f.data == Bytes{255, 0}) ++restarts;
        if (f.command == reqApplyGroup && f.data == Bytes{4, 0} && lastWrite >= 3500 && lastWrite < 4000)
            ++groups;
    }
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(groups, 12) << "after each relay rule and each PID controller";
    // The General page's five, the Inputs page's twelve, the Outputs page's all but the seven
    // output selectors and six source selectors without entries.
    EXPECT_EQ(ourWrites, 5 + 12 + 130 - 13);
    EXPECT_EQ(m.eepromWrites(), writesBefore + writes);
    EXPECT_EQ(m.eeprom(0, 9000), before);
    EXPECT_EQ(w.windowTitle().left(26), "ALL Parameters WRITE DONE.");
}

} // namespace
