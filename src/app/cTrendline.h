#pragma once
// The strip-chart trend plot and the table it draws.
#include "basic/value.h"

#include <cstdint>
#include <vector>

class PictureBox;

// A trend table: first index the trace (0 to 4 are drawn), second index 0 the trace's name (an
// empty name hides the trace), 1 its unit text, 2 onward the samples with the newest at 2.
using trendArray = std::vector<std::vector<Value>>;
// A table of traces 0..lastTrace with positions 0..lastPosition, every entry empty.
trendArray newTrendArray(int lastTrace, int lastPosition);

class cTrendline {
public:
    cTrendline() = default;

    int16_t DrawPoints = 300; // kept for its owner; drawing does not read it
    PictureBox* PicBox = nullptr;
    int16_t maxY = 100;
    bool AutoScale = false;
    int16_t minY = 0;
    int16_t maxX = 300;
    int16_t Resolution = 10;
    bool ShowLimits = false;

    // Clears the picture box and draws the table again.
    void DrawTrend(trendArray& DataArray, bool isPID);
};
