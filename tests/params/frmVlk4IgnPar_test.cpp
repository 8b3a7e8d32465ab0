// The Ignition page: its parameters as data, its selectors, and the exact order, pauses and
// captions of its read and write.
#include "data/globals.h"
#include "link/binding.h"
#include "params/frmVlk4IgnPar.h"
#include "params/page_trace.h"
#include "support/events.h"
#include "support/prompt_texts.h"
#include "support/user_input.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class IgnitionPage : public ParameterPageTest {
  protected:
    frmVlk4IgnPar& page() { return *window().fIgnPar(); }
};

struct ParameterRow {
    int offset, readType, writeType;
    QString descriptor, tag;
};

// 33 value boxes, 5 trigger angles and 7 selectors make the 45 parameters that the read and write
// tests count on.
std::vector<ParameterRow> expectedIgnitionRows() {
    std::vector<ParameterRow> rows;
    for (int i = 0; i <= 32; ++i) {
        // Box 2 and boxes 15 to 26 are in tenths. The six voltage boxes, 27 to 32, are not.
        const bool tenths = i == 2 || (i >= 15 && i <= 26);
        rows.push_back({7500 + 4 * i, parInt, parInt, QString("frmVlk4IgnPar;TextBox;txtValue;%1").arg(i),
                        tenths ? "0.1" : ""});
    }
    // The box numbers do not follow the offsets: box 4 sits at 1026, between boxes 1 and 2.
    const std::pair<int, int> trigDeg[] = {{1020, 0}, {1024, 1}, {1026, 4}, {1028, 2}, {1030, 3}};
    for (auto [offset, index] : trigDeg) {
        // Two of the angles are unsigned words, so they can hold values such as 65535 or 40000
        // that parInt would not show as such.
        const int type = offset == 1026 || offset == 1030 ? parWord : parInt;
        rows.push_back({offset, type, type, QString("frmVlk4IgnPar;TextBox;TextTrigDeg;%1").arg(index), ""});
    }
    const std::pair<int, const char*> selectors[] = {{1000, "ComboTrig"},       {1004, "ComboCamtype"},
                                                     {1008, "comboCrankktype"}, {1012, "ComboCamEdge"},
                                                     {1016, "CombocrankEdge"},  {7632, "ComboMultispark"},
                                                     {7636, "ComboIgnMode"}};
    for (auto [offset, name] : selectors) {
        // The two selectors above 7000 take one byte, while the trigger selectors around 1000 take
        // two.
        const int type = offset > 7000 ? parByte : parInt;
        rows.push_back({offset, type, type, QString("frmVlk4IgnPar;ComboBox;%1;0").arg(name), ""});
    }
    return rows;
}

