#pragma once
// Windows laid out at fixed places for a screen at least as wide as they are. On a narrower
// screen a window keeps its layout and shows it in a scroll area as wide as the screen leaves
// it, so that every control it holds can still be reached and edited; where the screen is also
// too short for that area and the window's title bar, the area is as high as the screen leaves
// it and scrolls up and down too. On a screen that holds it whole a window is exactly as laid
// out.
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

// What a window's frame adds to its width on the screen (both sides), at most.
inline constexpr int windowFramePixels = 16;
// What a window's title bar and frame add to its height on the screen, at most.
inline constexpr int windowTitlePixels = 40;

// Gives `window` its layout's size on a screen that leaves `screen` to windows (without the
// panels): the layout as it is where it fits with its frame, else the window as wide as the
// screen leaves it and as much higher as its scroll bar, its controls moved into the scroll
// area's content, or, when that is higher than the screen leaves with the title bar, as high as
// the screen leaves, scrolling up and down too. Called again for another screen, it moves them
// back where the layout fits.
void fitWindowToScreen(QWidget* window, QSize layout, QSize screen);
// The same on a screen `screenPixels` wide, as high as the screen of `window` leaves.
void fitWindowToScreenWidth(QWidget* window, QSize layout, int screenPixels);
// The widget that holds a window's controls: the scroll area's content while the window
// scrolls, else the window itself.
QWidget* windowContent(QWidget* window);
// How much of a window's layout's width it shows at once: the window's width, or while it
// scrolls, its scroll area's without the vertical scroll bar.
int windowShownWidth(QWidget* window);
// The size the screen of `window` (the primary screen without one) leaves to windows; without
// any screen, more than any window needs.
QSize availableScreenSize(const QWidget* window);
// Its width.
int availableScreenWidth(const QWidget* window);

// Where that part lies on the screen (the stand-in's size at 0, 0 while one is set).
QRect availableScreenGeometry(const QWidget* window);

// Places a sizable window on a screen that leaves `screen` to windows, before it is shown: no
// larger than the screen leaves with its frame and title bar (but not below `least`, the size
// below which its layout does not go), and where its frame and title bar lie on the screen: a
// window not placed yet centred, one already placed moved no further than it must.
void placeWindowOnScreen(QWidget* window, QRect screen, QSize least);

// Tests stand in for the screen: while set, availableScreenSize gives this size whatever the
// screen. Returns the one it replaces.
std::optional<QSize> setAvailableScreenSize(std::optional<QSize> size);
