#pragma once
// What the trend plots share: the plot area they draw in and how values and positions map onto
// it, the grey value and time grids, the box around the area, the legend column at its right,
// the trace colours and the autoscale band.
//
// Positions are in the picture box's own scale units (twips in the program's boxes), y growing
// downward. "Rounded" is to the nearest whole number, halves to even.
#include "platform/picturebox.h"
#include "widgets/trendtrace.h"

#include <QColor>
#include <QString>
#include <cstdint>
#include <utility>

// Colour of trace k (0..4) in the colour set chosen by showLimits.
QColor trendTraceColour(int k, bool showLimits);
// The grid lines' dark grey.
QColor trendGridColour();

// The picture box a drawing needs; error 91 when there is none.
PictureBox& plotBox(PictureBox* box);
// Trace k of a table; error 9 when the table has no such trace.
const TrendTrace& plotTrace(const trendArray& table, int k);

// A counted loop from start to end by step: upward while the counter is at most end, downward
// (negative step) while it is at least end. A zero step would never end; it runs no pass.
template <class T, class F> void countedLoop(T start, T end, T step, F body) {
    if (step > 0)
        for (T v = start; v <= end; v += step)
            body(v);
    else if (step < 0)
        for (T v = start; v >= end; v += step)
            body(v);
}

// The time grid's settings: a line every `scale` samples, labelled with the samples divided by
// scale, times `factor`, followed by `unit`.
struct TimeGrid {
    double scale = 60;
    bool show = true;
    QString unit = QStringLiteral(" min");
    float factor = 1;
};

// The plot area, read from the picture box when a drawing starts: from the left edge 500 to
// R = four fifths of the box's width across, from T = 100 down to B = 300 above the box's
// bottom. With a lifted zero line, 0 sits a tenth of the plot height above B.
class PlotFrame {
  public:
    static constexpr double left = 500;
    static constexpr double T = 100;

    PlotFrame(const PictureBox& box, bool liftZero);

    float R;  // right edge
    double B; // bottom
    double H; // height, rounded
    double P; // width, rounded
    double Z; // zero shift: 0, or minus a tenth of the height, rounded

    // The height of value v on a scale whose top is `top`.
    double height(double v, double top) const { return B + Z - v * H / top; }
    // The same kept inside the plot area and rounded: where a trace's line ends.
    double lineEnd(double v, double top) const;
    // Where `position` of `span` positions across the plot lies: from the right edge leftward,
    // or from the left edge rightward.
    double across(double position, double span, bool fromLeft) const {
        return fromLeft ? left + position * P / span : R - position * P / span;
    }

    // One grey line of the value grid at value b, its whole part printed at the left.
    void valueGridLine(PictureBox& box, float b, double top) const;
    // One label of the percentage scale right of the plot, at percentage p.
    void percentLabel(PictureBox& box, float p) const;
    // Grey lines across the plot at positions 0, scale, 2 x scale ... (each rounded, and each at
    // least one position further) up to span, with their labels below the plot.
    void timeGrid(PictureBox& box, int32_t span, const TimeGrid& grid, bool fromLeft) const;
    // The box around the plot area, in the system's button-face colour.
    void outline(PictureBox& box) const;

    // The first legend line's height.
    double legendTop() const;
};

// Heights of the legend lines of the shown traces: a name and a value line under it, trace 0's
// name near the top of the plot, each later trace's name 200 below the previous value line.
class LegendColumn {
  public:
    explicit LegendColumn(const PlotFrame& frame) : top_(frame.legendTop()) {}
    // The name's and the value line's heights for the next shown trace k.
    std::pair<double, double> next(int k) {
        const double name = k == 0 ? top_ : running_ + 200;
        running_ = name + 150;
        return {name, running_};
    }

  private:
    double top_;
    double running_ = 0;
};

// Lines joining positions first to last + 1 of a trace, each position's height found once.
template <class Height, class X>
void drawJoinedLines(PictureBox& box, long long first, long long last, const QColor& colour, Height height,
                     X x) {
    if (first > last) return;
    double y1 = height(first);
    for (long long j = first; j <= last; ++j) {
        const double y2 = height(j + 1);
        box.line(x(j), y1, x(j + 1), y2, colour);
        y1 = y2;
    }
}

// The highest sample of the named traces 0 to 4 at positions 2 to lastOf(trace), rounded by
// `whole`; 0 when none is above 0.
template <class Int, class Last>
Int highestNamedSample(const trendArray& table, Last lastOf, Int (*whole)(double)) {
    Int m = 0;
    for (int k = 0; k <= 4; ++k) {
        const TrendTrace& trace = plotTrace(table, k);
        if (trace.nameText().isEmpty()) continue;
        const long long last = lastOf(trace);
        for (long long i = 2; i <= last; ++i) {
            const double v = trace.number(int(i));
            if (v > m) m = whole(v);
        }
    }
    return m;
}

// A trace's legend entry in its colour: its name and, when given, the value line under it,
// " ( " + newest sample + unit + " )".
void printLegendEntry(PictureBox& box, double x, std::pair<double, double> heights, const QColor& colour,
                      const QString& name, const QString* newest, const QString& unit);

// The top of an autoscaled plot: kept while the highest value lies more than `near` and at most
// `far` below it, otherwise `jump` above the highest value. `whole` converts to the setting's
// type (raising an overflow error beyond it).
template <class Int>
Int autoScaledTop(Int highest, Int top, int near, int far, int jump, Int (*whole)(double)) {
    if (whole(double(highest) + near) < top && highest >= whole(double(top) - far)) return top;
    return whole(double(highest) + jump);
}
