// The Ignition, Ign2 and Injection pages against the simulated ECU on a pseudo-terminal: they
// read what its EEPROM holds, show it scaled and signed, and writing it back leaves the EEPROM
// as it was but for what the user typed. Frames are matched by offset (the hidden older
// settings window asks for 518 itself).
#include "e2e/pty_bench.h"
#include "link/sequence.h"
#include "params/correctiontables.h"
#include "params/frmVlk4Ign2.h"
#include "params/frmVlk4IgnPar.h"
#include "params/frmVlk4InjPar.h"
#include "params/frmVlk4parameters.h"
#include "platform/prompts.h"
#include "support/events.h"
#include "support/separators.h"
#include "support/user_input.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class IgnitionPagesOnPty : public SeparatorTest {
  protected:
    ~IgnitionPagesOnPty() override { frmVlk4parameters::unload(); }

    static Bytes word(int value) { return {uint8_t((value >> 8) & 0xFF), uint8_t(value & 0xFF)}; }
    // Values of every kind the pages show: signed and unsigned words, tenths, selectors inside
    // their lists, a 4-byte time, switches.
    void seedEeprom() {
        ecusim::EcuModel& m = bench.sim.model();
        for (int i = 0; i <= 32; ++i)
            m.setEeprom(size_t(7500 + 4 * i), word(i % 2 ? -(i + 1) : i + 1));
        m.setEeprom(1000, word(2));
        m.setEeprom(1004, word(9));
        m.setEeprom(1008, word(10));
        m.setEeprom(1012, word(1));
        m.setEeprom(1016, word(1));
        m.setEeprom(1020, word(-45));
        m.setEeprom(1024, word(120));
        m.setEeprom(1026, word(65000));
        m.setEeprom(1028, word(7));
        m.setEeprom(1030, word(40000));
        m.setEeprom(7632, {5});
        m.setEeprom(7636, {2});
        for (int base : {6000, 8500})
            for (int t = 0; t < 5; ++t) {
                for (int j = 0; j < 16; ++j) {
                    m.setEeprom(size_t(base + 100 * t + 4 * j), word(100 * j - 300));
                    m.setEeprom(size_t(base + 100 * t + 4 * j + 2), word(-(16 * t + j)));
                }
                m.setEeprom(size_t(base + 100 * t + 80), {uint8_t(t % 2)});
            }
        m.setEeprom(5000, {1});
        m.setEeprom(5004, {0x00, 0x01, 0x86, 0xA0}); // 100000 ms
        m.setEeprom(5032, word(1234));
        for (int i = 0; i < 6; ++i)
            m.setEeprom(size_t(5008 + 4 * i), word(900 + i));
        m.setEeprom(5052, word(440));
        m.setEeprom(5056, word(300));
        m.setEeprom(5060, word(1998));
        for (int i = 0; i < 12; ++i) {
            m.setEeprom(size_t(5100 + 4 * i), word(1000 + i));
            m.setEeprom(size_t(5148 + 4 * i), {uint8_t(12 - i)});
        }
    }
    // The bench's marker waits for as many group-code frames as markers were sent; the pages
    // send group codes of their own, so this waits for the marker frame itself.
    bool mark() {
        const int marker = bench.markers;
        if (!bench.mark()) return false;
        return bench.pumpUntil([&] {
            for (const ReceivedFrame& f : bench.sim.received())
                if (f.command == reqApplyGroup && f.data.size() == 2 && f.data[0] == 0xEE &&
                    f.data[1] == marker)
                    return true;
            return false;
        });
    }
    std::vector<int> offsetsOf(int from, uint8_t command) const {
        std::vector<int> out;
        for (const Frame& f : bench.between(from, command))
            out.push_back(f.data.at(0) | f.data.at(1) << 8);
        return out;
    }
    std::vector<ParameterPage*> pages() {
        frmVlk4parameters& w = frmVlk4parameters::load();
        return {w.fIgnPar(), w.fIgnPar2(), w.fInjPar()};
    }

    PtyBench bench;
    ScriptedPrompts prompts;
};

