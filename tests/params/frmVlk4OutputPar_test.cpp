// The Outputs page: relay rules, PID controllers and PWM outputs bound to their offsets, the
// start state of its selectors, its reads and writes on the line with their pauses and group
// codes, the PID value request, the tabs and the live values.
#include "basic/numbers.h"
#include "data/globals.h"
#include "io_pages.h"
#include "link/params.h"
#include "link/sequence.h"
#include "params/frmVlk4OutputPar.h"
#include "support/events.h"
#include "support/separators.h"
#include "support/user_input.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Drives the Outputs page through its buttons, tabs and direct calls, and checks what reaches the
// port, the controls and the prompts. The expected traffic is built from three field tables that
// also check the page's bound parameters, so a moved offset or a changed field order shows up in
// several tests. Where stored values are needed, a click on a read button registers the requests,
// answer() supplies the bytes, and a later write may send them back. A control that was neither
// answered nor edited counts as unknown and is left out of a write.
class OutputsPage : public IoPageTest<> {
  protected:
    frmVlk4OutputPar& page() { return *parameters().fOutputPar(); }
};

// One field of a block as the page lays it out.
struct FieldRow {
    // The offset counts from the start of a block, so one row describes the same field in all
    // blocks of its table. Kind and control become the middle parts of the control's descriptor.
    // Row order is the order in which the page binds and transfers the fields, and the pause
    // positions in wholePageRead() depend on it.
    int at;
    int type;
    const char* kind;
    const char* control;
};
// All five fields are two bytes wide, yet bytes 2-3, 6-7 and 14-15 of a block belong to no field,
// so positions cannot be derived from the field sizes.
const FieldRow relayRows[] = {{0, parInt, "ComboBox", "Comboinputitem"},
                              {4, parInt, "TextBox", "txtOutputVal"},
                              {8, parInt, "ComboBox", "ComboOutputFunc"},
                              {10, parInt, "TextBox", "txtOutputVal2"},
                              {12, parInt, "ComboBox", "comboOutIO"}};
// Three one-byte selectors come first, then six four-byte floats from offset 8 on. Row 1, the
// output selector, and row 2, the source selector, need special care in the write tests because
// some of them have no entries.
const FieldRow pidRows[] = {
    {0, parByte, "ComboBox", "Combopidin"},      {4, parByte, "ComboBox", "Combopidout"},
    {6, parByte, "ComboBox", "ComboSource"},     {8, parSingle, "TextBox", "TextPidSetpoint"},
    {12, parSingle, "TextBox", "TextPidMinOut"}, {16, parSingle, "TextBox", "TextPidMaxOut"},
    {20, parSingle, "TextBox", "TextPid_P"},     {24, parSingle, "TextBox", "TextPid_Ti"},
    {28, parSingle, "TextBox", "TextPid_Td"}};
const FieldRow pwmRows[] = {
    {0, parByte, "ComboBox", "ComboPwmSource"}, {2, parByte, "ComboBox", "ComboPwmSourceIndex"},
    {4, parByte, "CheckBox", "chkPwmInvert"},   {6, parWord, "TextBox", "txtPWMFreq"},
    {8, parWord, "TextBox", "txtPWMRPMMin"},    {10, parWord, "TextBox", "txtPWMRPMMax"}};

// parInt and parWord both fall through to 2. A table row with a further type would need its own
// case here, or the expected read length would silently be 2.
int byteSize(int type) {
    return type == parByte ? 1 : type == parSingle ? 4 : 2;
}

