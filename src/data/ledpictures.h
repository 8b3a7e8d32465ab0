#pragma once
// The three 16 x 16 LED pictures. The PNG files shipped as resources (":/led/grey.png",
// ":/led/green.png", ":/led/red.png") are exactly what drawLedPicture draws, saved as PNG; a
// test keeps the two in step. Start-up falls back to drawing when a resource cannot be read.
#include <QImage>
#include <QString>

enum class LedColour { Grey, Green, Red };

inline constexpr int ledPictureSize = 16;

QImage drawLedPicture(LedColour colour);
// ":/led/grey.png" and so on.
QString ledResourcePath(LedColour colour);
