// The Injection page: its set-up parameters and five correction tables at 6000, the order and
// pauses of its read and write (the injector data after the per-cylinder fields on the read,
// before them on the write), and its progress captions.
#include "data/globals.h"
#include "link/binding.h"
#include "params/correctiontables.h"
#include "params/frmVlk4InjPar.h"
#include "params/page_trace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class InjectionPage : public ParameterPageTest {
  protected:
    frmVlk4InjPar& page() { return *window().fInjPar(); }
};

TEST_F(InjectionPage, ItsSetUpAndTablesAreThoseOfTheTable) {
    frmVlk4InjPar& p = page();
    struct Row {
        int offset, type;
        const char* descriptor;
        const char* tag;
    };
    // The single fields, which follow no regular pattern. The repeated ones are checked in loops
    // further down.
    std::vector<Row> rows{{5000, parByte, "frmVlk4InjPar;ComboBox;Combomode;0", ""},
                          {5004, parLongAlt, "frmVlk4InjPar;TextBox;txtValue;0", "0.001"},
                          {5032, parWord, "frmVlk4InjPar;TextBox;txtValue;1", "0.1"},
                          {5052, parWord, "frmVlk4InjPar;TextBox;txtInjSize;0", ""},
                          {5056, parWord, "frmVlk4InjPar;TextBox;txtFuelPressure;0", "0.01"},
                          {5060, parWord, "frmVlk4InjPar;TextBox;txtEngDisplacement;0", ""}};
    std::vector<QString> names; // keeps the descriptors of the rows below alive
    // The open times take places 0 to 5. After them each cylinder adds two names, so correction i
    // is at 6 + 2i and order i at 7 + 2i; for i = 3 these are 12 and 13.
    for (int i = 0; i < 6; ++i)
        names.push_back(QString("frmVlk4InjPar;TextBox;txtopenTime;%1").arg(i));
    for (int i = 0; i < 12; ++i) {
        names.push_back(QString("frmVlk4InjPar;TextBox;TextInjCor;%1").arg(i));
        names.push_back(QString("frmVlk4InjPar;TextBox;TextInjOrder;%1").arg(i));
    }
    // Looks a parameter up by offset and returns end() when the page has none there, so the order
    // of the list does not matter to this test.
    const auto find = [&](int offset) {
        return std::find_if(p.parameters().begin(), p.parameters().end(),
                            [&](const BoundParameter& b) { return b.offset == offset; });
    };
    // 6 single fields, 6 open times and 12 cylinders with two fields each make 36. The five tables
    // add 33 each.
    ASSERT_EQ(p.parameters().size(), 36u + 165u);
    for (const Row& row : rows) {
        const auto b = find(row.offset);
        ASSERT_NE(b, p.parameters().end()) << row.offset;
        EXPECT_EQ(b->readType, row.type) << row.offset;
        EXPECT_EQ(b->writeType, row.type) << row.offset;
        EXPECT_EQ(controlDescriptor(b->control), row.descriptor);
        EXPECT_EQ(controlTag(b->control), row.tag) << row.offset;
    }
    for (int i = 0; i < 6; ++i) {
        const auto b = find(5008 + 4 * i);
        EXPECT_EQ(b->writeType, parWord);
        EXPECT_EQ(controlDescriptor(b->control), names[size_t(i)]);
        EXPECT_EQ(controlTag(b->control), "0.001");
    }
    // Corrections run from 5100 to 5144 and orders from 5148 to 5192. The orders are single bytes
    // but still lie four apart.
    for (int i = 0; i < 12; ++i) {
        const auto cor = find(5100 + 4 * i), order = find(5148 + 4 * i);
        EXPECT_EQ(cor->writeType, parWord);
        EXPECT_EQ(controlDescriptor(cor->control), names[size_t(6 + 2 * i)]);
        EXPECT_EQ(controlTag(cor->control), "0.1");
        EXPECT_EQ(order->writeType, parByte);
        EXPECT_EQ(controlDescriptor(order->control), names[size_t(7 + 2 * i)]);
    }
    // The tables: x tags for tables 0, 1 and 4, value tags for table 1 only; units beside them.
    const char* const xTags[] = {"0.1", "0.1", "", "", "0.1"};
    const char* const valueTags[] = {"", "0.1", "", "", ""};
    const char* const units[] = {"us", "%", "%", "%", "us"};
    for (int t = 0; t < 5; ++t) {
        for (int j = 0; j < 16; ++j) {
            // For t = 1 and j = 2 the x is at 6108 and the value at 6110, and the value's box is
            // number 18.
            const auto x = find(6000 + 100 * t + 4 * j), value = find(6002 + 100 * t + 4 * j);
            EXPECT_EQ(x->readType, parInt);
            EXPECT_EQ(x->writeType, parWord);
            EXPECT_EQ(value->readType, parInt);
            EXPECT_EQ(controlDescriptor(value->control),
                      QString("frmVlk4InjPar;TextBox;TextCorMap;%1").arg(16 * t + j));
            EXPECT_EQ(controlTag(x->control), xTags[t]) << t;
            EXPECT_EQ(controlTag(value->control), valueTags[t]) << t;
        }
        EXPECT_EQ(controlDescriptor(find(6080 + 100 * t)->control),
                  QString("frmVlk4InjPar;CheckBox;CheckCorMap;%1").arg(t));
        // On this page each table has a unit label, so Label3 holds one entry per table.
        EXPECT_EQ(p.tables->Label3.at(size_t(t))->text(), units[t]);
    }

    ASSERT_EQ(p.Combomode->count(), 3);
    // The trailing spaces belong to the entries and have to match.
    EXPECT_EQ(p.Combomode->itemText(0), "Seqvential ");
    EXPECT_EQ(p.Combomode->itemText(1), "Wasted spark ");
    EXPECT_EQ(p.Combomode->itemText(2), "Simultanous ");
    EXPECT_EQ(p.Combomode->currentIndex(), -1);
    EXPECT_EQ(p.Combomode->currentText(), "not read");
    EXPECT_EQ(p.Label1[2]->text(), "Enine Displacement");
    EXPECT_EQ(p.FrameInjection->title(), "Injection");
    EXPECT_FALSE(p.FrameInjection->isHidden());
}