// The position in parameters() matters as well as the content: n runs through the bound list in
// step with the nested loops, so a block or field bound out of turn fails even if its offset is
// right.
TEST_F(OutputsPage, ParametersAreTheThreeBlocksInOrder) {
    struct Block {
        int count, base, size;
        std::span<const FieldRow> fields;
    };
    // The stride may exceed the fields: PWM fields end at byte 12 of 20, while PID fields fill all
    // 32. The areas do not overlap, since the relay blocks end at 3500 + 5 * 16 = 3580 and the PID
    // blocks at 3750 + 7 * 32 = 3974.
    const Block blocks[] = {{5, 3500, 16, relayRows}, {7, 3750, 32, pidRows}, {7, 4000, 20, pwmRows}};
    const std::vector<BoundParameter>& bound = page().parameters();
    // 5 blocks of 5 fields, 7 of 9 and 7 of 6. This has to stop the test on failure, because the
    // loop below indexes bound without a check of its own.
    ASSERT_EQ(bound.size(), 25u + 63 + 42);
    size_t n = 0;
    QSet<QString> descriptors;
    for (const Block& b : blocks)
        for (int i = 0; i < b.count; ++i)
            for (const FieldRow& f : b.fields) {
                // For relay rule 3 and its last field this is 3500 + 16 * 3 + 12 = 3560, the
                // offset used by the write tests.
                EXPECT_EQ(bound[n].offset, b.base + b.size * i + f.at) << n;
                EXPECT_EQ(bound[n].readType, f.type) << n;
                EXPECT_EQ(bound[n].writeType, f.type) << n;
                const QString descriptor = QString("frmVlk4OutputPar;%1;%2;%3").arg(f.kind, f.control).arg(i);
                EXPECT_EQ(controlDescriptor(bound[n].control), descriptor);
                EXPECT_TRUE(controlTag(bound[n].control).isEmpty());
                descriptors.insert(descriptor);
                ++n;
            }
    // A set drops duplicates, so equal sizes mean that no two parameters share a descriptor.
    // Values are filed and found by descriptor, which therefore has to be unique.
    EXPECT_EQ(descriptors.size(), qsizetype(bound.size()));
}

// An index of -1 together with a text means that the selector shows a placeholder that is none of
// its entries. A test of the text alone would miss that nothing is selected.
TEST_F(OutputsPage, SelectorsStartAsTheirDesignSays) {
    frmVlk4OutputPar& p = page();
    struct Start {
        const char* name;
        std::vector<QComboBox*> combos;
        int entries;
        const char* first; // "" when empty
        const char* last;
        int selected;
        const char* shown;
    };
    const std::vector<QComboBox*> firstSource{p.ComboSource[0]};
    // Element 0 of this control array has its entries and a selection, while the other six are
    // empty, so the array needs two rows in the table.
    const std::vector<QComboBox*> otherSources(p.ComboSource.begin() + 1, p.ComboSource.end());
    const Start starts[] = {
        {"Comboinputitem", p.Comboinputitem, 29, "KTYPE1", " PID4 ", -1, "Combo1"},
        {"ComboOutputFunc", p.ComboOutputFunc, 7, " ---  ", "ERROR Led", -1, "not read"},
        {"comboOutIO", p.comboOutIO, 13, " --- ", "PWM 7", 0, " --- "},
        {"Combopidin", p.Combopidin, 22, "KTYPE1", "RPM ", -1, "not read"},
        {"Combopidout", p.Combopidout, 0, "", "", -1, "Combo1"},
        {"ComboSource(0)", firstSource, 5, " --- ", " 4 ", 0, " --- "},
        {"ComboSource(1..6)", otherSources, 0, "", "", -1, "Combo1"},
        {"ComboPwmSource", p.ComboPwmSource, 8, "---", "ERROR LED", -1, "not read"},
        {"ComboPwmSourceIndex", p.ComboPwmSourceIndex, 9, "#0", "#8", -1, "not read"},
    };
    for (const Start& s : starts)
        for (QComboBox* combo : s.combos) {
            ASSERT_EQ(combo->count(), s.entries) << s.name;
            // An empty selector has no first or last entry, which is why those rows leave both
            // texts blank.
            if (s.entries) {
                EXPECT_EQ(combo->itemText(0), s.first) << s.name;
                EXPECT_EQ(combo->itemText(s.entries - 1), s.last) << s.name;
            }
            EXPECT_EQ(combo->currentIndex(), s.selected) << s.name;
            EXPECT_EQ(combo->currentText(), s.shown) << s.name;
            // This holds even for selectors that start on an entry, such as comboOutIO on " --- ".
            // A start value is not a value from the device, so a write must not send it.
            EXPECT_FALSE(controlKnown(combo)) << s.name;
        }
    EXPECT_EQ(p.comboOutIO[0]->itemText(2), "rele 2");
    EXPECT_EQ(p.ComboOutputFunc[0]->itemText(1), "Suurempi kuin");
    EXPECT_EQ(p.ComboSource[0]->itemText(2), " xMap ");
    EXPECT_EQ(p.ComboPwmSource[0]->itemText(3), "stepperMotor");
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(p.ComboOutput[size_t(i)]->count(), 1);
        EXPECT_EQ(p.ComboOutput[size_t(i)]->currentText(), QString(" %1 ").arg(i + 1));
    }
    EXPECT_EQ(p.lblMeas[2]->text(), "Value       hyster.");
    EXPECT_EQ(p.lblMeas[6]->text(), "Value");
    EXPECT_EQ(p.txtOutputVal2[0]->toolTip(), "hystereesi");
    EXPECT_EQ(p.btnReadAll->text(), "Lue KAIKKI");
    EXPECT_EQ(p.Command1->text(), "pid arvot");
    EXPECT_EQ(p.Timerupdate->interval(), 200);
    EXPECT_TRUE(p.Timerupdate->isActive());
    EXPECT_EQ(p.LabelPidMeas.size(), 7u);
    EXPECT_TRUE(p.LabelPidMeas[0]->font().bold());
    EXPECT_EQ(p.LabelPidMeas[0]->font().pointSize(), 12);
}

