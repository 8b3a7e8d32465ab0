// The trend plot's geometry on a recording surface: value grid, time grid, box, legend, traces,
// autoscale, and a failing draw reported once.
#include "basic/numbers.h"
#include "platform/picturebox.h"
#include "platform/prompts.h"
#include "support/recorded_plot.h"
#include "support/separators.h"
#include "widgets/cTrendline.h"

#include <QApplication>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

using Op = PictureBox::Operation;
using Kind = Op::Kind;

// A box of 600 x 200 pixels: 9000 x 3000 twips, so R = 7200, T = 100, B = 2700, H = 2600,
// W = 6700.
constexpr double R = 7200, T = 100, B = 2700, H = 2600, W = 6700;

// Draws onto a picture box that records its operations, so geometry is checked as exact twips and
// not as pixels. The box is declared before the plot and therefore outlives it, which matters
// because the plot holds a plain pointer to it.
class TrendPlot : public ::testing::Test {
  protected:
    // Also called by the legend test between its cases to restore the names. It does not reset the
    // samples or the plot's settings.
    void SetUp() override {
        box.resize(600, 200);
        box.setRecording(true);
        plot.PicBox = &box;
        const char* names[] = {"Map", "Throttle", "Lambda", "Inj Duty", "RPM/10"};
        for (size_t k = 0; k < 5; ++k) {
            table[k][0] = Value(names[k]);
            table[k][1] = Value(" %");
        }
    }
    std::vector<Op> ofKind(Kind kind) const { return recordedOps(box, kind); }
    // Lines of one colour, in drawing order.
    std::vector<Op> linesIn(const QColor& colour) const { return recordedLines(box, colour); }
    std::vector<Op> textsIn(const QColor& colour) const { return recordedOps(box, Kind::Text, colour); }
    std::vector<Op> valueGrid() const { return valueGridLines(box); }
    std::vector<Op> timeGrid() const { return upwardGridLines(box); }
    // Starts at position 2 because 0 and 1 hold the trace's name and unit. Overwriting those would
    // change the legend, and an empty name would hide the trace.
    void fill(int trace, double value) {
        for (size_t j = 2; j < table[size_t(trace)].size(); ++j)
            table[size_t(trace)][j] = Value(value);
    }

    PictureBox box;
    cTrendline plot;
    // Both arguments are last indices, not counts: the table has traces 0 to 5 and positions 0 to
    // 400. The plot draws traces 0 to 4.
    trendArray table = newTrendArray(5, 400);
    ScriptedPrompts prompts;
};

TEST_F(TrendPlot, ValueGridHasAGreyLineAndALabelPerStep) {
    plot.maxY = 20;
    plot.DrawTrend(table, false);
    const auto grid = valueGrid();
    ASSERT_EQ(grid.size(), 11u) << "0 to 20 in steps of 2";
    const auto labels = textsIn(Qt::white);
    // White is also used for the time labels and the legend of trace 0, so there are more white
    // texts than grid lines. The value labels come first, which is why they can be paired with the
    // lines by index.
    ASSERT_GE(labels.size(), grid.size());
    for (size_t i = 0; i < grid.size(); ++i) {
        const double d = 2.0 * double(i);
        // The value is scaled to the plot height and measured up from the bottom edge: for 2 of 20
        // this is 2700 - 2 * 2600 / 20 = 2440.
        const double y = B - d * H / 20;
        EXPECT_EQ(grid[i].from, QPointF(500, y)) << d;
        EXPECT_EQ(grid[i].to, QPointF(R, y)) << d;
        EXPECT_EQ(labels[i].from, QPointF(50, y - 85)) << d;
        EXPECT_EQ(labels[i].text, QString(" %1 ").arg(int(d)));
        EXPECT_FALSE(labels[i].bold);
    }
    ASSERT_EQ(box.operations().front().kind, Kind::Clear);
    EXPECT_EQ(box.operations().front().colour, QColor(Qt::black)) << "black background";
}

