// The firmware file check the flasher runs before it sends anything.
#include "flasher/srecordcheck.h"
#include "support/files.h"
#include "support/fixtures.h"
#include "support/srecord_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QList<QByteArray> lfLines(const QByteArray& text) {
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QByteArray joined(const QList<QByteArray>& lines, const QByteArray& end) {
    QByteArray text;
    for (const QByteArray& line : lines)
        text += line + end;
    return text;
}

QByteArray sixteenBitFile() {
    return srecCat(fixedFirmware(), 2, 0x1000);
}

TEST(SRecordCheck, FilesMadeBySrecCatAreGoodWithEveryAddressWidth) {
    for (int width : {2, 3, 4}) {
        SCOPED_TRACE(width);
        const QByteArray text = srecCat(fixedFirmware(), width, 0x1000);
        const QList<QByteArray> expected = lfLines(text);
        ASSERT_GT(expected.size(), 30);
        const char data = static_cast<char>('0' + width - 1);
        const char end = static_cast<char>('0' + 11 - width);
        EXPECT_EQ(expected[1].at(1), data);
        EXPECT_EQ(expected.last().at(1), end);

        const SRecordCheck check = checkSRecords(text);
        EXPECT_TRUE(check.good()) << sRecordFaultText(check.fault).toStdString() << " line " << check.badLine;
        EXPECT_EQ(check.badLine, 0);
        EXPECT_EQ(check.lineCount(), expected.size());
        EXPECT_EQ(check.lines, expected);
    }
}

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

struct BadCase {
    const char* what;
    int line; // from 1
    QByteArray (*spoil)(const QByteArray& line);
    bool insert; // put the spoiled text before the line instead of replacing it
    SRecordFault fault;
};

QByteArray flipLastDigit(const QByteArray& line) {
    QByteArray out = line;
    out.back() = out.back() == '0' ? '1' : '0';
    return out;
}

const BadCase badCases[] = {
    {"checksum wrong", 7, flipLastDigit, false, SRecordFault::checksum},
    {"odd hex digit", 3, [](const QByteArray& l) { return l.chopped(1); }, false, SRecordFault::oddDigits},
    {"non-hex", 4, [](const QByteArray& l) { return QByteArray(l).replace(10, 1, "G"); }, false,
     SRecordFault::notHex},
    {"trailing space", 4, [](const QByteArray& l) { return l + " "; }, false, SRecordFault::notHex},
    {"count one short", 5,
     [](const QByteArray& l) {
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
        auto swapLastTwo = [&] {
            QList<QByteArray> l = whole;
            l.swapItemsAt(n - 1, n - 2);
            return l;
        };
        struct Case {
            const char* what;
            QList<QByteArray> lines;
            QByteArray tail; // after the last line end
            SRecordFault fault;
            int badLine;
        };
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
                QByteArray text = joined(c.lines, end.isEmpty() ? QByteArray("\n") : end) + c.tail;
                // Without a line end after the last line.
                if (end.isEmpty() && c.tail.isEmpty()) text.chop(1);
                const SRecordCheck check = checkSRecords(text);
                EXPECT_EQ(check.fault, c.fault) << sRecordFaultText(check.fault).toStdString();
                EXPECT_EQ(check.badLine, c.badLine);
                EXPECT_TRUE(check.lines.isEmpty());
            }
    }
    const std::pair<SRecordFault, const char*> texts[] = {
        {SRecordFault::noEndRecord, "no end record (S7, S8 or S9)"},
        {SRecordFault::lastLineCut, "the last line is not a whole record, the file may be cut short"},
        {SRecordFault::endNotLast, "end record (S7, S8 or S9) before the last record"},
        {SRecordFault::secondEnd, "more than one end record (S7, S8 or S9)"},
    };
    for (const auto& [fault, text] : texts)
        EXPECT_EQ(sRecordFaultText(fault), text);
}

TEST(SRecordCheck, ReadsTheFileAsItStandsAndReportsOneItCannotRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath("firmware.s19");
    const QByteArray text = sixteenBitFile();
    writeBytes(path, text);
    const SRecordCheck check = checkSRecordFile(path);
    EXPECT_TRUE(check.good());
    EXPECT_EQ(check.lines, lfLines(text));
    EXPECT_EQ(fileBytes(path), text);

    for (const QString& bad : {dir.filePath("missing.s19"), dir.path()}) {
        const SRecordCheck missing = checkSRecordFile(bad);
        EXPECT_EQ(missing.fault, SRecordFault::unreadable);
        EXPECT_EQ(missing.badLine, 0);
        EXPECT_FALSE(sRecordFaultText(missing.fault).isEmpty());
    }
}

} // namespace