TEST_F(OutputsPage, TabsShowOneFrameEachAndThePidFramesWithoutATabNever) {
    // The strips have 5, 3 and 7 tabs for 5, 7 and 7 frames, so PID frames 3 to 6 can be reached
    // by no tab and have to stay hidden.
    frmVlk4OutputPar& p = page();
    ASSERT_EQ(p.TabStripRelay->count(), 5);
    EXPECT_EQ(p.TabStripRelay->tabText(3), "Relay 4");
    ASSERT_EQ(p.TabStripPid->count(), 3);
    EXPECT_EQ(p.TabStripPid->tabText(0), "Idle");
    EXPECT_EQ(p.TabStripPid->tabText(2), "Boost");
    ASSERT_EQ(p.TabStripPWM->count(), 7);
    EXPECT_EQ(p.TabStripPWM->tabText(6), "PWM7");
    ASSERT_EQ(p.FramePid.size(), 7u);
    ASSERT_EQ(p.FramePWM.size(), 7u);
    EXPECT_EQ(p.FramePWM[6]->title(), "PWM7");

    // Collects the indexes of all frames that are not hidden, so comparing with a one-element list
    // proves both that the right frame shows and that the others do not. isHidden() looks at the
    // frame's own state, so the result does not depend on whether the page itself is on screen.
    auto shown = [](const auto& frames) {
        std::vector<size_t> out;
        for (size_t k = 0; k < frames.size(); ++k)
            if (!frames[k]->isHidden()) out.push_back(k);
        return out;
    };
    EXPECT_EQ(shown(p.FrameRelay), std::vector<size_t>{0});
    EXPECT_EQ(shown(p.FramePid), std::vector<size_t>{0});
    EXPECT_EQ(shown(p.FramePWM), std::vector<size_t>{0});
    // The last relay and PWM choices differ from the PID one on purpose: three different indexes
    // would expose a strip wired to another strip's frames.
    p.TabStripRelay->setCurrentIndex(3);
    p.TabStripPid->setCurrentIndex(2);
    p.TabStripPWM->setCurrentIndex(6);
    EXPECT_EQ(shown(p.FrameRelay), std::vector<size_t>{3});
    EXPECT_EQ(shown(p.FramePid), std::vector<size_t>{2});
    EXPECT_EQ(shown(p.FramePWM), std::vector<size_t>{6});
    EXPECT_EQ(p.FrameRelay[3]->pos(), p.FrameRelay[0]->pos()) << "stacked at one place";
    EXPECT_EQ(p.FramePid[6]->pos(), p.FramePid[0]->pos());
}

// ---- Reads and writes on the line ---------------------------------------------------------

void pause(std::vector<std::string>& rows, int ms) {
    // A pause lets pending events run before it sleeps, so it always takes two rows in this order.
    rows.push_back("pump");
    rows.push_back("sleep " + std::to_string(ms));
}

// "Lue KAIKKI": the 25 relay, 63 PID and 42 PWM parameters with the page's pauses.
std::vector<std::string> wholePageRead() {
    std::vector<std::string> rows;
    // Each request is followed by its own 5 ms sleep without a pump, in addition to the longer
    // pauses between groups of fields.
    auto read = [&rows](int offset, int type) {
        rows.push_back(readRow(offset, byteSize(type)));
        rows.push_back("sleep 5");
    };
    for (int i = 0; i < 5; ++i)
        for (size_t f = 0; f < 5; ++f) {
            // The pause falls inside the block, between txtOutputVal and ComboOutputFunc, and not
            // between two blocks.
            if (f == 2) pause(rows, 50);
            read(3500 + 16 * i + relayRows[f].at, relayRows[f].type);
        }
    for (int i = 0; i < 7; ++i)
        for (size_t f = 0; f < 9; ++f) {
            // These pauses come before the setpoint, the maximum output and Ti, which splits the
            // nine fields into runs of 3, 2, 2 and 2.
            if (f == 3 || f == 5 || f == 7) pause(rows, 40);
            read(3750 + 32 * i + pidRows[f].at, pidRows[f].type);
        }
    for (int i = 0; i < 7; ++i) {
        // PWM blocks pause once at their start, so the first of them also separates the PID reads
        // from the PWM reads.
        pause(rows, 35);
        for (const FieldRow& f : pwmRows)
            read(4000 + 20 * i + f.at, f.type);
    }
    return rows;
}

