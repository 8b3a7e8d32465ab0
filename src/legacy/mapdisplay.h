#pragma once
// What the large map windows' grids show of a map: for every cell its text, text colour and
// tool tip, computed from the raw cell values of the copy shown and of both copies (the ECU's
// and the working one), as pure functions; paintMapCells writes them into a grid.
//
// A shown number is the converted value as a box shows it once written as text (seven
// significant digits, the system's separator), read back and cut down (toward minus infinity)
// to three decimals (four for the wide-band log). Text is black where both copies of the cell
// agree, blue where the working copy differs, red where a range test fails.
#include "basic/value.h"

#include <QColor>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class TextBoxGrid;

inline const QColor mapTextBlack(0, 0, 0);
inline const QColor mapTextBlue(0, 0, 255);
inline const QColor mapTextRed(255, 0, 0);

struct MapCellShow {
    QString text;
    QColor foreColor;
    QString toolTip;
    double shown = 0; // the number the text shows
};

// The raw cell values a grid is painted from: the copy shown, the ECU copy and the working copy
// (the copy shown is one of the other two).
struct MapCopies {
    std::span<const int32_t> shown;
    std::span<const int32_t> ecu;
    std::span<const int32_t> working;
};

// A value written into a box, read back and cut down to the given number of decimals.
double shownNumber(float value, int decimals = 3);

// The engine power in horsepower that one cell's fuel would feed: injector size (cc) / 10.51 x
// (injTime / rpmTime) / 0.6 x 4, cut down to a tenth. Nothing when it cannot be formed (rpmTime
// 0, an overflow).
std::optional<double> calcPower(float injTime, float rpmTime, float injectorSize);
// The same as a box or tool tip shows it: the number, or "" when there is none.
QString powerText(const std::optional<double>& power);

// ---- Injection time per raw fuel unit of the older generation -------------------------------
// The stored injection mode counts as 1, 2 or 4 for the fuel repaints; any other mode makes a
// choice take the fourth-tick time and count as mode 2 from then on (replacesMode).
struct InjectionTimeChoice {
    float perUnit = 0; // milliseconds per raw unit
    bool replacesMode = false;
};
// The choice a window makes when it opens: mode 1 the 1014-tick time, mode 2 by the
// multiplier, mode 4 and any other mode the 256-tick time.
InjectionTimeChoice openingInjectionTime(double mode, const Value& multiplier);
// The choice each fuel repaint makes: modes 1 and 2 by the multiplier, mode 4 and any other
// mode the 256-tick time.
InjectionTimeChoice repaintInjectionTime(double mode, const Value& multiplier);

// ---- The older generation's window (20 columns of 1000 + 500 x column rpm) --------------------
struct LargeFuelSettings {
    float injectionTime = 0;  // ms per raw unit
    int injectionMode = 2;    // 1, 2 or 4: injections per two revolutions divide the window
    int32_t offsetType = 0;   // 0: the offset is added in time, other: in raw units
    double offset = 0;        // the "Inj offset" box's number
    float injectorSize = 450; // cc
};
std::vector<MapCellShow> largeFuelCells(const MapCopies& maps, const LargeFuelSettings& settings);
// Degrees: raw x 0.2; the tool tip is the working copy's raw value.
std::vector<MapCellShow> largeIgnitionCells(const MapCopies& maps);
// Milliseconds: raw (at most 255) x the 256-tick time; red beyond a quarter of two revolutions.
std::vector<MapCellShow> largePwmCells(const MapCopies& maps);

// ---- The framed generation's window (32 x 32 cells) ----------------------------------------
// columnRpm: the rpm each of the 32 columns' labels shows (the power estimate's window).
std::vector<MapCellShow> v4FuelCells(const MapCopies& maps, const std::array<double, 32>& columnRpm,
                                     float injectorSize);
// Degrees: raw x 0.1; the working copy's tool tip also names the cell.
std::vector<MapCellShow> v4IgnitionCells(const MapCopies& maps, bool workingCopy);
// Raw duty (at most 255); the working copy's cells outside 95 .. 105 are red.
std::vector<MapCellShow> v4PwmCells(const MapCopies& maps, bool workingCopy);
// The wide-band log: raw / 100, always black.
std::vector<MapCellShow> v4WideBandCells(std::span<const int32_t> log);

// Writes the cells into the grid in cell order (colour first, then text and tool tip). When
// unlock, each box is unlocked while it is written and locked again afterwards.
void paintMapCells(TextBoxGrid& grid, const std::vector<MapCellShow>& cells, bool unlock);
