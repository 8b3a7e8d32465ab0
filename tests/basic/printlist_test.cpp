/*
 * Checks how lines of printed items are put together. Each number takes a place for its sign, its
 * digits and one blank, while text goes in unchanged. A PrintLine collects items in call order and
 * counts columns from its start, label included, so the gap that a zone jump makes depends on
 * everything added before it. Fixed cells are filled up or cut to their width instead.
 */
#include "basic/printlist.h"
#include "support/separators.h"

#include <array>
#include <numeric>
#include <vector>

namespace {

class PrintListTest : public SeparatorTest {};
INSTANTIATE_FOR_BOTH_SEPARATORS(PrintListTest);

TEST_P(PrintListTest, NumberItemIsSignDigitsAndOneBlank) {
    EXPECT_EQ(printItem(5.0), " 5 ");
    EXPECT_EQ(printItem(-5.0), "-5 ");
    EXPECT_EQ(printItem(0.0), " 0 ");
    EXPECT_EQ(printItem(-0.0), " 0 ");
    EXPECT_EQ(printItem(1.5), local(" 1.5 "));
    EXPECT_EQ(printItem(-0.25), local("-0.25 "));
    EXPECT_EQ(printItem(1e16), " 1E+16 ");
    EXPECT_EQ(printItem(1.1f), local(" 1.1 "));
    EXPECT_EQ(printItem(qint64(-32768)), "-32768 ");

    // The blank after a number and the sign place of the next one add up to two blanks between
    // positive numbers, but only one before a negative.
    EXPECT_EQ(PrintLine().addNumber(1).addNumber(2).addNumber(-3).text(), " 1  2 -3 ");
    EXPECT_EQ(PrintLine().addNumber(2.5).addText("x").addNumber(1.1f).text(), local(" 2.5 x 1.1 "));
}

TEST_P(PrintListTest, ValuesAsItems) {
    EXPECT_EQ(PrintLine().addValue(Value(std::uint8_t(7))).text(), " 7 ");
    EXPECT_EQ(PrintLine().addValue(Value(-2.5)).text(), local("-2.5 "));
    EXPECT_EQ(PrintLine().addValue(Value(1.1f)).text(), local(" 1.1 "));
    EXPECT_EQ(PrintLine().addValue(Value("a b")).text(), "a b");
    // An empty value adds nothing, not even a blank, and a truth value goes in as a bare word.
    EXPECT_EQ(PrintLine().addValue(Value()).text(), "");
    EXPECT_EQ(PrintLine().addValue(Value(true)).text(), "True");
}

TEST(PrintZones, NextZoneStartsStrictlyAfterTheCurrentColumn) {
    // Zones are 14 columns wide and counted from 0. Column 13 moves on to 14, but 14 already is a
    // zone start and moves on to 28, so a jump adds at least one blank.
    const struct {
        int length, column;
    } cases[] = {{0, 14}, {1, 14}, {13, 14}, {14, 28}, {15, 28}, {27, 28}, {28, 42}, {126, 140}};
    for (const auto& c : cases) {
        PrintLine line(QString(c.length, 'x'));
        line.nextZone();
        EXPECT_EQ(line.column(), c.column) << c.length;
        EXPECT_EQ(line.text(), QString(c.length, 'x') + QString(c.column - c.length, ' '));
    }
}

TEST(PrintRows, RowOf32HasAZoneGapAfterItsTwentyFourthItem) {
    std::vector<int> row(32);
    std::iota(row.begin(), row.end(), 100);
    const QString text = PrintLine().addRow(row).text();
    // Twenty-four items of five characters make 120, six blanks lead to the zone start at 126, and
    // eight more items add 40.
    ASSERT_EQ(text.size(), 166);
    EXPECT_EQ(text.left(10), " 100  101 ");
    EXPECT_EQ(text.mid(115, 5), " 123 ");
    EXPECT_EQ(text.mid(120, 6), QString(6, ' ')); // up to the 127th character, a zone start
    EXPECT_EQ(text.mid(126, 5), " 124 ");
    EXPECT_TRUE(text.endsWith(" 131 "));

    // The label counts as part of the line.
    std::vector<double> axis(32, 1000);
    const QString labelled = PrintLine("#SECTORX;").addRow(axis).text();
    // The label's 9 characters and 24 items of 6 end at column 153, one short of the zone start at
    // 154, so the gap is a single blank.
    EXPECT_EQ(labelled.size(), 9 + 24 * 6 + 1 + 8 * 6);
    EXPECT_EQ(labelled.mid(153, 7), "  1000 ");

    // Twenty-four items ending exactly at a zone start get a whole zone.
    const QString atZone = PrintLine().addRow(std::vector<qint64>(32, 10000)).text();
    // 24 items of 7 end at 168, which is 12 times 14. The fifteenth blank is the sign place of the
    // next item.
    EXPECT_EQ(atZone.mid(24 * 7, 15), QString(14, ' ') + ' ');
    EXPECT_EQ(atZone.size(), 24 * 7 + 14 + 8 * 7);
}

TEST(PrintRows, OtherRowLengthsHaveNoGap) {
    std::vector<int> sixteen(16);
    std::iota(sixteen.begin(), sixteen.end(), 0);
    EXPECT_EQ(PrintLine().addRow(sixteen).text().size(), 54); // ten items of 3, six of 4
    for (int length : {9, 20, 24, 31, 33}) {
        EXPECT_EQ(PrintLine().addRow(std::vector<int>(length, 100)).text(), QString(" 100 ").repeated(length))
            << length;
    }
    const std::array<float, 2> singles{1.5f, -2.0f};
    SCOPED_TRACE("singles");
    // This test does not run for both separators, so it sets the dot locale itself before printing
    // 1.5.
    ScopedSystemLocale dot(dotLocale());
    EXPECT_EQ(PrintLine().addRow(singles).text(), " 1.5 -2 ");
}

TEST(FixedCell, LeftAlignedPaddedOrCut) {
    const struct {
        const char* text;
        int width;
        const char* cell;
    } cases[] = {
        {"abc", 10, "abc       "},         {"1234567890", 10, "1234567890"},
        {"12345678901", 10, "1234567890"}, {"", 3, "   "},
        {"14:05:09", 10, "14:05:09  "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fixedCell(c.text, c.width), c.cell) << c.text;
}

} // namespace