TEST_F(IgnitionPage, ItsParametersSelectorsAndLabelsAreThoseOfTheTable) {
    frmVlk4IgnPar& p = page();
    const std::vector<ParameterRow> rows = expectedIgnitionRows();
    ASSERT_EQ(p.parameters().size(), rows.size());
    for (const ParameterRow& row : rows) {
        // The lookup goes by offset, so this test does not fix the order of the page's list. With
        // equal sizes and distinct offsets, finding every row also means that the page has no
        // others.
        const auto bound = std::find_if(p.parameters().begin(), p.parameters().end(),
                                        [&](const BoundParameter& b) { return b.offset == row.offset; });
        // A fatal check, since the iterator is dereferenced right below.
        ASSERT_NE(bound, p.parameters().end()) << row.offset;
        EXPECT_EQ(bound->readType, row.readType) << row.offset;
        EXPECT_EQ(bound->writeType, row.writeType) << row.offset;
        EXPECT_EQ(controlDescriptor(bound->control), row.descriptor) << row.offset;
        EXPECT_EQ(controlTag(bound->control), row.tag) << row.offset;
    }

    struct SelectorRow {
        QComboBox* combo;
        int entries;
        const char* placeholder;
        const char* first;
        const char* last;
    };
    const SelectorRow selectors[] = {
        {p.ComboTrig, 3, "not read", "CAM+CRANK", "CRANK only"},
        {p.ComboCamtype, 10, "not read", "Normal sync", "spare Sync9"},
        {p.comboCrankktype, 11, "not read", "Normal ", "spare_10"},
        {p.ComboCamEdge, 2, "not read", "Falling edge", "Rising edge"},
        {p.CombocrankEdge, 2, "not read", "Falling edge", "Rising edge"},
        {p.ComboMultispark, 6, "not read", "NOT used", "10 pulses"},
        {p.ComboIgnMode, 3, "Not read", "Seqventiaali", "Distributor"},
    };
    for (const SelectorRow& s : selectors) {
        const std::string name = s.combo->objectName().toStdString();
        ASSERT_EQ(s.combo->count(), s.entries) << name;
        EXPECT_EQ(s.combo->itemText(0), s.first) << name;
        EXPECT_EQ(s.combo->itemText(s.entries - 1), s.last) << name;
        EXPECT_EQ(s.combo->currentIndex(), -1) << name;
        EXPECT_EQ(s.combo->currentText(), s.placeholder) << name;
    }
    EXPECT_EQ(p.comboCrankktype->itemText(8), "Missing Tooth");
    EXPECT_EQ(p.ComboMultispark->toolTip(), "Fires small pulses after main spark. Works < 1000rpm.");

    const QStringList volts{"6volt", "8volt", "10volt", "12volt", "14volt", "16volt"};
    // The last six value boxes belong to the supply voltages, from box 27 for 6 volts to box 32
    // for 16 volts.
    for (int v = 0; v < 6; ++v)
        EXPECT_EQ(p.txtValue[size_t(27 + v)]->toolTip(), volts[v]);
    EXPECT_EQ(p.lbtext[0]->text(), "Cyl määrä");
    EXPECT_EQ(p.lbtext[5]->text(), "Syt Korj 1-> 0.1deg [12]");
    EXPECT_EQ(p.Label1[7]->text(), "Missing tooth deg");
    EXPECT_EQ(p.FrameTrig->title(), "Trigger");
    // isHidden looks at the frame's own state, whereas isVisible would also depend on its parents
    // being shown.
    EXPECT_FALSE(p.FrameMeas->isHidden()) << "the load shows the frame";
    EXPECT_EQ(p.btnReadIgn->text(), "read");
    EXPECT_EQ(p.btnWriteIgn->text(), "Write");
}

// The read, as the table gives it: the mode, each txtValue with its pause, then the trigger
// and the multispark in groups of three.
std::vector<std::string> expectedRead() {
    const std::vector<std::string> pause{sleepRow(40), "pump"};
    std::vector<std::string> t;
    // The ignition mode goes first and has no pause after it.
    addRows(t, readRows(7636, 1));
    for (int i = 0; i <= 32; ++i)
        addRows(t, readRows(7500 + 4 * i, 2), pause);
    // Multispark shares the first group with two trigger selectors. The last two angles end the
    // sequence without a pause, which completes 1 + 33 + 3 + 3 + 3 + 2 = 45 requests.
    addRows(t, readRows(7632, 1), readRows(1000, 2), readRows(1004, 2), pause);
    addRows(t, readRows(1008, 2), readRows(1012, 2), readRows(1016, 2), pause);
    addRows(t, readRows(1020, 2), readRows(1024, 2), readRows(1026, 2), pause);
    addRows(t, readRows(1028, 2), readRows(1030, 2));
    return t;
}

TEST_F(IgnitionPage, ReadAsksForFortyFiveParametersInItsOrderWithItsPauses) {
    expectReadRuns(
        page().btnReadIgn, [this] { return page().ReadAll(); }, expectedRead(),
        "Ignition Parameters reading DONE.", 45);
    EXPECT_EQ(pendingEEReads.size(), 2 * 45u) << "each read once per run";
}

// The answer of every parameter: txtValue(i) i + 1 (firing order and charge times count, the
// tenths boxes show i + 1 tenths), the trigger angles, and entry 1 of every selector.
Bytes ignitionAnswer(int offset, int size) {
    // Every box gets a different number, so two swapped boxes would be noticed. Offset 7508 is box
    // 2 and answers 3, which its tenths tag shows as 0.3.
    if (offset >= 7500 && offset <= 7628) return word((offset - 7500) / 4 + 1);
    switch (offset) {
    case 1020:
        return word(90);
    case 1024:
        return word(-10); // FF F6, shown as -10
    case 1026:
        return word(65535); // an unsigned word
    case 1028:
        return word(3);
    case 1030:
        return word(40000);
    }
    // What is left are the selectors: one byte for the mode and multispark, a word for the five
    // trigger selectors.
    return size == 1 ? Bytes{1} : word(1);
}

