// The data log's fixed-width rows and the day's message log.
#include "basic/datetext.h"
#include "data/datalog.h"
#include "data/globals.h"
#include "platform/clock.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "platform/textcodec.h"
#include "support/events.h"
#include "support/file_size_limit.h"
#include "support/program_state.h"

#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr qint64 rowBytes = 282; // 280 characters and CRLF

// Fills the buffer with rows that tell each other apart: the batch and row number lead each.
QList<QByteArray> fillBatch(int batch) {
    QList<QByteArray> lines;
    for (int r = 0; r < logBufferRows; ++r) {
        logBuffer[r][0] = QStringLiteral("b%1 r%2").arg(batch).arg(r);
        for (int c = 1; c <= 27; ++c)
            logBuffer[r][c] = QString::number(batch * 10000 + r * 28 + c);
        QByteArray line;
        for (int c = 0; c <= 27; ++c)
            line += logBuffer[r][c].text().toLatin1();
        lines << line;
    }
    logCount = logBufferRows;
    return lines;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The lines of a file's bytes without their CRLF.
QList<QByteArray> linesOf(const QByteArray& bytes) {
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QByteArray& l : lines)
        if (l.endsWith('\r')) l.chop(1);
    return lines;
}

// Rows as the file holds them, each with its CRLF.
QByteArray bytesOf(const QList<QByteArray>& rows) {
    QByteArray bytes;
    for (const QByteArray& row : rows)
        bytes += row + "\r\n";
    return bytes;
}

QList<QByteArray> fileLines(const QString& path) {
    return linesOf(fileBytes(path));
}

// Lines as text, for readable comparisons.
std::vector<std::string> text(const QList<QByteArray>& lines) {
    std::vector<std::string> out;
    for (const QByteArray& l : lines)
        out.push_back(l.toStdString());
    return out;
}

// While it lives, the file may only grow (the append-only attribute): it cannot be cut back.
class AppendOnly {
  public:
    explicit AppendOnly(const QString& path) : fd_(::open(path.toLocal8Bit().constData(), O_RDONLY)) {
        if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags_) != 0) return;
        int more = flags_ | FS_APPEND_FL;
        set_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &more) == 0;
    }
    ~AppendOnly() {
        if (set_) ::ioctl(fd_, FS_IOC_SETFLAGS, &flags_);
        if (fd_ >= 0) ::close(fd_);
    }
    AppendOnly(const AppendOnly&) = delete;
    AppendOnly& operator=(const AppendOnly&) = delete;
    bool set() const { return set_; }

  private:
    int fd_ = -1;
    int flags_ = 0;
    bool set_ = false;
};

class DataLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setDataLogNameSource([] { return QStringLiteral("DATA_260305_1407"); });
        QFile::remove(programFile("DATA_260305_1407.txt"));
    }
    ProgramStateGuard programState;
};

