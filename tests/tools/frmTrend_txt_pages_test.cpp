// The data-log viewer's log view: its page rules, replay interval and load caption as pure
// rules, and the window's controls, size rule and buttons drawing the pages of a loaded log.
#include "platform/eventlog.h"
#include "platform/picturebox.h"
#include "platform/prompts.h"
#include "platform/twips.h"
#include "support/datalog_rows.h"
#include "support/files.h"
#include "support/recorded_plot.h"
#include "support/separators.h"
#include "support/window_test.h"
#include "tools/frmTrend_txt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

// Exercises the log viewer in two layers. The page, page-size and replay rules are first checked
// as plain functions over tables of cases, with no window. The window is then loaded with scripted
// dialog answers and temporary log files, and its page fields, caption and recorded drawing are
// compared with what those rules give. A load or a control change sets the page, and the redraw
// that follows takes the trace columns from the selectors. Most window tests also expect the event
// log to stay empty, so a fault that was only logged still fails them.
LogPage press(const LogPage& page, char button, int32_t rows, int32_t size) {
    switch (button) {
    case 'L':
        return pageForSize(page, rows, size);
    case 'N':
        return nextPage(page, rows, size);
    default:
        return previousPage(page, rows, size);
    }
}

TEST(LogViewerPages, PagesFollowTheButtons) {
    // L: the page-size rule (at window load and after a file load), N: Next, P: Prev.
    struct Case {
        int32_t rows;
        int32_t size;
        std::string presses;
        std::vector<LogPage> pages;
    };
    // For 25000 rows and a size of 10000, the second Next would start at 20000 and is pulled back
    // to 15000, so the last page stays full. Prev then goes back by 10000 to 5000, and after that
    // stops at 0. With 3000 rows the pull-back would land below zero, so Next stops at row 2
    // instead.
    const std::vector<Case> cases{
        {0, 10000, "LNP", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {3000, 10000, "LN", {{0, 3000, 3000}, {2, 3000, 2998}}},
        {25000,
         10000,
         "LNNPP",
         {{0, 10000, 10000},
          {10000, 20000, 10000},
          {15000, 25000, 10000},
          {5000, 15000, 10000},
          {0, 10000, 10000}}},
        {5, 10000, "LNP", {{0, 5, 5}, {2, 5, 3}, {0, 5, 5}}},
        // A page shorter than the row 2 start still never ends before it begins.
        {1, 10000, "LN", {{0, 1, 1}, {1, 1, 0}}},
        // A size typed as 0 (text that is no number) gives empty pages that stay in the log.
        {100, 0, "LNP", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, presses " << c.presses);
        // Starts as the empty page at row 0. Each press works on the result of the one before, so
        // the order of the letters matters.
        LogPage page;
        for (size_t i = 0; i < c.presses.size(); ++i) {
            page = press(page, c.presses[i], c.rows, c.size);
            EXPECT_EQ(page, c.pages[i])
                << "press " << i << ": " << page.viewFrom << "-" << page.viewTo << " / " << page.pagePoints;
        }
    }
}

TEST(LogViewerPages, PageSizeTextReadsAsAWholeRowCountInTheTable) {
    // Text that is no number, negative or too large for a double gives 0. A fraction is cut, so
    // 2.5 gives 2, and the upper limit is 100000 rows, the most the table takes.
    const std::vector<std::pair<QString, int32_t>> cases{
        {"10000", 10000}, {"250", 250}, {"abc", 0},         {"", 0},
        {"-500", 0},      {"2.5", 2},   {"999999", 100000}, {"1e999", 0},
    };
    for (const auto& [text, rows] : cases)
        EXPECT_EQ(pageSizeOf(text), rows) << text.toStdString();
}

TEST(LogViewerReplay, IntervalIsHeldToWhatATimerTakes) {
    struct Case {
        double S, R;
        int previous, interval;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Results are held between 1 and 65535. With R at 15, an S of -1 keeps the previous 70,
    // -0.999999 reaches the upper limit and -2 the lower one. A zero or negative R, or a NaN in
    // either place, also keeps the previous interval.
    const std::vector<Case> cases{
        {100, 15, 70, 50}, {0, 15, 70, 5013},  {0, 0, 70, 70},      {-1, 15, 70, 70},
        {-1, 0, 70, 70},   {1e300, 15, 70, 1}, {0.1, 1, 70, 65535}, {-2, 15, 70, 1},
        {100, -3, 70, 70}, {nan, 15, 70, 70},  {100, nan, 70, 70},  {-0.999999, 15, 70, 65535},
    };
    for (const Case& c : cases)
        EXPECT_EQ(replayInterval(c.S, c.R, c.previous), c.interval) << c.S << " " << c.R;
}

// Gives each test its own folder for log files, queued dialog answers and a record of logged
// events.
class LogViewer : public WindowTest<frmTrend_txt> {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString logFile(const QByteArray& bytes, const QString& name = "log.txt") {
        const QString path = dir.filePath(name);
        writeBytes(path, bytes);
        return path;
    }
    void loadThroughButton(frmTrend_txt& w, const QString& path) {
        // The open dialog takes the queued path during the click, so the push has to come first.
        prompts.pushText(path);
        w.btnLoad->click();
    }
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    RecordingEventLog eventLog;
};

TEST_F(LogViewer, LoadsWithItsControlsAndDrawsNothing) {
    frmTrend_txt& w = frmTrend_txt::load();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), "Datalog & Simulation");
    EXPECT_EQ(w.Frame1->title(), "Select trendlines");
    // The order matters beyond display: a selector's index less one is the log column it draws,
    // and "none" and "Time" both stand for no trace.
    const QStringList traceItems{
        "none",    "Time",     "RPM",       "Twater", "Tair",   "Voltage", "MAP",   "Throttle",   "Lambda",
        "InjTime", "idlePID1", "BoostPID2", "K-type", "IgnAdv", "T1",      "T2",    "T3",         "T4",
        "V1",      "V2",       "V3",        "V4",     "Accel",  "Kartta",  "Debug", "updateSpeed"};
    const QStringList defaults{"RPM", "MAP", "Throttle", "Lambda", "InjTime"};
    const auto selectors = w.traceSelectors();
    for (size_t k = 0; k < selectors.size(); ++k) {
        EXPECT_EQ(selectors[k]->objectName(), QString("Combo%1").arg(k + 1));
        QStringList items;
        for (int i = 0; i < selectors[k]->count(); ++i)
            items << selectors[k]->itemText(i);
        EXPECT_EQ(items, traceItems);
        EXPECT_EQ(selectors[k]->currentText(), defaults[qsizetype(k)]);
    }
    QStringList sizes, maxima;
    for (int i = 0; i < w.Combopoints->count(); ++i)
        sizes << w.Combopoints->itemText(i);
    for (int i = 0; i < w.Combo6->count(); ++i)
        maxima << w.Combo6->itemText(i);
    EXPECT_EQ(sizes, QStringList({"500", "1000", "2000", "5000", "10000", "25000", "50000", "250", "100"}));
    EXPECT_EQ(maxima, QStringList({"50", "100", "150", "200", "300", "400", "500", "600", "700", "800", "900",
                                   "1000", "1200", "1500"}));
    EXPECT_TRUE(w.Combopoints->isEditable());
    EXPECT_EQ(w.Combopoints->currentText(), "10000");
    EXPECT_EQ(w.Combo6->currentText(), "800");
    EXPECT_EQ(w.Label2->text(), "Points:");
    EXPECT_EQ(w.Label1->text(), "Max value");
    EXPECT_EQ(w.lblMaxpoints->text(), "");
    EXPECT_EQ(w.chkAutoSetpoint->text(), "Auto");
    EXPECT_EQ(w.Textsim->text(), "100");
    EXPECT_EQ(w.btnSimulate->text(), "Simulate");
    EXPECT_FALSE(w.btnSimulate->isEnabled());
    EXPECT_EQ(w.btnLoad->text(), "Load  file");
    EXPECT_EQ(w.btnNext->text(), "Next");
    EXPECT_EQ(w.btnPrev->text(), "Prev");
    EXPECT_EQ(w.CheckWithLimits->text(), "Show with limits");
    EXPECT_TRUE(w.CheckWithLimits->isHidden());
    // All three timers have their intervals set but stay idle after the load.
    for (auto [timer, interval] : {std::pair{w.TimerSim, 50}, {w.TimerScope, 500}, {w.Timer1, 3000}}) {
        EXPECT_EQ(timer->interval(), interval) << timer->objectName().toStdString();
        EXPECT_FALSE(timer->isActive()) << timer->objectName().toStdString();
    }

    // The load's redraw set the plot from the controls and drew nothing.
    EXPECT_EQ(w.trend.PicBox, w.Picture1);
    EXPECT_EQ(w.trend.maxX, 0);
    EXPECT_EQ(w.trend.maxY, 800);
    EXPECT_EQ(w.trend.minY, 0);
    EXPECT_EQ(w.trend.Resolution, 10);
    EXPECT_TRUE(w.trend.ToRight);
    // The defaults sit at items 2, 6, 7, 8 and 9, which gives columns 1, 5, 6, 7 and 8.
    EXPECT_EQ(w.traceColumns, (std::array<int32_t, 5>{1, 5, 6, 7, 8}));
    EXPECT_EQ((LogPage{w.viewFrom, w.viewTo, w.pagePoints}), LogPage{});
    // The count is 0, so with no log the redraw does not even clear the picture.
    EXPECT_EQ(w.Picture1->clearCount(), 0);

    // Before any load the page buttons draw nothing and the page stays at row 0.
    w.btnPrev->click();
    w.btnNext->click();
    w.btnPrev->click();
    EXPECT_EQ((LogPage{w.viewFrom, w.viewTo, w.pagePoints}), LogPage{});
    EXPECT_EQ(w.Picture1->clearCount(), 0);
    EXPECT_TRUE(eventLog.entries.isEmpty());
}

TEST_F(LogViewer, SizeRuleKeepsTheLeastSizeAndPlacesFrameAndPicture) {
    frmTrend_txt& w = frmTrend_txt::load();
    struct Case {
        double width, height;     // asked, twips
        double atWidth, atHeight; // the window after the rule
    };
    // Width and height are held separately, at no less than 10500 and 3900 twips: 9000 by 6000
    // becomes 10500 by 6000.
    for (const Case& c : std::vector<Case>{
             {6000, 2000, 10500, 3900}, {12000, 9000, 12000, 9000}, {9000, 6000, 10500, 6000}}) {
        w.resize(twipsToPixels(c.width), twipsToPixels(c.height));
        // Called by hand because Qt holds back the resize event of a window that is not shown.
        w.Form_Resize();
        EXPECT_EQ(w.width(), twipsToPixels(c.atWidth)) << c.width;
        EXPECT_EQ(w.height(), twipsToPixels(c.atHeight)) << c.height;
        // The frame starts at 100 and is 1000 high, so the picture begins right below it at 1100.
        // At the least size the picture is 10300 by 2700 twips.
        EXPECT_EQ(w.Picture1->geometry(),
                  QRect(twipsToPixels(100), twipsToPixels(1100), twipsToPixels(c.atWidth - 200),
                        twipsToPixels(c.atHeight - 1200)));
        EXPECT_EQ(w.Frame1->geometry(), QRect(twipsToPixels(100), twipsToPixels(100),
                                              twipsToPixels(c.atWidth - 200), twipsToPixels(1000)));
    }
    EXPECT_TRUE(eventLog.entries.isEmpty());
}

TEST_F(LogViewer, CancelledLoadChangesNothing) {
    frmTrend_txt& w = frmTrend_txt::load();
    // With no answer queued the dialog counts as cancelled.
    w.btnLoad->click();
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].kind, PromptKind::OpenFile);
    EXPECT_EQ(w.lblMaxpoints->text(), "");
    EXPECT_FALSE(w.btnSimulate->isEnabled());
    EXPECT_EQ(w.windowTitle(), "Datalog & Simulation");
}

