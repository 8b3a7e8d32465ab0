// The xMap, idle/lambda/boost and anti-lag/launch/flat-shift pages against the simulated ECU on
// a pseudo-terminal: what they read shows in their controls, writing it back leaves the EEPROM
// as it was, edits arrive as the bytes they stand for, and a refused write sends nothing.
// Frames are matched by offset between markers.
#include "e2e/pty_bench.h"
#include "params/frmVlk4ALSpar.h"
#include "params/frmVlk4IdlePar.h"
#include "params/frmVlk4_xMapSettings.h"
#include "params/frmVlk4parameters.h"
#include "platform/prompts.h"
#include "support/events.h"
#include "support/separators.h"
#include "support/user_input.h"

#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Each test of this fixture starts with new pages and its own simulated ECU. As a SeparatorTest it
// is parameterized over the decimal separator, so expected texts with a fraction go through
// local() while whole numbers are compared as they stand.
class IdlePagesOnPty : public SeparatorTest {
  protected:
    // The destructor body runs before the members are destroyed, so the pages are unloaded while
    // bench and prompts still exist.
    ~IdlePagesOnPty() override { frmVlk4parameters::unload(); }

    // Values the pages show and write back as they are.
    void seedEeprom() {
        // Words are stored high byte first, and the field decides scale and sign. The bytes FF 9C
        // appear twice on purpose: as unsigned tenths they are 65436 and show 6543.6, as signed
        // tenths they are -100 and show -10. The boost and txtThrAE fields hold thousandths, so 03
        // 84 is 900 and shows 0.9.
        ecusim::EcuModel& m = bench.sim.model();
        m.setEeprom(4210, {21});         // Comboinputitem(4): "RPM "
        m.setEeprom(4212, {1});          // ComboOutputFunc(4): "Suurempi kuin"
        m.setEeprom(4214, {0x0F, 0xA0}); // txtOutput(4): 4000
        m.setEeprom(4300, {2});          // ComboIdleMode(0): "DC motor 2 wire"
        m.setEeprom(4308, {0xFF, 0x9C}); // TextIdle(1): 6543.6
        m.setEeprom(4312, {0xFF, 0x9C}); // TextIdle(2): -10
        m.setEeprom(4336, {7});          // ComboIdleRaceIO(0): the second "Allways OFF"
        m.setEeprom(4400, {0x03, 0x84}); // txtBoostSetNormal(0): 0.9
        m.setEeprom(4478, {0x09, 0xC4}); // txtBoostSetRace(19): 2.5
        m.setEeprom(4500, {0x01, 0xF4}); // txtThrAE(0): 0.5
        m.setEeprom(832, {0x00, 0x7D});  // TextALSpar(8): 12.5
        m.setEeprom(848, {0xFF, 0xE2});  // TextALSpar(12): -3
        m.setEeprom(822, {0x1B, 0x58});  // TextALSpar(13): 7000
        m.setEeprom(1158, {7});          // ComboLaunchIO(0): the second "Allways OFF"
        m.setEeprom(906, {0x00, 0x64});  // txtFlatShift(1): 100
    }
    std::vector<int> writtenOffsets(int from) const {
        std::vector<int> out;
        // The offset leads the frame low byte first, the reverse of the EEPROM words: 4400 arrives
        // as 30 11 and is rebuilt as 0x30 | 0x11 << 8. Frames keep their order, so callers check
        // the write sequence too.
        for (const Frame& f : bench.between(from, reqParamWrite))
            out.push_back(f.data.at(0) | f.data.at(1) << 8);
        return out;
    }
    // Runs a page's read-all and waits for every answer.
    bool readAll(ParameterPage* page) {
        // A finished sequence does not mean the answers are in; the controls can be checked once
        // no read is pending.
        return page->ReadAll() == sequenceDone && bench.pumpUntil([] { return pendingEEReads.empty(); });
    }

    PtyBench bench;
    ScriptedPrompts prompts;
};

