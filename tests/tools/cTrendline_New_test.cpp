// The data-log viewer's trend plot on a recording surface: the shared layout, the scope drawing
// of a trend table with its time axis either way, and the drawing of data-log rows.
#include "basic/numbers.h"
#include "basic/printlist.h"
#include "platform/eventlog.h"
#include "platform/prompts.h"
#include "support/datalog_rows.h"
#include "support/errors.h"
#include "support/files.h"
#include "support/program_state.h"
#include "support/recorded_plot.h"
#include "support/separators.h"
#include "tools/cTrendline_New.h"
#include "tools/clsTXTdata.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

using Kind = PlotOp::Kind;

// A surface of 10000 x 5000 scale units: R = 8000, T = 100, B = 4700, H = 4600, P = 7500; a
// negative minY lifts the zero line by 460.
constexpr double R = 8000, T = 100, B = 4700, H = 4600, P = 7500;

// Fixture that draws on a recording box and checks the recorded lines and texts against the layout
// constants above. Base selects the run: plain ::testing::Test, or SeparatorTest for tests that
// depend on the decimal separator. plot keeps a bare pointer to box, so box has to stay declared
// before plot in order to outlive it.
template <class Base> class PlotTest : public Base {
  protected:
    // 500 x 250 pixels at 20 units a pixel give the 10000 x 5000 surface that R, T, B, H and P are
    // stated for. Changing either number invalidates the expected coordinates.
    PlotTest() {
        box.setUnitsPerPixel(20);
        box.resize(500, 250);
        box.setRecording(true);
        plot.PicBox = &box;
        // The viewer's scope table: positions up to 2000, two named traces.
        table[0][0] = Value("CAM");
        table[0][1] = Value("v");
        table[1][0] = Value("CRANK");
        table[1][1] = Value("v");
    }
    // Starts at position 2 because position 0 of a trace holds its name and position 1 its unit.
    // 2000 is the last position of the table, whose bounds are inclusive.
    void fill(int trace, double value) {
        for (int i = 2; i <= 2000; ++i)
            table[size_t(trace)][size_t(i)] = Value(value);
    }
    // Loads bytes as a data log.
    void loadLog(const QByteArray& bytes) {
        // The assertion below ends just this helper. A log that does not load whole marks the test
        // failed, but the calling test still runs on.
        const QString path = dir.filePath("log.txt");
        writeBytes(path, bytes);
        store.LoadFromFile(path);
        ASSERT_EQ(store.lastLoad().end, clsTXTdata::LoadOutcome::End::Complete);
    }
    // Tells the traces apart by pen colour, so it finds a trace whatever the order of drawing.
    std::vector<PlotOp> traceLines(int k) const { return recordedLines(box, trendTraceColour(k, false)); }
    // Draws rows from..to of the log with the viewer's settings.
    void drawRows(int32_t from, int32_t to, const std::array<int32_t, 5>& columns) {
        // maxX is set to the window's length, which makes a row P / (to - from) units wide.
        // Although ToRight is set, the log tests expect row `from` at the right edge R and later
        // rows to its left, whereas DrawTrend with the same flag starts at 500.
        plot.m_Xfrom = from;
        plot.m_Xto = to;
        plot.maxX = to - from;
        plot.ToRight = true;
        plot.DrawSQLTrend(&store, columns, false);
    }

    ProgramStateGuard programState;
    ScriptedPrompts prompts;
    RecordingEventLog eventLog;
    QTemporaryDir dir;
    PictureBox box;
    cTrendline_New plot;
    trendArray table = newTrendArray(4, 2000);
    clsTXTdata store;
};

class ScopePlot : public PlotTest<::testing::Test> {};
class LogPlot : public PlotTest<::testing::Test> {};
class PlotNumbers : public PlotTest<SeparatorTest> {};

