#include "cTrendline.h"

#include "basic/numbers.h"
#include "platform/errors.h"
#include "platform/picturebox.h"
#include "platform/prompts.h"
#include "widgets/trendplot.h"

QColor cTrendline::traceColour(int k, bool showLimits) {
    return trendTraceColour(k, showLimits);
}

QColor cTrendline::gridColour() {
    return trendGridColour();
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
    PictureBox& box = plotBox(PicBox);
    box.setBackColor(Qt::black);
    const bool limits = ShowLimits;
    if (AutoScale) autoScaleY(DataArray);

    const PlotFrame frame(box, minY < 0);
    if (maxY == 0) maxY = 100;
    if (Resolution == 0) Resolution = 10;
    if (maxX == 0) maxX = 600;

    box.setForeColor(Qt::white);
    box.cls();

    // Value grid, one line per step of maxY / Resolution, labelled with the step's whole part.
    const float step = float(maxY) / float(Resolution);
    const float start = frame.Z != 0 ? -step : 0.0f;
    countedLoop<float>(start, float(maxY), step, [&](float d) { frame.valueGridLine(box, d, maxY); });

    double legendOffset = 50;
    if (isPID) {
        legendOffset = 400;
        const float pStep = float(checkedDivide(100, checkedDivide(double(maxY) - minY, step)));
        box.setForeColor(traceColour(1, limits));
        countedLoop<float>(start, 100.0f, pStep, [&](float p) { frame.percentLabel(box, p); });
        box.setForeColor(Qt::white);
    }

    // Time grid: a line every 60 sample positions, labelled in minutes from the right edge.
    frame.timeGrid(box, maxX, TimeGrid(), false);
    frame.outline(box);
    box.setFontBold(true);

    LegendColumn legend(frame);
    for (int k = 0; k <= 4; ++k) {
        const TrendTrace& trace = plotTrace(DataArray, k);
        if (trace.nameText().isEmpty()) continue;
        const QColor colour = traceColour(k, limits);
        const QString newest = trace.text(2);
        printLegendEntry(box, frame.R + legendOffset, legend.next(k), colour, trace.nameText(), &newest,
                         trace.text(1));

        const double top = (k == 1 && isPID) ? 100 : maxY;
        drawJoinedLines(
            box, 2, maxX - 2, colour,
            [&](long long j) { return double(toInt16(frame.lineEnd(trace.number(int(j)), top))); },
            [&](long long j) { return frame.across(double(j), maxX, false); });
    }
    box.setFontBold(false);
}

void cTrendline::autoScaleY(const trendArray& DataArray) {
    const int16_t m = highestNamedSample<int16_t>(
        DataArray, [&](const TrendTrace&) { return maxX - 2LL; }, toInt16);
    // The top of the scale stays while it lies more than 10 and at most 30 above the highest
    // sample; otherwise it jumps to 20 above it.
    maxY = autoScaledTop<int16_t>(m, maxY, 10, 30, 20, toInt16);
}