TEST_F(TrendPlot, ANegativeMinimumLiftsTheZeroLineByATenth) {
    plot.minY = -1;
    plot.maxY = 100;
    plot.DrawTrend(table, false);
    const auto grid = valueGrid();
    // The step stays a tenth of the maximum, here 10. A negative minimum adds one line a step
    // below zero, whatever its size: -1 still gives a line at -10.
    ASSERT_EQ(grid.size(), 12u) << "-10 to 100";
    EXPECT_EQ(grid[0].from.y(), B) << "-10 lies on the bottom edge";
    EXPECT_EQ(grid[1].from.y(), B - H / 10) << "0 a tenth of the plot height above it";
    EXPECT_EQ(textsIn(Qt::white).front().text, "-10 ");
}

// Each value grid line is labelled with the whole part of its value rounded down, below zero as
// above it: a line at -2.5 is labelled -3, not -2.
TEST_F(TrendPlot, ANegativeGridValueIsLabelledRoundedDown) {
    struct Case {
        int16_t maxY;
        std::vector<QString> firstLabels; // from the bottom line up
    };
    // With a maximum of 25 the step is 2.5, so the lines stand at -2.5, 0, 2.5, 5 and 7.5 and are
    // labelled -3, 0, 2, 5 and 7. A maximum of 5 has half steps, so 0 and 1 each appear twice.
    const Case cases[] = {
        {25, {"-3 ", " 0 ", " 2 ", " 5 ", " 7 "}},
        {5, {"-1 ", " 0 ", " 0 ", " 1 ", " 1 "}},
        {15, {"-2 ", " 0 ", " 1 ", " 3 ", " 4 "}},
        {100, {"-10 ", " 0 ", " 10 ", " 20 ", " 30 "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxY);
        // The line count and the first labels below must come from this row's draw alone.
        box.clearOperations();
        plot.minY = -1;
        plot.maxY = c.maxY;
        plot.Resolution = 10;
        plot.DrawTrend(table, false);
        ASSERT_EQ(valueGrid().size(), 12u);
        const auto labels = textsIn(Qt::white);
        ASSERT_GE(labels.size(), c.firstLabels.size());
        std::vector<QString> first;
        for (size_t i = 0; i < c.firstLabels.size(); ++i)
            first.push_back(labels[i].text);
        EXPECT_EQ(first, c.firstLabels);
    }
}

TEST_F(TrendPlot, TimeGridEverySixtySamplesAndTheBox) {
    plot.maxY = 20;
    plot.DrawTrend(table, false);
    const auto grid = timeGrid();
    ASSERT_EQ(grid.size(), 6u);
    const auto labels = textsIn(Qt::white);
    for (int m = 0; m <= 5; ++m) {
        const double x = R - m * 60 * W / 300;
        EXPECT_EQ(grid[size_t(m)].from, QPointF(x, B)) << m;
        EXPECT_EQ(grid[size_t(m)].to, QPointF(x, T)) << m;
        // Looked up by text, since the white labels also include the value grid and a legend,
        // whose number depends on the scale.
        const auto label = std::find_if(labels.begin(), labels.end(),
                                        [&](const Op& op) { return op.text == QString("%1 min").arg(m); });
        ASSERT_NE(label, labels.end()) << m;
        EXPECT_EQ(label->from, QPointF(x - 85, B + 85));
    }
    const auto boxes = ofKind(Kind::Rectangle);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].from, QPointF(500, B));
    EXPECT_EQ(boxes[0].to, QPointF(R, T));
    // The colour comes from the application's palette and differs between desktop styles, so it is
    // read at run time.
    EXPECT_EQ(boxes[0].colour, QApplication::palette().color(QPalette::Button));
}

