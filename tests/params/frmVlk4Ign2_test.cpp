// The Ign2 page: five correction tables of 16 points at 8500, their progress captions, and a
// write that sends only what is known.
#include "data/globals.h"
#include "link/binding.h"
#include "params/correctiontables.h"
#include "params/frmVlk4Ign2.h"
#include "params/page_trace.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class Ign2Page : public ParameterPageTest {
  protected:
    frmVlk4Ign2& page() { return *window().fIgnPar2(); }
};

TEST_F(Ign2Page, EachTableIsSixteenPointsAndASwitchAtItsRecord) {
    frmVlk4Ign2& p = page();
    // Five tables of 33 parameters: 16 points with an x and a value each, and one switch.
    ASSERT_EQ(p.parameters().size(), 165u);
    for (int t = 0; t < 5; ++t) {
        for (int j = 0; j < 16; ++j) {
            // The boxes are numbered straight through all the tables, so point 1 of table 1 is box
            // 17.
            const int n = 16 * t + j;
            // Within a table x and value alternate and the switch comes last. For t = 1 and j = 2
            // the x is parameter 37 at offset 8608 and its value is parameter 38 at 8610.
            const BoundParameter& x = p.parameters()[size_t(33 * t + 2 * j)];
            const BoundParameter& value = p.parameters()[size_t(33 * t + 2 * j + 1)];
            EXPECT_EQ(x.offset, 8500 + 100 * t + 4 * j);
            EXPECT_EQ(value.offset, 8502 + 100 * t + 4 * j);
            for (const BoundParameter* b : {&x, &value}) {
                // Points are read as parInt but written as parWord. The write test below shows
                // that a negative value still goes back with the bytes it came with.
                EXPECT_EQ(b->readType, parInt);
                EXPECT_EQ(b->writeType, parWord);
            }
            EXPECT_EQ(controlDescriptor(x.control), QString("frmVlk4Ign2;TextBox;TextCorSector;%1").arg(n));
            EXPECT_EQ(controlDescriptor(value.control), QString("frmVlk4Ign2;TextBox;TextCorMap;%1").arg(n));
            // Only the first two tables scale their x, while the values are in tenths in all five.
            EXPECT_EQ(controlTag(x.control), t < 2 ? "0.1" : "") << n;
            EXPECT_EQ(controlTag(value.control), "0.1") << n;
        }
        // The switch closes the table's block of 33, at 80 past the table's start and so beyond
        // the last value at 62.
        const BoundParameter& inUse = p.parameters()[size_t(33 * t + 32)];
        EXPECT_EQ(inUse.offset, 8580 + 100 * t);
        EXPECT_EQ(inUse.readType, parByte);
        EXPECT_EQ(inUse.writeType, parByte);
        EXPECT_EQ(controlDescriptor(inUse.control), QString("frmVlk4Ign2;CheckBox;CheckCorMap;%1").arg(t));
        EXPECT_EQ(p.tables->CheckCorMap[size_t(t)]->text(), "käytössä");
        EXPECT_FALSE(p.tables->CheckCorMap[size_t(t)]->isChecked());
    }
    const QStringList labels{"Moottorin lämpö", "Imuilman lämpö", "Ktype", "Knock", "Start Help"};
    for (int t = 0; t < 5; ++t)
        EXPECT_EQ(p.tables->Label2[size_t(t)]->text(), labels[t]);
    // An empty list is the rule for this page. The injection page uses the same kind of tables and
    // does fill Label3.
    EXPECT_TRUE(p.tables->Label3.empty()) << "the page shows no units";
    EXPECT_EQ(p.tables->title(), "Korjaustaulukot");
    EXPECT_EQ(p.Command1->text(), "Read");
    EXPECT_EQ(p.Command2->text(), "Write");
}

TEST_F(Ign2Page, ReadShowsItsProgressFromZeroToSeventyNine) {
    // The button and ReadAll are both run against the same rows, so the two ways in cannot drift
    // apart.
    expectReadRuns(
        page().Command1, [this] { return page().ReadAll(); },
        correctionTableRows(8500, "Ignition Parameters reading. ", 20, readRows),
        "Ignition Parameters reading DONE.", 165);
    // Two runs without an answer leave 330 requests pending.
    EXPECT_EQ(pendingEEReads.size(), 2 * 165u) << "each read once per run";
}

// Answers: point j of table t has x 10j and correction -(16t + j); table 2 is in use.
Bytes ign2Answer(int offset, int size) {
    // The switches are the only one-byte reads, and 8780 is the switch of table 2.
    if (size == 1) return {uint8_t(offset == 8780)};
    // Offset 8606 lies 106 past the start: table 1, and 6 / 4 gives point 1. The remainder of 106
    // by 4 is 2, so it is a value and answers -17. Offset 8604 divides evenly and answers the x,
    // 10.
    const int table = (offset - 8500) / 100, j = (offset - 8500) % 100 / 4;
    return (offset - 8500) % 4 == 0 ? word(10 * j) : word(-(16 * table + j));
}

TEST_F(Ign2Page, WriteSendsEveryPointBackThenCode16) {
    page().ReadAll();
    answerPendingReads(ign2Answer);
    // All answers must be in before the boxes are compared or written back.
    ASSERT_TRUE(pendingEEReads.empty());
    // Box 17 got -17 and x 10 and shows both in tenths. Box 33, point 1 of table 2, got the same x
    // but has no tag there, so it shows 10.
    EXPECT_EQ(page().tables->TextCorMap[17]->text(), "-1.7");
    EXPECT_EQ(page().tables->TextCorSector[17]->text(), "1");
    EXPECT_EQ(page().tables->TextCorSector[33]->text(), "10");
    EXPECT_TRUE(page().tables->CheckCorMap[2]->isChecked());

    // The expected bytes are the answers themselves, so any change on the way through the text
    // boxes would show up. The result is a vector because the row builder takes readRows in the
    // same place.
    const auto w = [](int offset, int size) {
        return std::vector<std::string>{writeRow(offset, ign2Answer(offset, size))};
    };
    std::vector<std::string> expected = correctionTableRows(8500, "Ignition Parameters sending. ", 20, w);
    // The code follows the last table and comes before the final caption. The time in the caption
    // is a fixed one.
    addRows(expected, groupRow(16), "caption Ignition Parameters sending DONE. 14:05:09");
    expectRuns(
        page().Command2, [this] { return page().WriteAll(); }, expected, "IGN2 Write DONE.");
    EXPECT_TRUE(prompts.seen.empty());
}

TEST_F(Ign2Page, ANeverReadPageSendsOnlyTheSwitchTheUserTicked) {
    EXPECT_EQ(page().WriteAll(), sequenceDone);
    EXPECT_TRUE(frames().empty()) << "no switches, no code";
    EXPECT_EQ(prompts.seen.at(0).text, skippedWritesText(165));

    // The click ticks the switch and also counts as the user's edit, which is enough to make it
    // known.
    page().tables->CheckCorMap[2]->click();
    prompts.seen.clear();
    EXPECT_EQ(page().WriteAll(), sequenceDone);
    // 8780 is hex 224C and is sent low byte first, then the size 01 00 and the value 01. Code 16
    // follows as 10 00.
    EXPECT_EQ(frames(), (std::vector<std::string>{"W 4C 22 01 00 01", "u 10 00"}));
    // One fewer than before, because the ticked switch is no longer skipped.
    EXPECT_EQ(prompts.seen.at(0).text, skippedWritesText(164));
}

} // namespace