// Pixels of the viewer's picture that differ from its back colour.
int drawnPixels(const PictureBox& box) {
    const QImage& image = box.image();
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != box.backColor()) ++drawn;
    return drawn;
}

TEST_F(LogViewer, ALoadThatGivesNoRowsClearsTheEarlierLogsPicture) {
    frmTrend_txt& w = frmTrend_txt::load();
    // The open-file dialog offers existing files only: a log whose first line does not load,
    // and an empty one.
    for (const QString& failed : {logFile("1 abc\r\n", "stopped.txt"), logFile("", "empty.txt")}) {
        SCOPED_TRACE(failed.toStdString());
        // A good log is loaded before each failing one, so there is a picture to clear both times.
        // Without it the second file would be tested against an already blank picture.
        loadThroughButton(w, logFile(writerLog(300, 15)));
        ASSERT_EQ(w.lblMaxpoints->text(), "300");
        ASSERT_GT(drawnPixels(*w.Picture1), 0);
        loadThroughButton(w, failed);
        EXPECT_EQ(w.lblMaxpoints->text(), "0");
        EXPECT_EQ(drawnPixels(*w.Picture1), 0) << "no rows, no drawing";
    }
}

class LogViewerSeparators : public WindowTest<frmTrend_txt, SeparatorTest> {
  protected:
    void SetUp() override {
        // This override replaces the base class's SetUp, so it must call it or the separator under
        // test would not be set.
        SeparatorTest::SetUp();
        ASSERT_TRUE(dir.isValid());
    }
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    RecordingEventLog eventLog;
};

