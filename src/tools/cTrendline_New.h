#pragma once
// The data-log viewer's trend plot: up to five traces on a black background with a grey value
// grid, a time or row grid, a box around the plot and a legend column at its right.
//
// DrawTrend draws a trend table (the viewer's scope samples), DrawSQLTrend a window of rows of
// a data log. Every drawing clears the picture and draws it all again; between drawings the
// plot keeps only its settings.
#include "widgets/trendplot.h"
#include "widgets/trendtrace.h"

#include <QString>
#include <array>
#include <cstdint>

class clsTXTdata;
class PictureBox;

class cTrendline_New {
  public:
    cTrendline_New() = default;

    int32_t m_Xfrom = 0; // first data-log row that DrawSQLTrend draws
    int32_t m_Xto = 0;   // last data-log row

    // The time grid of DrawTrend: a line every XTitleScale samples (rounded after each step),
    // labelled with the samples divided by XTitleScale times XTitleKerroin, followed by
    // XTitleEnd; XTitleShow false leaves the labels out. Written only.
    void setXTitleScale(double samples) { timeGrid_.scale = samples; }
    void setXTitleShow(bool show) { timeGrid_.show = show; }
    void setXTitleEnd(const QString& text) { timeGrid_.unit = text; }
    // Taken as a single-precision number; a value beyond that range raises an overflow error.
    void setXTitleKerroin(double factor);

    bool ShowValue = true; // a value line (newest sample and unit) under each legend name
    // DrawTrend's time axis: false puts the newest sample at the right edge, true at the left.
    bool ToRight = false;
    int32_t DrawPoints = 300; // kept for the caller; drawing does not read it
    PictureBox* PicBox = nullptr;
    int32_t maxY = 100;      // value at the top of the plot; autoscale moves it
    bool AutoScale = false;  // fit maxY to the data at the start of each drawing
    int32_t minY = 0;        // negative: the zero line is lifted by a tenth of the plot height
    int32_t maxX = 300;      // samples (DrawTrend) or rows (DrawSQLTrend) across the plot
    int32_t Resolution = 10; // value-grid steps from 0 to maxY
    bool ShowLimits = false; // the second colour set

    // Draws traces 0 to 4 of a trend table whose names are not empty, with the newest sample
    // (position 2) at the edge ToRight chooses; samples 2 to maxX - 1 are drawn, as far as the
    // table has them. isPID: a percentage scale for trace 1 and the legend further right. A
    // failure ends the drawing where it is (the picture keeps what was drawn) and is written to
    // the system event log as "Error: cDrawTrend " + description + number.
    void DrawTrend(trendArray& DataArray, bool isPID);

    // Draws rows m_Xfrom to m_Xto of a data log: trace slot k shows column NameArray[k] (0
    // switches the slot off), the window's first row at the right edge, later rows to its left,
    // a row grid labelled with row numbers and the window's bounds in the legend column. Cells of
    // slots 0 to 3 are read as numbers in the system's format (a text that is none is an error);
    // slot 4 reads the number a cell's text starts with. A failure ends the drawing where it is
    // and is raised to the caller.
    void DrawSQLTrend(const clsTXTdata* DataRec, const std::array<int32_t, 5>& NameArray, bool isPID);

  private:
    // The steps both drawings share after their autoscale: the plot area, the zero defaults of
    // maxY, Resolution and maxX, a cleared picture, the value grid and (isPID) the percentage
    // scale. Returns the plot area and sets the legend column's x.
    PlotFrame drawLayout(PictureBox& box, bool isPID, bool limits, double* legendX);
    void drawTrend(trendArray& DataArray, bool isPID);
    void autoScaleY(const trendArray& DataArray);
    void autoScaleSource(const clsTXTdata* DataRec, const std::array<int32_t, 5>& NameArray);

    TimeGrid timeGrid_;
};
