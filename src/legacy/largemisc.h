#pragma once
// The pieces of the older large map window's Misc frame that need no window: the key filter of
// its four boxes, the limits of the "Ign offset" box and how the frame writes its numbers.
#include <QChar>
#include <QString>

// What a character typed into a Misc box becomes: digits, ".", "-", Backspace (8) and 127 as
// typed, "," as "."; a null character for any other, which is dropped.
QChar miscKeyFilter(QChar typed);

// The ignition offset in degrees within what its raw byte (degrees x 10 + 128) can hold:
// -12.8 to 12.7.
double clampIgnOffset(double degrees);

// A number as the Misc boxes and the "Ign offset" tool tip hold it: written as the system writes
// numbers, but always with "." as the decimal point, the point the frame reads them back with.
QString miscNumberText(double value);
