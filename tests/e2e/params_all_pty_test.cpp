// Read ALL and Save All of the main window against the simulated ECU on a pseudo-terminal: the
// parameter pages read what the EEPROM holds, and writing it all back leaves the EEPROM as it
// was. Frames are matched by offset (the hidden older settings window asks for 518 itself).
#include "e2e/param_seeds.h"
#include "e2e/pty_bench.h"
#include "link/sequence.h"
#include "maps/frmMaps_V4.h"
#include "params/frmVlk4GenPar.h"
#include "params/frmVlk4parameters.h"
#include "params/parameterpage.h"
#include "platform/prompts.h"

#include <QComboBox>
#include <QPushButton>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

class ParameterPagesOnPty : public ::testing::Test {
  protected:
    ~ParameterPagesOnPty() override { frmVlk4parameters::unload(); }

    // Values every control gives back as it shows them: words, and selectors inside their lists.
    void seedEeprom() {
        ecusim::EcuModel& m = bench.sim.model();
        m.setEeprom(200, {0x1B, 0x58}); // 7000
        m.setEeprom(204, {0x17, 0x70}); // 6000
        m.setEeprom(208, {0xFF, 0xFF}); // 65535
        m.setEeprom(212, {0x04, 0xD2}); // 1234
        m.setEeprom(216, {0x02});       // "Mega protocol "
        seedMeasurementScales(m);
    }
    std::vector<int> writtenOffsets(int from) const {
        std::vector<int> out;
        for (const Frame& f : bench.between(from, reqParamWrite))
            out.push_back(f.data[0] | f.data[1] << 8);
        return out;
    }

    // The offsets of every page's parameters.
    static std::vector<int> pageOffsets() {
        std::vector<int> out;
        for (QWidget* widget : frmVlk4parameters::loaded()->parColl)
            if (auto* page = qobject_cast<ParameterPage*>(widget))
                for (const BoundParameter& p : page->parameters())
                    out.push_back(p.offset);
        return out;
    }
    static std::vector<int> sorted(std::vector<int> v) {
        std::sort(v.begin(), v.end());
        return v;
    }
    // Whether the frame after the last write to offset is a reqApplyGroup.
    bool groupCodeFollows(int offset) const {
        const std::vector<ReceivedFrame>& frames = bench.sim.received();
        for (size_t i = frames.size(); i-- > 0;)
            if (frames[i].command == reqParamWrite && (frames[i].data[0] | frames[i].data[1] << 8) == offset)
                return i + 1 < frames.size() && frames[i + 1].command == reqApplyGroup;
        return false;
    }

    PtyBench bench;
    ScriptedPrompts prompts;
};

TEST_F(ParameterPagesOnPty, ReadAllThenSaveAllLeavesTheEepromAsItWas) {
    ASSERT_TRUE(bench.connected);
    seedEeprom();

    // Nothing loaded yet: Save All writes nothing, after the question.
    bench.window.btnSaveAll->click();
    ASSERT_EQ(prompts.seen.size(), 2u);
    EXPECT_EQ(prompts.seen[1].text, "Asetuksia ei avattu, lataa asetukset ensin");
    ASSERT_TRUE(bench.mark());
    EXPECT_TRUE(bench.between(0, reqParamWrite).empty());

    bench.window.btnReadAll->click();
    ASSERT_TRUE(bench.pumpUntil([] { return pendingEEReads.empty(); }));
    frmVlk4GenPar* page = frmVlk4parameters::loaded()->fGenPar();
    EXPECT_EQ(page->txtGen[0]->text(), "7000");
    EXPECT_EQ(page->txtGen[2]->text(), "65535");
    EXPECT_EQ(page->ComboSerial2Mode->currentIndex(), 2);
    EXPECT_TRUE(frmVlk4parameters::loaded()->isHidden()) << "Read ALL loads the window without showing it";
    EXPECT_TRUE(bench.window.btnReadAll->isEnabled());
    // The parameters alone from here on: without a maps window Save All writes no map.
    delete fMaps.data();

    const Bytes before = bench.sim.model().eeprom(0, 9000);
    const int writesBefore = bench.sim.model().eepromWrites();
    prompts.seen.clear();
    bench.window.btnSaveAll->click();
    ASSERT_TRUE(bench.mark());
    // Every parameter the pages read is written back, the General page's five first.
    const std::vector<int> written = writtenOffsets(1);
    ASSERT_GE(written.size(), 5u);
    EXPECT_EQ(std::vector<int>(written.begin(), written.begin() + 5),
              (std::vector<int>{200, 204, 208, 212, 216}));
    // Everything is written back but the output selectors without entries (seven PID outputs,
    // six PID sources) and the sixteen measured peaks, which are only read.
    const std::vector<int> all = sorted(pageOffsets()), back = sorted(written);
    EXPECT_TRUE(std::includes(all.begin(), all.end(), back.begin(), back.end()));
    EXPECT_EQ(back.size(), all.size() - 13 - 16);
    EXPECT_FALSE(groupCodeFollows(216)) << "the General page sends no group code";
    EXPECT_EQ(bench.sim.model().eepromWrites(), writesBefore + int(written.size()));
    EXPECT_EQ(bench.sim.model().eeprom(0, 9000), before);
    ASSERT_EQ(prompts.seen.size(), 1u) << "the question alone: nothing was skipped";
    EXPECT_EQ(prompts.seen[0].buttons, MsgButtons::YesNo);
    EXPECT_TRUE(bench.window.statusCaption().startsWith("ALL Parameters writing DONE. "));
    EXPECT_TRUE(frmVlk4parameters::loaded()->windowTitle().startsWith("ALL Parameters WRITE DONE. "));
    EXPECT_TRUE(bench.window.btnSaveAll->isEnabled());

    // Answering No writes nothing and says so.
    prompts.seen.clear();
    prompts.pushButton(MsgAnswer::No);
    bench.window.btnSaveAll->click();
    ASSERT_TRUE(bench.mark());
    EXPECT_TRUE(bench.between(2, reqParamWrite).empty());
    ASSERT_EQ(prompts.seen.size(), 2u);
    EXPECT_EQ(prompts.seen[1].text, "Ei tallennettu mitään");

    // Port closed: Read ALL asks for nothing and says why.
    bench.window.MSComm1->setPortOpen(false);
    bench.window.btnReadAll->click();
    EXPECT_EQ(bench.window.statusCaption(), notConnectedText);
    EXPECT_TRUE(pendingEEReads.empty());
}

} // namespace