TEST_P(IdlePagesOnPty, ReadShowsTheValuesAndWritingThemBackChangesNothing) {
    ASSERT_TRUE(bench.connected);
    seedEeprom();
    frmVlk4parameters& w = frmVlk4parameters::load();
    frmVlk4_xMapSettings* xmap = w.fxMapPar();
    frmVlk4IdlePar* idle = w.fIdlePar();
    frmVlk4ALSpar* als = w.fALSPar();
    // The list type is spelled out because the three pointers have different types and could not
    // be deduced as one.
    for (ParameterPage* page : std::initializer_list<ParameterPage*>{xmap, idle, als})
        ASSERT_TRUE(readAll(page)) << page->objectName().toStdString();

    EXPECT_EQ(xmap->Comboinputitem[4]->currentText(), "RPM ");
    EXPECT_EQ(xmap->ComboOutputFunc[4]->currentText(), "Suurempi kuin");
    EXPECT_EQ(xmap->txtOutput[4]->text(), "4000");
    EXPECT_EQ(idle->ComboIdleMode[0]->currentText(), "DC motor 2 wire");
    EXPECT_EQ(idle->TextIdle[1]->text(), local("6543.6"));
    EXPECT_EQ(idle->TextIdle[2]->text(), "-10");
    // Two entries share the text "Allways OFF", so only the index tells which one was selected.
    EXPECT_EQ(idle->ComboIdleRaceIO[0]->currentIndex(), 7);
    EXPECT_EQ(idle->txtBoostSetNormal[0]->text(), local("0.9"));
    EXPECT_EQ(idle->txtBoostSetRace[19]->text(), local("2.5"));
    EXPECT_EQ(idle->txtThrAE[0]->text(), local("0.5"));
    EXPECT_EQ(als->TextALSpar[8]->text(), local("12.5"));
    EXPECT_EQ(als->TextALSpar[12]->text(), "-3");
    EXPECT_EQ(als->TextALSpar[13]->text(), "7000");
    EXPECT_EQ(als->ComboLaunchIO[0]->currentIndex(), 7);
    EXPECT_EQ(als->txtFlatShift[1]->text(), "100");

    // Taken after the reads and before the first write, as the reference for the comparison at the
    // end.
    const Bytes before = bench.sim.model().eeprom(0, 9000);
    // The markers cut the traffic into windows: 0 holds the reads, 1 the xMap writes, 2 the idle
    // writes and 3 the ALS writes.
    ASSERT_TRUE(bench.mark());
    EXPECT_EQ(xmap->WriteAll(), sequenceDone);
    ASSERT_TRUE(bench.mark());
    EXPECT_EQ(idle->WriteAll(), sequenceDone);
    ASSERT_TRUE(bench.mark());
    EXPECT_EQ(als->WriteAll(), sequenceDone);
    ASSERT_TRUE(bench.mark());
    EXPECT_TRUE(prompts.seen.empty()) << "nothing skipped";

    std::vector<int> xmapOffsets;
    // Two blocks of four rows, 60 apart, with rows 12 apart: k = 4 gives 4210, 4212 and 4214, the
    // three seeded offsets.
    for (int k = 0; k < 8; ++k)
        for (int field : {0, 2, 4})
            xmapOffsets.push_back(4150 + 60 * (k / 4) + 12 * (k % 4) + field);
    EXPECT_EQ(writtenOffsets(1), xmapOffsets);
    EXPECT_TRUE(bench.between(1, reqApplyGroup).empty());

    std::vector<int> idleOffsets{4300, 4304, 4308, 4312, 4316, 4320, 4324, 4328,
                                 4332, 4336, 4350, 4354, 4358, 4362, 4366};
    for (int offset = 4400; offset < 4480; offset += 2)
        idleOffsets.push_back(offset);
    // The boost words run from 4400 to 4478; 4480 is not written, so 4482 is added by itself.
    idleOffsets.push_back(4482);
    for (int offset = 4500; offset < 4520; offset += 2)
        idleOffsets.push_back(offset);
    EXPECT_EQ(writtenOffsets(2), idleOffsets);
    const std::vector<Frame> groups = bench.between(2, reqApplyGroup);
    ASSERT_EQ(groups.size(), 2u) << "after the idle and the lambda group";
    for (const Frame& f : groups)
        EXPECT_EQ(f.data, (Bytes{4, 0}));

    std::vector<int> alsOffsets;
    for (int offset = 800; offset <= 848; offset += 4)
        alsOffsets.push_back(offset);
    // These follow the page's write order, not numeric order: 822 comes after 848. The comparison
    // fails if the order changes.
    for (int offset : {822, 850, 1154, 1158, 900, 904, 908, 912, 916, 920, 924, 1166, 902, 906})
        alsOffsets.push_back(offset);
    EXPECT_EQ(writtenOffsets(3), alsOffsets);
    EXPECT_TRUE(bench.between(3, reqApplyGroup).empty());

    EXPECT_EQ(bench.sim.model().eeprom(0, 9000), before);
    EXPECT_TRUE(w.windowTitle().startsWith("ALS Writing DONE. "));
}

