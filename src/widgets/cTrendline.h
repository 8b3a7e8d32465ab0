#pragma once
// The strip-chart trend plot and the table it draws.
//
// Up to five traces of recent samples on a black background: a grey value grid labelled at
// the left, a grey time grid every 60 samples labelled in minutes, a box around the plot area
// and, right of it, a legend with each trace's name and newest value. The newest sample is at
// the right edge of the plot area; time runs to the left.
#include "widgets/trendtrace.h"

#include <QColor>
#include <cstdint>

class PictureBox;

class cTrendline {
  public:
    cTrendline() = default;

    int16_t DrawPoints = 300; // kept for its owner; drawing does not read it
    PictureBox* PicBox = nullptr;
    int16_t maxY = 100;      // value at the top of the scale; autoscale moves it
    bool AutoScale = false;  // run autoscale at the start of every draw
    int16_t minY = 0;        // negative: the zero line is lifted by a tenth of the plot height
    int16_t maxX = 300;      // sample positions across the plot width
    int16_t Resolution = 10; // value-grid steps from 0 to maxY
    bool ShowLimits = false; // the second colour set

    // Clears the picture box and draws the whole plot again, in the picture box's scale. A
    // failure stops the drawing where it is (the picture keeps what was drawn) and is reported
    // in a message box "Error: cDrawTrend " + description + number; while the draws go on
    // failing it is not reported again, so a plot redrawn after every few live records cannot
    // bury the program in message boxes. The first draw that succeeds ends the failure.
    void DrawTrend(trendArray& DataArray, bool isPID);

    // Colour of trace k (0..4) in the colour set chosen by ShowLimits.
    static QColor traceColour(int k, bool showLimits);
    // Colour of the grid lines.
    static QColor gridColour();

    // True from a failed draw until the next draw that succeeds.
    bool drawFailing() const { return failing_; }

  private:
    void draw(trendArray& DataArray, bool isPID);
    void autoScaleY(const trendArray& DataArray);

    bool failing_ = false;
    bool reportOpen_ = false;
};