TEST_F(DataLogTest, RowsAreTwoHundredEightyCharactersOfTenCharacterCells) {
    for (int r = 0; r < 101; ++r) {
        logBuffer[r][0] = QStringLiteral("14:07:%1").arg(r % 60, 2, 10, QChar('0'));
        for (int c = 1; c <= 27; ++c)
            logBuffer[r][c] = QString::number(c);
        logBuffer[r][2] = QStringLiteral("123456789012"); // 12 characters: cut to 10
        logBuffer[r][3] = QStringLiteral("-12.5");
        logBuffer[r][29] = QStringLiteral("never");
    }
    logCount = 101;
    saveLogData();
    EXPECT_EQ(logCount, 0);
    QFile f(programFile("DATA_260305_1407.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    const QList<QByteArray> lines = all.split('\n');
    ASSERT_EQ(lines.size(), 102); // 101 lines and the empty piece after the last line end
    for (int i = 0; i < 101; ++i)
        ASSERT_EQ(lines[i].size(), 281) << "280 characters and the CR";
    const QByteArray first = lines[0];
    EXPECT_EQ(first.left(10), "14:07:00  ");
    EXPECT_EQ(first.mid(10, 10), "1         ");
    EXPECT_EQ(first.mid(20, 10), "1234567890");
    EXPECT_EQ(first.mid(30, 10), "-12.5     ");
    EXPECT_EQ(first.mid(270, 10), "27        ");
    EXPECT_FALSE(all.contains("never"));
}

TEST_F(DataLogTest, BatchesAppendToTheNamedFile) {
    logBuffer[0][0] = "10:00:00";
    logCount = 1;
    saveLogData();
    logCount = 1;
    saveLogData();
    EXPECT_EQ(readAnsiLines(programFile("DATA_260305_1407.txt")).lines.size(), 2);
}

TEST_F(DataLogTest, AFailedWriteKeepsTheRowsStopsTheLoggingAndSaysSo) {
    ScriptedPrompts prompts;
    int stopped = 0;
    QString said;
    setDataLogFailureHook([&](const QString& line) {
        ++stopped;
        said = line;
        EXPECT_TRUE(prompts.seen.empty()) << "said at once, before the message";
    });
    setDataLogNameSource([] { return QStringLiteral("no/such/folder/log"); });
    logCount = 3;
    EXPECT_FALSE(saveLogData());
    EXPECT_EQ(logCount, 3) << "the rows not written are kept";
    EXPECT_EQ(stopped, 1);
    EXPECT_TRUE(said.startsWith("logging stopped: the data log log.txt cannot be written ("))
        << said.toStdString();
    EXPECT_FALSE(said.contains('\n'));
    ASSERT_EQ(prompts.seen.size(), 1u);
    const QString text = prompts.seen[0].text;
    EXPECT_TRUE(text.startsWith("Error saveLogData: ")) << text.toStdString();
    EXPECT_TRUE(text.contains(programFile("no/such/folder/log.txt"))) << text.toStdString();
    EXPECT_TRUE(text.contains("logging stopped. Its last 3 rows were not written")) << text.toStdString();

    // Written once the name can be: the kept rows go, and the buffer is empty.
    setDataLogNameSource([] { return QStringLiteral("DATA_260305_1407"); });
    EXPECT_TRUE(saveLogData());
    EXPECT_EQ(logCount, 0);
    EXPECT_EQ(readAnsiLines(programFile("DATA_260305_1407.txt")).lines.size(), 3);
    EXPECT_EQ(stopped, 1);
}

// The disk fills up in the middle of a batch: the rows the file took are taken back, so that
// when the rows are written later no torn line and no row twice is in the file. The issue's
// case leaves 40 rows and a piece of the 41st behind.
TEST_F(DataLogTest, ALogThatFillsMidBatchHoldsEveryRowOnceAndWhole) {
    struct Case {
        const char* what;
        qint64 fits; // bytes of the second batch the disk still takes
    };
    const Case cases[] = {
        {"inside a row", 40 * rowBytes + 98},
        {"at the end of a row", 40 * rowBytes},
        {"inside the last row's line end", 101 * rowBytes - 1},
        {"nothing", 0},
    };
    const QString path = programFile("DATA_260305_1407.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        ScriptedPrompts prompts;
        int stopped = 0;
        setDataLogFailureHook([&](const QString&) { ++stopped; });

        QList<QByteArray> expected = fillBatch(1);
        ASSERT_TRUE(saveLogData());
        const QByteArray first = fileBytes(path);
        ASSERT_EQ(first.size(), 101 * rowBytes);

        expected += fillBatch(2);
        {
            FileSizeLimit full(rlim_t(first.size() + c.fits));
            EXPECT_FALSE(saveLogData());
        }
        EXPECT_EQ(fileBytes(path), first) << "the file is as it was before the batch";
        EXPECT_EQ(logCount, logBufferRows);
        EXPECT_EQ(stopped, 1);
        runEventsFor(0);
        const QStringList shown = prompts.takeMessages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].startsWith("Error saveLogData: ")) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains("Its last 101 rows were not written")) << shown[0].toStdString();

        // Logging started again, on a disk with room: the kept rows, then the next batch.
        ASSERT_TRUE(saveLogData());
        expected += fillBatch(3);
        ASSERT_TRUE(saveLogData());
        const QList<QByteArray> lines = fileLines(path);
        for (const QByteArray& line : lines)
            EXPECT_EQ(line.size(), 280) << line.left(20).toStdString();
        EXPECT_EQ(text(lines), text(expected));
        EXPECT_EQ(fileBytes(path).size(), 303 * rowBytes);
        setDataLogFailureHook({});
    }
}