TEST_F(InjectionPage, ReadWaitsWithoutPumpingAfterTheModeAndReadsTheInjectorDataLast) {
    const std::vector<std::string> pause{sleepRow(30), "pump"};
    std::vector<std::string> expected;
    // After the mode there is a sleep but no pump, and after the third field a pump but no sleep.
    // Neither is the usual pair, so they are written out.
    addRows(expected, readRows(5000, 1), sleepRow(30), readRows(5004, 4), readRows(5032, 2), "pump");
    for (int i = 0; i < 6; ++i)
        addRows(expected, readRows(5008 + 4 * i, 2), pause);
    for (int i = 0; i < 12; ++i)
        addRows(expected, readRows(5100 + 4 * i, 2), pause);
    for (int i = 0; i < 12; ++i)
        addRows(expected, readRows(5148 + 4 * i, 1), pause);
    // The injector data comes only after both per-cylinder runs, and its pause pumps before it
    // sleeps.
    addRows(expected, readRows(5052, 2), readRows(5056, 2), readRows(5060, 2), "pump", sleepRow(50));
    addRows(expected, correctionTableRows(6000, "Injection Parameters reading. ", 30, readRows));
    // 201 is 36 set-up parameters plus 165 from the tables. The button and ReadAll are each run
    // once against these rows.
    expectReadRuns(
        page().Command1, [this] { return page().ReadAll(); }, expected, "Injection Parameters reading DONE.",
        201);
    EXPECT_EQ(pendingEEReads.size(), 2 * 201u) << "each read once per run";
}