TEST_P(IgnitionPagesOnPty, ReadThenWriteBackLeavesTheEepromAsItWasButForWhatWasTyped) {
    ASSERT_TRUE(bench.connected);
    seedEeprom();
    for (ParameterPage* page : pages())
        EXPECT_EQ(page->ReadAll(), sequenceDone);
    ASSERT_TRUE(bench.pumpUntil([] { return pendingEEReads.empty(); }));
    ASSERT_TRUE(mark());

    // Each page asked for its own offsets, in its own order.
    std::vector<int> asked = offsetsOf(0, reqParamRead);
    std::erase(asked, 518);
    ASSERT_EQ(asked.size(), 45u + 165u + 201u);
    EXPECT_EQ(std::vector<int>(asked.begin(), asked.begin() + 3), (std::vector<int>{7636, 7500, 7504}));
    EXPECT_EQ(std::vector<int>(asked.begin() + 45, asked.begin() + 48), (std::vector<int>{8502, 8500, 8506}));
    EXPECT_EQ(std::vector<int>(asked.begin() + 210, asked.begin() + 213),
              (std::vector<int>{5000, 5004, 5032}));

    frmVlk4parameters& w = frmVlk4parameters::load();
    frmVlk4IgnPar& ign = *w.fIgnPar();
    frmVlk4Ign2& ign2 = *w.fIgnPar2();
    frmVlk4InjPar& inj = *w.fInjPar();
    EXPECT_EQ(ign.txtValue[1]->text(), "-2");
    EXPECT_EQ(ign.txtValue[2]->text(), local("0.3"));
    EXPECT_EQ(ign.txtValue[15]->text(), local("-1.6"));
    EXPECT_EQ(ign.TextTrigDeg[0]->text(), "-45");
    EXPECT_EQ(ign.TextTrigDeg[4]->text(), "65000");
    EXPECT_EQ(ign.TextTrigDeg[3]->text(), "40000");
    EXPECT_EQ(ign.comboCrankktype->currentText(), "spare_10");
    EXPECT_EQ(ign.ComboIgnMode->currentText(), "Distributor");
    EXPECT_EQ(ign2.tables->TextCorSector[0]->text(), "-30");
    EXPECT_EQ(ign2.tables->TextCorSector[32]->text(), "-300");
    EXPECT_EQ(ign2.tables->TextCorMap[49]->text(), local("-4.9"));
    EXPECT_TRUE(ign2.tables->CheckCorMap[1]->isChecked());
    EXPECT_FALSE(ign2.tables->CheckCorMap[2]->isChecked());
    EXPECT_EQ(inj.txtValue[0]->text(), "100");
    EXPECT_EQ(inj.txtValue[1]->text(), local("123.4"));
    EXPECT_EQ(inj.txtFuelPressure->text(), "3");
    EXPECT_EQ(inj.Combomode->currentText(), "Wasted spark ");
    EXPECT_EQ(inj.tables->TextCorMap[17]->text(), local("-1.7"));
    EXPECT_EQ(inj.tables->TextCorMap[33]->text(), "-33");
    EXPECT_EQ(inj.tables->TextCorSector[32]->text(), "-300");

    // Written back unchanged: every write is one the EEPROM already held, and each page sends
    // its group code once.
    const Bytes before = bench.sim.model().eeprom(0, 9000);
    const int writesBefore = bench.sim.model().eepromWrites();
    for (ParameterPage* page : pages())
        EXPECT_EQ(page->WriteAll(), sequenceDone);
    ASSERT_TRUE(mark());
    EXPECT_EQ(bench.sim.model().eepromWrites(), writesBefore + 45 + 165 + 201);
    EXPECT_EQ(bench.sim.model().eeprom(0, 9000), before);
    std::vector<int> codes;
    for (const Frame& f : bench.between(1, reqApplyGroup))
        codes.push_back(f.data.at(0));
    EXPECT_EQ(codes, (std::vector<int>{16, 16, 8}));
    EXPECT_TRUE(prompts.seen.empty());
    for (auto& seen : prompts.seen)
        ADD_FAILURE() << seen.text.toStdString();

    // What the user types goes in, and comes back the same.
    for (QLineEdit* box :
         {ign.txtValue[2], ign2.tables->TextCorMap[48], inj.txtValue[0], inj.tables->TextCorMap[16]})
        box->clear();
    typeInto(ign.txtValue[2], local("2.5"));
    typeInto(ign2.tables->TextCorMap[48], local("-1.5"));
    typeInto(inj.txtValue[0], local("2.5"));
    typeInto(inj.tables->TextCorMap[16], local("-12.5"));
    for (ParameterPage* page : pages())
        EXPECT_EQ(page->WriteAll(), sequenceDone);
    ASSERT_TRUE(mark());
    ecusim::EcuModel& m = bench.sim.model();
    EXPECT_EQ(m.eeprom(7508, 2), (Bytes{0x00, 0x19}));
    EXPECT_EQ(m.eeprom(8802, 2), (Bytes{0xFF, 0xF1}));
    EXPECT_EQ(m.eeprom(5004, 4), (Bytes{0x00, 0x00, 0x09, 0xC4}));
    EXPECT_EQ(m.eeprom(6102, 2), (Bytes{0xFF, 0x83}));
    for (QLineEdit* box :
         {ign.txtValue[2], ign2.tables->TextCorMap[48], inj.txtValue[0], inj.tables->TextCorMap[16]})
        box->clear();
    for (ParameterPage* page : pages())
        page->ReadAll();
    ASSERT_TRUE(bench.pumpUntil([] { return pendingEEReads.empty(); }));
    EXPECT_EQ(ign.txtValue[2]->text(), local("2.5"));
    EXPECT_EQ(ign2.tables->TextCorMap[48]->text(), local("-1.5"));
    EXPECT_EQ(inj.txtValue[0]->text(), local("2.5"));
    EXPECT_EQ(inj.tables->TextCorMap[16]->text(), local("-12.5"));
}

