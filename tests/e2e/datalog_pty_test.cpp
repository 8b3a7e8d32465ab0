// The data log while live records flow from the simulated ECU at the 10 ms poll, "Save data to
// .txt" ticked with a click: a log file that cannot be written stops the logging and says so in
// one box, opened once the record's handling has returned and never inside another, however
// long the user takes to answer it; the rows of the batch not written are kept and go to the
// file named when logging is started again.
#include "data/datalog.h"
#include "data/globals.h"
#include "e2e/pty_bench.h"
#include "maps/frmMaps_V4.h"
#include "platform/programfolder.h"
#include "support/events.h"
#include "support/file_size_limit.h"
#include "support/slow_user.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace {

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class DataLogOnPty : public ::testing::Test {
  protected:
    DataLogOnPty() {
        setPacketTap([this](uint8_t command, int32_t, const std::vector<uint8_t>&) {
            if (command == msgLiveData) ++records;
        });
        bench.window.show();
        bench.window.TimerRequestData->setInterval(10);
        bench.window.TimerRequestData->start();
    }
    ~DataLogOnPty() override {
        setPacketTap({});
        bench.window.TimerRequestData->stop();
    }
    // Runs events until count more records have been taken in, for as long as they keep coming.
    bool recordsPass(int count) {
        const int until = records + count;
        return waitWhileMoving([&] { return records >= until; }, [&] { return records; }, lineTimeoutMs);
    }
    bool clickLogging() { return clickThroughEventLoop(bench.window.chkDatalog, lineTimeoutMs); }
    // The text of the rows the buffer holds, as the log file's lines.
    static QByteArray bufferedRows() {
        QByteArray rows;
        for (int r = 0; r < logCount; ++r) {
            for (int c = 0; c <= 27; ++c)
                rows += logBuffer[size_t(r)][size_t(c)].text().toLatin1();
            rows += "\r\n";
        }
        return rows;
    }

    PtyBench bench;
    SlowUser user;
    int records = 0;
};

TEST_F(DataLogOnPty, ALogThatCannotBeWrittenStopsLoggingAndSaysSoInOneBox) {
    ASSERT_TRUE(bench.connected);
    // The log's file name is taken by a folder.
    const QString path = programFile("DATA_folder.txt");
    ASSERT_TRUE(QDir().mkpath(path));
    bench.window.txtDatalogFile->setText("DATA_folder");
    // The maps window open too: its status bar says it as the caption does.
    fMaps = new frmMaps_V4;
    const auto unload = qScopeGuard([] { delete fMaps.data(); });
    fMaps->show();
    // The user reads each box while more than a batch of records comes (the first few boxes: a
    // box for every batch would never let the test end).
    int boxes = 0;
    bool openedInsideAHold = false;
    QString captionAtTheBox, noticeAtTheBox;
    user.whileOpen = [&] {
        if (boxes == 0) {
            captionAtTheBox = bench.window.statusCaption();
            noticeAtTheBox = fMaps->lblNotice->text();
        }
        openedInsideAHold = openedInsideAHold || PromptHold::active();
        if (++boxes <= 3) EXPECT_TRUE(recordsPass(logBufferRows + 50));
    };
    ASSERT_TRUE(clickLogging());
    ASSERT_TRUE(bench.window.chkDatalog->isChecked());
    ASSERT_TRUE(bench.pumpUntil([&] { return !user.seen.empty(); }));
    // Answered, and more batches' worth of records come.
    ASSERT_TRUE(recordsPass(2 * logBufferRows + 10));

    const QStringList shown = user.takeMessages();
    ASSERT_EQ(shown.size(), 1) << shown.join("\n | ").toStdString();
    EXPECT_EQ(user.deepest, 1) << "a box opened inside another";
    EXPECT_FALSE(openedInsideAHold) << "opened inside a record's handling";
    EXPECT_TRUE(shown[0].startsWith("Error saveLogData: ")) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(path)) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains("logging stopped")) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains("101 rows were not written")) << shown[0].toStdString();
    EXPECT_FALSE(bench.window.chkDatalog->isChecked());
    EXPECT_FALSE(bench.window.txtDatalogFile->isReadOnly()) << "the name can be mended";
    ASSERT_EQ(logCount, logBufferRows) << "the rows of the batch not written are kept";
    // Said before the box, where the user looks, and still said after it.
    EXPECT_TRUE(
        captionAtTheBox.contains("  logging stopped: the data log DATA_folder.txt cannot be written ("))
        << captionAtTheBox.toStdString();
    EXPECT_EQ(noticeAtTheBox, captionAtTheBox);
    EXPECT_EQ(fMaps->lblNotice->text(), captionAtTheBox);

    // A name that can be written, and logging ticked again: the kept rows go first.
    const QByteArray kept = bufferedRows();
    const QString written = programFile("DATA_written.txt");
    QFile::remove(written);
    bench.window.txtDatalogFile->setText("DATA_written");
    ASSERT_TRUE(clickLogging());
    ASSERT_TRUE(bench.window.chkDatalog->isChecked());
    EXPECT_EQ(fMaps->lblNotice->text(), "") << "logging again, and still said to have stopped";
    ASSERT_TRUE(recordsPass(20));
    ASSERT_TRUE(clickLogging());
    ASSERT_FALSE(bench.window.chkDatalog->isChecked());
    EXPECT_EQ(logCount, 0);
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith(kept));
    EXPECT_GE(text.count("\r\n"), logBufferRows + 20);
    EXPECT_TRUE(user.takeMessages().isEmpty());
}

