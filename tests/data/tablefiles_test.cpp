// Table files: one element per line, the highest element not written, read back from index 1.
#include "basic/printlist.h"
#include "data/tablefiles.h"
#include "platform/prompts.h"
#include "support/files.h"
#include "support/separators.h"

#include <QTemporaryDir>
#include <array>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Saves tables to files in a temporary folder and compares either the exact bytes or what the
// loader reads back. Element i goes out as line i + 1 and line n is loaded to index n, so a round
// trip moves each written element up by one and leaves index 0 of the target alone. One suite runs
// under both decimal separators. The other runs once, on hand-written bytes, save failures and the
// size limit. Messages raised during a test collect in prompts.seen, so an empty list there means
// the call was silent.
class TableFileTest : public SeparatorTest {
  protected:
    // A fatal failure here keeps the test body from running, so no case works without its folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name = "table.lam") const { return dir.filePath(name); }
    QTemporaryDir dir;
    ScriptedPrompts prompts;
};

TEST_P(TableFileTest, ValueTableGoldenBytes) {
    // Numbers get a sign column (space or minus) and a trailing space, while text goes out bare,
    // so "AFR 14.7" keeps its dot under either separator. Value() and Value("") both give an empty
    // line.
    const std::vector<Value> table = {5, -5, 14.7, Value("AFR 14.7"), Value(), 1.5f, 0, -0.25, Value(""), 99};
    saveValueTable(path(), table);
    const QByteArray expected = QByteArray(" 5 \r\n"
                                           "-5 \r\n"
                                           " 14") +
                                local(".").toLatin1() +
                                "7 \r\n"
                                "AFR 14.7\r\n"
                                "\r\n"
                                " 1" +
                                local(".").toLatin1() +
                                "5 \r\n"
                                " 0 \r\n"
                                "-0" +
                                local(".").toLatin1() +
                                "25 \r\n"
                                "\r\n"; // the last element, 99, is not written
    EXPECT_EQ(fileBytes(path()), expected);
    EXPECT_TRUE(prompts.seen.empty());
}

TEST_P(TableFileTest, ByteTableGoldenBytes) {
    // Bytes must go out as unsigned decimal text: 10 is the digits "10", not a line feed, and 255
    // does not turn negative.
    const std::array<uint8_t, 5> table = {7, 0, 255, 10, 42};
    saveByteTable(path(), table);
    EXPECT_EQ(fileBytes(path()), QByteArray(" 7 \r\n 0 \r\n 255 \r\n 10 \r\n"));
}

TEST_P(TableFileTest, ASingleElementOrNoneGivesAnEmptyFile) {
    const std::array<Value, 1> one = {Value(3)};
    saveValueTable(path("one"), one);
    EXPECT_EQ(fileBytes(path("one")), QByteArray());
    // An empty span has no highest element to leave out, so the size less one must not wrap
    // around.
    saveByteTable(path("none"), std::span<const uint8_t>());
    EXPECT_EQ(fileBytes(path("none")), QByteArray());
    EXPECT_TRUE(prompts.seen.empty());
}

// Cells 0 .. 319 of a 0 .. 320 array come back at 1 .. 320; index 0 is never filled.
TEST_P(TableFileTest, Cells0To320AreWrittenAs320LinesAndReadBackShiftedByOne) {
    std::vector<Value> cells(321);
    // Every third cell steps by 1.5 from -20 (cell 3 holds -18.5, cell 42 holds 1), which mixes
    // negatives and fractions with the whole numbers between them.
    for (int c = 0; c < 320; ++c)
        cells[c] = c % 3 == 0 ? Value(c * 0.5 - 20) : Value(c);
    // No other cell's text can contain these digits, so finding them in the file would mean that
    // the last element was written.
    cells[320] = 12345;
    saveValueTable(path(), cells);
    ASSERT_TRUE(prompts.seen.empty());
    const QByteArray bytes = fileBytes(path());
    EXPECT_EQ(bytes.count("\r\n"), 320);
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_FALSE(bytes.contains("12345"));

    // The filler tells an index that was never assigned from one that was given an empty line.
    std::vector<QString> back(321, QStringLiteral("untouched"));
    loadLineTable(path(), back);
    EXPECT_EQ(back[0], "untouched");
    for (int c = 0; c < 320; ++c) {
        SCOPED_TRACE(c);
        const QString line = back[c + 1];
        if (c % 3 == 0) {
            const double v = c * 0.5 - 20;
            ASSERT_EQ(line, printItem(v));
            EXPECT_EQ(localeNumber(line.trimmed()), v); // the system's own separator reads back
        } else {
            ASSERT_EQ(line, " " + QString::number(c) + " ");
        }
    }
}

