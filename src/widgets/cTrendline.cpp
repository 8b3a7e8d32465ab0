#include "cTrendline.h"

#include "basic/numbers.h"
#include "basic/printlist.h"
#include "platform/errors.h"
#include "platform/picturebox.h"
#include "platform/prompts.h"

#include <QApplication>
#include <QPalette>
#include <cmath>

namespace {

const TrendTrace& traceOf(const trendArray& table, int trace) {
    if (trace < 0 || size_t(trace) >= table.size()) throw subscriptOutOfRange();
    return table[size_t(trace)];
}

// A trace is shown when its name is a text that is not empty.
bool traceShown(const trendArray& table, int trace) {
    return !traceOf(table, trace).nameText().isEmpty();
}

// A counted loop from start to end by step, the way the plot's loops count: upward while the
// counter is at most end, downward (negative step) while it is at least end. A zero step
// would never end; it runs no pass.
template <class T, class F> void countedLoop(T start, T end, T step, F body) {
    if (step > 0)
        for (T v = start; v <= end; v += step)
            body(v);
    else if (step < 0)
        for (T v = start; v >= end; v += step)
            body(v);
}

QColor buttonFace() {
    return QApplication::palette().color(QPalette::Button);
}

} // namespace

QColor cTrendline::traceColour(int k, bool showLimits) {
    static const QColor normal[] = {QColor(255, 255, 255), QColor(255, 255, 0), QColor(255, 0, 0),
                                    QColor(0, 255, 255), QColor(255, 0, 255)};
    static const QColor limits[] = {QColor(255, 255, 255), QColor(255, 0, 0), QColor(255, 0, 255),
                                    QColor(255, 0, 0), QColor(255, 0, 255)};
    if (k < 0 || k > 4) return normal[0];
    return showLimits ? limits[k] : normal[k];
}

void cTrendline::DrawTrend(trendArray& DataArray, bool isPID) {
    try {
        draw(DataArray, isPID);
    } catch (const std::exception& e) {
        if (PicBox) PicBox->setFontBold(false);
        const bool report = !failing_ && !reportOpen_;
        failing_ = true;
        if (report) {
            // The box lets events run; a redraw meanwhile must not open a second one.
            reportOpen_ = true;
            Prompts::message(QStringLiteral("Error: cDrawTrend ") + errorDescription(e) +
                             QString::number(errorNumber(e)));
            reportOpen_ = false;
        }
        return;
    }
    failing_ = false;
}

void cTrendline::draw(trendArray& DataArray, bool isPID) {
    if (!PicBox) throw ProgramError(91, QStringLiteral("Object variable or With block variable not set"));
    PictureBox& box = *PicBox;
    box.setBackColor(Qt::black);
    const bool limits = ShowLimits;
    if (AutoScale) autoScaleY(DataArray);

    // Geometry in the box's scale, y growing downward.
    const float R = static_cast<float>(box.scaleWidth()) * 4 / 5;
    const double T = 100;
    const double B = box.scaleHeight() - 300;
    const double left = 500;
    const double H = roundHalfEven(B - T);
    const double W = roundHalfEven(R - left);
    const double Z = minY < 0 ? roundHalfEven((T - B) / 10) : 0;

    if (maxY == 0) maxY = 100;
    if (Resolution == 0) Resolution = 10;
    if (maxX == 0) maxX = 600;

    auto yOf = [&](double v, double top) { return B + Z - v * H / top; };
    auto xOf = [&](int j) { return R - j * W / maxX; };

    box.setForeColor(Qt::white);
    box.cls();

    // Value grid, one line per step of maxY / Resolution, labelled with the step's whole part.
    const float step = float(maxY) / float(Resolution);
    const float start = Z != 0 ? -step : 0.0f;
    countedLoop<float>(start, float(maxY), step, [&](float d) {
        const double y = yOf(d, maxY);
        box.line(left, y, R, y, gridColour());
        box.printAt(50, y - 85, printItem(qint64(std::floor(d))));
    });

    double legendOffset = 50;
    if (isPID) {
        legendOffset = 400;
        const float pStep = float(checkedDivide(100, checkedDivide(double(maxY) - minY, step)));
        box.setForeColor(traceColour(1, limits));
        countedLoop<float>(start, 100.0f, pStep, [&](float p) {
            box.printAt(R + 10, B + Z - p / 100.0 * H - 85, printItem(qint64(roundHalfEven(p))));
        });
        box.setForeColor(Qt::white);
    }

    // Time grid: a line every 60 sample positions, labelled in minutes from the right edge.
    countedLoop<int>(0, maxX, 60, [&](int t) {
        const double x = xOf(t);
        box.line(x, B, x, T, gridColour());
        box.printAt(x - 85, B + 85, numberText(double(t) / 60) + QStringLiteral(" min"));
    });

    box.rectangle(left, B, R, T, buttonFace());
    box.setFontBold(true);

    double Y = 0;
    for (int k = 0; k <= 4; ++k) {
        if (!traceShown(DataArray, k)) continue;
        const QColor colour = traceColour(k, limits);
        Y = k == 0 ? roundHalfEven(T + H * 5 / 100) : Y + 200;
        const TrendTrace& trace = traceOf(DataArray, k);
        box.setForeColor(colour);
        box.printAt(R + legendOffset, Y, trace.nameText());
        Y += 150;
        box.printAt(R + legendOffset, Y,
                    QStringLiteral(" ( ") + trace.text(2) + trace.text(1) + QStringLiteral(" )"));

        const double top = (k == 1 && isPID) ? 100 : maxY;
        auto lineEnd = [&](int j) {
            double y = yOf(trace.number(j), top);
            if (y < T) y = T;
            y = roundHalfEven(y);
            if (y > B) y = roundHalfEven(B);
            return double(toInt16(y));
        };
        // Each line ends where the next one starts: every sample is placed once.
        double y1 = 0;
        bool first = true;
        countedLoop<int>(2, maxX - 2, 1, [&](int j) {
            if (first) y1 = lineEnd(j);
            first = false;
            const double y2 = lineEnd(j + 1);
            box.line(xOf(j), y1, xOf(j + 1), y2, colour);
            y1 = y2;
        });
    }
    box.setFontBold(false);
}

void cTrendline::autoScaleY(const trendArray& DataArray) {
    int16_t m = 0;
    for (int k = 0; k <= 4; ++k) {
        if (!traceShown(DataArray, k)) continue;
        const TrendTrace& trace = traceOf(DataArray, k);
        countedLoop<int>(2, maxX - 2, 1, [&](int j) {
            const double v = trace.number(j);
            if (v > m) m = toInt16(v);
        });
    }
    // The top of the scale stays while it lies more than 10 and at most 30 above the highest
    // sample; otherwise it jumps to 20 above it.
    if (toInt16(m + 10.0) < maxY && m >= toInt16(double(maxY) - 30)) return;
    maxY = toInt16(m + 20.0);
}
