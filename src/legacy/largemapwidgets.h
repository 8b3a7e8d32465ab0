#pragma once
// The pieces both large map windows build alike: the serif font, the designed first cell of a
// grid and the first label of an axis with their copies, the tab strip with its four pages and
// the way a tab shows its page, and the PWM page's fixed place.
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <initializer_list>
#include <vector>

class QFont;
class QLabel;
class QTabBar;
class QWidget;
class TextBoxGrid;
struct LargeMapLayout;

QFont largeMapFont(double points, bool bold = false);

// Whether the ECU reports feature bit `bit` (0..15) of its feature word.
bool ecuFeatureBit(int bit);

void placeRectTwips(QWidget* w, const QRectF& r);

// Element 0 of a grid as designed: "0", right-aligned, locked, of the given size in twips.
TextBoxGrid* designedCellGrid(QWidget* frame, const char* name, const QSizeF& size);

// Element 0 of an axis label array as designed: bordered, in the serif font.
std::vector<QLabel*> designedAxisLabels(QWidget* frame, const char* name, const char* caption);

// Appends elements 1..count-1 to each axis, copies of its element 0.
void copyAxisLabels(std::initializer_list<std::vector<QLabel*>*> axes, int count);

// The fonts a screen width chooses for the grids (bold except the analyser's) and the axes'
// designed labels.
void applyLargeMapFonts(const LargeMapLayout& l, const std::vector<TextBoxGrid*>& grids,
                        const TextBoxGrid* analyser, std::initializer_list<std::vector<QLabel*>*> axes);

// The tab strip "Injection MAP", "Ignition MAP", "PWM Map", "Injection analyzer" and its four
// pages; a click on a tab, and every change of the selected tab, runs onClick once the tab is
// selected.
QTabBar* buildLargeMapTabs(QWidget* window, std::vector<QWidget*>& pages, std::function<void()> onClick);

// Moves the selected page into view (50, 350), enabled, and parks the others at -20000, disabled.
void showLargeMapPage(const std::vector<QWidget*>& pages, int selected);

// The PWM page's frame and buttons at their fixed places.
void placePwmPage(QWidget* frame, QWidget* readButton, QWidget* saveButton);
