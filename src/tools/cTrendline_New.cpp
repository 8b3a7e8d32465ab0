#include "cTrendline_New.h"

#include "basic/numbers.h"
#include "basic/printlist.h"
#include "data/globals.h"
#include "platform/errors.h"
#include "platform/eventlog.h"
#include "platform/picturebox.h"
#include "tools/clsTXTdata.h"

#include <algorithm>

namespace {

// Counts from start by step while the value is at most end. A step that does not move the
// single-precision value on ends the count after that pass.
template <class F> void countUpTo(float start, double end, double step, F body) {
    for (float v = start; v <= end;) {
        body(v);
        const float next = float(v + step);
        if (!(next > v)) return;
        v = next;
    }
}

} // namespace

void cTrendline_New::setXTitleKerroin(double factor) {
    timeGrid_.factor = toSingle(factor);
}

PlotFrame cTrendline_New::drawLayout(PictureBox& box, bool isPID, bool limits, double* legendX) {
    const PlotFrame frame(box, minY < 0);
    if (maxY == 0) maxY = 100;
    if (Resolution == 0) Resolution = 10;
    if (maxX == 0) maxX = 600;

    box.setForeColor(Qt::white);
    box.cls();

    const double step = double(maxY) / Resolution;
    const float start = frame.Z != 0 ? float(-step) : 0.0f;
    countUpTo(start, maxY, step, [&](float b) { frame.valueGridLine(box, b, maxY); });

    *legendX = frame.R + 50;
    if (isPID) {
        *legendX = frame.R + 400;
        const double percentStep = checkedDivide(100 * step, double(maxY) - minY);
        box.setForeColor(trendTraceColour(1, limits));
        countUpTo(start, 100, percentStep, [&](float c) { frame.percentLabel(box, c); });
        box.setForeColor(Qt::white);
    }
    return frame;
}

void cTrendline_New::DrawTrend(trendArray& DataArray, bool isPID) {
    try {
        drawTrend(DataArray, isPID);
    } catch (const std::exception& e) {
        // The scope view redraws twice a second: a box would stop the viewer each time.
        writeEventLog(QStringLiteral("Error: cDrawTrend ") + errorDescription(e) +
                      QString::number(errorNumber(e)));
    }
}

void cTrendline_New::drawTrend(trendArray& DataArray, bool isPID) {
    PictureBox& box = plotBox(PicBox);
    box.setBackColor(Qt::black);
    const bool limits = ShowLimits;
    if (AutoScale) autoScaleY(DataArray);
    double legendX = 0;
    const PlotFrame frame = drawLayout(box, isPID, limits, &legendX);

    frame.timeGrid(box, maxX, timeGrid_, ToRight);
    frame.outline(box);
    box.setFontBold(true);

    LegendColumn legend(frame);
    for (int k = 0; k <= 4; ++k) {
        const TrendTrace& trace = plotTrace(DataArray, k);
        if (trace.nameText().isEmpty()) continue;
        const QColor colour = trendTraceColour(k, limits);
        const int lastSample = int(trace.size()) - 1;
        const QString newest = lastSample >= 2 ? trace.text(2) : QString();
        printLegendEntry(box, legendX, legend.next(k), colour, trace.nameText(),
                         ShowValue ? &newest : nullptr, trace.text(1));

        // Only the samples the table has are drawn: a plot wider than the table ends with it.
        const double top = (k == 1 && isPID && !ToRight) ? 100 : maxY;
        drawJoinedLines(
            box, 2, std::min<long long>(maxX - 2LL, lastSample - 1LL), colour,
            [&](long long i) { return double(toInt32(frame.lineEnd(trace.number(int(i)), top))); },
            [&](long long i) { return frame.across(double(i), maxX, ToRight); });
    }
    box.setFontBold(false);
}