// The disk fills up in the middle of the second batch while records flow: the file keeps the
// first batch as it was, and once logging is ticked again on a disk with room, the kept rows and
// the later ones follow it, each row once and whole.
TEST_F(DataLogOnPty, ALogWhoseDiskFillsMidBatchGetsNoTornLineAndNoRowTwice) {
    ASSERT_TRUE(bench.connected);
    const qint64 rowBytes = 282;
    const QString path = programFile("DATA_full.txt");
    QFile::remove(path);
    bench.window.txtDatalogFile->setText("DATA_full");
    ASSERT_TRUE(clickLogging());
    ASSERT_TRUE(bench.pumpUntil([&] { return fileBytes(path).size() == logBufferRows * rowBytes; }));
    const QByteArray first = fileBytes(path);

    // Room for 40 rows and a piece of the 41st; the disk is emptied while the box is open.
    std::optional<FileSizeLimit> full;
    full.emplace(rlim_t(first.size() + 40 * rowBytes + 98));
    user.whileOpen = [&] { full.reset(); };
    ASSERT_TRUE(bench.pumpUntil([&] { return !user.seen.empty(); }));
    ASSERT_FALSE(full.has_value());
    const QStringList shown = user.takeMessages();
    ASSERT_EQ(shown.size(), 1) << shown.join("\n | ").toStdString();
    EXPECT_TRUE(shown[0].startsWith("Error saveLogData: ")) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains("101 rows were not written")) << shown[0].toStdString();
    EXPECT_FALSE(bench.window.chkDatalog->isChecked());
    EXPECT_EQ(fileBytes(path), first) << "the file is as it was before the batch";
    ASSERT_EQ(logCount, logBufferRows);
    const QByteArray kept = bufferedRows();

    ASSERT_TRUE(clickLogging());
    ASSERT_TRUE(bench.window.chkDatalog->isChecked());
    ASSERT_TRUE(recordsPass(logBufferRows + 20));
    ASSERT_TRUE(clickLogging());
    ASSERT_FALSE(bench.window.chkDatalog->isChecked());
    EXPECT_EQ(logCount, 0);

    const QByteArray text = fileBytes(path);
    EXPECT_TRUE(text.startsWith(first + kept));
    EXPECT_EQ(text.size() % rowBytes, 0);
    const QList<QByteArray> lines = text.split('\n');
    ASSERT_GE(lines.size(), 2 * logBufferRows + 20);
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        ASSERT_EQ(lines[i].size(), 281) << "line " << i + 1 << ": " << lines[i].left(20).toStdString();
    EXPECT_TRUE(lines.last().isEmpty());
    EXPECT_TRUE(user.takeMessages().isEmpty());
}