// The position of a name depends on how many shown traces stand above it. Each takes 350 twips, so
// hiding trace 2 moves trace 3 from 1280 up to 930. The column starts at 230 when trace 0 is shown
// and at 200 when it is not.
struct LegendCase {
    const char* name;
    std::vector<int> hidden;
    // y of each shown trace's name, by trace
    std::map<int, double> nameY;
};

TEST_F(TrendPlot, LegendPlacesEachShownTraceBelowTheLastOne) {
    const LegendCase cases[] = {
        {"all shown", {}, {{0, 230}, {1, 580}, {2, 930}, {3, 1280}, {4, 1630}}},
        {"trace 2 hidden", {2}, {{0, 230}, {1, 580}, {3, 930}, {4, 1280}}},
        {"trace 0 hidden", {0}, {{1, 200}, {2, 550}, {3, 900}, {4, 1250}}},
    };
    for (const LegendCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case blanked some names, and a blank name hides a trace, so the names are
        // written again before this case hides its own.
        SetUp();
        for (int k : c.hidden)
            table[size_t(k)][0] = Value("");
        plot.DrawTrend(table, false);
        for (int k = 0; k < 5; ++k) {
            // The normal colour set gives each trace a colour of its own, which makes it possible
            // to sort texts and lines by trace. The other set repeats red and magenta and would
            // mix them.
            const QColor colour = cTrendline::traceColour(k, false);
            const auto texts = textsIn(colour);
            const auto lines = linesIn(colour);
            if (!c.nameY.count(k)) {
                EXPECT_TRUE(lines.empty()) << "hidden trace " << k << " draws no line";
                continue;
            }
            // White is also the grid labels' colour: trace 0's legend is its last two texts.
            ASSERT_GE(texts.size(), 2u) << k;
            const Op& name = texts[texts.size() - 2];
            const Op& newest = texts.back();
            EXPECT_EQ(name.text, table[size_t(k)][0].toText());
            EXPECT_EQ(name.from, QPointF(R + 50, c.nameY.at(k))) << k;
            EXPECT_EQ(newest.from, QPointF(R + 50, c.nameY.at(k) + 150)) << k;
            EXPECT_TRUE(name.bold);
            EXPECT_EQ(lines.size(), 297u) << "positions 2 to 298 joined to their neighbours";
        }
    }
}

// The second argument selects the set. In the second one traces 1 and 3 are both red and traces 2
// and 4 both magenta, so there a colour no longer identifies one trace.
TEST(TrendColours, TwoColourSets) {
    const QColor normal[] = {Qt::white, QColor(255, 255, 0), QColor(255, 0, 0), QColor(0, 255, 255),
                             QColor(255, 0, 255)};
    const QColor limits[] = {Qt::white, QColor(255, 0, 0), QColor(255, 0, 255), QColor(255, 0, 0),
                             QColor(255, 0, 255)};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(cTrendline::traceColour(k, false), normal[k]) << k;
        EXPECT_EQ(cTrendline::traceColour(k, true), limits[k]) << k;
    }
}

// At a maximum of 20, a sample of 10 lies at 2700 - 10 * 2600 / 20 = 1400. A sample of 35 would
// land at -1850 and one of -5 at 3350, both outside the plot, so they are held at the top edge 100
// and the bottom edge 2700.
TEST_F(TrendPlot, TracesRunFromTheRightEdgeAndStayInsideThePlot) {
    plot.maxY = 20;
    fill(0, 10);
    fill(1, 35); // above the scale
    fill(2, -5); // below zero
    plot.DrawTrend(table, false);
    const auto map = linesIn(cTrendline::traceColour(0, false));
    ASSERT_EQ(map.size(), 297u);
    EXPECT_EQ(map.front().from, QPointF(R - 2 * W / 300, 1400))
        << "the newest sample, 2 x W / 300 left of the edge";
    // The last line starts at position 298 and ends at 299, so the trace stops one position short
    // of the left edge.
    EXPECT_EQ(map.back().to, QPointF(R - 299 * W / 300, 1400));
    for (const Op& op : linesIn(cTrendline::traceColour(1, false)))
        EXPECT_EQ(op.from.y(), T);
    for (const Op& op : linesIn(cTrendline::traceColour(2, false)))
        EXPECT_EQ(op.from.y(), B);
}