TEST_F(OutputsPage, ReadingTheWholePageAsksForEveryParameterWithItsPauses) {
    const std::vector<std::string> expected = wholePageRead();
    // Checks the expectation itself before it is used: request rows start with 'w', unlike the
    // "pump" and "sleep" rows, and 25 + 63 + 42 makes 130.
    ASSERT_EQ(
        std::count_if(expected.begin(), expected.end(), [](const std::string& r) { return r[0] == 'w'; }),
        130);
    // No answer comes: each run ends with the bounded wait for them, and says so instead of its
    // "DONE" ("Lue KAIKKI" has none of its own).
    std::vector<std::string> waited = expected;
    const std::vector<std::string> wait = unansweredWaitRows();
    waited.insert(waited.end(), wait.begin(), wait.end());
    {
        // A separate pacer per run gives each run a table of its own, and the braces end the first
        // before the second is created.
        RecordingPacer pacer(&host.port);
        page().btnReadAll->click();
        EXPECT_EQ(pacer.table(), waited);
    }
    EXPECT_EQ(parameters().windowTitle().toStdString(), notArrivedCaption(130));
    EXPECT_EQ(pendingEEReads.size(), 130u);
    // Replaces the caption of the first run, so that the check at the end can pass only if
    // ReadAll() sets it again.
    parameters().setWindowTitle("x");
    {
        RecordingPacer pacer(&host.port);
        EXPECT_EQ(page().ReadAll(), sequenceDone);
        EXPECT_EQ(pacer.table(), waited);
    }
    // Still 130 and not 260: the requests left over from the first run are not added to those of
    // the second.
    EXPECT_EQ(parameters().windowTitle().toStdString(), notArrivedCaption(130));
}

TEST_F(OutputsPage, OneRulesReadTouchesOnlyItsOwnControls) {
    frmVlk4OutputPar& p = page();
    p.btnReadOutput[2]->click();
    ASSERT_EQ(pendingEEReads.size(), 5u);
    const std::vector<QWidget*> own{p.Comboinputitem[2], p.txtOutputVal[2], p.ComboOutputFunc[2],
                                    p.txtOutputVal2[2], p.comboOutIO[2]};
    // Checks widget identity, which would catch a request bound to the same field of a
    // neighbouring rule. An answer is delivered to the widget held here.
    for (size_t k = 0; k < 5; ++k)
        EXPECT_EQ(pendingEEReads[k].obj, own[k]);
    // Offset and length go out low byte first. Rule 2 starts at 3500 + 32 = 3532, which is 0x0DCC
    // and so reads "CC 0D", followed by the length 2 as "02 00".
    EXPECT_EQ(takeSentFrameTexts(host.port),
              (std::vector<std::string>{"R CC 0D 02 00", "R D0 0D 02 00", "R D4 0D 02 00", "R D6 0D 02 00",
                                        "R D8 0D 02 00"}));
}

