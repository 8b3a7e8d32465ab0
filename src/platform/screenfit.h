#pragma once
// Windows laid out at fixed places for a screen at least as wide as they are. On a narrower
// screen a window keeps its layout and shows it in a scroll area as wide as the screen leaves
// it, so that every control it holds can still be reached and edited; on a screen that holds it
// whole it is exactly as laid out.
#include <QSize>

class QWidget;

// What a window's frame adds to its width on the screen (both sides), at most.
inline constexpr int windowFramePixels = 16;

// Gives `window` its layout's size on a screen `screenPixels` wide (the width it leaves to
// windows): the layout as it is where it fits with its frame, else the window as wide as the
// screen leaves it and as much higher as its scroll bar, its controls moved into the scroll
// area's content. Called again for another screen, it moves them back where the layout fits.
void fitWindowToScreenWidth(QWidget* window, QSize layout, int screenPixels);
// The widget that holds a window's controls: the scroll area's content while the window
// scrolls, else the window itself.
QWidget* windowContent(QWidget* window);
// The width the screen of `window` (the primary screen without one) leaves to windows; without
// any screen, more than any window needs.
int availableScreenWidth(const QWidget* window);