// A file that may only grow cannot be cut back after a batch written part-way: the rows it took
// whole are not kept (they would be there twice), and the rest start on a line of their own
// after the piece of the row the disk cut off.
TEST_F(DataLogTest, AFileThatCannotBeCutBackGetsOnlyTheRowsItLacks) {
    const QString path = programFile("DATA_260305_1407.txt");
    QList<QByteArray> first = fillBatch(1);
    ASSERT_TRUE(saveLogData());
    const AppendOnly growOnly(path);
    if (!growOnly.set()) GTEST_SKIP() << "the append-only attribute cannot be set here";
    ScriptedPrompts prompts;

    const QList<QByteArray> second = fillBatch(2);
    {
        FileSizeLimit full(rlim_t(101 * rowBytes + 40 * rowBytes + 98));
        EXPECT_FALSE(saveLogData());
    }
    EXPECT_EQ(logCount, 61);
    runEventsFor(0);
    const QStringList shown = prompts.takeMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains("Its last 61 rows were not written")) << shown[0].toStdString();

    ASSERT_TRUE(saveLogData());
    const QList<QByteArray> third = fillBatch(3);
    ASSERT_TRUE(saveLogData());
    const QList<QByteArray> expected =
        first + second.mid(0, 40) + QList<QByteArray>{second[40].left(98)} + second.mid(40) + third;
    EXPECT_EQ(text(fileLines(path)), text(expected));
}

// Another writer's line lands in the data-log file while a batch fails part-way: the file is not
// cut back over it. The rows the file took whole are not kept (they would be there twice); the
// rest start on a line of their own after it, each once and whole. Where the disk cut the batch
// decides which rows the file took whole, by the row's width of 280 characters and CRLF.
TEST_F(DataLogTest, ALineAnotherWriterAddedAsTheBatchFailedStaysAndNoRowIsThereTwice) {
    const QString path = programFile("DATA_260305_1407.txt");
    struct Case {
        const char* what;
        qint64 fits; // bytes of the second batch the disk still takes
        int kept;    // rows kept to be written again
        bool torn;   // the file ends inside a row: the kept rows start on a line of their own
    };
    const Case cases[] = {
        {"nothing", 0, 101, false},
        {"exactly at the end of row 40", 40 * rowBytes, 61, false},
        {"inside row 41", 40 * rowBytes + 98, 61, true},
        {"inside row 41, 250 of its bytes", 40 * rowBytes + 250, 61, true},
        {"one byte before row 41's end", 41 * rowBytes - 1, 61, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        const QList<QByteArray> first = fillBatch(1);
        ASSERT_TRUE(saveLogData());
        ScriptedPrompts prompts;
        const QList<QByteArray> second = fillBatch(2);
        {
            FileSizeLimit full(rlim_t(101 * rowBytes + c.fits));
            WriterAtTheLimit other(path, "their line\r\n");
            EXPECT_FALSE(saveLogData());
            EXPECT_TRUE(other.wrote());
        }
        EXPECT_EQ(logCount, c.kept);
        runEventsFor(0);
        const QStringList shown = prompts.takeMessages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].contains(QString("Its last %1 rows were not written").arg(c.kept)))
            << shown[0].toStdString();

        ASSERT_TRUE(saveLogData());
        const QList<QByteArray> third = fillBatch(3);
        ASSERT_TRUE(saveLogData());
        const QByteArray expected = bytesOf(first) + bytesOf(second).left(c.fits) + "their line\r\n" +
                                    (c.torn ? "\r\n" : "") + bytesOf(second.mid(101 - c.kept)) +
                                    bytesOf(third);
        EXPECT_EQ(text(fileLines(path)), text(linesOf(expected)));
        EXPECT_TRUE(fileBytes(path) == expected) << "the line ends too";
    }
}