// Pauses do not depend on whether anything is sent, but group codes do: the four relay rules
// without a known value leave just their pauses in the table.
TEST_F(OutputsPage, WriteAllSendsOnlyTheChosenOutputWithEveryPause) {
    choose(page().comboOutIO[3], 2); // "rele 2"
    std::vector<std::string> expected;
    for (int i = 0; i < 5; ++i) {
        pause(expected, 50);
        // Entry 2 travels as a two-byte value with the high byte first, unlike the offset in a
        // read request.
        if (i == 3) expected.push_back(writeRow(3560, {0, 2}));
        pause(expected, 50);
        if (i == 3) expected.push_back(groupRow(4));
    }
    // No PID value is known here, so what remains of the seven controllers is their three pauses
    // each, with no write and no group code.
    for (int i = 0; i < 7; ++i)
        for (int k = 0; k < 3; ++k)
            pause(expected, 40);
    for (int i = 0; i < 7; ++i)
        pause(expected, 50);
    {
        RecordingPacer pacer(&host.port);
        EXPECT_EQ(page().WriteAll(), sequenceDone);
        EXPECT_EQ(pacer.table(), expected);
    }
    EXPECT_EQ(parameters().windowTitle(), "OUTPUT Writing DONE. 14:05:09");
    // The PID output selectors and the sources without entries are never written and not
    // counted: 25 + 7 * 7 + 1 + 42 writes, one of them sent.
    ASSERT_EQ(prompts.seen.size(), 1u);
    // Of the 63 PID fields, 7 output selectors and 6 empty sources drop out, which leaves 50. With
    // 25 relay and 42 PWM fields that is 117, less the one that was sent: 116.
    EXPECT_EQ(prompts.seen[0].text, skippedWritesText(25 + 49 + 1 + 42 - 1));
}

TEST_F(OutputsPage, AnsweredValuesAreWrittenBackWithTheirGroupCodes) {
    frmVlk4OutputPar& p = page();
    // Never read: relay rule 3 and PID controller 0 send nothing, not even their code.
    p.btnWriteOutput[3]->click();
    p.btnwritepid[0]->click();
    EXPECT_TRUE(takeSentFrameTexts(host.port).empty());

    // The reads have to come before the answers, because an answer is matched to a request that is
    // still pending. The frames they send are discarded so that they cannot mix with later checks.
    p.btnReadOutput[3]->click();
    p.btnreadpid[0]->click();
    takeSentFrameTexts(host.port);
    answer(3560, {0, 0});                   // comboOutIO(3): " --- "
    answer(3754, {3});                      // Combopidout(0): no entry to show
    answer(3756, {2});                      // ComboSource(0): " xMap "
    answer(3758, {0x3F, 0xC0, 0x00, 0x00}); // setpoint 1.5
    answer(3774, {0xC0, 0x20, 0x00, 0x00}); // Ti -2.5
    EXPECT_EQ(p.ComboSource[0]->currentText(), " xMap ");
    // The stored byte 3 selects nothing in a list without entries, but the answer is still filed
    // in eeImage, as the next check shows.
    EXPECT_EQ(p.Combopidout[0]->currentIndex(), -1);
    EXPECT_EQ(eeImage[3754].descriptor, "frmVlk4OutputPar;ComboBox;Combopidout;0");
    EXPECT_FALSE(p.TextPidSetpoint[0]->text().isEmpty());
    prompts.seen.clear();
    {
        RecordingPacer pacer(&host.port);
        p.btnWriteOutput[3]->click();
        // The four unanswered fields of the rule are skipped without shortening the pauses, and
        // the group code goes last, after the value it applies to.
        EXPECT_EQ(pacer.table(), (std::vector<std::string>{"pump", "sleep 50", writeRow(3560, {0, 0}), "pump",
                                                           "sleep 50", groupRow(4)}));
    }
    {
        RecordingPacer pacer(&host.port);
        p.btnwritepid[0]->click();
        // The output selector at 3754 was answered but has no entry, so it is not sent. The two
        // pauses in a row stand around the unanswered minimum and maximum outputs, P and Td being
        // skipped as well. The floats come back with the same four bytes that were received: 1.5
        // is 3F C0 00 00.
        EXPECT_EQ(pacer.table(),
                  (std::vector<std::string>{writeRow(3756, {2}), "pump", "sleep 40",
                                            writeRow(3758, {0x3F, 0xC0, 0, 0}), "pump", "sleep 40", "pump",
                                            "sleep 40", writeRow(3774, {0xC0, 0x20, 0, 0}), groupRow(4)}));
    }
    // A PWM output: its check box once clicked is written, with no group code.
    p.chkPwmInvert[6]->click();
    {
        RecordingPacer pacer(&host.port);
        p.CommandwritePwm->click();
        const std::vector<std::string> table = pacer.table();
        ASSERT_FALSE(table.empty());
        // PWM block 6 starts at 4000 + 6 * 20 = 4120 and the check box lies 4 bytes in. As the
        // last row of the table it also proves that no code follows.
        EXPECT_EQ(table.back(), writeRow(4124, {1}));
        EXPECT_EQ(std::count_if(table.begin(), table.end(), [](const std::string& r) { return r[0] == 'w'; }),
                  1);
    }
}