TEST_P(TableFileTest, NegativesKeepTheirSignInTheFirstCharacter) {
    // The closing 0 is there to be the element left out, so that both 14.7 values reach the file.
    const std::vector<Value> table = {-14.7, 14.7, 0};
    saveValueTable(path(), table);
    std::array<QString, 3> back;
    loadLineTable(path(), back);
    // The loader keeps the padding: the first character is the sign column and the trailing space
    // stays.
    EXPECT_EQ(back[1], local("-14.7 "));
    EXPECT_EQ(back[2], local(" 14.7 "));
}

INSTANTIATE_FOR_BOTH_SEPARATORS(TableFileTest);

class LineTableTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name = "t.lam") const { return dir.filePath(name); }
    QTemporaryDir dir;
    ScriptedPrompts prompts;
};

TEST_F(LineTableTest, ReadsLinesOfEveryLineEndKindFromIndexOne) {
    // In expected, "-" is an index the loader did not touch and "" is an empty line it read. In
    // the first case the blank third line therefore gives "" at index 3, and each CR LF pair
    // counts as one line end.
    const struct {
        const char* name;
        QByteArray bytes;
        std::vector<QString> expected; // indexes 0 .. 4
    } cases[] = {
        {"crlf", "a\r\nbb\r\n\r\nd\r\n", {"-", "a", "bb", "", "d"}},
        {"last line without line end", "a\r\nb", {"-", "a", "b", "-", "-"}},
        {"one character without line end", "x", {"-", "x", "-", "-", "-"}},
        {"cr only", "1\r2\r", {"-", "1", "2", "-", "-"}},
        {"lf only", "1\n2\n3", {"-", "1", "2", "3", "-"}},
        {"empty file", "", {"-", "-", "-", "-", "-"}},
        {"windows-1252", "\x80 \xe4\r\n", {"-", QString::fromUtf8("€ ä"), "-", "-", "-"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path(), c.bytes);
        // A new table for each case, so that lines from the case before cannot pass as read.
        std::vector<QString> table(5, QStringLiteral("-"));
        loadLineTable(path(), table);
        EXPECT_EQ(table, c.expected);
    }
    EXPECT_TRUE(prompts.seen.empty());
}

TEST_F(LineTableTest, MoreLinesThanTheTableHoldsStopSilently) {
    writeBytes(path(), "1\r\n2\r\n3\r\n4\r\n5\r\n");
    std::array<QString, 4> table = {"zero", "", "", ""}; // indexes 0 .. 3
    loadLineTable(path(), table);
    EXPECT_EQ(table, (std::array<QString, 4>{"zero", "1", "2", "3"}));
    EXPECT_TRUE(prompts.seen.empty());
}

TEST_F(LineTableTest, AMissingFileLeavesTheTableUnchangedAndShowsNothing) {
    std::array<QString, 3> table = {"a", "b", "c"};
    loadLineTable(path("missing.lam"), table);
    loadLineTable(dir.path(), table); // a folder is not a file either
    EXPECT_EQ(table, (std::array<QString, 3>{"a", "b", "c"}));
    EXPECT_TRUE(prompts.seen.empty());
}

TEST_F(LineTableTest, AFailedWriteKeepsTheOldFileAndSaysWhy) {
    writeBytes(path(), "old\r\n");
    // 199 lines of 10 bytes each, 1990 in all, are meant to run into the limit part-way through
    // the save.
    std::vector<Value> big(200, Value(123456));
    {
        FileSizeLimit limit(16);
        saveValueTable(path(), big);
    }
    EXPECT_EQ(fileBytes(path()), QByteArray("old\r\n"));
    // Fatal, because the next lines index into the list. Messages add up over the test, so the
    // second failure is looked for at seen[1].
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_TRUE(isFileErrorText(prompts.seen[0].text, "tablesave")) << prompts.seen[0].text;
    EXPECT_EQ(prompts.seen[0].buttons, MsgButtons::OK);

    saveByteTable(dir.filePath("no/such/folder/t.lam"), std::array<uint8_t, 3>{1, 2, 3});
    ASSERT_EQ(prompts.seen.size(), 2u);
    EXPECT_TRUE(isFileErrorText(prompts.seen[1].text, "tablesave")) << prompts.seen[1].text;
}

TEST_F(LineTableTest, ATableBeyondTheSixteenBitCounterIsRefusedWhole) {
    writeBytes(path(), "old\r\n");
    // One element over the maximum. The old bytes checked below show that the refusal leaves the
    // existing file as it was.
    std::vector<uint8_t> tooBig(tableFileMaxElements + 1, 1);
    saveByteTable(path(), tooBig);
    EXPECT_EQ(fileBytes(path()), QByteArray("old\r\n"));
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text, "Error tablesave: Overflow6");

    // The largest table the counter allows is written whole (its last element left out).
    std::vector<uint8_t> largest(tableFileMaxElements, 2);
    saveByteTable(path(), largest);
    // Still the one message from the refusal above, so this save raised none.
    EXPECT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(fileBytes(path()).count("\r\n"), tableFileMaxElements - 1);
}

} // namespace
