// The data log's fixed-width rows and the day's message log.
#include "basic/datetext.h"
#include "data/datalog.h"
#include "data/globals.h"
#include "platform/clock.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "platform/textcodec.h"
#include "support/program_state.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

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
    setDataLogFailureHook([&] { ++stopped; });
    setDataLogNameSource([] { return QStringLiteral("no/such/folder/log"); });
    logCount = 3;
    EXPECT_FALSE(saveLogData());
    EXPECT_EQ(logCount, 3) << "the rows not written are kept";
    EXPECT_EQ(stopped, 1);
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
