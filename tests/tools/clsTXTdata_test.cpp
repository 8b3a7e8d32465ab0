// The data-log store: loading logs into the table, reading cells, the replay, and how a load
// that cannot take the whole file ends.
#include "data/globals.h"
#include "platform/eventlog.h"
#include "support/datalog_rows.h"
#include "support/errors.h"
#include "support/files.h"
#include "support/program_state.h"
#include "support/separators.h"
#include "tools/clsTXTdata.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

using End = clsTXTdata::LoadOutcome::End;

// Fixture that writes bytes to a temporary file and loads them into a store. Unlike the plot
// tests' loader, load() does not check how the load ended, because many tests here expect it to
// stop early. Repeated loads go into the same store, which shows what a load resets and what it
// keeps.
template <class Base> class StoreTest : public Base {
  protected:
    // Loads bytes as a file's whole content.
    void load(const QByteArray& bytes) {
        const QString path = dir.filePath("log.txt");
        writeBytes(path, bytes);
        store.LoadFromFile(path);
    }
    // The texts of columns 0 to `last` of a row.
    QStringList row(int32_t r, int32_t last = 30) const {
        // Reads through TData, so the list holds the texts a caller sees: "0" for a cell that was
        // not filled.
        QStringList out;
        for (int32_t c = 0; c <= last; ++c)
            out << store.TData(c, r);
        return out;
    }

    ProgramStateGuard programState;
    QTemporaryDir dir;
    clsTXTdata store;
};

// Runs under both decimal separators, so numbers in the test files go through local() or replace
// the point themselves.
class LogStore : public StoreTest<SeparatorTest> {};
// Tests that do not depend on the decimal separator.
class LargeLog : public StoreTest<::testing::Test> {};

// Row 0 holds the column names, so the first line of a file is row 1. Cells beyond those listed
// for a row are not compared.
struct LoadCase {
    const char* name;
    QByteArray file; // "." stands for the system's decimal separator
    int32_t itemCount;
    std::map<int, QStringList> rows; // row -> its leading cells, "." as above
};