TEST_P(LogViewerSeparators, PagesOfALoadedLogDrawTheirRows) {
    const QString path = dir.filePath("drive.txt");
    writeBytes(path, writerLog(3000, 15));
    frmTrend_txt& w = frmTrend_txt::load();
    // Recording has to be on before the load, which already draws the first page.
    w.Picture1->setRecording(true);
    prompts.pushText(path);
    w.btnLoad->click();
    EXPECT_EQ(w.windowTitle(), "Datalog & Simulation");
    EXPECT_EQ(w.lblMaxpoints->text(), "3000");
    EXPECT_TRUE(w.btnSimulate->isEnabled());
    // 3000 rows fit in the default page of 10000, so the first page is the whole log.
    EXPECT_EQ((LogPage{w.viewFrom, w.viewTo, w.pagePoints}), (LogPage{0, 3000, 3000}));
    EXPECT_TRUE(printed(*w.Picture1, "from 0"));
    EXPECT_TRUE(printed(*w.Picture1, "to 3000 3000"));
    for (int k = 0; k < 5; ++k)
        EXPECT_FALSE(recordedLines(*w.Picture1, trendTraceColour(k, false)).empty()) << "trace " << k;

    // There is no further page, so Next shows the same log from row 2: 3000 - 2 = 2998 rows.
    w.btnNext->click();
    EXPECT_EQ((LogPage{w.viewFrom, w.viewTo, w.pagePoints}), (LogPage{2, 3000, 2998}));
    EXPECT_TRUE(printed(*w.Picture1, "from 2"));

    // Choosing a smaller page from the list keeps the page's start.
    w.Combopoints->setCurrentIndex(0);
    emit w.Combopoints->activated(0);
    EXPECT_EQ((LogPage{w.viewFrom, w.viewTo, w.pagePoints}), (LogPage{2, 502, 500}));
    EXPECT_TRUE(printed(*w.Picture1, "to 502 500"));

    // "none" and "Time" remove their trace; the next redraw takes the selectors as they are.
    w.Combo1->setCurrentIndex(0);
    w.Combo2->setCurrentIndex(1);
    w.Combo3->setCurrentIndex(25);
    // Changing the three selectors redraws nothing by itself here; this signal from the maximum
    // list brings on the redraw that reads them.
    emit w.Combo6->activated(w.Combo6->currentIndex());
    // Item 25 gives column 24, and items 0 and 1 both give 0, which means no trace.
    EXPECT_EQ(w.traceColumns, (std::array<int32_t, 5>{0, 0, 24, 7, 8}));
    // These traces were drawn earlier in the test, so an empty result also shows that a redraw
    // starts the recording afresh.
    EXPECT_TRUE(recordedLines(*w.Picture1, trendTraceColour(0, false)).empty());
    EXPECT_TRUE(recordedLines(*w.Picture1, trendTraceColour(1, false)).empty());

    w.chkAutoSetpoint->click();
    EXPECT_TRUE(w.trend.AutoScale);
    w.chkAutoSetpoint->click();
    EXPECT_FALSE(w.trend.AutoScale);
    EXPECT_TRUE(eventLog.entries.isEmpty());
}

