// The data-log viewer's replay into a real main window: each tick writes the next row into the
// live values, refreshes the live display and shows the replay's place in the received-byte label.
#include "app/frmZorv2.h"
#include "basic/numbers.h"
#include "data/datalog.h"
#include "data/globals.h"
#include "link/messagewindows.h"
#include "platform/eventlog.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "support/datalog_rows.h"
#include "support/files.h"
#include "support/program_state.h"
#include "support/separators.h"
#include "support/windows.h"
#include "tools/frmTrend_txt.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

class LogReplay : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Only the replay writes the received-byte label while the test watches it.
        for (QTimer* timer : main.findChildren<QTimer*>())
            timer->stop();
        unloadEveryWindow();
        mainRefresh = messageWindows().liveRefresh;
        ASSERT_TRUE(mainRefresh) << "the main window installs its live refresh";
        messageWindows().liveRefresh = [this] {
            ++refreshes;
            refreshedRpm.push_back(parameterTable[0].value);
            mainRefresh();
        };
    }
    void TearDown() override {
        // The replay's live refresh loads the windows it writes into.
        unloadEveryWindow();
        messageWindows().liveRefresh = mainRefresh;
    }
    frmTrend_txt& viewerWithLog(const QByteArray& log) {
        const QString path = dir.filePath("replay.txt");
        writeBytes(path, log);
        frmTrend_txt& w = frmTrend_txt::load();
        prompts.pushText(path);
        w.btnLoad->click();
        return w;
    }

    ProgramStateGuard programState;
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    FastPacer pacer;
    RecordingEventLog eventLog;
    frmZorv2 main;
    std::function<void()> mainRefresh;
    int refreshes = 0;
    std::vector<double> refreshedRpm;
};

TEST_F(LogReplay, ThreeRowsReplayIntoTheLiveDisplayThenStop) {
    QByteArray log;
    for (const char* rpm : {"1000", "2000", "3000"})
        log += writerLine({"12:00:00", rpm, "80", "25", "13.5", "1", "40"}) + "\r\n";
    frmTrend_txt& w = viewerWithLog(log);
    ASSERT_EQ(w.lblMaxpoints->text(), "3");
    ASSERT_TRUE(w.btnSimulate->isEnabled());

    w.btnSimulate->click();
    EXPECT_EQ(w.btnSimulate->text(), "STOP");
    EXPECT_TRUE(w.TimerSim->isActive());
    EXPECT_FALSE(main.Connected);

    // One step, then a stop half-way: the next start goes on from row 2.
    w.TimerSim_Timer();
    EXPECT_EQ(parameterTable[0].value, 1000);
    EXPECT_EQ(main.lblBytesRec->text(), "2");
    w.btnSimulate->click();
    EXPECT_EQ(w.btnSimulate->text(), "Simulate");
    EXPECT_FALSE(w.TimerSim->isActive());
    EXPECT_EQ(w.source.currentSimPlace(), 2);

    w.btnSimulate->click();
    ASSERT_TRUE(waitForEvents([&] { return !w.TimerSim->isActive(); }, 5000));
    EXPECT_EQ(refreshes, 3);
    EXPECT_EQ(refreshedRpm, (std::vector<double>{1000, 2000, 3000}));
    EXPECT_EQ(parameterTable[2].value, 25);
    EXPECT_EQ(parameterTable[4].value, 1);
    EXPECT_EQ(parameterTable[5].value, 40);
    EXPECT_EQ(main.lblValue[0]->text(), "3000") << "the main window showed the row";
    EXPECT_EQ(w.btnSimulate->text(), "Simulate");
    EXPECT_EQ(main.lblBytesRec->text(), "1") << "the last tick shows the replay back at row 1";
    EXPECT_EQ(w.source.currentSimPlace(), 1);

    // After the end the next start replays from row 1 again.
    w.btnSimulate->click();
    w.TimerSim_Timer();
    ASSERT_FALSE(refreshedRpm.empty());
    EXPECT_EQ(refreshedRpm.back(), 1000);
    w.btnSimulate->click();
    EXPECT_TRUE(eventLog.entries.isEmpty());
}

TEST_F(LogReplay, TheReplayShowsTheLogsOwnFiveVoltsAndLogsThem) {
    QStringList cells{"12:00:00", "1000"};
    for (int c = 2; c <= 27; ++c)
        cells << "1";
    cells[24] = numberText(5.02);
    frmTrend_txt& w = viewerWithLog(writerLine(cells) + "\r\n");
    main.chkDatalog->setChecked(true);
    logCount = 0;
    w.btnSimulate->click();
    w.TimerSim_Timer();
    EXPECT_EQ(main.lblValue[12]->text(), numberText(5.02)) << "Volt (5v), not the same-second count 15";
    EXPECT_EQ(logCount, 1);
    EXPECT_EQ(logBuffer[0][24].text(), (numberText(5.02) + "      ").left(10));
    EXPECT_EQ(logBuffer[0][1].text(), "1000      ");
    logCount = 0; // nothing to write out when logging stops
    main.chkDatalog->setChecked(false);
}