// The write of every answered value, in its order with its pauses, then code 16.
std::vector<std::string> expectedWrite() {
    const auto w = [](int offset, int size) { return writeRow(offset, ignitionAnswer(offset, size)); };
    const std::vector<std::string> pause{sleepRow(40), "pump"};
    // The groups at the end of the write pump first and then sleep for 50, the reverse of the
    // pause after each value box. The two must not be merged.
    const std::vector<std::string> groupPause{"pump", sleepRow(50)};
    std::vector<std::string> expected;
    addRows(expected, w(7636, 1));
    for (int i = 0; i <= 32; ++i)
        addRows(expected, w(7500 + 4 * i, 2), pause);
    // The write groups the trigger fields differently from the read: four, then three, then four
    // without a pause, with the code and the caption right after.
    addRows(expected, w(7632, 1), w(1000, 2), w(1004, 2), w(1008, 2), groupPause);
    addRows(expected, w(1012, 2), w(1016, 2), w(1020, 2), groupPause);
    addRows(expected, w(1024, 2), w(1026, 2), w(1028, 2), w(1030, 2), groupRow(16),
            "caption Ignition Parameters writing DONE. 14:05:09");
    return expected;
}

TEST_F(IgnitionPage, WriteSendsEveryAnsweredValueBackInItsOrderThenCode16) {
    page().ReadAll();
    answerPendingReads(ignitionAnswer);
    ASSERT_TRUE(pendingEEReads.empty());
    EXPECT_EQ(page().txtValue[2]->text(), "0.3");
    EXPECT_EQ(page().TextTrigDeg[1]->text(), "-10");
    EXPECT_EQ(page().TextTrigDeg[4]->text(), "65535");
    // The mode was answered with 1, and the selector shows the entry at that index.
    EXPECT_EQ(page().ComboIgnMode->currentText(), "Wasted Spark");
    // The stored image also records which control an offset belongs to, not just its value.
    EXPECT_EQ(eeImage[7500].descriptor, "frmVlk4IgnPar;TextBox;txtValue;0");

    expectRuns(
        page().btnWriteIgn, [this] { return page().WriteAll(); }, expectedWrite(), "IGN Write DONE.");
    EXPECT_TRUE(prompts.seen.empty()) << "nothing was skipped";
}

TEST_F(IgnitionPage, ASelectorTypedOverIsNotWrittenAndTheMessageNamesIt) {
    page().ReadAll();
    answerPendingReads(ignitionAnswer);
    typeOver(page().ComboIgnMode, "garbage");
    EXPECT_EQ(page().ComboIgnMode->currentText(), "garbage");
    EXPECT_EQ(page().ComboIgnMode->currentIndex(), 1) << "the list still has its entry underneath";

    std::vector<std::string> expected = expectedWrite();
    // This guards the removal below: the mode has to be the first row, or another value would be
    // dropped from the expectation.
    ASSERT_EQ(expected.front(), writeRow(7636, {1}));
    expected.erase(expected.begin());
    const QString message = skippedWritesText(1, {"Ignition Mode \"garbage\""});
    // The wording is spelled out in full here, so the other tests can compare with
    // skippedWritesText without repeating it.
    EXPECT_EQ(
        message,
        "1 parameter(s) not written: never read from the ECU (or its last read went unanswered), loaded "
        "from a file or edited, or empty.\r\nNo entry of the list chosen (the text typed is none of "
        "them): Ignition Mode \"garbage\"");
    // The trace starts only after the read has been answered, so it holds the rows of the write
    // alone.
    PageTrace trace(host.port, window());
    page().btnWriteIgn->click();
    EXPECT_EQ(trace.table(), expected);
    EXPECT_EQ(promptTexts(prompts), QStringList{message});
}