TEST_P(LogViewerSeparators, ShortLogsDrawEveryPage) {
    frmTrend_txt& w = frmTrend_txt::load();
    w.Picture1->setRecording(true);
    // 1 and 2 rows end at or before the row where Next starts; 5 and 6 end just after it.
    for (int rows : {1, 2, 5, 6}) {
        SCOPED_TRACE(rows);
        const QString path = dir.filePath(QString("short%1.txt").arg(rows));
        writeBytes(path, writerLog(rows, 15));
        prompts.pushText(path);
        w.btnLoad->click();
        EXPECT_EQ(w.lblMaxpoints->text(), QString::number(rows));
        for (QPushButton* button : {w.btnNext, w.btnPrev, w.btnNext}) {
            button->click();
            // Each page must keep 0 <= viewFrom <= viewTo <= rows. With 1 row, Next gives 1 to 1,
            // an empty page that must still print its caption.
            EXPECT_GE(w.viewFrom, 0);
            EXPECT_LE(w.viewFrom, w.viewTo);
            EXPECT_LE(w.viewTo, rows);
            EXPECT_TRUE(printed(*w.Picture1, QString("from %1").arg(w.viewFrom)));
        }
    }
    EXPECT_TRUE(eventLog.entries.isEmpty());
}

INSTANTIATE_FOR_BOTH_SEPARATORS(LogViewerSeparators);