// A value that cannot be written, on a relay, PID or PWM tab not shown, is named by the tab it
// is on (a PID block beyond the three tabs by its number) as well as by its captions.
TEST_F(OutputsPage, ARefusedValueIsNamedByItsTab) {
    struct Case {
        const char* name;
        QLineEdit* box;
        const char* typed;
        const char* message;
    };
    frmVlk4OutputPar& p = page();
    // Array indexes start at 0 and the names in the messages at 1, so box 2 is "Relay 3" and PID
    // block 4 is "block 5". The text 70000 is a number but exceeds the 65535 a word can hold,
    // hence the different reason.
    const Case cases[] = {
        {"relay 3", p.txtOutputVal[2], "abc",
         "Nothing was written. Outputs: ON / OFF ohjaukset / Relay 3 / Value \"abc\" cannot be written (not "
         "a number)."},
        {"PID Lambda", p.TextPidSetpoint[1], "abc",
         "Nothing was written. Outputs: PID ohjaukset / Lambda / tavoite \"abc\" cannot be written (not "
         "a number)."},
        {"PID block 5, on no tab", p.TextPid_P[4], "x",
         "Nothing was written. Outputs: PID ohjaukset / no tab, block 5 / P \"x\" cannot be written (not "
         "a number)."},
        {"PWM3", p.txtPWMFreq[2], "70000",
         "Nothing was written. Outputs: PWM3 / Freq \"70000\" cannot be written (out of range)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // isVisibleTo() asks whether the box would show if the page did, so it works without the
        // page being on screen. If the box were on the visible tab, the case would not test the
        // naming of a hidden one.
        ASSERT_FALSE(c.box->isVisibleTo(&p)) << "the first tab of each strip shows";
        typeInto(c.box, c.typed);
        prompts.seen.clear();
        EXPECT_NE(p.WriteAll(), sequenceDone);
        EXPECT_TRUE(takeSentFrameTexts(host.port).empty());
        EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the transfer has returned
        ASSERT_EQ(prompts.seen.size(), 1u);
        EXPECT_EQ(prompts.seen[0].text, c.message);
        // Without this the bad text would still be there in the next case, and the refusal could
        // name this box in place of the one under test.
        c.box->clear();
    }
}

// The tab index becomes the first byte after the letter. The reply is not a stored parameter, so
// the request must leave no entry in pendingEEReads.
TEST_F(OutputsPage, PidValuesAreAskedForTheControllerOfTheSelectedTab) {
    frmVlk4OutputPar& p = page();
    const char* const expected[] = {"p 00 00", "p 01 00", "p 02 00"};
    for (int tab = 0; tab < 3; ++tab) {
        p.TabStripPid->setCurrentIndex(tab);
        p.Command1->click();
        EXPECT_EQ(takeSentFrameTexts(host.port), std::vector<std::string>{expected[tab]}) << tab;
    }
    EXPECT_TRUE(pendingEEReads.empty());
    host.port.setPortOpen(false);
    p.Command1->click();
    // Frames from the loop were already taken, so an empty buffer here shows that the click on a
    // closed port wrote nothing.
    EXPECT_TRUE(host.port.takeWritten().isEmpty());
}

// ---- Live values ---------------------------------------------------------------------------

class OutputsLive : public IoPageTest<SeparatorTest> {};

// Label k shows record 30 + k. The timer's handler is called directly, so the test does not have
// to wait for the 200 ms interval.
TEST_P(OutputsLive, PidMeasurementsShowRecordsThirtyToThirtySix) {
    frmVlk4OutputPar& p = *parameters().fOutputPar();
    const double values[] = {0, 12.5, -3, 1234567, 0.25, 100, -0.001};
    for (size_t k = 0; k < 7; ++k)
        parameterTable[30 + k].value = values[k];
    parameterTable[37].value = 1e9; // no state word: the LEDs keep theirs, the labels still change
    p.Timerupdate_Timer();
    // Numbers appear without padding or digit grouping and keep their leading zero, as in 1234567
    // and -0.001. The fractions alone change with the separator, so just those go through local().
    const QStringList shown{"0", local("12.5"), "-3", "1234567", local("0.25"), "100", local("-0.001")};
    for (size_t k = 0; k < 7; ++k)
        EXPECT_EQ(p.LabelPidMeas[k]->text(), shown[int(k)]) << k;
}

INSTANTIATE_FOR_BOTH_SEPARATORS(OutputsLive);

} // namespace