TEST_P(IgnitionPagesOnPty, NeverReadPagesSendOnlyWhatTheUserChose) {
    ASSERT_TRUE(bench.connected);
    const Bytes before = bench.sim.model().eeprom(0, 9000);
    frmVlk4parameters& w = frmVlk4parameters::load();
    for (ParameterPage* page : pages())
        EXPECT_EQ(page->WriteAll(), sequenceDone);
    ASSERT_TRUE(mark());
    EXPECT_TRUE(bench.between(0, reqParamWrite).empty());
    EXPECT_TRUE(bench.between(0, reqApplyGroup).empty()) << "no code 16 or 8";
    EXPECT_EQ(bench.sim.model().eeprom(0, 9000), before);

    w.fIgnPar2()->tables->CheckCorMap[2]->click();
    EXPECT_EQ(w.fIgnPar2()->WriteAll(), sequenceDone);
    ASSERT_TRUE(mark());
    EXPECT_EQ(offsetsOf(1, reqParamWrite), std::vector<int>{8780});
    EXPECT_EQ(bench.sim.model().eeprom(8780, 1), Bytes{1});
    const std::vector<Frame> codes = bench.between(1, reqApplyGroup);
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0].data, (Bytes{16, 0}));

    // A value the ECU could not give back refuses the whole page.
    typeInto(w.fIgnPar()->txtValue[0], "4");
    typeInto(w.fIgnPar()->txtValue[3], "40000");
    prompts.seen.clear();
    EXPECT_NE(w.fIgnPar()->WriteAll(), sequenceDone);
    ASSERT_TRUE(mark());
    EXPECT_TRUE(bench.between(2, reqParamWrite).empty());
    EXPECT_TRUE(bench.between(2, reqApplyGroup).empty());
    EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the transfer has returned
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(
        prompts.seen[0].text,
        "Nothing was written. Ignition: Syt. järjestys [12] \"40000\" cannot be written (out of range).");
}