// A batch to log A fails part-way and leaves A ending inside a row; the user types another log
// name and logs on. B gets its rows from its first line on, with no empty line before them, and A
// keeps its mark: its next rows, when the user goes back to it, start on a line of their own.
TEST_F(DataLogTest, TheTornMarkOfOneLogStaysWithThatLog) {
    const QString pathA = programFile("DATA_260305_1407.txt");
    const QString pathB = programFile("DATA_260305_1409.txt");
    QFile::remove(pathB);
    QString name = QStringLiteral("DATA_260305_1407");
    setDataLogNameSource([&name] { return name; });
    constexpr qint64 fits = 40 * rowBytes + 98; // inside row 41 of the second batch

    const QList<QByteArray> first = fillBatch(1);
    ASSERT_TRUE(saveLogData());
    const QList<QByteArray> second = fillBatch(2);
    {
        ScriptedPrompts prompts;
        FileSizeLimit full(rlim_t(101 * rowBytes + fits));
        WriterAtTheLimit other(pathA, "their line\r\n");
        EXPECT_FALSE(saveLogData());
        ASSERT_TRUE(other.wrote());
        runEventsFor(0);
        ASSERT_EQ(prompts.takeMessages().size(), 1);
    }
    ASSERT_EQ(logCount, 61);

    // Logging on under the new name: the kept rows, then a batch.
    name = QStringLiteral("DATA_260305_1409");
    ASSERT_TRUE(saveLogData());
    const QList<QByteArray> third = fillBatch(3);
    ASSERT_TRUE(saveLogData());
    // Back to the first name.
    name = QStringLiteral("DATA_260305_1407");
    const QList<QByteArray> fourth = fillBatch(4);
    ASSERT_TRUE(saveLogData());

    const QByteArray expectedA =
        bytesOf(first) + bytesOf(second).left(fits) + "their line\r\n" + "\r\n" + bytesOf(fourth);
    const QByteArray expectedB = bytesOf(second.mid(40)) + bytesOf(third);
    // Where the batches meet, line by line, then every byte.
    EXPECT_EQ(text(fileLines(pathA).mid(140, 4)), text(linesOf(expectedA).mid(140, 4)))
        << "A's lines from its last whole row of the failed batch on";
    EXPECT_TRUE(fileBytes(pathA) == expectedA) << "log A";
    EXPECT_EQ(text(fileLines(pathB).mid(0, 2)), text(linesOf(expectedB).mid(0, 2))) << "B's first lines";
    EXPECT_TRUE(fileBytes(pathB) == expectedB) << "log B";
    QFile::remove(pathB);
}