// Answers: the set-up by offset, point j of table t x 10j and value -(16t + j), table 4 in use.
Bytes injectionAnswer(int offset, int size) {
    // The only four-byte field, answered before the general cases. With its 0.001 tag the 2500
    // shows as 2.5.
    if (offset == 5004) return {0, 0, 0x09, 0xC4}; // 2500 ms: "2.5"
    // The tables are decoded as on a grid of 100 bytes: offset 6106 is table 1, point 1, and
    // answers -17. The switch at 6480 is the only one answered as ticked.
    if (offset >= 6000) {
        if (size == 1) return {uint8_t(offset == 6480)};
        const int table = (offset - 6000) / 100, j = (offset - 6000) % 100 / 4;
        return (offset - 6000) % 4 == 0 ? word(10 * j) : word(-(16 * table + j));
    }
    // This has to come before the next line, which takes any other one-byte field for an injector
    // order and counts from 5148.
    if (offset == 5000) return {2};
    if (size == 1) return {uint8_t((offset - 5148) / 4 + 1)}; // injector order 1..12
    // Each two-byte field gets its own number, 1032 for offset 5032 and so on, so fields that
    // changed places would not pass.
    return word(offset - 4000);
}

TEST_F(InjectionPage, WriteSendsTheInjectorDataBeforeThePerCylinderFieldsThenCode8) {
    page().ReadAll();
    answerPendingReads(injectionAnswer);
    ASSERT_TRUE(pendingEEReads.empty());
    EXPECT_EQ(page().Combomode->currentText(), "Simultanous ");
    // Box 17 is in table 1, the only one with tenths for its values, so -17 shows as -1.7. Box 33
    // is in table 2 and shows its number unscaled.
    EXPECT_EQ(page().tables->TextCorMap[17]->text(), "-1.7");
    EXPECT_EQ(page().tables->TextCorMap[33]->text(), "-33");
    // The image holds the raw answer, 5052 - 4000.
    EXPECT_EQ(eeImage[5052].value, Value(1052));

    const auto w = [](int offset, int size) {
        return std::vector<std::string>{writeRow(offset, injectionAnswer(offset, size))};
    };
    // The write sleeps 25 where the read sleeps 30.
    const std::vector<std::string> pause{sleepRow(25), "pump"};
    std::vector<std::string> expected;
    // The mode and the next two fields go out back to back, without the sleep and pump that the
    // read has here.
    addRows(expected, w(5000, 1), w(5004, 4), w(5032, 2));
    for (int i = 0; i < 6; ++i)
        addRows(expected, w(5008 + 4 * i, 2), pause);
    // The injector data follows the open times directly and has no pause of its own. On the read
    // it comes after the cylinder fields.
    addRows(expected, w(5052, 2), w(5056, 2), w(5060, 2));
    for (int i = 0; i < 12; ++i)
        addRows(expected, w(5100 + 4 * i, 2), pause);
    for (int i = 0; i < 12; ++i)
        addRows(expected, w(5148 + 4 * i, 1), pause);
    // Code 8 is sent once, after the last table, and the closing caption follows it.
    addRows(expected, correctionTableRows(6000, "Injection Parameters sending. ", 25, w), groupRow(8),
            "caption Injection Parameters saved. 14:05:09");
    expectRuns(
        page().Command2, [this] { return page().WriteAll(); }, expected, "Injection Write DONE.");
    EXPECT_TRUE(prompts.seen.empty());
}

TEST_F(InjectionPage, ANeverReadPageSendsNothingNotEvenTheSwitchesOrItsCode) {
    EXPECT_EQ(page().WriteAll(), sequenceDone);
    EXPECT_TRUE(frames().empty());
    // All 201 parameters count as skipped, the five unticked switches among them.
    EXPECT_EQ(prompts.seen.at(0).text, skippedWritesText(201));

    page().tables->CheckCorMap[4]->click();
    EXPECT_EQ(page().WriteAll(), sequenceDone);
    // 6480 is hex 1950, sent low byte first, then the size 01 00 and the value 01. One known
    // switch is enough for code 8 to follow.
    EXPECT_EQ(frames(), (std::vector<std::string>{"W 50 19 01 00 01", "u 08 00"}));
}

} // namespace
