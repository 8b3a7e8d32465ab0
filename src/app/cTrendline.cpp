#include "cTrendline.h"

#include "picturebox.h"

trendArray newTrendArray(int lastTrace, int lastPosition) {
    return trendArray(static_cast<size_t>(lastTrace + 1), std::vector<Value>(static_cast<size_t>(lastPosition + 1)));
}

void cTrendline::DrawTrend(trendArray&, bool) {
    if (maxY == 0) maxY = 100;
    if (Resolution == 0) Resolution = 10;
    if (maxX == 0) maxX = 600;
    if (!PicBox) return;
    // The plot itself (grids, legend, traces) is drawn on a black background.
    PicBox->setBackColor(Qt::black);
    PicBox->cls();
}
