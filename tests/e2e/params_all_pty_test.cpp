// Read ALL and Save All of the main window against the simulated ECU on a pseudo-terminal: the
// parameter pages read what the EEPROM holds, and writing it all back leaves the EEPROM as it
// was. Frames are matched by offset (the hidden older settings window asks for 518 itself).
#include "e2e/param_seeds.h"
#include "e2e/pty_bench.h"
#include "link/binding.h"
#include "link/sequence.h"
#include "maps/frmMaps_V4.h"
#include "params/frmVlk4GenPar.h"
#include "params/frmVlk4MeasParNew.h"
#include "params/frmVlk4parameters.h"
#include "params/parameterpage.h"
#include "platform/prompts.h"
#include "support/events.h"
#include "support/user_input.h"

#include <QComboBox>
#include <QLineEdit>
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
            out.push_back(f.data.at(0) | f.data.at(1) << 8);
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
            if (frames[i].command == reqParamWrite &&
                (frames[i].data.at(0) | frames[i].data.at(1) << 8) == offset)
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

TEST_F(ParameterPagesOnPty, AValueBetweenTwoStepsOfItsParameterIsRefusedBeforeAnyFrame) {
    ASSERT_TRUE(bench.connected);
    seedEeprom();
    const int delay = measWarningOffset(6) + 20;
    bench.sim.model().setEeprom(size_t(delay), {0x00, 0x0F}); // 3 s in fifths
    bench.window.btnReadAll->click();
    ASSERT_TRUE(bench.pumpUntil([] { return pendingEEReads.empty(); }));
    delete fMaps.data(); // Save All writes the parameters alone
    frmVlk4parameters& w = *frmVlk4parameters::loaded();
    frmVlk4GenPar& general = *w.fGenPar();
    frmVlk4MeasParNew& measurements = *w.fMeasPar();
    ASSERT_EQ(general.txtGen[3]->text(), "1234");
    ASSERT_EQ(measurements.txtWarnDelay[6]->text(), "3");
    const auto retype = [](QLineEdit* box, const char* text) {
        box->selectAll();
        typeInto(box, text);
    };
    // The parameter writes one click puts on the line, as "offset: value bytes"; the messages it
    // gave.
    const auto writesOf = [this](const std::function<void()>& click) {
        prompts.seen.clear();
        EXPECT_TRUE(bench.mark());
        click();
        EXPECT_TRUE(bench.mark());
        std::vector<std::string> out;
        for (const Frame& f : bench.between(bench.markers - 1, reqParamWrite))
            out.push_back(
                std::to_string(f.data.at(0) | f.data.at(1) << 8) + ": " +
                QByteArray(reinterpret_cast<const char*>(f.data.data()) + 4, qsizetype(f.data.size() - 4))
                    .toHex(' ')
                    .toStdString());
        return out;
    };
    const Bytes before = bench.sim.model().eeprom(0, 4000);

    retype(general.txtGen[3], "12.5");
    const QString generalRefusal =
        "Nothing was written. General: 3 \"12.5\" cannot be written (not a whole number of steps of 1).";
    EXPECT_TRUE(writesOf([&] { general.btnGenWrite->click(); }).empty());
    ASSERT_TRUE(runQueuedPrompts());
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text, generalRefusal);
    EXPECT_TRUE(writesOf([&] { bench.window.btnSaveAll->click(); }).empty()) << "Save All neither";
    ASSERT_TRUE(runQueuedPrompts());
    EXPECT_TRUE(std::any_of(prompts.seen.begin(), prompts.seen.end(),
                            [&](const PromptRequest& r) { return r.text == generalRefusal; }));
    EXPECT_EQ(general.txtGen[3]->text(), "12.5") << "the box keeps what was typed";

    retype(measurements.txtWarnDelay[6], "1.5");
    EXPECT_TRUE(writesOf([&] { measurements.btnMeasWrite[6]->click(); }).empty());
    ASSERT_TRUE(runQueuedPrompts());
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text,
              "Nothing was written. Measurements: " + controlCaption(measurements.txtWarnDelay[6]) +
                  " \"1.5\" cannot be written (not a whole number of steps of 0.2).");
    EXPECT_TRUE(controlCaption(measurements.txtWarnDelay[6]).endsWith("Viive (s)"));
    EXPECT_EQ(bench.sim.model().eeprom(0, 4000), before) << "the ECU holds what it held";

    // Whole numbers of their steps go out as such.
    retype(general.txtGen[3], "12");
    EXPECT_EQ(writesOf([&] { general.btnGenWrite->click(); }),
              (std::vector<std::string>{"200: 1b 58", "204: 17 70", "208: ff ff", "212: 00 0c", "216: 02"}));
    EXPECT_EQ(bench.sim.model().eeprom(212, 2), (Bytes{0x00, 0x0C}));
    retype(measurements.txtWarnDelay[6], "1.4");
    const std::vector<std::string> channel = writesOf([&] { measurements.btnMeasWrite[6]->click(); });
    EXPECT_TRUE(std::find(channel.begin(), channel.end(), std::to_string(delay) + ": 00 07") !=
                channel.end());
    EXPECT_EQ(bench.sim.model().eeprom(size_t(delay), 2), (Bytes{0x00, 0x07}));
}

} // namespace