TEST_P(IgnitionPagesOnPty, AModeTypedOverIsLeftAsTheEcuHoldsIt) {
    ASSERT_TRUE(bench.connected);
    seedEeprom();
    frmVlk4IgnPar& ign = *frmVlk4parameters::load().fIgnPar();
    EXPECT_EQ(ign.ReadAll(), sequenceDone);
    ASSERT_TRUE(bench.pumpUntil([] { return pendingEEReads.empty(); }));
    ASSERT_EQ(ign.ComboIgnMode->currentText(), "Distributor");
    ASSERT_TRUE(mark());

    typeOver(ign.ComboIgnMode, "garbage");
    EXPECT_EQ(ign.WriteAll(), sequenceDone);
    ASSERT_TRUE(mark());
    // Every offset the page read, in its write order, but the mode's.
    std::vector<int> expected;
    for (int i = 0; i <= 32; ++i)
        expected.push_back(7500 + 4 * i);
    for (int offset : {7632, 1000, 1004, 1008, 1012, 1016, 1020, 1024, 1026, 1028, 1030})
        expected.push_back(offset);
    EXPECT_EQ(offsetsOf(1, reqParamWrite), expected);
    EXPECT_EQ(bench.sim.model().eeprom(7636, 1), Bytes{2});
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text, skippedWritesText(1, {"Ignition Mode \"garbage\""}));
}

// The start-help time is a 32-bit count of milliseconds shown in seconds: twenty million steps of
// 0.001 go out as that count through the page's own Read and Write buttons, and come back the
// same; a count that does not fit 32 bits is refused as such, before any frame.
TEST_P(IgnitionPagesOnPty, TheStartHelpTimeTakesAWholeNumberOfStepsHoweverMany) {
    ASSERT_TRUE(bench.connected);
    seedEeprom();
    frmVlk4InjPar& inj = *frmVlk4parameters::load().fInjPar();
    inj.Command1->click();
    ASSERT_TRUE(bench.pumpUntil([] { return pendingEEReads.empty(); }));
    ASSERT_EQ(inj.txtValue[0]->text(), "100");
    ecusim::EcuModel& m = bench.sim.model();
    const struct {
        const char* typed;
        Bytes held; // as the ECU then holds it
    } cases[] = {
        {"20000", {0x01, 0x31, 0x2D, 0x00}},
        {"10526.9", {0x00, 0xA0, 0xA0, 0xB4}},
        {"2147483.647", {0x7F, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        inj.txtValue[0]->clear();
        typeInto(inj.txtValue[0], local(c.typed));
        ASSERT_TRUE(mark());
        const int from = bench.markers;
        inj.Command2->click();
        ASSERT_TRUE(mark());
        std::vector<Bytes> sent;
        for (const Frame& f : bench.between(from, reqParamWrite))
            if ((f.data.at(0) | f.data.at(1) << 8) == 5004)
                sent.push_back(Bytes(f.data.begin() + 2, f.data.end()));
        EXPECT_EQ(sent, (std::vector<Bytes>{{4, 0, c.held[0], c.held[1], c.held[2], c.held[3]}}));
        EXPECT_EQ(m.eeprom(5004, 4), c.held);
        inj.txtValue[0]->clear();
        inj.Command1->click();
        ASSERT_TRUE(bench.pumpUntil([] { return pendingEEReads.empty(); }));
        EXPECT_EQ(inj.txtValue[0]->text(), local(c.typed)) << "read back as typed";
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompts.seen.empty()) << prompts.seen.front().text.toStdString();

    // One step more does not fit: refused for that, nothing sent.
    inj.txtValue[0]->clear();
    typeInto(inj.txtValue[0], local("2147483.648"));
    ASSERT_TRUE(mark());
    const int from = bench.markers;
    inj.Command2->click();
    ASSERT_TRUE(mark());
    EXPECT_TRUE(bench.between(from, reqParamWrite).empty());
    EXPECT_EQ(m.eeprom(5004, 4), (Bytes{0x7F, 0xFF, 0xFF, 0xFF}));
    ASSERT_TRUE(bench.pumpUntil([&] { return !prompts.seen.empty(); }));
    const QString refusal = prompts.seen[0].text;
    EXPECT_TRUE(refusal.startsWith("Nothing was written. Injection: ")) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains("\"" + local("2147483.648") + "\" cannot be written ("))
        << refusal.toStdString();
    EXPECT_FALSE(refusal.contains("steps")) << refusal.toStdString();
}

INSTANTIATE_FOR_BOTH_SEPARATORS(IgnitionPagesOnPty);

} // namespace
