// INI sections: the reader's line rules, the writer's replace and append, atomic replacement,
// and the small file and comparison helpers.
#include "data/inifile.h"
#include "platform/errors.h"
#include "support/file_size_limit.h"
#include "support/separators.h" // prints QString in failures

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets a temporary folder of its own, removed together with the fixture. The helpers
// write and read raw bytes through QFile, so expectations about line ends and encoding don't
// depend on the INI code under test.
class IniTest : public ::testing::Test {
  protected:
    QString path(const QString& name = "test.ini") const { return dir.filePath(name); }
    void write(const QByteArray& bytes, const QString& name = "test.ini") const {
        QFile f(path(name));
        // Opened without the Text flag, so the line ends reach the disk exactly as the test spells
        // them. WriteOnly also empties a file left by an earlier row of a table.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray bytes(const QString& name = "test.ini") const {
        QFile f(path(name));
        // The marker text tells a missing file from an empty one; both would otherwise read as no
        // bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The file as lines joined with "|", CRLF line ends required.
    QString lines(const QString& name = "test.ini") const {
        QByteArray b = bytes(name);
        EXPECT_TRUE(b.isEmpty() || b.endsWith("\r\n"));
        // Drops the last CRLF so that the joined text does not end in "|". A blank line inside the
        // file then shows up as "||".
        b.chop(2);
        return QString::fromLatin1(b).split("\r\n").join('|');
    }
    QStringList read(const QString& section, int16_t& status, const QString& name = "test.ini") const {
        return readIniSection(path(name), section, status);
    }
    QTemporaryDir dir;
};

// ---- Reading -------------------------------------------------------------------------------

TEST_F(IniTest, CommentsEmptyLinesAndAHeaderWithAComment) {
    // The header is found regardless of case and of the comment behind it. Body lines lose their
    // outer spaces and anything from ";" on, and lines left empty by that are skipped; the comma
    // in "0,01" is plain text and stays.
    write("[Par2]\r\nother\r\n[PAR3] ; definitions\r\n  Boost  \r\n\r\n; comment\r\n0,01 ; "
          "scale\r\n[Par4]\r\nx\r\n");
    int16_t status = -1;
    EXPECT_EQ(read("Par3", status), QStringList({"Boost", "0,01"}));
    EXPECT_EQ(status, iniSectionFound);
}

TEST_F(IniTest, EachBodyLineComesWithItsLineInTheFile) {
    for (const QByteArray& text :
         {QByteArray("[Par2]\r\nother\r\n[PAR3] ; definitions\r\n  Boost  \r\n\r\n; comment\r\n0,01 ; "
                     "scale\r\n[Par4]\r\nx\r\n"),
          QByteArray(
              "[Par2]\nother\n[PAR3] ; definitions\n  Boost  \n\n; comment\n0,01 ; scale\n[Par4]\nx\n"),
          QByteArray(
              "[Par2]\rother\r[PAR3] ; definitions\r  Boost  \r\r; comment\r0,01 ; scale\r[Par4]\rx\r")}) {
        write(text);
        int16_t status = -1;
        // The 99 must be gone afterwards: the reader replaces the list instead of adding to it,
        // and empties it when the section is missing.
        QList<int> lineNumbers{99};
        EXPECT_EQ(readIniSection(path(), "Par3", status, &lineNumbers), QStringList({"Boost", "0,01"}));
        EXPECT_EQ(lineNumbers, QList<int>({4, 7}));
        EXPECT_TRUE(readIniSection(path(), "Par9", status, &lineNumbers) == QStringList{""});
        EXPECT_TRUE(lineNumbers.isEmpty());
    }
}

// For readers whose lines hold fixed places: blank lines inside the body keep their places,
// those after its last line do not, comment lines are left out as the plain reader leaves them.
TEST_F(IniTest, ASectionInPlaceKeepsTheBlankLinesInsideItsBody) {
    write("; head\r\n[Par2]\r\nother\r\n[PAR3] ; x\r\n\r\n  Boost  \r\n \t \r\n; comment\r\n0,01 ; scale\r\n"
          "\r\n\r\n[Par4]\r\n\r\n\r\n[Par5]\r\n");
    IniSectionInPlace read = readIniSectionInPlace(path(), "Par3");
    EXPECT_EQ(read.status, iniSectionFound);
    EXPECT_EQ(read.headerLine, 4);
    EXPECT_EQ(read.lines, QStringList({"", "Boost", "", "0,01"}));
    EXPECT_EQ(read.lineNumbers, QList<int>({5, 6, 7, 9}));
    int16_t status = -1;
    EXPECT_EQ(readIniSection(path(), "Par3", status), QStringList({"Boost", "0,01"}));

    read = readIniSectionInPlace(path(), "Par4"); // blank lines only
    EXPECT_EQ(read.status, iniSectionFound);
    EXPECT_EQ(read.headerLine, 12);
    EXPECT_TRUE(read.lines.isEmpty());
    EXPECT_TRUE(read.lineNumbers.isEmpty());

    EXPECT_EQ(readIniSectionInPlace(path(), "Par5").status, iniSectionMissing); // its header is the last line
    EXPECT_EQ(readIniSectionInPlace(path(), "Par9").status, iniSectionMissing);
    EXPECT_EQ(readIniSectionInPlace(path("none.ini"), "Par3").status, iniFileMissing);
    // Header lines count from 1, so 0 can stand for no header.
    EXPECT_EQ(readIniSectionInPlace(path("none.ini"), "Par3").headerLine, 0);
}

TEST_F(IniTest, SectionNameForms) {
    // [Par10] stands first so that a search comparing only the beginning of the name would return
    // "ten" instead of "one".
    write("[Par10]\r\nten\r\n[par1]\r\none\r\n");
    for (const QString& section : QStringList{"Par1", " Par1 ", "[Par1]", "PAR1", "[Par1", "Par1]"}) {
        int16_t status = -1;
        EXPECT_EQ(read(section, status), QStringList({"one"})) << section.toStdString();
        EXPECT_EQ(status, iniSectionFound);
    }
}

TEST_F(IniTest, AnyLineEndIsAccepted) {
    for (const QByteArray& text : {QByteArray("[A]\nx\ny\n[B]\nz"), QByteArray("[A]\rx\ry\r[B]\rz"),
                                   QByteArray("[A]\r\nx\r\ny\r\n[B]\r\nz")}) {
        write(text);
        int16_t status = -1;
        EXPECT_EQ(read("A", status), QStringList({"x", "y"}));
        EXPECT_EQ(status, iniSectionFound);
    }
}

TEST_F(IniTest, SectionOutcomes) {
    const struct {
        const char* name;
        // Null and empty differ here: "" creates a file of no bytes, whose section is missing,
        // while QByteArray() leaves no file at all and gives iniFileMissing.
        QByteArray file; // null: no file
        // A section found without body lines gives an empty list, but a missing section or file
        // gives a list with one empty string. A caller that only checks for an empty list will not
        // notice the missing section.
        QStringList expected;
        int16_t status;
    } cases[] = {
        {"header followed by a header", "[Par3]\r\n[Par4]\r\nx\r\n", {}, iniSectionFound},
        {"header with only comments after it", "[Par3]\r\n; c\r\n\r\n", {}, iniSectionFound},
        {"no such section", "[Par1]\r\nx\r\n", {""}, iniSectionMissing},
        {"empty file", "", {""}, iniSectionMissing},
        {"header as the last line", "[Par1]\r\nx\r\n[Par3]\r\n", {""}, iniSectionMissing},
        {"header inside a comment", "; [Par3]\r\nx\r\n", {""}, iniSectionMissing},
        {"body lines beginning with [ end it", "[Par3]\r\na\r\n [x]\r\nb\r\n", {"a"}, iniSectionFound},
        {"no file", QByteArray(), {""}, iniFileMissing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous row's file; without this the row for a missing file would read the
        // one before it.
        QFile::remove(path());
        if (!c.file.isNull()) write(c.file);
        int16_t status = -1;
        EXPECT_EQ(read("Par3", status), c.expected);
        EXPECT_EQ(status, c.status);
    }
}

// An editor may save a UTF-8 byte-order mark before the first line: the first header is still
// found, and a section written to such a file replaces the old one instead of adding a second.
TEST_F(IniTest, AByteOrderMarkBeforeTheFirstHeaderIsNoPartOfIt) {
    write("\xEF\xBB\xBF[Par0]\r\nRPM\r\n[Par1]\r\nTPS\r\n");
    int16_t status = -1;
    EXPECT_EQ(read("Par0", status), QStringList({"RPM"}));
    EXPECT_EQ(status, iniSectionFound);
    EXPECT_EQ(readIniSectionInPlace(path(), "Par0").headerLine, 1);

    // Written back as it was read: UTF-8 behind its mark.
    EXPECT_EQ(writeIniSection(path(), "Par0", {QString::fromUtf8("λ")}), iniWritten);
    // The mark stays in front and the new text is stored as UTF-8. The blank line before [Par1]
    // was not in the file; the writer puts one between a replaced section and the next header.
    EXPECT_EQ(bytes(),
              "\xEF\xBB\xBF[Par0]\r\n" + QString::fromUtf8("λ").toUtf8() + "\r\n\r\n[Par1]\r\nTPS\r\n");
    EXPECT_EQ(read("Par0", status), QStringList({QString::fromUtf8("λ")}));
}

TEST_F(IniTest, AFileThatCannotBeReadRaisesAnError) {
    // A folder by that name exists but can't be read as a file, which must raise an error and not
    // be reported as a missing file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.ini"));
    int16_t status = -1;
    EXPECT_THROW(read("Par3", status, "folder.ini"), ProgramError);
}

TEST_F(IniTest, TextIsWindows1252) {
    // The literal is split after \xB0 because C is a hex digit and would be taken into the escape.
    // Byte 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so it tells
    // the two apart.
    write("[Temp]\r\n\xB0"
          "C \x80\r\n");
    int16_t status = -1;
    EXPECT_EQ(read("Temp", status), QStringList({QString::fromUtf8("°C €")}));
}

// ---- Writing -------------------------------------------------------------------------------

TEST_F(IniTest, WritingToAMissingFileCreatesIt) {
    EXPECT_EQ(writeIniSection(path(), "Par3", {"a", "b"}), iniWritten);
    // A section that is added gets a blank line in front of it, even at the start of a new file.
    EXPECT_EQ(bytes(), QByteArray("\r\n[Par3]\r\na\r\nb\r\n"));
}

TEST_F(IniTest, ReplacingASectionKeepsTheOthers) {
    write("[Par0]\r\na\r\n[Par1]\r\nold\r\n; note\r\n[Par2]\r\nc\r\n");
    EXPECT_EQ(writeIniSection(path(), "Par1", {"n1", "n2"}), iniWritten);
    // The comment inside [Par1] goes with the old body; only the other sections keep theirs.
    EXPECT_EQ(lines(), "[Par0]|a|[Par1]|n1|n2||[Par2]|c");
}

TEST_F(IniTest, OtherSectionsAreCopiedTrimmedWithCommentsAndEmptyLines) {
    write("; head\r\n  [A]  \r\n  x ; keep  \r\n\r\n[B]\r\nold\r\n");
    EXPECT_EQ(writeIniSection(path(), "B", {"new"}), iniWritten);
    EXPECT_EQ(lines(), "; head|[A]|x ; keep||[B]|new");
}

TEST_F(IniTest, AppendingASectionTheFileLacks) {
    write("[Par0]\r\na\r\n");
    EXPECT_EQ(writeIniSection(path(), "Par3", {"x", "y", "z", "1", "2"}), iniWritten);
    EXPECT_EQ(lines(), "[Par0]|a||[Par3]|x|y|z|1|2");
}

TEST_F(IniTest, AHeaderWithACommentIsReplacedNotDuplicated) {
    write("[PAR3] ; definitions\r\nold\r\n[Par4]\r\nd\r\n");
    EXPECT_EQ(writeIniSection(path(), "Par3", {"new"}), iniWritten);
    EXPECT_EQ(lines(), "[PAR3] ; definitions|new||[Par4]|d");
    int16_t status = -1;
    EXPECT_EQ(read("Par3", status), QStringList({"new"}));
    // Written a second time, still one section.
    EXPECT_EQ(writeIniSection(path(), "par3", {"newer"}), iniWritten);
    // The header line is kept as the file has it, whatever case the caller uses. The blank line
    // written by the first save belongs to the old body and is replaced with it, so repeated saves
    // don't pile up blank lines.
    EXPECT_EQ(lines(), "[PAR3] ; definitions|newer||[Par4]|d");
}

TEST_F(IniTest, ASimilarlyNamedSectionIsNotTouched) {
    write("[Par10]\r\nten\r\n");
    EXPECT_EQ(writeIniSection(path(), "Par1", {"one"}), iniWritten);
    EXPECT_EQ(lines(), "[Par10]|ten||[Par1]|one");
}

TEST_F(IniTest, ReplacingTheLastSection) {
    // The blank line at the end counts as part of [B] and goes with its old body. No new one is
    // written, as no header follows.
    write("[A]\r\nx\r\n[B]\r\nold\r\n\r\n");
    EXPECT_EQ(writeIniSection(path(), "B", {"new"}), iniWritten);
    EXPECT_EQ(lines(), "[A]|x|[B]|new");
}

TEST_F(IniTest, AnEmptyLineArrayTouchesNothing) {
    write("[A]\r\nx\r\n");
    EXPECT_EQ(writeIniSection(path(), "A", {}), iniNoLines);
    EXPECT_EQ(bytes(), QByteArray("[A]\r\nx\r\n"));
    EXPECT_EQ(writeIniSection(path("none.ini"), "A", {}), iniNoLines);
    EXPECT_FALSE(QFile::exists(path("none.ini")));
}

TEST_F(IniTest, AFolderThatDoesNotExistCannotBeOpened) {
    EXPECT_EQ(writeIniSection(dir.filePath("missing/test.ini"), "A", {"x"}), iniCannotOpen);
    EXPECT_FALSE(QFile::exists(dir.filePath("missing")));
}

TEST_F(IniTest, AFailedWriteLeavesTheFileAsItWas) {
    const QByteArray before("[A]\r\nx\r\n[B]\r\ny\r\n");
    write(before);
    // Files may not grow beyond 16 bytes while the section is written: the write fails part-way.
    int16_t status = 0;
    {
        // The file is exactly 16 bytes long already, so the longer replacement can't fit. The
        // inner block ends the limit before the checks below run.
        FileSizeLimit limit(16);
        status = writeIniSection(path(), "B", {"a much longer replacement line"});
    }

    EXPECT_EQ(status, iniCopyFailed);
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"test.ini"})); // no temporary left
}