class TrendLegendText : public SeparatorTest {};

// The unit is appended exactly as stored, including its leading space, which explains the double
// space after 300 and before the % of a trace without samples. The remaining traces have no name
// and add nothing to the legend.
TEST_P(TrendLegendText, NewestValueAndUnitInBrackets) {
    PictureBox box;
    box.resize(600, 200);
    box.setRecording(true);
    cTrendline plot;
    plot.PicBox = &box;
    trendArray table = newTrendArray(5, 400);
    table[0][0] = Value("Lambda");
    table[0][1] = Value(" s");
    table[0][2] = Value(0.95);
    table[1][0] = Value("RPM/10");
    table[1][1] = Value(" ");
    table[1][2] = Value(int16_t(300));
    table[2][0] = Value("Temp1");
    table[2][1] = Value(" %");
    plot.DrawTrend(table, false);
    QStringList legend;
    for (const Op& op : box.operations())
        if (op.kind == Kind::Text && op.bold) legend << op.text;
    EXPECT_EQ(legend,
              QStringList({"Lambda", local(" ( 0.95 s )"), "RPM/10", " ( 300  )", "Temp1", " (  % )"}));
}
INSTANTIATE_FOR_BOTH_SEPARATORS(TrendLegendText);

struct AutoScaleCase {
    int16_t maxY;
    double highest;
    int16_t expected;
};

// The top is kept while it lies more than 10 and at most 30 above the highest sample, and
// otherwise becomes that sample plus 20. For 60 and 35 the gap of 25 is kept. For 60 and 29 it is
// 31, so the top becomes 49. A gap of exactly 10 already counts as too close.
TEST_F(TrendPlot, AutoScaleKeepsTheTopTenToThirtyAboveTheHighestSample) {
    const AutoScaleCase cases[] = {
        {100, 0, 20},  // fresh tables count as 0
        {20, 5, 20},   // kept
        {20, 10, 30},  // too close: 20 above
        {60, 35, 60},  // kept
        {60, 29, 49},  // too far: 20 above
        {20, -50, 20}, // below zero counts as 0
    };
    plot.AutoScale = true;
    for (const AutoScaleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxY << " / " << c.highest);
        // A new table drops the previous row's sample and all names, so the single trace named
        // below is the only one that can decide the scale.
        table = newTrendArray(5, 400);
        table[3][0] = Value("Inj Duty");
        table[3][40] = Value(c.highest);
        plot.maxY = c.maxY;
        plot.DrawTrend(table, false);
        EXPECT_EQ(plot.maxY, c.expected);
    }
}

TEST_F(TrendPlot, AutoScaleLooksAtPositionsTwoToMaxXMinusTwo) {
    plot.AutoScale = true;
    plot.maxY = 20;
    table[0][299] = Value(500); // drawn, but not scaled for
    table[1][0] = Value("");
    table[1][100] = Value(900); // hidden trace
    plot.DrawTrend(table, false);
    // Had either large sample counted, the top would be 520 or 920. The highest counted value is
    // 0, and 20 above it needs no change.
    EXPECT_EQ(plot.maxY, 20);
    // One position nearer to the newest sample is inside the range, so the top follows: 500 + 20.
    table[0][298] = Value(500);
    plot.DrawTrend(table, false);
    EXPECT_EQ(plot.maxY, 520);
}