// A box held back while a record was handled opens by itself, from the plain event loop, within
// a second of that handling's end, however fast records flow: also when the next record is on
// the line already as the receive event's closing pass runs and another event was posted while
// the record was handled (as the window system's are on a desktop). Ten failures in a row. The
// second is counted in records, as the ECU sends them (100 a second), not on the clock, so that
// a busy machine's slower pace does not count against it.
TEST_F(DataLogOnPty, EachLogFailureIsShownByItselfWithinASecondWhileRecordsFlow) {
    ASSERT_TRUE(bench.connected);
    const QString path = programFile("DATA_folder.txt");
    ASSERT_TRUE(QDir().mkpath(path));
    bench.window.txtDatalogFile->setText("DATA_folder");

    struct Shown {
        int recordsAfterLogged = -1;
        bool insideAHold = false;
    };
    std::vector<Shown> shown;
    // The records handled since the last one with logging ticked: the record whose write failed,
    // or the one before it.
    int recordsAtLogged = -1;
    user.whileOpen = [&] {
        shown.push_back({recordsAtLogged >= 0 ? records - recordsAtLogged : -1, PromptHold::active()});
    };
    bool echo = true;
    setPacketTap([&](uint8_t command, int32_t, const std::vector<uint8_t>& data) {
        if (command != msgLiveData) return;
        ++records;
        if (bench.window.chkDatalog->isChecked()) recordsAtLogged = records;
        if (!echo) return;
        // The next record is on the line before this one's handling ends, and an event is posted
        // meanwhile.
        bench.sim.send({msgLiveData, data});
        ::usleep(2000);
        QCoreApplication::postEvent(&bench.window, new QEvent(QEvent::User));
    });

    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("failure " + std::to_string(round + 1));
        logCount = 0; // the rows the last failure kept are dropped: the next batch fails again
        recordsAtLogged = -1;
        const size_t before = shown.size();
        ASSERT_TRUE(clickLogging());
        ASSERT_TRUE(bench.window.chkDatalog->isChecked());
        ASSERT_TRUE(waitForEvents([&] { return shown.size() > before; }, lineTimeoutMs))
            << "the box did not open";
        ASSERT_EQ(shown.size(), before + 1);
        EXPECT_GE(shown.back().recordsAfterLogged, 0);
        EXPECT_LT(shown.back().recordsAfterLogged, 100);
        EXPECT_FALSE(shown.back().insideAHold) << "opened inside a record's handling";
        ASSERT_FALSE(user.seen.empty());
        EXPECT_TRUE(user.seen.back().text.startsWith("Error saveLogData: "));
    }
    echo = false;
}

// The "Save All" question is a box too, though shown at once: while the user reads it, records
// keep coming and the log fails; the log's box waits until the question is answered and the
// user's own box that follows the answer is read, and opens after them, never inside them.
TEST_F(DataLogOnPty, ALogFailureWhileTheSaveAllQuestionIsOpenIsShownAfterItNeverInsideIt) {
    ASSERT_TRUE(bench.connected);
    const QString path = programFile("DATA_folder.txt");
    ASSERT_TRUE(QDir().mkpath(path));
    bench.window.txtDatalogFile->setText("DATA_folder");
    user.pushButton(MsgAnswer::No); // "Oletko varma…": nothing is written
    int boxes = 0;
    int heldMeanwhile = 0;
    user.whileOpen = [&] {
        if (++boxes > 1) return;
        // More than a batch of records while the question is open: the batch's write fails.
        EXPECT_TRUE(recordsPass(logBufferRows + 50));
        EXPECT_TRUE(bench.pumpUntil([] { return Prompts::heldMessages() > 0; }));
        heldMeanwhile = Prompts::heldMessages();
    };
    ASSERT_TRUE(clickLogging());
    ASSERT_TRUE(clickThroughEventLoop(bench.window.btnSaveAll, lineTimeoutMs));
    ASSERT_TRUE(bench.pumpUntil([&] { return user.seen.size() >= 3; }));
    ASSERT_TRUE(recordsPass(20));

    EXPECT_EQ(heldMeanwhile, 1);
    EXPECT_EQ(user.deepest, 1) << "a box opened inside the question";
    ASSERT_EQ(user.seen.size(), 3u);
    EXPECT_EQ(user.seen[0].text, "Oletko varma että haluat kirjoittaa kaikki parametrit ECUUN?");
    // The user's own box that follows the answer comes first; the log's, said by itself, after it.
    EXPECT_EQ(user.seen[1].text, "Ei tallennettu mitään");
    EXPECT_TRUE(user.seen[2].text.startsWith("Error saveLogData: ")) << user.seen[2].text.toStdString();
    EXPECT_TRUE(user.seen[2].text.contains(path)) << user.seen[2].text.toStdString();
    EXPECT_FALSE(bench.window.chkDatalog->isChecked());
}

} // namespace
