// The older one-channel measurement page against the simulated ECU on a pseudo-terminal:
// "read" fills the chosen channel's boxes from the ECU's EEPROM, "Write" stores the channel
// (never its peak) and applies it with its group code, "Reset" clears the stored peak. Frames
// are matched by offset (the hidden older settings window asks for 518 itself).
#include "e2e/pty_bench.h"
#include "legacy/frmVlk4MeasPar.h"
#include "params/frmVlk4MeasParNew.h"
#include "platform/prompts.h"
#include "support/user_input.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class OlderMeasurementsOnPty : public ::testing::Test {
  protected:
    // The offsets of one command's frames between two markers that belong to the page.
    std::vector<int> pageOffsets(int from, uint8_t command) const {
        std::vector<int> out;
        for (const Frame& f : bench.between(from, command)) {
            const int offset = f.data.at(0) | f.data.at(1) << 8;
            if (offset >= 1800 && offset < 3100) out.push_back(offset);
        }
        return out;
    }

    PtyBench bench;
    ScriptedPrompts prompts;
    frmVlk4MeasPar page;
};

TEST_F(OlderMeasurementsOnPty, ReadWriteAndResetOfTheRpmChannel) {
    ASSERT_TRUE(bench.connected);
    ecusim::EcuModel& m = bench.sim.model();
    const int c = 21, w = 3004;
    m.setEeprom(2420, singleBytes(0.25f));
    m.setEeprom(2424, singleBytes(-4));
    m.setEeprom(2428, singleBytes(1000));
    m.setEeprom(2432, singleBytes(2));
    m.setEeprom(2436, {3});
    m.setEeprom(1884, singleBytes(6500));
    m.setEeprom(w, {1});
    m.setEeprom(w + 4, {1});
    m.setEeprom(w + 8, wordBytes(7000));
    m.setEeprom(w + 12, {2});
    m.setEeprom(w + 16, wordBytes(-50));
    m.setEeprom(w + 20, wordBytes(10));
    page.ComboMeas[0]->setCurrentIndex(c);

    ASSERT_TRUE(bench.mark());
    page.btnMeasRead->click();
    ASSERT_TRUE(bench.pumpUntil([] { return pendingEEReads.empty(); }));
    ASSERT_TRUE(bench.mark());
    EXPECT_EQ(pageOffsets(1, reqParamRead),
              (std::vector<int>{2420, 2424, 2428, 2432, 2436, 1884, 3004, 3008, 3012, 3016, 3020, 3024}));
    EXPECT_EQ(page.txtMeas[0]->text(), "0.25");
    EXPECT_EQ(page.txtMeas[1]->text(), "-4");
    EXPECT_EQ(page.txtMeas[2]->text(), "1000");
    EXPECT_EQ(page.txtMeas[3]->text(), "2");
    EXPECT_EQ(page.ComboMeasType[0]->currentText(), "NarrowBand O2");
    EXPECT_EQ(page.txtMeasHighest->text(), "6500");
    EXPECT_EQ(page.ComboWarnEnable[0]->currentText(), QString::fromUtf8("Kyllä"));
    EXPECT_EQ(page.ComboWarnEnable[1]->currentText(), "Arvo suurempi");
    EXPECT_EQ(page.txtWarn[0]->text(), "7000");
    EXPECT_EQ(page.ComboWarnEnable[2]->currentText(), "RPM limit (ign)");
    EXPECT_EQ(page.txtWarn[1]->text(), "-50");
    EXPECT_EQ(page.txtWarn[2]->text(), "2");

    // The user changes the scale and the delay; "Write" stores the channel as it shows it.
    const Bytes before = m.eeprom(0, 4000);
    page.txtMeas[0]->clear();
    typeInto(page.txtMeas[0], "0.5");
    page.txtWarn[2]->clear();
    typeInto(page.txtWarn[2], "3");
    page.btnMeasWrite->click();
    ASSERT_TRUE(bench.mark());
    EXPECT_EQ(pageOffsets(2, reqParamWrite),
              (std::vector<int>{2420, 2424, 2428, 2432, 2436, 3004, 3008, 3012, 3016, 3020, 3024}));
    std::vector<Bytes> groups;
    for (const Frame& f : bench.between(2, reqApplyGroup))
        groups.push_back(f.data);
    EXPECT_EQ(groups, (std::vector<Bytes>{{2, 0}}));
    Bytes expected = before;
    std::copy_n(singleBytes(0.5f).begin(), 4, expected.begin() + 2420);
    std::copy_n(wordBytes(15).begin(), 2, expected.begin() + 3024);
    EXPECT_EQ(m.eeprom(0, 4000), expected) << "the rest written back as it was read";

    // "Reset" clears the stored peak and nothing else.
    page.btnReset->click();
    ASSERT_TRUE(bench.mark());
    EXPECT_EQ(pageOffsets(3, reqParamWrite), std::vector<int>{1884});
    EXPECT_TRUE(bench.between(3, reqApplyGroup).empty());
    EXPECT_EQ(m.eeprom(1884, 4), singleBytes(0));
    EXPECT_EQ(page.txtMeasHighest->text(), "0");
    EXPECT_TRUE(prompts.seen.empty());
}

} // namespace