TEST_P(IdlePagesOnPty, EditsArriveAsTheirBytesAndARefusedWriteSendsNothing) {
    ASSERT_TRUE(bench.connected);
    // Starting from zeros makes every edited byte differ from what the ECU held.
    bench.sim.model().fillEeprom(0);
    frmVlk4parameters& w = frmVlk4parameters::load();
    frmVlk4_xMapSettings* xmap = w.fxMapPar();
    frmVlk4IdlePar* idle = w.fIdlePar();
    frmVlk4ALSpar* als = w.fALSPar();

    typeInto(idle->txtBoostSetNormal[0], local("1.25"));
    typeInto(idle->txtThrAE[0], local("0.5"));
    xmap->ComboOutputFunc[4]->setCurrentIndex(2);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test emits it
    // itself.
    emit xmap->ComboOutputFunc[4]->activated(2);
    typeInto(als->TextALSpar[8], local("12.5"));
    idle->btnWriteBoost->click();
    idle->btnWriteThrEnrich->click();
    xmap->btnWriteOutput->click();
    als->btnWrite->click();
    ASSERT_TRUE(bench.mark());
    // No page was read in this test, and only the four edited fields go out, in the order of the
    // clicks. 1.25 becomes 1250, which is 04 E2.
    EXPECT_EQ(writtenOffsets(0), (std::vector<int>{4400, 4500, 4212, 832}));
    EXPECT_EQ(bench.sim.model().eeprom(4400, 2), (Bytes{0x04, 0xE2}));
    EXPECT_EQ(bench.sim.model().eeprom(4500, 2), (Bytes{0x01, 0xF4}));
    EXPECT_EQ(bench.sim.model().eeprom(4212, 1), (Bytes{0x02}));
    EXPECT_EQ(bench.sim.model().eeprom(832, 2), (Bytes{0x00, 0x7D}));

    // 300 in a byte field: nothing of the page goes out, through its button or write-all.
    typeInto(als->TextALSpar[0], "300");
    // Cleared so that the count below covers the three refusals alone.
    prompts.seen.clear();
    // Each refusal is shown before the next click, as the event loop shows it.
    als->btnWrite->click();
    EXPECT_TRUE(runQueuedPrompts());
    EXPECT_NE(als->WriteAll(), sequenceDone);
    EXPECT_TRUE(runQueuedPrompts());
    // The window's write-all would also cover the xMap and idle pages, which still hold edits, yet
    // one bad ALS field must stop it before any page sends a frame.
    EXPECT_NE(w.WriteAll(), sequenceDone);
    EXPECT_TRUE(runQueuedPrompts());
    ASSERT_TRUE(bench.mark());
    // No marker was set between the three attempts, so this window covers them all.
    EXPECT_TRUE(bench.between(1, reqParamWrite).empty());
    ASSERT_EQ(prompts.seen.size(), 3u);
    for (const PromptRequest& prompt : prompts.seen)
        EXPECT_EQ(
            prompt.text,
            "Nothing was written. ALS: ALS Parameters / Enable \"300\" cannot be written (out of range).");
    // A truncated 300 would have left 44 here.
    EXPECT_EQ(bench.sim.model().eeprom(800, 1), (Bytes{0}));
}

INSTANTIATE_FOR_BOTH_SEPARATORS(IdlePagesOnPty);

} // namespace