// Checks that the recorded operations really reach the image. A pixel is 15 twips, so 1400 falls
// in row 93, 2440 in row 162 and the box's left side at 500 in column 33.
TEST_F(TrendPlot, ReadBackPixels) {
    plot.maxY = 20;
    fill(0, 10);
    plot.DrawTrend(table, false);
    const QImage& img = box.image();
    EXPECT_EQ(img.pixelColor(400, 93), QColor(Qt::white)) << "trace 0 at y 1400 twips";
    EXPECT_EQ(img.pixelColor(300, 162), cTrendline::gridColour()) << "grid line of 2 at y 2440";
    // A spot between lines: row 50 is 750 twips, between the grid lines at 620 and 880, and the
    // nearest time line, at 4520, falls in column 301.
    EXPECT_EQ(img.pixelColor(300, 50), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(500 / 15, 120), QApplication::palette().color(QPalette::Button))
        << "left side of the box";
}

// The change may be to the plot's settings or to the table. The message joins the error's
// description and its number without a space.
struct FailureCase {
    const char* name;
    std::function<void(cTrendline&, trendArray&)> breakIt;
    const char* message;
};

TEST_F(TrendPlot, AFailingDrawIsReportedOnceUntilADrawSucceeds) {
    const FailureCase cases[] = {
        {"sample not a number", [](cTrendline&, trendArray& t) { t[0][5] = Value("abc"); },
         "Error: cDrawTrend Type mismatch13"},
        {"autoscale beyond 16 bits",
         [](cTrendline& p, trendArray& t) {
             // The new top would be 40000 + 20, which does not fit the 16-bit maximum. Without
             // autoscale the sample would only be held at the top edge.
             p.AutoScale = true;
             t[4][5] = Value(40000.0);
         },
         "Error: cDrawTrend Overflow6"},
        {"positions beyond the table", [](cTrendline& p, trendArray&) { p.maxX = 0; },
         "Error: cDrawTrend Subscript out of range9"},
        {"no picture box", [](cTrendline& p, trendArray&) { p.PicBox = nullptr; },
         "Error: cDrawTrend Object variable or With block variable not set91"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Whether a failure was already reported is kept in the plot, so each case needs a new
        // one. The table is copied for the same reason: its damage must not reach the next case.
        cTrendline failing;
        failing.PicBox = &box;
        trendArray t = table;
        prompts.seen.clear();
        c.breakIt(failing, t);
        for (int i = 0; i < 5; ++i)
            failing.DrawTrend(t, false);
        ASSERT_EQ(prompts.seen.size(), 1u) << "five failing draws, one message";
        EXPECT_EQ(prompts.seen[0].text, c.message);
        EXPECT_EQ(prompts.seen[0].buttons, MsgButtons::OK);
        EXPECT_TRUE(failing.drawFailing());
    }

    // Mended, then broken again: reported again.
    cTrendline p;
    p.PicBox = &box;
    prompts.seen.clear();
    table[0][5] = Value("abc");
    p.DrawTrend(table, false);
    table[0][5] = Value(1);
    // This successful draw ends the failing state. Without it the second failure would count as a
    // continuation of the first and stay silent.
    p.DrawTrend(table, false);
    EXPECT_FALSE(p.drawFailing());
    table[0][5] = Value("abc");
    p.DrawTrend(table, false);
    EXPECT_EQ(prompts.seen.size(), 2u);
}

TEST_F(TrendPlot, AFailedDrawKeepsWhatWasDrawnAndTheFixedSettings) {
    plot.maxX = 0;
    plot.maxY = 0;
    plot.Resolution = 0;
    plot.DrawTrend(table, false);
    // Zero settings are replaced before anything is drawn, and the replacements remain in the plot
    // although the draw then fails on position 401 of the table.
    EXPECT_EQ(plot.maxX, 600);
    EXPECT_EQ(plot.maxY, 100);
    EXPECT_EQ(plot.Resolution, 10);
    EXPECT_EQ(valueGrid().size(), 11u) << "the grid drawn before the failure stays";
    // The legend is bold and the grid labels are not. A bold font left behind by the failed draw
    // could carry over into later text.
    EXPECT_FALSE(box.fontBold());
}

} // namespace
