// The firmware file check the flasher runs before it sends anything.
#include "flasher/srecordcheck.h"
#include "flasher_bench.h"
#include "support/files.h"
#include "support/fixtures.h"
#include "support/srecord_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Splits at LF and drops the one empty piece left after a final LF, so "a\nb\n" and "a\nb" both
// give two lines. A CR stays part of its line, and a blank line before the final LF stays in the
// list as an empty entry.
QList<QByteArray> lfLines(const QByteArray& text) {
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Puts the end after the last line too, so a case that needs an unterminated last line has to chop
// it off afterwards.
QByteArray joined(const QList<QByteArray>& lines, const QByteArray& end) {
    QByteArray text;
    for (const QByteArray& line : lines)
        text += line + end;
    return text;
}

// With two address bytes the data records are S1 and the end record is S9. The tests that spoil
// single lines start from this text, and the hand-written records among their cases are S1 as
// well.
QByteArray sixteenBitFile() {
    return srecCat(fixedFirmware(), 2, 0x1000);
}

// Takes srec_cat's own output as the reference: a checker that refuses any of these files would
// refuse good firmware. The returned lines must equal the text's lines with their ends removed.
TEST(SRecordCheck, FilesMadeBySrecCatAreGoodWithEveryAddressWidth) {
    for (int width : {2, 3, 4}) {
        SCOPED_TRACE(width);
        const QByteArray text = srecCat(fixedFirmware(), width, 0x1000);
        const QList<QByteArray> expected = lfLines(text);
        ASSERT_GT(expected.size(), 30);
        // The record type follows from the address width: 2, 3 and 4 bytes give data records S1,
        // S2 and S3.
        const char data = static_cast<char>('0' + width - 1);
        // End records run the other way: widths 2, 3 and 4 give S9, S8 and S7.
        const char end = static_cast<char>('0' + 11 - width);
        // Index 1 is the first data record, since index 0 holds the header.
        EXPECT_EQ(expected[1].at(1), data);
        EXPECT_EQ(expected.last().at(1), end);

        const SRecordCheck check = checkSRecords(text);
        EXPECT_TRUE(check.good()) << sRecordFaultText(check.fault).toStdString() << " line " << check.badLine;
        // Lines count from 1, so 0 says that no line is to blame.
        EXPECT_EQ(check.badLine, 0);
        EXPECT_EQ(check.lineCount(), expected.size());
        EXPECT_EQ(check.lines, expected);
    }
}

// The same records under different line ends must give one and the same list. CRLF has to pass as
// a single end: taken as two, it would put a blank line after each record, and a blank line is a
// fault.
TEST(SRecordCheck, LinesEndAtCrCrlfOrLfAndTheLastNeedsNone) {
    const QList<QByteArray> expected = lfLines(sixteenBitFile());
    ASSERT_FALSE(expected.isEmpty());
    const QByteArray lf = joined(expected, "\n");
    const QList<QByteArray> texts{joined(expected, "\r"), joined(expected, "\r\n"), lf.chopped(1),
                                  joined(expected, "\r\n").chopped(2),
                                  // ends mixed line by line
                                  expected[0] + "\r" + expected[1] + "\r\n" + joined(expected.mid(2), "\n")};
    for (const QByteArray& text : texts) {
        SCOPED_TRACE(text.right(20).toStdString());
        const SRecordCheck check = checkSRecords(text);
        EXPECT_TRUE(check.good());
        EXPECT_EQ(check.lines, expected);
    }
}

// One way to spoil one line of a good file. The spoil member is a plain function pointer, so the
// lambdas in the table must not capture anything; what they need comes in through the line.
struct BadCase {
    const char* what;
    int line; // from 1
    QByteArray (*spoil)(const QByteArray& line);
    bool insert; // put the spoiled text before the line instead of replacing it
    SRecordFault fault;
};

// The last digit belongs to the checksum. It becomes 1 if it was 0 and 0 otherwise, so it always
// changes and stays a hex digit: length and count still fit, and just the checksum is wrong. The
// line must not be empty, as back() needs a character.
QByteArray flipLastDigit(const QByteArray& line) {
    QByteArray out = line;
    out.back() = out.back() == '0' ? '1' : '0';
    return out;
}

// Each entry also fixes which fault wins when several could apply. "S10200FD" has a fitting count
// (2 bytes) and a right checksum (02 + 00 gives FD), but an S1 record needs at least 3 bytes: two
// of address and one of checksum. The type digit is outside the checksum, so the S4 line is wrong
// in its type alone.
const BadCase badCases[] = {
    {"checksum wrong", 7, flipLastDigit, false, SRecordFault::checksum},
    {"odd hex digit", 3, [](const QByteArray& l) { return l.chopped(1); }, false, SRecordFault::oddDigits},
    {"non-hex", 4, [](const QByteArray& l) { return QByteArray(l).replace(10, 1, "G"); }, false,
     SRecordFault::notHex},
    {"trailing space", 4, [](const QByteArray& l) { return l + " "; }, false, SRecordFault::notHex},
    {"count one short", 5,
     [](const QByteArray& l) {
         // The count is the two hex digits after the type. Padding keeps it at two digits: 10
         // becomes 0F, not F, which would shift the rest of the line. The checksum covers the
         // count and so no longer fits either, yet the count is the fault expected.
         const int count = l.mid(2, 2).toInt(nullptr, 16) - 1;
         return l.left(2) + QByteArray::number(count, 16).toUpper().rightJustified(2, '0') + l.mid(4);
     },
     false, SRecordFault::countMismatch},
    {"shorter than address and checksum", 5, [](const QByteArray&) { return QByteArray("S10200FD"); }, false,
     SRecordFault::tooShort},
    {"count byte missing", 5, [](const QByteArray&) { return QByteArray("S1"); }, false,
     SRecordFault::tooShort},
    {"S4", 2, [](const QByteArray& l) { return QByteArray(l).replace(1, 1, "4"); }, false,
     SRecordFault::unknownType},
    {"no S", 2, [](const QByteArray& l) { return QByteArray(l).replace(0, 1, "s"); }, false,
     SRecordFault::notARecord},
    {"blank line inside", 6, [](const QByteArray&) { return QByteArray(); }, true, SRecordFault::blankLine},
};

TEST(SRecordCheck, TheFirstBadLineIsNamedWithItsReason) {
    const QList<QByteArray> good = lfLines(sixteenBitFile());
    ASSERT_GT(good.size(), 8);
    for (const BadCase& c : badCases) {
        SCOPED_TRACE(c.what);
        QList<QByteArray> lines = good;
        const QByteArray spoiled = c.spoil(lines[c.line - 1]);
        if (c.insert)
            lines.insert(c.line - 1, spoiled);
        else
            lines[c.line - 1] = spoiled;
        // A second fault further down does not hide the first.
        lines[lines.size() - 2] = flipLastDigit(lines[lines.size() - 2]);
        for (const QByteArray& end : {QByteArray("\n"), QByteArray("\r\n")}) {
            const SRecordCheck check = checkSRecords(joined(lines, end));
            EXPECT_FALSE(check.good());
            EXPECT_EQ(check.badLine, c.line);
            EXPECT_EQ(check.fault, c.fault) << sRecordFaultText(check.fault).toStdString();
            // A refused file gives no lines at all, not even the good ones before the fault, so
            // nothing of it can be sent by mistake.
            EXPECT_TRUE(check.lines.isEmpty());
        }
    }
}

TEST(SRecordCheck, FilesWithoutRecordsAreBad) {
    struct Case {
        QByteArray text;
        int line;
        SRecordFault fault;
    };
    const Case cases[] = {
        {"", 0, SRecordFault::noRecords},         {"\n", 1, SRecordFault::blankLine},
        {"\r\n\r\n", 1, SRecordFault::blankLine}, {"S9030000FC\n\n", 2, SRecordFault::blankLine},
        {"hello", 1, SRecordFault::notARecord},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const SRecordCheck check = checkSRecords(c.text);
        EXPECT_FALSE(check.good());
        EXPECT_EQ(check.badLine, c.line);
        EXPECT_EQ(check.fault, c.fault);
    }
}

// A file must hold one end record, as its last line. Cut at the end of a line it holds only good
// lines and no end record; broken off inside its last line it may be cut short; two files joined
// into one hold two, and the first would end the programming half-way. Every address width.
TEST(SRecordCheck, OneEndRecordAsTheLastLineAndFilesCutOrJoined) {
    const QByteArray first = fixtureBytes("flasher/fixtures/first.srec");
    const QByteArray second = fixtureBytes("flasher/fixtures/second.srec");
    // The joined fixture must be the byte-for-byte sum of the other two, otherwise the line
    // numbers expected below would not describe it.
    ASSERT_EQ(fixtureBytes("flasher/fixtures/joined.srec"), first + second) << "make_fixtures.sh";
    const QList<QByteArray> firstLines = lfLines(first), secondLines = lfLines(second);
    ASSERT_EQ(firstLines.size(), 13);
    ASSERT_TRUE(firstLines.last().startsWith("S8"));
    ASSERT_TRUE(firstLines[11].startsWith("S5")) << "its count record before its end record";
    for (int width : {2, 3, 4}) {
        const QList<QByteArray> whole = lfLines(srecCat(fixedFirmware(4000), width, 0x1000));
        ASSERT_GT(whole.size(), 60);
        const int n = int(whole.size());
        const QByteArray endRecord = whole.last();
        // Works on a copy, so whole stays intact for the other cases. The end record lands on line
        // n - 1 and the count record on line n.
        auto swapLastTwo = [&] {
            QList<QByteArray> l = whole;
            l.swapItemsAt(n - 1, n - 2);
            return l;
        };
        // The tail follows the joined lines with no line end of its own, which is how a file
        // broken off inside a record looks.
        struct Case {
            const char* what;
            QList<QByteArray> lines;
            QByteArray tail; // after the last line end
            SRecordFault fault;
            int badLine;
        };
        // A missing end record has no line to name, so it gives 0. An end record with other
        // records after it is named itself, while a surplus one is named where the second stands:
        // n + 1 when repeated, 2 * n when the file is doubled. A last line counts as cut when it
        // holds less than its count announces or has no whole count; one of full length with a bad
        // checksum, or with a digit too many, keeps its ordinary fault.
        const Case cases[] = {
            {"the first 50 lines", whole.mid(0, 50), "", SRecordFault::noEndRecord, 0},
            {"all but the end record: ends in its count record", whole.mid(0, n - 1), "",
             SRecordFault::noEndRecord, 0},
            {"the header alone", whole.mid(0, 1), "", SRecordFault::noEndRecord, 0},
            {"the end record moved to the front", QList<QByteArray>{endRecord} + whole.mid(0, n - 1), "",
             SRecordFault::endNotLast, 1},
            {"the end record before the count record", swapLastTwo(), "", SRecordFault::endNotLast, n - 1},
            {"the end record twice", whole + QList<QByteArray>{endRecord}, "", SRecordFault::secondEnd,
             n + 1},
            {"the file twice", whole + whole, "", SRecordFault::secondEnd, 2 * n},
            {"two files joined", firstLines + secondLines, "", SRecordFault::secondEnd, 26},
            {"a file, then another without its end record", firstLines + secondLines.mid(0, 12), "",
             SRecordFault::endNotLast, 13},
            {"broken off inside line 51", whole.mid(0, 50), whole[50].left(17), SRecordFault::lastLineCut,
             51},
            {"broken off after the S of line 51", whole.mid(0, 50), "S", SRecordFault::lastLineCut, 51},
            {"broken off inside the count byte", whole.mid(0, 50), whole[50].left(3),
             SRecordFault::lastLineCut, 51},
            {"the end record without its checksum", whole.mid(0, n - 1), endRecord.chopped(2),
             SRecordFault::lastLineCut, n},
            {"a whole last line with a wrong checksum", whole.mid(0, n - 1), flipLastDigit(endRecord),
             SRecordFault::checksum, n},
            {"a last line with a digit too many", whole.mid(0, n - 1), endRecord + "0",
             SRecordFault::oddDigits, n},
        };
        for (const Case& c : cases)
            for (const QByteArray& end : {QByteArray("\n"), QByteArray("\r\n"), QByteArray()}) {
                SCOPED_TRACE(std::to_string(width) + " " + c.what + " " + end.toHex().toStdString());
                // An empty end stands for LF between the lines and none after the last. With a
                // tail the last line is unterminated anyway, so the chop below is skipped and
                // would otherwise eat a digit of the tail.
                QByteArray text = joined(c.lines, end.isEmpty() ? QByteArray("\n") : end) + c.tail;
                // Without a line end after the last line.
                if (end.isEmpty() && c.tail.isEmpty()) text.chop(1);
                const SRecordCheck check = checkSRecords(text);
                EXPECT_EQ(check.fault, c.fault) << sRecordFaultText(check.fault).toStdString();
                EXPECT_EQ(check.badLine, c.badLine);
                EXPECT_TRUE(check.lines.isEmpty());
            }
    }
    // The wording is compared exactly, so a changed message has to be changed here as well.
    const std::pair<SRecordFault, const char*> texts[] = {
        {SRecordFault::noEndRecord, "no end record (S7, S8 or S9)"},
        {SRecordFault::lastLineCut, "the last line is not a whole record, the file may be cut short"},
        {SRecordFault::endNotLast, "end record (S7, S8 or S9) before the last record"},
        {SRecordFault::secondEnd, "more than one end record (S7, S8 or S9)"},
    };
    for (const auto& [fault, text] : texts)
        EXPECT_EQ(sRecordFaultText(fault), text);
}

// A count record (S5, S6) gives the number of data records (S1, S2, S3) before it: a file that
// lost data lines, or holds one twice, is refused at its count record, before the device is
// programmed with a hole; a file without data at all is refused at its end record. srec_cat
// writes the count record by default; a file without one cannot be checked this way.
TEST(SRecordCheck, TheCountRecordMustMatchTheDataRecordsBeforeItAndAFileMustHoldData) {
    for (int width : {2, 3, 4}) {
        const QList<QByteArray> whole = lfLines(srecCat(fixedFirmware(), width, 0x1000));
        // The same firmware without a count record, one line shorter, serves as the base into
        // which the cases put count records of their own.
        const QList<QByteArray> noCount =
            lfLines(srecCat(fixedFirmware(), width, 0x1000, {QStringLiteral("-disable=data-count")}));
        const QList<QByteArray> empty = lfLines(srecCat({}, width, 0x1000));
        const QList<QByteArray> emptyNoCount =
            lfLines(srecCat({}, width, 0x1000, {QStringLiteral("-disable=data-count")}));
        const int n = int(whole.size());
        ASSERT_GT(n, 30);
        ASSERT_TRUE(whole[n - 2].startsWith("S5")) << "srec_cat's count record before its end record";
        ASSERT_EQ(noCount.size(), n - 1);
        ASSERT_EQ(empty.size(), 3);
        ASSERT_TRUE(empty[1].startsWith("S5"));
        ASSERT_EQ(emptyNoCount.size(), 2);
        // All lines but the header, the count record and the end record.
        const int data = n - 3;
        // Takes the list by value, so the caller's lines are unchanged; line counts from 1.
        auto without = [](QList<QByteArray> lines, int line) {
            lines.removeAt(line - 1);
            return lines;
        };
        // The new line takes the number given as before, and the old line of that number moves
        // down by one.
        auto with = [](QList<QByteArray> lines, int before, const QByteArray& line) {
            lines.insert(before - 1, line);
            return lines;
        };
        // The count sits where other records have their address: two bytes in S5, three in S6.
        auto countRecord = [](char type, quint32 count) {
            return sRecord(type, count, type == '5' ? 2 : 3, {});
        };
        struct Case {
            const char* what;
            QList<QByteArray> lines;
            SRecordFault fault;
            int badLine;
        };
        const Case cases[] = {
            {"whole", whole, SRecordFault::none, 0},
            {"one data line deleted (sed 5d)", without(whole, 5), SRecordFault::dataCount, n - 2},
            {"the first data line deleted", without(whole, 2), SRecordFault::dataCount, n - 2},
            {"the last data line deleted", without(whole, n - 2), SRecordFault::dataCount, n - 2},
            {"a data line twice", with(whole, 6, whole[5]), SRecordFault::dataCount, n},
            {"only the header, count and end records", empty, SRecordFault::noData, 3},
            {"only the header and end records", emptyNoCount, SRecordFault::noData, 2},
            {"the end record alone", whole.mid(n - 1), SRecordFault::noData, 1},
            {"no count record: a lost line goes unseen", without(noCount, 5), SRecordFault::none, 0},
            {"an S6 count record", with(noCount, n - 1, countRecord('6', data)), SRecordFault::none, 0},
            {"an S6 count record one too high", with(noCount, n - 1, countRecord('6', data + 1)),
             SRecordFault::dataCount, n - 1},
            {"a count record inside the data, right for the lines before it",
             with(whole, 10, countRecord('5', 8)), SRecordFault::none, 0},
            {"a count record inside the data, counting the whole file",
             with(noCount, 10, countRecord('5', data)), SRecordFault::dataCount, 10},
            {"the count record twice", with(whole, n - 1, whole[n - 2]), SRecordFault::none, 0},
            {"a count record after the header only", with(whole, 2, countRecord('5', 1)),
             SRecordFault::dataCount, 2},
        };
        for (const Case& c : cases)
            for (const QByteArray& end : {QByteArray("\n"), QByteArray("\r\n")}) {
                SCOPED_TRACE(std::to_string(width) + " " + c.what + " " + end.toHex().toStdString());
                const SRecordCheck check = checkSRecords(joined(c.lines, end));
                EXPECT_EQ(check.fault, c.fault) << sRecordFaultText(check.fault).toStdString();
                EXPECT_EQ(check.badLine, c.badLine);
                // The lines come back complete, count and end records included, when there is no
                // fault, and empty otherwise.
                EXPECT_EQ(check.lines, c.fault == SRecordFault::none ? c.lines : QList<QByteArray>());
            }
    }
    EXPECT_EQ(sRecordFaultText(SRecordFault::dataCount),
              "count record (S5, S6) does not match the data records before it, lines may be missing");
    EXPECT_EQ(sRecordFaultText(SRecordFault::noData), "no data record (S1, S2 or S3) before the end record");
}

// More than 65535 data records: srec_cat counts them in an S6 record; an S5 record holds the
// count's low 16 bits, as srec_cat reads it.
TEST(SRecordCheck, ACountBeyondSixteenBitsIsAnS6OrAnS5OfItsLowBits) {
    // At 32 data bytes a record this makes 70000 records; the assertion below demands just what
    // the test needs, more than 16 bits can count.
    const QList<QByteArray> whole = lfLines(srecCat(fixedFirmware(70000 * 32), 3));
    const int n = int(whole.size());
    const quint32 data = quint32(n - 3);
    ASSERT_GT(data, 0xFFFFu);
    ASSERT_TRUE(whole[n - 2].startsWith("S6"));
    // Replaces the count record, line n - 1, and leaves the data as it is, so a fault can come
    // from the count alone.
    auto withCount = [&](const QByteArray& record) {
        QList<QByteArray> lines = whole;
        lines[n - 2] = record;
        return joined(lines, "\n");
    };
    EXPECT_TRUE(checkSRecords(joined(whole, "\n")).good());
    // For 70000 records the S5 value is 70000 - 65536 = 4464.
    EXPECT_TRUE(checkSRecords(withCount(sRecord('5', data & 0xFFFF, 2, {}))).good());
    // An S5 one too high fails even though its upper bits are unknown. The low 16 bits alone fail
    // in an S6, which has room for 24 bits and must give the full count.
    for (const QByteArray& wrong :
         {sRecord('5', (data + 1) & 0xFFFF, 2, {}), sRecord('6', data & 0xFFFF, 3, {})}) {
        SCOPED_TRACE(wrong.toStdString());
        const SRecordCheck check = checkSRecords(withCount(wrong));
        EXPECT_EQ(check.fault, SRecordFault::dataCount);
        EXPECT_EQ(check.badLine, n - 1);
    }
    QList<QByteArray> cut = whole;
    // Index 40000 lies far inside the data, so the S6 record now counts one record more than
    // stands before it.
    cut.removeAt(40000);
    EXPECT_EQ(checkSRecords(joined(cut, "\n")).fault, SRecordFault::dataCount);
}

TEST(SRecordCheck, ReadsTheFileAsItStandsAndReportsOneItCannotRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath("firmware.s19");
    const QByteArray text = sixteenBitFile();
    writeBytes(path, text);
    const SRecordCheck check = checkSRecordFile(path);
    EXPECT_TRUE(check.good());
    EXPECT_EQ(check.lines, lfLines(text));
    // Checking must leave the file on disk byte for byte as it was.
    EXPECT_EQ(fileBytes(path), text);

    // The second path is the directory itself: it exists, but cannot be read as a file. Both give
    // the same fault with no line to name, and a text that can be shown.
    for (const QString& bad : {dir.filePath("missing.s19"), dir.path()}) {
        const SRecordCheck missing = checkSRecordFile(bad);
        EXPECT_EQ(missing.fault, SRecordFault::unreadable);
        EXPECT_EQ(missing.badLine, 0);
        EXPECT_FALSE(sRecordFaultText(missing.fault).isEmpty());
    }
}

} // namespace
