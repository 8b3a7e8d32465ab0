#pragma once
// How a number too wide for its place is shown, the same in every grid cell, text box and label:
// whole, in a smaller size down to a floor, or else its start followed by an ellipsis, which no
// digit can be taken for. Never its end: the digits left over would read as another number.
#include <QRect>
#include <QString>
#include <Qt>

class QPainter;

// The smallest pixel size a text is drawn in to fit its room.
inline constexpr int smallestFittedTextPixels = 8;

// Draws text in room with alignment, whole: a text too wide for the room in the painter's font is
// drawn a pixel smaller at a time down to smallestFittedTextPixels, and one too wide even then is
// cut at the right in that size, so that it shows as many of its leading characters as it can,
// and ends in an ellipsis. The painter's font is left as it was.
void drawFittedText(QPainter* painter, const QRect& room, const QString& text,
                    Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter);

// From now on every text box, and every label that shows a number, paints a text too wide for it
// as drawFittedText does, rather than scrolled to its end (a box) or cut at its end without a
// mark (a label). A box with the focus does so too until the user changes its text, with its
// selection and cursor where their characters are painted, and a click into it lands on the
// character under the pointer; from the user's first change on it shows the typing as typed,
// until the program sets its text (the box is then untouched again until the user's next change).
// What they hold is untouched: text() stays the value. Call once the QApplication exists.
void fitWideNumbers();