TEST_F(LogViewer, CaptionTellsHowTheLoadEnded) {
    frmTrend_txt& w = frmTrend_txt::load();
    QByteArray longLog;
    longLog.reserve(100001 * 8);
    // Writes 100001 lines, one more than the table takes, so the load has to stop at its limit and
    // say so.
    for (int n = 0; n <= 100000; ++n)
        longLog += "1 2 3\r\n";
    struct Case {
        QString path;
        QString caption;
        QString rows;
    };
    const std::vector<Case> cases{
        {logFile(longLog, "long.txt"), "Datalog & Simulation - first 100000 rows of a longer log", "100000"},
        {logFile("1 2 3\n1 abc\n", "stopped.txt"), "Datalog & Simulation - stopped at line 2: ", "1"},
        {logFile("1 2 3\n", "whole.txt"), "Datalog & Simulation", "1"},
    };
    for (const Case& c : cases) {
        loadThroughButton(w, c.path);
        // A caption ending in ": " is only the beginning, as the reason after it is not compared.
        if (c.caption.endsWith(": "))
            EXPECT_TRUE(w.windowTitle().startsWith(c.caption)) << w.windowTitle().toStdString();
        else
            EXPECT_EQ(w.windowTitle(), c.caption);
        EXPECT_EQ(w.lblMaxpoints->text(), c.rows);
    }
    // The open-file dialog offers existing files only; a file that cannot be opened by the
    // time it loads is told the same way.
    clsTXTdata store;
    // Uses the store without the window. loadCaption() needs only the result of the last load, so
    // the wording can be checked without a dialog.
    store.LoadFromFile(dir.filePath("missing.txt"));
    EXPECT_EQ(loadCaption(store.lastLoad()), "Datalog & Simulation - cannot open: File not found");
    EXPECT_TRUE(eventLog.entries.isEmpty());
}

} // namespace