// A header that is the file's last line, without a line end: the save of another section starts
// on a line of its own after it, and so does the body of the section it heads.
TEST_F(IniTest, AHeaderOnTheLastLineWithoutItsLineEndIsNotGluedToWhatIsSaved) {
    // Added line ends follow the file's own kind, so the LF and CR rows must come back without any
    // CRLF. Another section gets a blank line between it and [B], but the body of [B] itself
    // starts directly under its header.
    const struct {
        const char* name;
        QByteArray before;
        const char* section;
        QByteArray after;
    } cases[] = {
        {"another section saved", "[A]\r\nx\r\n[B]", "C", "[A]\r\nx\r\n[B]\r\n\r\n[C]\r\nnew\r\n"},
        {"another section saved, LF", "[A]\nx\n[B]", "C", "[A]\nx\n[B]\n\n[C]\nnew\n"},
        {"another section saved, CR", "[A]\rx\r[B]", "C", "[A]\rx\r[B]\r\r[C]\rnew\r"},
        {"its own section saved", "[A]\r\nx\r\n[B]", "B", "[A]\r\nx\r\n[B]\r\nnew\r\n"},
        {"the only line", "[B]", "C", "[B]\r\n\r\n[C]\r\nnew\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.before);
        EXPECT_EQ(writeIniSection(path(), c.section, {"new"}), iniWritten);
        EXPECT_EQ(bytes(), c.after);
        int16_t status = -1;
        EXPECT_EQ(read(c.section, status), QStringList{"new"});
        EXPECT_EQ(status, iniSectionFound);
    }
}

// A line with a character the file's encoding cannot hold is not written as another character:
// nothing is written, and the characters are given back. A file of UTF-8 behind its byte-order
// mark holds them.
TEST_F(IniTest, ALineTheFilesEncodingCannotHoldWritesNothing) {
    const QString lambda = QString::fromUtf8("λ-anturi ≤ λ");
    const struct {
        const char* name;
        QByteArray before; // null: no file
        int16_t status;
        QByteArray after; // null: as before
    } cases[] = {
        {"Windows-1252", "[A]\r\n\xE4\r\n", iniTextNotHeld, QByteArray()},
        {"UTF-8 without its mark, read as Windows-1252", QString::fromUtf8("[A]\r\nä\r\n").toUtf8(),
         iniTextNotHeld, QByteArray()},
        {"no file, to be Windows-1252", QByteArray(), iniTextNotHeld, QByteArray()},
        {"UTF-8 behind its mark", "\xEF\xBB\xBF[A]\r\nx\r\n", iniWritten,
         "\xEF\xBB\xBF[A]\r\n" + lambda.toUtf8() + "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path());
        if (!c.before.isNull()) write(c.before);
        QString error;
        EXPECT_EQ(writeIniSection(path(), "A", {lambda}, &error), c.status);
        // After a refused write the file must be unchanged, or still missing if there was none: a
        // refusal must not leave an empty file.
        EXPECT_EQ(bytes(),
                  c.after.isNull() ? (c.before.isNull() ? QByteArray("<missing>") : c.before) : c.after);
        // Each character that can't be held is named once, in order of appearance: "λ-anturi ≤ λ"
        // has two lambdas but gives "λ≤". A successful write leaves the text empty.
        EXPECT_EQ(error, c.status == iniWritten ? QString() : QString::fromUtf8("λ≤"));
    }
    // A character beyond 16 bits is named whole.
    write("[A]\r\nx\r\n");
    QString error;
    // QString holds this character as two 16-bit units, and the message must give back both, not
    // half of the pair.
    EXPECT_EQ(writeIniSection(path(), "A", {QString::fromUtf8("hot 🔥")}, &error), iniTextNotHeld);
    EXPECT_EQ(error, QString::fromUtf8("🔥"));
}

// Sections written as one change: the file takes both, or, when the disk takes only the first,
// neither.
TEST_F(IniTest, SectionsWrittenAsOneChangeGoInTogetherOrNotAtAll) {
    const QByteArray before("[Old]\r\n450\r\n\r\n[New]\r\n550\r\n");
    const QList<IniSectionLines> sections = {{"Old", {"4500"}}, {"New", {"5500"}}};
    write(before);
    QString error;
    {
        // One byte more than the file holds: the first section's new line alone would fit.
        FileSizeLimit limit(rlim_t(before.size() + 1));
        // The file has 26 bytes and the limit is 27. Each new value is one byte longer than the
        // old, so one section alone would need 27 and fit, but both need 28 and fail.
        EXPECT_EQ(writeIniSections(path(), sections, &error), iniCopyFailed);
    }
    EXPECT_EQ(bytes(), before);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"test.ini"}));

    EXPECT_EQ(writeIniSections(path(), sections), iniWritten);
    EXPECT_EQ(bytes(), QByteArray("[Old]\r\n4500\r\n\r\n[New]\r\n5500\r\n"));
    // One section without lines turns down the whole call, so "Old" keeps 4500 although its own
    // new line was fine.
    EXPECT_EQ(writeIniSections(path(), {{"Old", {"1"}}, {"New", {}}}), iniNoLines);
    EXPECT_EQ(bytes(), QByteArray("[Old]\r\n4500\r\n\r\n[New]\r\n5500\r\n"));
}

