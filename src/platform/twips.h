#pragma once
// The windows are designed in twips (1/1440 inch); on screen they are placed at the usual
// 15 twips a pixel. Every window converts through here, so all of them round the same way: to
// the nearest pixel, halves away from zero.
#include <cmath>

inline constexpr int twipsPerPixel = 15;
inline int twipsToPixels(double twips) {
    return static_cast<int>(std::lround(twips / twipsPerPixel));
}
inline double pixelsToTwips(int pixels) {
    return double(pixels) * twipsPerPixel;
}