// Counts are checked after each of two drawings on one box, so they hold only if a drawing
// replaces the recording of the one before. The same goes for the other tests that draw in a loop.
TEST_F(ScopePlot, ValueGridStartsAStepBelowZeroWhenMinYIsNegative) {
    for (const int32_t minY : {0, -1}) {
        SCOPED_TRACE(minY);
        plot.minY = minY;
        plot.DrawTrend(table, false);
        const auto grid = valueGridLines(box);
        const double zero = minY < 0 ? B - 460 : B;
        const int first = minY < 0 ? -10 : 0;
        ASSERT_EQ(grid.size(), size_t((100 - first) / 10 + 1));
        for (size_t i = 0; i < grid.size(); ++i) {
            const int b = first + 10 * int(i);
            // With minY -1 the zero line is at 4700 - 460 = 4240. Step -10 then lands on 4240 +
            // 460 = 4700, the bottom edge, and step 100 on -360, above the surface, yet it is
            // still drawn: 12 lines instead of 11.
            const double y = zero - H * b / 100;
            EXPECT_EQ(grid[i].from, QPointF(500, y)) << b;
            EXPECT_EQ(grid[i].to, QPointF(R, y)) << b;
            const auto label = printed(box, printItem(qint64(b)));
            ASSERT_TRUE(label) << b;
            EXPECT_EQ(label->from, QPointF(50, y - 85));
        }
        EXPECT_EQ(grid.front().from.y(), B) << "the lowest line lies on the bottom edge";
    }
}