TEST_F(IniTest, WrittenTextIsWindows1252) {
    EXPECT_EQ(writeIniSection(path(), "T", {QString::fromUtf8("°C")}), iniWritten);
    EXPECT_EQ(bytes(), QByteArray("\r\n[T]\r\n\xB0"
                                  "C\r\n"));
}

// ---- Helpers -------------------------------------------------------------------------------

TEST_F(IniTest, TempFilePathIsFreshAndNotCreated) {
    const QString a = tempFilePath(), b = tempFilePath();
    // Neither path is created, so the second call can't learn from the disk that the first name
    // was given out; the names must differ by themselves.
    EXPECT_NE(a, b);
    EXPECT_EQ(QFileInfo(a).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    EXPECT_FALSE(QFile::exists(a));
}

TEST_F(IniTest, DeleteFileForced) {
    write("x", "ro.txt");
    // Takes away the write permission, so the delete has to work on a read-only file.
    ASSERT_TRUE(QFile::setPermissions(path("ro.txt"), QFileDevice::ReadOwner));
    deleteFileForced(path("ro.txt"));
    EXPECT_FALSE(QFile::exists(path("ro.txt")));
    EXPECT_NO_THROW(deleteFileForced(path("never.txt")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    deleteFileForced(path("sub")); // a folder is not a file
    EXPECT_TRUE(QFileInfo(path("sub")).isDir());
}

// Both comparisons look at the key alone, so two values with equal keys tie and the tag shows
// which argument was returned.
struct Tagged {
    int key;
    char tag;
    bool operator<(const Tagged& o) const { return key < o.key; }
    bool operator>(const Tagged& o) const { return key > o.key; }
};

TEST(MinMax, SmallerLargerAndTheSecondOnATie) {
    EXPECT_EQ(minOf(5, 99), 5);
    EXPECT_EQ(maxOf(3, 7), 7);
    EXPECT_EQ(minOf(2.5, -1.0), -1.0);
    EXPECT_EQ(minOf(QString("b"), QString("a")), "a");
    EXPECT_EQ(minOf(Tagged{99, 'a'}, Tagged{99, 'b'}).tag, 'b');
    EXPECT_EQ(maxOf(Tagged{99, 'a'}, Tagged{99, 'b'}).tag, 'b');
}

} // namespace