TEST_F(LogReplay, EachTickSetsTheNextIntervalFromTheSpeedFactor) {
    frmTrend_txt& w = viewerWithLog(writerLog(40, 15));
    w.btnSimulate->click();
    struct Case {
        const char* speed;
        int interval;
    };
    // The previous interval stays where the factor gives none.
    for (const Case& c :
         {Case{"100", 50}, Case{"-1", 50}, Case{"1e300", 1}, Case{"x", 5013}, Case{"-1", 5013}}) {
        w.Textsim->setText(c.speed);
        w.TimerSim_Timer();
        EXPECT_EQ(w.TimerSim->interval(), c.interval) << c.speed;
        EXPECT_TRUE(w.TimerSim->isActive());
    }
    w.btnSimulate->click();
    EXPECT_FALSE(w.TimerSim->isActive());
}

TEST_F(LogReplay, UnloadStopsTheReplay) {
    frmTrend_txt& w = viewerWithLog(writerLog(40, 15));
    w.btnSimulate->click();
    QPointer<QTimer> sim(w.TimerSim);
    frmTrend_txt::unload();
    EXPECT_TRUE(sim.isNull());
    EXPECT_EQ(frmTrend_txt::loaded(), nullptr);
    const int before = refreshes;
    waitForEvents([] { return false; }, 150);
    EXPECT_EQ(refreshes, before);
}

// Rows the live refresh logs, read back by the viewer and replayed: each live value comes back as
// the ten characters of its cell hold it, under either decimal separator.
class LoggedRowsReplay : public SeparatorTest {
  protected:
    void SetUp() override {
        for (QTimer* timer : main.findChildren<QTimer*>())
            timer->stop();
        unloadEveryWindow();
    }
    void TearDown() override { unloadEveryWindow(); }

    ProgramStateGuard programState;
    ScriptedPrompts prompts;
    FastPacer pacer;
    RecordingEventLog eventLog;
    frmZorv2 main;
};
INSTANTIATE_FOR_BOTH_SEPARATORS(LoggedRowsReplay);

TEST_P(LoggedRowsReplay, TheViewerReplaysWhatTheLoggedCellsHold) {
    struct Item {
        int item;
        double live;     // what the live refresh logs
        double replayed; // what the replay gives back
    };
    // Items 0 to 22 replay from their cells (23 replays the log's rows a second).
    std::vector<Item> items = {
        {0, 6543, 6543},                   // RPM, in tens in the viewer's table
        {1, -1234.5678, -1234.5678},       // fills its cell exactly
        {2, 3.14159265358979, 3.14159265}, // cut after ten characters
        {3, 1.2345678e-05, 1.2345678},     // "1.2345678E-05": the exponent is cut off
        {4, 1.23456789, 1.23456789},       // MAP, in hundredths in the viewer's table
        {5, -4.5e-07, -4.5e-07},           // an exponent that fits
        {6, 0.000123456789, 0.00012345},   // cut digits
        {7, 9999999999, 9999999999},       // ten digits
        {8, -98765432.1, -98765432},       // cut at the decimal separator
    };
    for (int i = 9; i <= 22; ++i)
        items.push_back({i, i * 1.5, i * 1.5});

    main.txtDatalogFile->setText("roundtrip");
    const QString path = dataLogFilePath();
    QFile::remove(path); // rows are appended: the other separator's run wrote there too
    main.chkDatalog->setChecked(true);
    for (const Item& it : items)
        parameterTable[size_t(it.item)].value = it.live;
    main.updateData_new();
    for (int i = 0; i <= 22; ++i)
        parameterTable[size_t(i)].value = 100 + i;
    main.updateData_new();
    main.chkDatalog->setChecked(false);
    ASSERT_EQ(fileBytes(path).count("\r\n"), 2);

    frmTrend_txt& w = frmTrend_txt::load();
    prompts.pushText(path);
    w.btnLoad->click();
    ASSERT_EQ(w.windowTitle(), "Datalog & Simulation") << "the whole log loaded";
    ASSERT_EQ(w.lblMaxpoints->text(), "2");
    for (int i = 0; i <= 22; ++i)
        parameterTable[size_t(i)].value = -1;
    w.TimerSim_Timer();
    for (const Item& it : items)
        EXPECT_DOUBLE_EQ(parameterTable[size_t(it.item)].value, it.replayed) << "item " << it.item;
    w.TimerSim_Timer();
    for (int i = 0; i <= 22; ++i)
        EXPECT_DOUBLE_EQ(parameterTable[size_t(i)].value, 100 + i) << "item " << i;
    EXPECT_EQ(prompts.seen.size(), 1u) << "the open-file dialog only";
    EXPECT_TRUE(eventLog.entries.isEmpty());
}

} // namespace