// A gap of exactly five is already too small: 95 under a top of 100 is rescaled to 95 + 10 = 105.
// 50 leaves too much room and gives 60. Without a named trace the highest sample counts as 0,
// hence 10.
TEST_F(ScopePlot, AutoScaleKeepsTheTopFiveToFifteenAboveTheHighestSample) {
    const struct {
        const char* name;
        std::optional<double> highest; // none: no named trace
        int32_t maxY;
    } cases[] = {{"90 keeps 100", 90, 100}, {"95", 95, 105}, {"50", 50, 60}, {"no named trace", {}, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new table drops the fixture's CAM and CRANK names, so trace 3 is the one named trace,
        // or there is none at all.
        table = newTrendArray(4, 2000);
        if (c.highest) {
            table[3][0] = Value("Temp");
            table[3][40] = Value(*c.highest);
        }
        // The drawing writes the new top back into maxY and also decides from the old one, so each
        // case has to start from 100 again.
        plot.maxY = 100;
        plot.AutoScale = true;
        plot.DrawTrend(table, false);
        EXPECT_EQ(plot.maxY, c.maxY);
    }
}

// A minute is 60 samples, so 1720 samples hold 28 whole minutes, and with minute 0 that makes 29
// lines. They lie 60 * 7500 / 1720, about 261.6 units, apart, counted from 500 or from R depending
// on the direction.
TEST_F(ScopePlot, TimeGridInMinutesFromTheNewestSampleEitherWay) {
    plot.maxX = 1720;
    fill(0, 50);
    for (const bool toRight : {false, true}) {
        SCOPED_TRACE(toRight);
        plot.ToRight = toRight;
        plot.DrawTrend(table, false);
        const auto grid = upwardGridLines(box);
        ASSERT_EQ(grid.size(), 29u);
        for (int m = 0; m <= 28; ++m) {
            const double x = toRight ? 500 + m * 60 * P / 1720 : R - m * 60 * P / 1720;
            EXPECT_EQ(grid[size_t(m)].from, QPointF(x, B)) << m;
            EXPECT_EQ(grid[size_t(m)].to, QPointF(x, T)) << m;
            const auto label = printed(box, QString("%1 min").arg(m));
            ASSERT_TRUE(label) << m;
            EXPECT_EQ(label->from, QPointF(x - 85, B + 85));
        }
        const auto lines = traceLines(0);
        // 1718 samples are joined by 1717 lines. The first starts at sample 2, the newest, which
        // lies two sample widths in from the edge; its height is 4700 - 4600 * 50 / 100 = 2400.
        ASSERT_EQ(lines.size(), 1717u) << "samples 2 to 1719";
        const double newest = toRight ? 500 + 2 * P / 1720 : R - 2 * P / 1720;
        EXPECT_EQ(lines.front().from, QPointF(newest, 2400));
    }
}

// Traces 2 to 4 have no name in the fixture's table, so all five are named here. Sample 2 lies 2 *
// 7500 / 100 = 150 units from the starting edge, at 650 or 7850, for each trace alike.
TEST_F(ScopePlot, EveryTraceFollowsTheTimeAxisInItsOwnColour) {
    for (int k = 0; k <= 4; ++k) {
        table[size_t(k)][0] = Value(QString("t%1").arg(k));
        fill(k, 10 * k);
    }
    plot.maxX = 100;
    for (const bool toRight : {false, true}) {
        plot.ToRight = toRight;
        plot.DrawTrend(table, false);
        for (int k = 0; k <= 4; ++k) {
            const auto lines = traceLines(k);
            const double x2 = toRight ? 500 + 2 * P / 100 : R - 2 * P / 100;
            ASSERT_FALSE(lines.empty()) << k;
            EXPECT_EQ(lines.front().from.x(), x2) << k << (toRight ? " to the right" : " to the left");
        }
    }
}

// A shown trace takes 350 units of height and an unnamed one takes none. The list starts at 330
// when trace 0 is shown and at 200 when it is not. Hiding the value lines does not close the gaps:
// the names stay at 330 and 680.
TEST_F(ScopePlot, LegendHeightsCountOnlyShownTraces) {
    const struct {
        const char* name;
        std::vector<int> shown;
        bool showValue;
        std::map<int, double> nameY; // the value line is 150 below
    } cases[] = {
        {"traces 0 and 1", {0, 1}, true, {{0, 330}, {1, 680}}},
        {"trace 0 unnamed", {1, 2}, true, {{1, 200}, {2, 550}}},
        {"no value lines", {0, 1}, false, {{0, 330}, {1, 680}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        table = newTrendArray(4, 2000);
        for (int k : c.shown) {
            table[size_t(k)][0] = Value(QString("n%1").arg(k));
            table[size_t(k)][1] = Value("v");
            // Position 2 is the newest sample, the one the legend prints; with the unit from
            // position 1 it reads " ( 7v )".
            table[size_t(k)][2] = Value(7);
        }
        plot.ShowValue = c.showValue;
        plot.DrawTrend(table, false);
        for (const auto& [k, y] : c.nameY) {
            const QColor colour = trendTraceColour(k, false);
            const auto name = printed(box, QString("n%1").arg(k));
            ASSERT_TRUE(name) << k;
            EXPECT_EQ(name->from, QPointF(R + 50, y)) << k;
            EXPECT_EQ(name->colour, colour);
            EXPECT_TRUE(name->bold);
            const auto value = printed(box, " ( 7v )");
            EXPECT_EQ(bool(value), c.showValue);
            // Both shown traces print the same value text, so a search by text cannot tell them
            // apart. The position is therefore compared for the first shown trace alone.
            if (value && k == c.nameY.begin()->first) {
                EXPECT_EQ(value->from, QPointF(R + 50, y + 150));
            }
        }
    }
}

// maxX asks for 10000 samples where the table ends at 2000. The drawing has to stop at the last
// sample, at 8000 - 2000 * 7500 / 10000 = 6500, and 1999 samples make 1998 lines. Reading on past
// the end would show up as an event-log entry.
TEST_F(ScopePlot, APlotWiderThanTheTableDrawsEverySampleItHas) {
    plot.maxX = 10000;
    fill(0, 20);
    fill(1, 40);
    plot.DrawTrend(table, false);
    for (const int k : {0, 1}) {
        const auto lines = traceLines(k);
        ASSERT_EQ(lines.size(), 1998u) << "samples 2 to 2000, trace " << k;
        EXPECT_EQ(lines.back().to.x(), R - 2000 * P / 10000);
    }
    EXPECT_TRUE(eventLog.entries.isEmpty());
    EXPECT_FALSE(box.fontBold());
}

// DrawTrend catches its own errors and writes one entry made of a prefix, the message and the
// error number with no space between them. Bold stays on when the failure comes in the middle of
// the traces; the overflow and the missing box stop the drawing before bold is switched on.
TEST_F(ScopePlot, AFailureGoesToTheEventLogEveryTimeAndStopsTheDrawing) {
    const struct {
        const char* name;
        std::function<void(cTrendline_New&, trendArray&)> breakIt;
        QString entry;
        bool boldLeftOn;
        std::optional<size_t> crankLines;
    } cases[] = {
        {"a sample that is no number", [](cTrendline_New&, trendArray& t) { t[1][50] = Value("abc"); },
         "Error: cDrawTrend Type mismatch13", true, 47},
        {"autoscale beyond 32 bits",
         [](cTrendline_New& p, trendArray& t) {
             // 3e9 exceeds 2147483647, the largest 32-bit integer. Trace 0 has a name, so the
             // autoscale does read this sample.
             p.AutoScale = true;
             t[0][5] = Value(3e9);
         },
         "Error: cDrawTrend Overflow6",
         false,
         {}},
        {"no picture box",
         [](cTrendline_New& p, trendArray&) { p.PicBox = nullptr; },
         "Error: cDrawTrend Object variable or With block variable not set91",
         false,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cTrendline_New failing;
        failing.PicBox = &box;
        // Each case breaks its own copy of the table and its own plot, so the damage does not
        // carry over. The box is shared, which is why its bold flag and the log entries are reset
        // below.
        trendArray t = table;
        c.breakIt(failing, t);
        eventLog.entries.clear();
        box.setFontBold(false);
        failing.DrawTrend(t, false);
        // The second call proves that a repeated failure is logged again and not suppressed after
        // the first.
        failing.DrawTrend(t, false);
        EXPECT_EQ(eventLog.entries, QStringList({c.entry, c.entry}));
        EXPECT_EQ(box.fontBold(), c.boldLeftOn);
        if (c.crankLines) {
            EXPECT_EQ(traceLines(1).size(), *c.crankLines) << "samples 2 to 49 are drawn";
        }
    }
    EXPECT_TRUE(prompts.seen.empty()) << "no message box";
}

// The defaults are written back into the fields, not just used for the drawing. They give 100 / 10
// + 1 = 11 value lines and 600 / 60 + 1 = 11 time lines.
TEST_F(ScopePlot, ZeroSettingsTakeTheirDefaults) {
    plot.maxY = 0;
    plot.Resolution = 0;
    plot.maxX = 0;
    plot.DrawTrend(table, false);
    EXPECT_EQ(plot.maxY, 100);
    EXPECT_EQ(plot.Resolution, 10);
    EXPECT_EQ(plot.maxX, 600);
    EXPECT_EQ(valueGridLines(box).size(), 11u);
    EXPECT_EQ(upwardGridLines(box).size(), 11u) << "every 60 samples up to 600";
}

// A scale below one sample, negative or zero must not stall the loop over the time grid: the step
// is then one sample, so maxX 10 gives 11 lines. A label is the sample number divided by the
// scale, so sample 1 reads 2 min at 0.5 and 4 min at 0.25. Scale 0 leaves the labels out.
TEST_F(ScopePlot, GridsEndWhateverTheirSteps) {
    const struct {
        double scale;
        QStringList labels;
    } cases[] = {
        {0.5, {"0 min", "2 min", "4 min"}},
        {0.25, {"0 min", "4 min", "8 min"}},
        {-1, {"0 min", "-1 min", "-2 min"}},
        {0, {}},
    };
    plot.maxX = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        plot.setXTitleScale(c.scale);
        plot.DrawTrend(table, false);
        EXPECT_EQ(upwardGridLines(box).size(), 11u) << "a line a sample";
        const QStringList texts = recordedTexts(box);
        for (const QString& label : c.labels)
            EXPECT_TRUE(texts.contains(label)) << label;
        EXPECT_EQ(texts.filter(" min").size(), c.labels.isEmpty() ? 0 : 11);
    }
    // A negative step moves away from the top, so the grid has to end after its first line.
    plot.Resolution = -5;
    plot.DrawTrend(table, false);
    EXPECT_EQ(valueGridLines(box).size(), 1u) << "a step down never reaches the top";
}

// Percent scaling of trace 1 applies when time runs to the left: 50 lies at 4700 - 4600 * 50 / 100
// = 2400. To the right it follows maxY 200 and lies at 3550. The percent labels at R + 10 push the
// trace names out to R + 400, and they share trace 1's colour, which is how they are found.
TEST_F(ScopePlot, PidFormScalesTraceOneInPercent) {
    plot.maxY = 200;
    plot.maxX = 100;
    fill(1, 50);
    for (const bool toRight : {false, true}) {
        SCOPED_TRACE(toRight);
        plot.ToRight = toRight;
        plot.DrawTrend(table, true);
        EXPECT_EQ(traceLines(1).front().from.y(), toRight ? B - H * 50 / 200 : B - H * 50 / 100);
        EXPECT_EQ(printed(box, "CRANK")->from.x(), R + 400);
        const auto percent = recordedOps(box, Kind::Text, trendTraceColour(1, false));
        ASSERT_GE(percent.size(), 11u);
        EXPECT_EQ(percent[0].text, " 0 ");
        EXPECT_EQ(percent[10].text, " 100 ");
        EXPECT_EQ(percent[0].from.x(), R + 10);
    }
}

// Scale 30 puts a line at every 30th sample, five up to 120, and the factor 0.5 turns the line
// numbers 0 to 4 into 0 to 2. Hiding the titles removes the labels but keeps the lines.
TEST_P(PlotNumbers, TimeGridLabelsFollowTheTitleSettings) {
    plot.maxX = 120;
    plot.setXTitleScale(30);
    plot.setXTitleKerroin(0.5);
    plot.setXTitleEnd(" s");
    plot.DrawTrend(table, false);
    QStringList labels = recordedTexts(box).filter(" s");
    EXPECT_EQ(labels, QStringList({"0 s", local("0.5 s"), "1 s", local("1.5 s"), "2 s"}));
    plot.setXTitleShow(false);
    plot.DrawTrend(table, false);
    EXPECT_TRUE(recordedTexts(box).filter(" s").isEmpty());
    EXPECT_EQ(upwardGridLines(box).size(), 5u);
    // 1e39 is beyond a single-precision float, whose largest value is about 3.4e38, so the setter
    // has to raise error 6, overflow.
    EXPECT_EQ(errorNumberOf([&] { plot.setXTitleKerroin(1e39); }), 6);
}

TEST_F(LogPlot, AWindowOfTenThousandRows) {
    // Columns 0 to 8 of a log: time, engine speed, three temperatures and voltages, pressure,
    // throttle, lambda, injection time.
    QByteArray log;
    // Sixteen rows share a second. Engine speed runs from 900 to 6899 and is stored divided by
    // ten, so it stays under the maxY of 800 set below.
    for (int n = 0; n < 10001; ++n)
        log += "12:" + QByteArray::number(n / 960) + ":" + QByteArray::number(n / 16 % 60) + " " +
               QByteArray::number(900 + n * 37 % 6000) + " 80 25 13 " + QByteArray::number(1 + n % 2) + " " +
               QByteArray::number(n % 101) + " 1 " + QByteArray::number(n % 7) + "\n";
    loadLog(log);
    const std::array<int32_t, 5> columns = {1, 5, 6, 7, 8};
    plot.maxY = 800;
    drawRows(0, 10000, columns);

    // A wide window gets a line at each tenth of it, here every 1000 rows. The labels are row
    // numbers plus one: 1, 1001 and so on up to 10001.
    const auto grid = upwardGridLines(box);
    ASSERT_EQ(grid.size(), 11u);
    for (int i = 0; i <= 10; ++i) {
        const double x = R - 1000 * i * P / 10000;
        EXPECT_EQ(grid[size_t(i)].from, QPointF(x, B)) << i;
        const auto label = printed(box, printItem(qint64(1 + 1000 * i)));
        ASSERT_TRUE(label) << i;
        EXPECT_EQ(label->from, QPointF(x - 85, B + 85));
    }
    ASSERT_TRUE(printed(box, "from 0"));
    EXPECT_EQ(printed(box, "from 0")->from, QPointF(R + 50, B - 700));
    ASSERT_TRUE(printed(box, "to 10000 10000"));
    EXPECT_EQ(printed(box, "to 10000 10000")->from, QPointF(R + 50, B - 400));

    for (int k = 0; k <= 4; ++k) {
        const auto name = printed(box, store.TData(columns[size_t(k)], 0));
        ASSERT_TRUE(name) << k;
        EXPECT_EQ(name->colour, trendTraceColour(k, false));
    }
    const auto rpm = traceLines(0);
    ASSERT_EQ(rpm.size(), 9997u) << "rows 2 to 9999";
    // Repeats the plot's own arithmetic: limited to the top edge, then rounded half to even to a
    // whole unit. Row 2 holds 93.7, so 4700 - 4600 * 93.7 / 800 = 4161.225 becomes 4161.
    auto height = [&](int r) {
        return roundHalfEven(std::max(T, B - H * parseLocaleNumber(store.TData(1, r)) / 800));
    };
    EXPECT_EQ(rpm.front().from, QPointF(R - 2 * P / 10000, height(2)));
    EXPECT_EQ(rpm.back().to, QPointF(R - 9999 * P / 10000, height(9999)));
    EXPECT_FALSE(box.fontBold());
}

// With fewer than ten rows a tenth of the window would be less than a row, so the step is held at
// one. The trace runs from row from + 2 to row to - 1: six rows give four points and three lines,
// and up to three rows give no line.
TEST_F(LogPlot, NarrowWindowsGetALineARow) {
    loadLog(writerLog(20, 16));
    for (int32_t rows = 1; rows <= 6; ++rows) {
        SCOPED_TRACE(rows);
        drawRows(3, 3 + rows, {1, 0, 0, 0, 0});
        const auto grid = upwardGridLines(box);
        ASSERT_EQ(grid.size(), size_t(rows + 1));
        QStringList labels;
        for (int i = 0; i <= rows; ++i) {
            EXPECT_EQ(grid[size_t(i)].from.x(), R - i * P / rows);
            labels << printItem(qint64(4 + i));
        }
        for (const QString& label : labels)
            EXPECT_TRUE(printed(box, label)) << label;
        EXPECT_EQ(traceLines(0).size(), size_t(std::max(0, rows - 3))) << "rows from + 2 to to - 1";
    }
}

// Column 0 switches a slot off. With slot 0 off, slot 1 takes the legend's upper place at 200 but
// keeps its own colour. Rows 2 to 39 make 37 lines.
TEST_F(LogPlot, SlotsOffDrawNothingAndMoveTheLegendUp) {
    loadLog(writerLog(50, 16));
    drawRows(0, 40, {0, 6, 0, 0, 0});
    EXPECT_EQ(printed(box, "Throttle")->from, QPointF(R + 50, 200));
    EXPECT_EQ(printed(box, "Throttle")->colour, trendTraceColour(1, false));
    EXPECT_TRUE(traceLines(0).empty());
    EXPECT_EQ(traceLines(1).size(), 37u);

    drawRows(0, 40, {0, 0, 0, 0, 0});
    EXPECT_TRUE(recordedOps(box, Kind::Text).size() > 0);
    EXPECT_EQ(recordedOps(box, Kind::Rectangle).size(), 1u);
    EXPECT_EQ(recordedOps(box, Kind::Line).size(), 11u + 11u) << "only the grids";
    // The source is touched only for a slot that is on, so a null source is accepted while all
    // five are off.
    EXPECT_NO_THROW(plot.DrawSQLTrend(nullptr, {0, 0, 0, 0, 0}, false)) << "no slot reads the source";
}

// Against a top of 100, 500 would lie at 4700 - 23000 = -18300 and -5 at 4930. Both are held at
// the nearest edge instead of leaving the plot area.
TEST_F(LogPlot, ValuesOutsideTheScaleStayOnItsEdges) {
    QByteArray log;
    for (int r = 0; r < 10; ++r)
        log += "a 10 500 -5\n";
    loadLog(log);
    drawRows(0, 9, {2, 3, 0, 0, 0});
    for (const PlotOp& op : traceLines(0))
        EXPECT_EQ(op.from.y(), T);
    for (const PlotOp& op : traceLines(1))
        EXPECT_EQ(op.from.y(), B);
}

// Rows 1, 7 and 8 hold 900 and would lift the top to 910 if they were read. The 40s in between
// give 40 + 10 = 50.
TEST_F(LogPlot, AutoScaleReadsTheWindowFromItsThirdRow) {
    loadLog("a 10 900\na 10 40\na 10 40\na 10 40\na 10 40\na 10 40\na 10 900\na 10 900\n");
    plot.AutoScale = true;
    plot.maxY = 100;
    drawRows(0, 6, {2, 0, 0, 0, 0});
    EXPECT_EQ(plot.maxY, 50) << "rows 2 to 4 only; the names in row 0 are not read";
}

// DrawSQLTrend lets its errors through, unlike DrawTrend, which logs them. Expected are 13 for a
// type mismatch, 9 for a subscript out of range and 91 for an object that is not set. The cell "x"
// is in row 2, the first row a window from 0 draws.
TEST_F(LogPlot, FailuresGoToTheCaller) {
    loadLog("a 10 1\na 10 x\na 10 1\na 10 1\na 10 1\na 10 1\n");
    const struct {
        const char* name;
        std::function<void()> draw;
        int error;
    } cases[] = {
        {"a cell that is no number",
         [&] {
             drawRows(0, 6, {2, 0, 0, 0, 0});
         },
         13},
        {"rows beyond the table",
         [&] {
             drawRows(99990, 100010, {1, 0, 0, 0, 0});
         },
         9},
        {"a column beyond the table",
         [&] {
             drawRows(0, 6, {31, 0, 0, 0, 0});
         },
         9},
        {"no data source",
         [&] {
             // Sets no window of its own; it draws with rows 0 to 6, which the case before it left
             // in plot.
             plot.DrawSQLTrend(nullptr, {1, 0, 0, 0, 0}, false);
         },
         91},
        {"no picture box",
         [&] {
             cTrendline_New bare;
             bare.DrawSQLTrend(&store, {1, 0, 0, 0, 0}, false);
         },
         91},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorNumberOf(c.draw), c.error);
    }
    EXPECT_TRUE(eventLog.entries.isEmpty());
    EXPECT_TRUE(prompts.seen.empty());
    // The last case has no box to draw on, so this is the state left by the failures before it.
    EXPECT_TRUE(box.fontBold()) << "a drawing that stops leaves bold on";
}

TEST_P(PlotNumbers, TheFifthSlotReadsALeadingNumberWithAPoint) {
    QByteArray log;
    for (int r = 0; r < 10; ++r)
        log += "a 10 1.5\n";
    loadLog(log);
    const double y = B - H * 1.5 / 100;
    drawRows(0, 9, {0, 0, 0, 0, 2});
    ASSERT_FALSE(traceLines(4).empty());
    EXPECT_EQ(traceLines(4).front().from.y(), roundHalfEven(y));

    const bool dot = systemDecimalPoint() == '.';
    // Slots 0 to 3 differ from the fifth: here slot 0 reads "1.5" strictly in the system's format,
    // which is a type mismatch when the separator is a comma.
    EXPECT_EQ(errorNumberOf([&] { drawRows(0, 9, {2, 0, 0, 0, 0}); }), dot ? 0 : 13);
    plot.AutoScale = true;
    EXPECT_EQ(errorNumberOf([&] {
                  drawRows(0, 9, {0, 0, 0, 0, 2});
              }),
              dot ? 0 : 13)
        << "the autoscale reads every slot in the system's format";
}

// Under a comma, "2,5" has to be read as 2.5 and not cut to its leading 2: 4700 - 115 = 4585. "7x"
// is no number in either format and still counts as 7, at 4378.
TEST_P(PlotNumbers, TheFifthSlotKeepsTheDecimalsOfTheLogsOwnNumbers) {
    // The program's log writes the system's format: "2,5" under ",".
    QByteArray log;
    for (int r = 0; r < 10; ++r)
        log += "a 10 " + local("2.5").toLatin1() + " 7x\n";
    loadLog(log);
    drawRows(0, 9, {0, 0, 0, 0, 2});
    ASSERT_FALSE(traceLines(4).empty());
    EXPECT_EQ(traceLines(4).front().from.y(), roundHalfEven(B - H * 2.5 / 100));
    drawRows(0, 9, {0, 0, 0, 0, 3});
    ASSERT_FALSE(traceLines(4).empty());
    EXPECT_EQ(traceLines(4).front().from.y(), roundHalfEven(B - H * 7 / 100)) << "still a leading number";
}

INSTANTIATE_FOR_BOTH_SEPARATORS(PlotNumbers);

} // namespace
