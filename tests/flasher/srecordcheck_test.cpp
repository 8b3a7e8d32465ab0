// The firmware file check the flasher runs before it sends anything.
#include "flasher/srecordcheck.h"
#include "support/files.h"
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

// A file cut at the end of a line holds only good lines; without its end record it is refused
// all the same, with every address width.
TEST(SRecordCheck, AFileThatDoesNotEndWithItsEndRecordIsBad) {
    for (int width : {2, 3, 4}) {
        const QList<QByteArray> whole = lfLines(srecCat(fixedFirmware(4000), width, 0x1000));
        ASSERT_GT(whole.size(), 50);
        struct Case {
            const char* what;
            QList<QByteArray> lines;
        };
        const Case cases[] = {
            {"the first 50 lines", whole.mid(0, 50)},
            {"all but the end record", whole.mid(0, whole.size() - 1)},
            {"the header alone", whole.mid(0, 1)},
            {"the end record moved to the front",
             QList<QByteArray>{whole.last()} + whole.mid(0, whole.size() - 1)},
        };
        for (const Case& c : cases)
            for (const QByteArray& end : {QByteArray("\n"), QByteArray("\r\n"), QByteArray()}) {
                SCOPED_TRACE(std::to_string(width) + " " + c.what + " " + end.toHex().toStdString());
                const QByteArray text =
                    end.isEmpty() ? joined(c.lines, "\n").chopped(1) : joined(c.lines, end);
                const SRecordCheck check = checkSRecords(text);
                EXPECT_EQ(check.fault, SRecordFault::noEndRecord)
                    << sRecordFaultText(check.fault).toStdString();
                EXPECT_EQ(check.badLine, 0);
                EXPECT_TRUE(check.lines.isEmpty());
            }
    }
    EXPECT_EQ(sRecordFaultText(SRecordFault::noEndRecord),
              "no end record (S7, S8 or S9) as its last line, the file may be cut short");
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
