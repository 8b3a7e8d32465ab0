/*
 * Works out twip coordinates for a trend plot and paints its grids, frame and legend text into a
 * picture box. A PlotFrame takes the box's size once, in its constructor, and its drawing methods
 * then work from R, B, H, P and Z, so its numbers hold just for that size. The two lookup
 * functions throw the program's own errors, so a missing box or trace stops a drawing before it is
 * used.
 */
#include "trendplot.h"

#include "basic/numbers.h"
#include "basic/printlist.h"
#include "platform/errors.h"

#include <QApplication>
#include <QPalette>
#include <algorithm>
#include <cmath>

QColor trendTraceColour(int k, bool showLimits) {
    static const QColor normal[] = {QColor(255, 255, 255), QColor(255, 255, 0), QColor(255, 0, 0),
                                    QColor(0, 255, 255), QColor(255, 0, 255)};
    static const QColor limits[] = {QColor(255, 255, 255), QColor(255, 0, 0), QColor(255, 0, 255),
                                    QColor(255, 0, 0), QColor(255, 0, 255)};
    if (k < 0 || k > 4) return normal[0];
    return showLimits ? limits[k] : normal[k];
}

QColor trendGridColour() {
    return QColor(0x80, 0x80, 0x80);
}

PictureBox& plotBox(PictureBox* box) {
    if (!box) throw objectNotSet();
    return *box;
}

const TrendTrace& plotTrace(const trendArray& table, int k) {
    if (k < 0 || size_t(k) >= table.size()) throw subscriptOutOfRange();
    return table[size_t(k)];
}

// Members are initialised in the order they are declared, so H can use B and P can use R. A lifted
// box 5500 wide and 3400 high gives R 4400, B 3100, H 3000, P 3900 and Z -300.
PlotFrame::PlotFrame(const PictureBox& box, bool liftZero)
    : R(static_cast<float>(box.scaleWidth()) * 4 / 5), B(box.scaleHeight() - 300), H(roundHalfEven(B - T)),
      P(roundHalfEven(R - left)), Z(liftZero ? roundHalfEven((T - B) / 10) : 0) {}

double PlotFrame::lineEnd(double v, double top) const {
    double y = height(v, top);
    if (y < T) y = T;
    // The bottom is tested after rounding, because rounding up can carry y past a fractional B.
    y = roundHalfEven(y);
    if (y > B) y = roundHalfEven(B);
    return y;
}

void PlotFrame::valueGridLine(PictureBox& box, float b, double top) const {
    const double y = height(b, top);
    box.line(left, y, R, y, trendGridColour());
    box.printAt(50, y - 85, printItem(qint64(std::floor(b))));
}

void PlotFrame::percentLabel(PictureBox& box, float p) const {
    box.printAt(R + 10, B + Z - p / 100.0 * H - 85, printItem(qint64(roundHalfEven(p))));
}

void PlotFrame::timeGrid(PictureBox& box, int32_t span, const TimeGrid& grid, bool fromLeft) const {
    // A scale of half a position or less would never move the rounded position on.
    for (double j = 0; j <= span; j = std::max(roundHalfEven(j + grid.scale), j + 1)) {
        const double x = across(j, span, fromLeft);
        box.line(x, B, x, T, trendGridColour());
        box.setCurrentX(x - 85);
        box.setCurrentY(B + 85);
        // A zero scale still draws a line at each position, but its label would divide by zero.
        if (grid.show && grid.scale != 0) box.print(numberText(j / grid.scale * grid.factor) + grid.unit);
    }
}

void PlotFrame::outline(PictureBox& box) const {
    box.rectangle(left, B, R, T, QApplication::palette().color(QPalette::Button));
}

double PlotFrame::legendTop() const {
    return roundHalfEven(T + H * 5 / 100);
}

void printLegendEntry(PictureBox& box, double x, std::pair<double, double> heights, const QColor& colour,
                      const QString& name, const QString* newest, const QString& unit) {
    box.setForeColor(colour);
    box.printAt(x, heights.first, name);
    if (newest) box.printAt(x, heights.second, QStringLiteral(" ( ") + *newest + unit + QStringLiteral(" )"));
}
