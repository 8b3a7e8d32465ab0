// Windows-1252 text files: code page, line ends, atomic writes.
#include "platform/textcodec.h"

#include "support/file_size_limit.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(TextCodec, AnsiRoundTripsTheCodePage) {
    const QString text = QString::fromUtf8("Kartat €‚ƒ„ äöå ÄÖÅ ×÷ ÿ");
    const QByteArray bytes = encodeAnsi(text);
    EXPECT_EQ(bytes.size(), text.size()) << "one byte a character";
    EXPECT_EQ(static_cast<unsigned char>(bytes.at(7)), 0x80) << "euro sign";
    EXPECT_EQ(decodeAnsi(bytes), text);
    EXPECT_EQ(encodeAnsi(QString::fromUtf8("日本")), QByteArray("??"));
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    EXPECT_EQ(encodeAnsi(decodeAnsi(all)), all) << "every byte survives a read and a write";
}

TEST(TextCodec, LinesSplitAtCrLfAndCrlf) {
    struct Case {
        const char* text;
        QStringList lines;
    };
    const std::vector<Case> cases = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"", {}},
        {"\r\n", {""}},
        {"last line without end", {"last line without end"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitTextLines(QString::fromLatin1(c.text)), c.lines) << c.text;
}

// A file's leading UTF-8 byte-order mark (an editor's) is skipped and the text after it is
// UTF-8, as that editor saved it; a file without the mark is Windows-1252, and so are the mark's
// bytes anywhere else, or in text that is no file.
TEST(TextCodec, AFileWithALeadingByteOrderMarkIsUtf8) {
    const QString marks = QString::fromUtf8("ï»¿");
    struct Case {
        QByteArray bytes;
        QStringList lines;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBF[Par0]\r\nname\r\n", {"[Par0]", "name"}},
        {"\xEF\xBB\xBF", {}},
        {"\xEF\xBB\xBFVesi \xC2\xB0"
         "C\r\nVeden l\xC3\xA4mp\xC3\xB6\r\n",
         {"Vesi °C", "Veden lämpö"}},
        {"Vesi \xB0"
         "C\r\nVeden l\xE4mp\xF6\r\n",
         {"Vesi °C", "Veden lämpö"}},
        {"\xEF\xBB\xBF\xEF\xBB\xBFx", {"x"}},
        {"x\r\n\xEF\xBB\xBFy", {"x", marks + "y"}},
        {"\xEF\xBBx", {QString::fromUtf8("ï»x")}},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("t.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        const TextReadResult r = readAnsiLines(path);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.lines, c.lines);
    }
    EXPECT_EQ(decodeAnsi("\xEF\xBB\xBFx"), marks + "x") << "bytes of the line are not a file";
}

TEST(TextCodec, WritesCrlfAndReadsBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath("t.txt");
    ASSERT_TRUE(writeAnsiLinesAtomic(path, {"one", QString::fromUtf8("kaksi ä")}).ok);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("one\r\nkaksi \xe4\r\n"));
    const auto r = readAnsiLines(path);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.lines, (QStringList{"one", QString::fromUtf8("kaksi ä")}));

    ASSERT_TRUE(appendAnsiText(path, "three\r\n").ok);
    EXPECT_EQ(readAnsiLines(path).lines.size(), 3);
}

TEST(TextCodec, FailuresKeepTheOldFileAndSayWhy) {
    QTemporaryDir dir;
    const auto missing = readAnsiLines(dir.filePath("none.txt"));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.errorNumber, 53);
    EXPECT_FALSE(missing.error.isEmpty());

    const QString path = dir.filePath("keep.txt");
    ASSERT_TRUE(writeAnsiLinesAtomic(path, {"old"}).ok);
    // A folder in the way of the temporary file's rename target makes the write fail.
    const auto bad = writeAnsiLinesAtomic(dir.filePath("no/such/folder/x.txt"), {"new"});
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(bad.error.isEmpty());
    EXPECT_EQ(readAnsiLines(path).lines, QStringList{"old"});

    // The disk fills up part-way (files may not grow past 8 bytes): the old file stays whole.
    TextWriteResult full;
    {
        FileSizeLimit limit(8);
        full = writeAnsiLinesAtomic(path, {"a line much longer than eight bytes"});
    }
    EXPECT_FALSE(full.ok);
    EXPECT_EQ(readAnsiLines(path).lines, QStringList{"old"});
}

// The disk fills up in the middle of an append (files may not grow past the limit): the append
// fails, says why, and the file keeps exactly what it held before, so no torn line stays and the
// same text written again later is there once.
TEST(TextCodec, AnAppendCutShortLeavesTheFileAsItWas) {
    const QByteArray old = "first line\r\nsecond line\r\n";
    const QString text = "third line\r\nfourth line\r\n";
    struct Case {
        const char* what;
        rlim_t limit;
    };
    const Case cases[] = {
        {"nothing fits", rlim_t(old.size())},
        {"inside the first new line", rlim_t(old.size() + 4)},
        {"at the end of the first new line", rlim_t(old.size() + 12)},
        {"one byte short", rlim_t(old.size() + text.size() - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("log.txt");
        ASSERT_TRUE(appendAnsiText(path, QString::fromLatin1(old)).ok);
        TextWriteResult full;
        {
            FileSizeLimit limit(c.limit);
            full = appendAnsiText(path, text);
        }
        EXPECT_FALSE(full.ok);
        EXPECT_FALSE(full.error.isEmpty());
        EXPECT_EQ(full.leftInFile, 0);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), old);
        f.close();

        ASSERT_TRUE(appendAnsiText(path, text).ok);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), old + text.toLatin1());
    }
}

// Another writer changes the file while an append fails part-way (a second instance of the
// program writes the day's message log): the append cuts back only bytes that are its own, so
// what the other wrote stays. Appended after this append's piece, that piece stays too, and the
// result says so.
TEST(TextCodec, AFailedAppendNeverCutsAwayAnotherWritersBytes) {
    const QByteArray old = "first line\r\n";
    const QString text = "our line\r\nour second line\r\n";
    const QByteArray theirs = "their line\r\n";
    constexpr qint64 fits = 4; // bytes of our text the disk takes
    struct Case {
        const char* what;
        off_t cutTo; // the other writer first cuts the file back to this size (-1: it does not)
        QByteArray after;
        qint64 leftInFile; // -1: not told
    };
    const Case cases[] = {
        {"it appends a line", -1, old + "our " + theirs, fits},
        {"it puts as many bytes of its own in place of ours", off_t(old.size()), old + "xxxx", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("DATA_Message_260305.txt");
        ASSERT_TRUE(appendAnsiText(path, QString::fromLatin1(old)).ok);
        TextWriteResult full;
        {
            FileSizeLimit limit(rlim_t(old.size() + fits));
            WriterAtTheLimit other(path, c.cutTo < 0 ? theirs : QByteArray("xxxx"), c.cutTo);
            ASSERT_TRUE(other.opened());
            full = appendAnsiText(path, text);
            EXPECT_TRUE(other.wrote());
        }
        EXPECT_FALSE(full.ok);
        EXPECT_FALSE(full.error.isEmpty());
        if (c.leftInFile >= 0) {
            EXPECT_EQ(full.leftInFile, c.leftInFile);
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.after);
    }
}

} // namespace