// Column 1 is stored divided by ten (6500 reads 650, 1 reads 0.1) and column 5 multiplied by a
// hundred (1.5 reads 150). Fields a line lacks read "0". A line in the writer's layout is cut by
// position instead of at blanks, so "x y" stays one cell and a blank cell reads "" and not "0".
TEST_P(LogStore, LinesBecomeRowsOfFields) {
    // Exactly ten characters fill a writer's cell completely and leave no blank before the next
    // one, so only a cut by position can separate the two.
    const QByteArray full = "1234567890";
    const LoadCase cases[] = {
        {"blanks separate fields, however many",
         "  12:00:00   6500  25    13.5 \r\n12:00:01 6600 25 13.6\r\n",
         2,
         {{1, {"12:00:00", "650", "25", "13.5", "0", "0"}}, {2, {"12:00:01", "660", "25", "13.6"}}}},
        {"a tab is field text", "12:00:00 100 a\tb c\n", 1, {{1, {"12:00:00", "10", "a\tb", "c"}}}},
        {"an empty line is a row of zeros",
         "12:00:00 100\r\n\r\n12:00:02 300\r\n",
         3,
         {{1, {"12:00:00", "10"}}, {2, {"0", "0", "0", "0", "0", "0", "0"}}, {3, {"12:00:02", "30"}}}},
        {"CR, LF and CRLF end lines; a last line needs no end",
         "a 1\rb 2\nc 3\r\nd 4",
         4,
         {{1, {"a", "0.1"}}, {2, {"b", "0.2"}}, {3, {"c", "0.3"}}, {4, {"d", "0.4"}}}},
        {"Windows-1252 text",
         "12:00:00 1 \xe4\xf6\x80\r\n",
         1,
         {{1, {"12:00:00", "0.1", QString::fromUtf8("äö€")}}}},
        {"an empty file", "", 0, {{1, {"0", "0", "0"}}}},
        {"a writer's line is cut at its ten-character cells",
         writerLine({"12:00:00", "6500", full, "x y", "", "1.5"}) + "\r\n",
         1,
         {{1, {"12:00:00", "650", full, "x y", "", "150", "", ""}}}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        load(QByteArray(c.file).replace('.', systemDecimalPoint().toLatin1()));
        EXPECT_EQ(store.ItemCount(), c.itemCount);
        EXPECT_EQ(store.lastLoad().end, End::Complete) << store.lastLoad().reason;
        for (const auto& [r, cells] : c.rows)
            for (qsizetype i = 0; i < cells.size(); ++i)
                EXPECT_EQ(store.TData(int32_t(i), r), local(cells[i])) << "row " << r << " column " << i;
    }
}

// The time and 30 numbers fill columns 0 to 30. The second line has one field more: it ends the
// load, leaves row 2 at zeros, and the valid third line is not loaded either.
TEST_P(LogStore, ThirtyOneFieldsLoadAndAThirtySecondEndsTheLoad) {
    QByteArray fields31 = "12:00:00";
    for (int c = 1; c <= 30; ++c)
        fields31 += " " + QByteArray::number(c);
    load(fields31 + "\r\n" + fields31 + " 31\r\n" + fields31 + "\r\n");
    EXPECT_EQ(store.ItemCount(), 1);
    EXPECT_EQ(store.TData(30, 1), "30");
    EXPECT_EQ(row(2), QStringList(31, "0")) << "the line that ended the load is not kept";
    EXPECT_EQ(store.lastLoad().end, End::Stopped);
    EXPECT_EQ(store.lastLoad().line, 2);
    EXPECT_TRUE(store.lastLoad().reason.contains("Line 2 has more than 31 fields"))
        << store.lastLoad().reason;
}

TEST_P(LogStore, AColumnOneOrFiveThatIsNoNumberEndsTheLoad) {
    // Columns 1 and 5 are the ones scaled while loading, so they have to be numbers in the
    // system's format. QByteArray::number writes a point under any locale, and exchanging it for
    // the other separator gives a text that is no number. The binary literal is split after \x7F
    // because a hex escape would otherwise take the E of "ELF" as a further digit.
    const struct {
        QByteArray badLine;
        const char* reason;
    } cases[] = {
        {"12:00:02 fast 1 1 1 2", "Line 3: column 1 \"fast\" is not a number"},
        {"12:00:02 100 1 1 1 high", "Line 3: column 5 \"high\" is not a number"},
        {"12:00:02 " + QByteArray::number(1.5).replace('.', otherSeparator().toLatin1()), "Line 3: column 1"},
        // A binary file's control characters are shown by their codes, its text as it is.
        {QByteArrayLiteral("12:00:02 \x7F"
                           "ELF\x02\x01\x01\x00\x1b\t\x81\xE4"),
         "Line 3: column 1 \"\\x7FELF\\x02\\x01\\x01\\x00\\x1B\\x09\\x81\u00e4\" is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // The bad line is the third of four: the two rows before it stay loaded, and the good line
        // after it must not appear.
        load("12:00:00 100 1 1 1 2\r\n12:00:01 200\r\n" + c.badLine + "\r\n12:00:03 300\r\n");
        EXPECT_EQ(store.ItemCount(), 2);
        EXPECT_EQ(store.TData(1, 2), "20");
        EXPECT_EQ(store.TData(1, 3), "0");
        EXPECT_EQ(store.lastLoad().end, End::Stopped);
        EXPECT_EQ(store.lastLoad().line, 3);
        EXPECT_TRUE(store.lastLoad().reason.startsWith(c.reason)) << store.lastLoad().reason;
    }
}

// A second's count is its rows less one, the repeats of the time. The first row of a new second
// takes the count of the second before, or 15 if that had no repeats; later rows raise the value
// once their own count is larger. In "a a b b b c c", a counts 1, so b reads 1, 1, 2, and c starts
// from 2.
TEST_P(LogStore, ColumnTwentyFourCountsTheRowsOfASecond) {
    const struct {
        const char* name;
        QByteArray file;
        QStringList counts;
    } cases[] = {
        {"three rows a second", "a 1\na 1\na 1\nb 1\nb 1\nb 1\n", {"15", "15", "15", "2", "2", "2"}},
        {"every row its own second", "a 1\nb 1\nc 1\nd 1\n", {"15", "15", "15", "15"}},
        {"the previous second's count, or this one's once larger",
         "a 1\na 1\nb 1\nb 1\nb 1\nc 1\nc 1\n",
         {"15", "15", "1", "1", "2", "2", "2"}},
        {"after a second of a single row", "a 1\na 1\nb 1\nc 1\nc 1\n", {"15", "15", "1", "15", "15"}},
        {"two empty lines are the same second", "a 1\na 1\n\n\n", {"15", "15", "1", "1"}},
        {"a time text is never the empty line's 0", "a 1\na 1\n\n0 1\n", {"15", "15", "1", "15"}},
        {"the first row is compared with the column's name", "Time 1\nTime 1\n", {"1", "2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.file);
        QStringList counts;
        for (int32_t r = 1; r <= store.ItemCount(); ++r)
            counts << store.TData(24, r);
        EXPECT_EQ(counts, c.counts);
    }
}

// Replay item i is column i + 1, with the scaling undone: 650 becomes 6500 and 101.3 becomes
// 1.013. The packet is copied even though the call returns false, which just says that this was
// the last row.
TEST_P(LogStore, ScaledColumnsReadBackScaledAndReplayUnscaled) {
    load(local("12:00:00 6500 80 25 13.5 1.013 45 0.98 3.2").toLatin1() + "\r\n");
    EXPECT_EQ(store.TData(1, 1), "650");
    EXPECT_EQ(store.TData(5, 1), local("101.3")) << "1.013 x 100 is 101.29999999999998";
    EXPECT_FALSE(store.getNextSimDataPacket());
    EXPECT_EQ(parameterTable[0].value, 6500);
    EXPECT_EQ(parameterTable[4].value, 1.013);
    EXPECT_EQ(parameterTable[1].value, 80);
    EXPECT_EQ(parameterTable[3].value, 13.5);
    EXPECT_EQ(parameterTable[6].value, 0.98);
    EXPECT_EQ(parameterTable[23].value, 0) << "item 23 is the line's own 24th field: it has none";
}

// Column 24 has two meanings: the table holds the same-second count there, while the replay's item
// 23 is the field the line itself had in that place. The store must keep both, here 15 and 5.02.
// Item 24 stays 0 although column 25 of the line holds 25.
TEST_P(LogStore, TheReplayGivesTheLogsOwnFiveVoltsNotTheSameSecondCount) {
    QStringList cells{"12:00:00", "900"};
    for (int c = 2; c <= 27; ++c)
        cells << QString::number(c);
    cells[24] = local("5.02");
    load(writerLine(cells) + "\r\n" + QByteArray("12:00:00 1000 2\r\n"));
    EXPECT_EQ(store.TData(24, 1), "15") << "the table keeps the replay's pace";
    EXPECT_EQ(store.getSimSpeed(), 15);
    EXPECT_TRUE(store.getNextSimDataPacket());
    EXPECT_EQ(parameterTable[23].value, 5.02);
    EXPECT_EQ(parameterTable[22].value, 23);
    EXPECT_EQ(parameterTable[24].value, 0) << "items from 24 on are not replayed";
    EXPECT_EQ(store.getSimSpeed(), 15);
    EXPECT_FALSE(store.getNextSimDataPacket());
    EXPECT_EQ(parameterTable[23].value, 0) << "the second line has no 24th field";
}

// The copy spans 31 columns of positions 0 to 100000. Its values keep their kinds: the scaled
// columns and the count are numbers, other fields are text, unfilled cells are the number 0 and
// the name of an unnamed column is empty.
TEST_P(LogStore, DataIsACopyOfTheWholeTable) {
    load(local("12:00:00 6500 80 25 13.5 1.013").toLatin1() + "\r\n12:00:00 6600 81\r\n");
    const trendArray data = store.Data();
    ASSERT_EQ(data.size(), 31u);
    for (const TrendTrace& column : data)
        ASSERT_EQ(column.size(), 100001u);
    // The rows are the names, the two loaded ones, the first unfilled one and the last of the
    // table.
    for (int32_t c = 0; c <= 30; ++c)
        for (int32_t r : {0, 1, 2, 3, 100000})
            EXPECT_EQ(data[size_t(c)].text(r), store.TData(c, r)) << c << "," << r;
    EXPECT_EQ(data[3].at(0), Value("Tair"));
    EXPECT_EQ(data[1].at(1), Value(650.0));
    EXPECT_EQ(data[3].at(1), Value("25"));
    EXPECT_EQ(data[24].at(2), Value(15.0)) << "the same-second count";
    EXPECT_EQ(data[4].at(3), Value(0));
    EXPECT_TRUE(data[25].at(0).isEmpty());

    trendArray viaTrendData;
    store.getTrendData(viaTrendData, true, 0, 0);
    ASSERT_EQ(viaTrendData.size(), data.size());
    EXPECT_EQ(viaTrendData[5].at(1), data[5].at(1));
}

// The place counts from 1. The call for the last row still copies it, returns false and sets the
// place back to 1, so a caller that ignores the result replays the log again.
TEST_P(LogStore, ReplayCopiesEveryRowInOrderThenStartsAgain) {
    load("a 10 1\nb 20 2\nc 30 3\n");
    const double rpm[] = {10, 20, 30};
    const bool more[] = {true, true, false};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(store.currentSimPlace(), i + 1);
        EXPECT_EQ(store.getSimSpeed(), 15);
        EXPECT_EQ(store.getNextSimDataPacket(), more[i]) << i;
        EXPECT_EQ(parameterTable[0].value, rpm[i]);
        EXPECT_EQ(parameterTable[1].value, i + 1);
    }
    EXPECT_EQ(store.currentSimPlace(), 1);

    // Item 30 lies outside the replayed items 0 to 23 and must keep its 7, while item 0 is
    // overwritten with the zero of an empty row.
    parameterTable[30].value = 7;
    load("");
    parameterTable[0].value = 5;
    EXPECT_FALSE(store.getNextSimDataPacket()) << "no rows: row 1 of zeros";
    EXPECT_EQ(parameterTable[0].value, 0);
    EXPECT_EQ(parameterTable[30].value, 7) << "items above 23 stay";
    EXPECT_EQ(store.currentSimPlace(), 1);
    EXPECT_EQ(store.getSimSpeed(), 0);
}

TEST_P(LogStore, AReplayCellThatIsNoNumberGivesItsLeadingNumber) {
    const QByteArray other = QByteArray(1, otherSeparator().toLatin1());
    // Column 5 must be a valid number or the load would end at this line, which is why 2.5 is
    // written in the system's format. The odd texts stand in columns that are not checked while
    // loading.
    load("a 10 12abc x -3e2 " + local("2.5").toLatin1() + " 1" + other + "5 " +
         local("-1.2345678E").toLatin1() + "\n");
    store.getNextSimDataPacket();
    EXPECT_EQ(parameterTable[1].value, 12);
    EXPECT_EQ(parameterTable[2].value, 0);
    EXPECT_EQ(parameterTable[3].value, -300);
    EXPECT_EQ(parameterTable[4].value, 2.5);
    // "1,5" is no number under "."; "1.5" under "," reads as its leading number.
    EXPECT_EQ(parameterTable[5].value, systemDecimalPoint() == '.' ? 1 : 1.5);
    // A value the logger's cell cut inside its exponent keeps its digits.
    EXPECT_DOUBLE_EQ(parameterTable[6].value, -1.2345678);
}

// Subscripts may be numbers or texts. "24abc" gives column 24 and 0.4 rounds to row 0.
TEST_P(LogStore, CellsOutsideTheTableAreSubscriptErrors) {
    load("a 10\n");
    EXPECT_EQ(store.TData("3", "0"), "Tair");
    EXPECT_EQ(store.TData(Value("24abc"), Value(0.4)), "updatespeed") << "leading number, rounded";
    EXPECT_EQ(store.TData(25, 0), "") << "unnamed columns";
    EXPECT_EQ(store.TData(30, 100000), "0");
    EXPECT_EQ(row(0, 24).join(","),
              "Time,RPM,Twater,Tair,Voltage,MAP,Throttle,Lambda,InjTime,idlePID1,BoostPID2,"
              "K-type,IgnAdv,T1,T2,T3,T4,V1,V2,V3,V4,Accel,Kartta,Debug,updatespeed");
    // One step past each of the four edges: valid columns are 0 to 30 and valid rows 0 to 100000.
    for (const auto& [c, r] :
         std::initializer_list<std::pair<int, int>>{{31, 1}, {-1, 1}, {0, 100001}, {0, -1}})
        EXPECT_EQ(errorNumberOf([&] { store.TData(c, r); }), 9) << c << "," << r;
    // 3e10 does not fit in 32 bits, so the conversion fails with an overflow before the bounds are
    // looked at.
    EXPECT_EQ(errorNumberOf([&] { store.TData(Value(3e10), Value(1)); }), 6);
}

// A full table ends the load as Cut, not as Stopped, and names the first line that did not fit.
// Row 100000 comes from i = 99999, whose speed 9990 is stored as 999.
TEST_F(LargeLog, OverAHundredThousandLinesTheFirstHundredThousandLoad) {
    QByteArray file;
    for (int i = 0; i < 100001; ++i)
        file += "t" + QByteArray::number(i % 7) + " " + QByteArray::number(i % 1000 * 10) + "\n";
    load(file);
    EXPECT_EQ(store.ItemCount(), 100000);
    EXPECT_EQ(store.TData(1, 100000), "999");
    EXPECT_EQ(store.lastLoad().end, End::Cut);
    EXPECT_EQ(store.lastLoad().line, 100001);
    EXPECT_FALSE(store.lastLoad().reason.isEmpty());

    // Removes exactly the last line: the search backwards finds the "t" that starts it, and the
    // distance from there to the end includes its line break.
    file.chop(file.size() - file.lastIndexOf("t", file.size() - 2));
    load(file);
    EXPECT_EQ(store.ItemCount(), 100000) << "exactly 100,000 lines load whole";
    EXPECT_EQ(store.lastLoad().end, End::Complete);
}

// A failed open still empties the table, so rows of the previous log cannot be taken for the new
// one. For a folder the test accepts any outcome but Complete.
TEST_P(LogStore, AFileThatCannotBeOpenedLeavesNoRows) {
    load("a 10\nb 20\n");
    ASSERT_EQ(store.ItemCount(), 2);
    store.LoadFromFile(dir.filePath("missing.txt"));
    EXPECT_EQ(store.ItemCount(), 0);
    EXPECT_EQ(store.TData(1, 1), "0");
    EXPECT_EQ(store.lastLoad().end, End::NotOpened);
    EXPECT_EQ(store.lastLoad().reason, "File not found");
    store.LoadFromFile(dir.path());
    EXPECT_EQ(store.ItemCount(), 0) << "a folder";
    EXPECT_NE(store.lastLoad().end, End::Complete);
}

// Two packets move the place to 3. The shorter log does not reset it, so the next packet reads the
// unfilled row 3 and then wraps to 1.
TEST_P(LogStore, ALoadKeepsTheReplayPlace) {
    load("a 10\nb 20\nc 30\n");
    store.getNextSimDataPacket();
    store.getNextSimDataPacket();
    load("a 10\n");
    EXPECT_EQ(store.currentSimPlace(), 3);
    EXPECT_FALSE(store.getNextSimDataPacket()) << "row 3 is beyond the log: zeros, and back to 1";
    EXPECT_EQ(parameterTable[0].value, 0);
    EXPECT_EQ(store.currentSimPlace(), 1);
}

TEST_P(LogStore, WriterLogsLoadWhole) {
    const QByteArray log = writerLog(300, 16);
    load(log);
    EXPECT_EQ(store.ItemCount(), 300);
    EXPECT_EQ(store.lastLoad().end, End::Complete);
    const QList<QByteArray> lines = log.split('\n');
    for (int r : {1, 17, 300}) {
        // Lines end in CR LF, so splitting at LF leaves a CR to remove. Row r is list entry r - 1,
        // and column 27 starts at character 27 * 10 = 270.
        const QByteArray line = lines[r - 1].chopped(1);
        EXPECT_EQ(store.TData(0, r), QString(line.left(10)).trimmed());
        EXPECT_EQ(store.TData(27, r), QString(line.mid(270, 10)).trimmed());
        EXPECT_EQ(store.TData(28, r), "0");
    }
    // Row 17 opens the second second; the 16 rows before it are 15 repeats.
    EXPECT_EQ(store.TData(24, 17), "15") << "sixteen rows a second";
    EXPECT_EQ(store.TData(24, 40), "15");
}

// The third argument is the target trace and the fourth the log column, so column 1 lands in trace
// 3 with its name at position 0 and its rows from 1 on.
TEST_P(LogStore, TrendDataCopiesAColumnIntoATrace) {
    load("a 10 5\nb 20 x\n");
    trendArray table = newTrendArray(5, 400);
    RecordingEventLog log;
    store.getTrendData(table, false, 3, 1);
    EXPECT_EQ(table[3][0], Value("RPM"));
    EXPECT_EQ(table[3][1], Value(1.0));
    EXPECT_EQ(table[3][2], Value(2.0));
    EXPECT_EQ(table[3][3], Value(0));
    store.getTrendData(table, false, 2, 2);
    EXPECT_EQ(table[2][2], Value("x"));
    EXPECT_TRUE(log.entries.isEmpty());

    // Three failures follow: column 31 does not exist, trace 6 is past the table's last trace 5,
    // and a trace of ten positions is too short. None is raised to the caller; each leaves the
    // same log entry, and the short trace keeps what was copied before the failure.
    store.getTrendData(table, false, 0, 31);
    store.getTrendData(table, false, 6, 1);
    trendArray shortTable = newTrendArray(0, 10);
    store.getTrendData(shortTable, false, 0, 1);
    EXPECT_EQ(shortTable[0][10], Value(0)) << "copied up to the trace's end";
    EXPECT_EQ(log.entries, QStringList(3, "error getTrendData:Subscript out of range"));

    // With true the whole table replaces the target, so an empty trendArray needs no sizing
    // beforehand.
    trendArray whole;
    store.getTrendData(whole, true, 0, 0);
    ASSERT_EQ(whole.size(), 31u);
    EXPECT_EQ(whole[0].size(), 100001u);
    EXPECT_EQ(whole[3][0], Value("Tair"));
    EXPECT_TRUE(whole[25][0].isEmpty());
    EXPECT_EQ(whole[2][2], Value("x"));
    EXPECT_EQ(whole[1][2], Value(2.0));
    EXPECT_EQ(whole[30][100000], Value(0));
}

INSTANTIATE_FOR_BOTH_SEPARATORS(LogStore);

} // namespace