// A batch fails part-way and leaves the file ending inside a row (another writer's piece after it,
// with no line end, keeps it from being cut back); the next batch fails too, writing nothing or
// being cut back to where it began; the one after succeeds. Its rows start on a line of their own:
// every row whole, none glued to the torn piece.
TEST_F(DataLogTest, AFailedBatchThatLeftNothingKeepsTheTornMark) {
    const QString path = programFile("DATA_260305_1407.txt");
    constexpr qint64 fits = 40 * rowBytes + 98; // inside row 41 of the second batch
    struct Case {
        const char* what;
        qint64 fitsAgain; // bytes of the failing batch after it the disk takes
    };
    const Case cases[] = {{"the batch after it wrote nothing", 0}, {"the batch after it was cut back", 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        ScriptedPrompts prompts;
        const QList<QByteArray> first = fillBatch(1);
        ASSERT_TRUE(saveLogData());
        const QList<QByteArray> second = fillBatch(2);
        {
            FileSizeLimit full(rlim_t(101 * rowBytes + fits));
            WriterAtTheLimit other(path, "their piece");
            EXPECT_FALSE(saveLogData());
            ASSERT_TRUE(other.wrote());
        }
        ASSERT_EQ(logCount, 61);
        const QByteArray torn = bytesOf(first) + bytesOf(second).left(fits) + "their piece";
        ASSERT_TRUE(fileBytes(path) == torn);
        {
            FileSizeLimit full(rlim_t(torn.size() + c.fitsAgain));
            EXPECT_FALSE(saveLogData());
        }
        EXPECT_TRUE(fileBytes(path) == torn) << "the failed batch left nothing";
        EXPECT_EQ(logCount, 61);

        ASSERT_TRUE(saveLogData());
        const QList<QByteArray> third = fillBatch(3);
        ASSERT_TRUE(saveLogData());
        const QByteArray expected = torn + "\r\n" + bytesOf(second.mid(40)) + bytesOf(third);
        EXPECT_EQ(text(fileLines(path).mid(141, 2)), text(linesOf(expected).mid(141, 2)))
            << "the torn line and the first row written after it";
        EXPECT_TRUE(fileBytes(path) == expected);
        runEventsFor(0);
        EXPECT_EQ(prompts.takeMessages().size(), 2);
    }
}

// The day's message log is shared by every instance of the program: a line that cannot be
// written whole is lost, but never takes another instance's line with it.
TEST_F(DataLogTest, AMessageThatFailsLeavesAnotherInstancesLine) {
    setClock([] { return QDateTime(QDate(2026, 3, 5), QTime(10, 0, 0)); });
    const QString path = programFile("DATA_Message_260305.txt");
    QFile::remove(path);
    logMessage("first");
    const QByteArray before = fileBytes(path);
    const QByteArray theirs = encodeAnsi(dateTimeText(QDateTime(QDate(2026, 3, 5), QTime(10, 0, 1))) +
                                         " ********   Device Started: WDT  ***********\r\n");
    {
        FileSizeLimit full(rlim_t(before.size() + 10));
        WriterAtTheLimit other(path, theirs);
        logMessage(" ********   Device Started: BOR  ***********");
        EXPECT_TRUE(other.wrote());
    }
    const QByteArray after = fileBytes(path);
    EXPECT_TRUE(after.startsWith(before));
    EXPECT_TRUE(after.endsWith(theirs)) << after.toStdString();
    EXPECT_EQ(after.size(), before.size() + 10 + theirs.size()) << "the piece of ours the disk took stays";
}

TEST_F(DataLogTest, MessagesGoToTheDaysFileOnEitherSideOfMidnight) {
    QDateTime now(QDate(2026, 3, 5), QTime(23, 59, 58));
    setClock([&] { return now; });
    const QString before = programFile("DATA_Message_260305.txt");
    const QString after = programFile("DATA_Message_260306.txt");
    QFile::remove(before);
    QFile::remove(after);
    logMessage(" ********   Device Started: WDT  ***********");
    now = now.addSecs(1);
    logMessage("second");
    now = now.addSecs(3);
    logMessage("next day");
    const auto a = readAnsiLines(before).lines;
    const auto b = readAnsiLines(after).lines;
    ASSERT_EQ(a.size(), 2);
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(a[0], dateTimeText(QDateTime(QDate(2026, 3, 5), QTime(23, 59, 58))) +
                        " ********   Device Started: WDT  ***********");
    EXPECT_TRUE(b[0].endsWith("00:00:02next day")) << b[0].toStdString();
}

} // namespace