// Text typed exactly as another entry chooses that entry, Return pressed or not.
TEST_F(IgnitionPage, ASelectorTypedAsAnEntryIsWrittenAsThatEntry) {
    page().ReadAll();
    answerPendingReads(ignitionAnswer);
    ASSERT_EQ(page().ComboIgnMode->currentIndex(), 1);
    // The text is now "Distributor", entry 2, while the index still says 1. The write must go by
    // the text.
    typeOver(page().ComboIgnMode, page().ComboIgnMode->itemText(2));
    ASSERT_EQ(page().ComboIgnMode->currentIndex(), 1) << "no Return: the list's own entry is unchanged";

    std::vector<std::string> expected = expectedWrite();
    ASSERT_EQ(expected.front(), writeRow(7636, {1}));
    // Only the first row changes, from 1 to 2. The rest of the write is the same as without the
    // typing.
    expected.front() = writeRow(7636, {2});
    PageTrace trace(host.port, window());
    page().btnWriteIgn->click();
    EXPECT_EQ(trace.table(), expected);
    EXPECT_TRUE(prompts.seen.empty()) << "nothing skipped, so no message";
}

TEST_F(IgnitionPage, ANeverReadPageWritesNothingNotEvenItsCode) {
    EXPECT_EQ(page().WriteAll(), sequenceDone);
    EXPECT_TRUE(frames().empty());
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text, skippedWritesText(45));
    // The title reports the end of the sequence even when every value was skipped.
    EXPECT_EQ(window().windowTitle(), "IGN Write DONE. 14:05:09");

    // One selector chosen: that one and the code.
    page().ComboCamEdge->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt reserves for a choice made by the user.
    // Emitting it by hand makes the selector count as chosen.
    emit page().ComboCamEdge->activated(1);
    EXPECT_EQ(page().WriteAll(), sequenceDone);
    // 1012 is hex 03F4, sent low byte first, then the size 02 00 and the value 00 01 with its high
    // byte first.
    EXPECT_EQ(frames(), (std::vector<std::string>{"W F4 03 02 00 00 01", "u 10 00"}));
}

TEST_F(IgnitionPage, AValueOutsideItsRangeRefusesTheWholeWrite) {
    // A valid value beside the two bad ones. It must not go out while either of them stands, and
    // it is the only one sent at the end.
    typeInto(page().txtValue[0], "4");
    // 40000 is beyond 32767, the largest value of a signed two-byte number. The next box reaches
    // the same 40000 through its tenths tag.
    typeInto(page().txtValue[3], "40000");
    typeInto(page().txtValue[15], "4000"); // 40000 tenths
    // Listed in the order in which the write meets them: each pass reports one refusal, and box 15
    // gets its turn only after box 3 has been cleared.
    const std::pair<QLineEdit*, QString> refusals[] = {{page().txtValue[3], "Syt. järjestys [12]"},
                                                       {page().txtValue[15], "Syt Korj 1-> 0.1deg [12]"}};
    for (const auto& [refused, caption] : refusals) {
        prompts.seen.clear();
        // A marker title, so that a "DONE" written by mistake would be seen.
        window().setWindowTitle("x");
        EXPECT_NE(page().WriteAll(), sequenceDone);
        EXPECT_TRUE(frames().empty()) << "nothing sent, no code";
        EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the transfer has returned
        ASSERT_EQ(prompts.seen.size(), 1u);
        const QString message = prompts.seen[0].text;
        // Only the part that identifies the box is checked: the page, the caption and the text as
        // typed.
        EXPECT_TRUE(message.contains("Ignition: " + caption + " \"" + refused->text() + "\""))
            << message.toStdString();
        EXPECT_EQ(window().windowTitle(), "x") << "no DONE";
        // An empty box is skipped, not refused, so clearing it lets the next pass get further.
        refused->clear();
    }
    EXPECT_EQ(page().WriteAll(), sequenceDone);
    // 7500 is hex 1D4C. Only box 0 is left with a value, and the code goes along with it.
    EXPECT_EQ(frames(), (std::vector<std::string>{"W 4C 1D 02 00 00 04", "u 10 00"}));
}

} // namespace