void cTrendline_New::autoScaleY(const trendArray& DataArray) {
    // Only the samples the table has are read.
    const int32_t m = highestNamedSample<int32_t>(
        DataArray, [&](const TrendTrace& t) { return std::min<long long>(maxX - 2LL, qint64(t.size()) - 1); },
        toInt32);
    // The top of the scale stays while it lies more than 5 and at most 15 above the highest
    // sample; otherwise it moves to 10 above it.
    maxY = autoScaledTop<int32_t>(m, maxY, 5, 15, 10, toInt32);
}

namespace {

// The data source a drawing reads; error 91 when there is none.
const clsTXTdata& dataSource(const clsTXTdata* source) {
    if (!source) throw objectNotSet();
    return *source;
}

} // namespace

void cTrendline_New::DrawSQLTrend(const clsTXTdata* DataRec, const std::array<int32_t, 5>& NameArray,
                                  bool isPID) {
    PictureBox& box = plotBox(PicBox);
    box.setBackColor(Qt::black);
    const bool limits = ShowLimits;
    if (AutoScale) autoScaleSource(DataRec, NameArray);
    double legendX = 0;
    const PlotFrame frame = drawLayout(box, isPID, limits, &legendX);

    // Row grid: about ten divisions across the window from its first row at the right edge,
    // labelled with row numbers from m_Xfrom + 1. Position and label are rounded each on its
    // own; a window of a few rows gets a line a row.
    const double step = std::max((double(maxX) - 1) / 10, 1.0);
    double g = double(m_Xfrom) + 1;
    for (double j = 0; j <= maxX; j = roundHalfEven(j + step)) {
        const double x = frame.across(j, maxX, false);
        box.line(x, frame.B, x, frame.T, trendGridColour());
        box.printAt(x - 85, frame.B + 85, printItem(g));
        g = roundHalfEven(g + step);
    }

    box.setForeColor(Qt::white);
    box.printAt(legendX, frame.B - 700, QStringLiteral("from ") + QString::number(m_Xfrom));
    box.printAt(legendX, frame.B - 400,
                QStringLiteral("to ") + QString::number(m_Xto) + QStringLiteral(" ") + QString::number(maxX));
    frame.outline(box);
    box.setFontBold(true);

    const long long first = m_Xfrom + 2LL;
    const long long last = m_Xto - 2LL;
    LegendColumn legend(frame);
    for (int k = 0; k <= 4; ++k) {
        const int32_t column = NameArray[size_t(k)];
        if (column == 0) continue;
        const clsTXTdata& source = dataSource(DataRec);
        const QColor colour = trendTraceColour(k, limits);
        box.setForeColor(colour);
        box.printAt(legendX, legend.next(k).first, source.TData(column, 0));
        // The fifth slot reads the number a cell starts with, in the system's number format as
        // the log writes it (a point is read too); a text that is no number is 0, not a failure.
        auto value = [&](long long r) {
            const QString text = source.TData(column, int32_t(r));
            return k == 4 ? leadingNumber(toDotDecimal(text)) : parseLocaleNumber(text);
        };
        drawJoinedLines(
            box, first, last, colour,
            [&](long long r) { return double(toInt32(frame.lineEnd(value(r), maxY))); },
            [&](long long r) { return frame.across(double(r - m_Xfrom), maxX, false); });
    }
    box.setFontBold(false);
}

void cTrendline_New::autoScaleSource(const clsTXTdata* DataRec, const std::array<int32_t, 5>& NameArray) {
    int32_t m = 0;
    for (const int32_t column : NameArray) {
        if (column == 0) continue;
        const clsTXTdata& source = dataSource(DataRec);
        for (long long r = m_Xfrom + 2LL; r <= m_Xto - 2LL; ++r) {
            const double v = parseLocaleNumber(source.TData(column, int32_t(r)));
            if (v > m) m = toInt32(v);
        }
    }
    maxY = autoScaledTop<int32_t>(m, maxY, 5, 15, 10, toInt32);
}
