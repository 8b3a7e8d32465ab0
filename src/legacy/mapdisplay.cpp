/*
 * Turns raw map cells into what a grid's boxes show. Each map function hands eachCell a cell count
 * and a lambda: eachCell colours a cell by comparing the ECU and working copies, then the lambda
 * scales the raw value, stores number and text through setShown, may replace the colour with red,
 * and builds the tool tip. No state is kept between calls, and the spans must hold at least as
 * many cells as that count. paintMapCells then writes the finished vector into a grid.
 */
#include "mapdisplay.h"

#include "basic/numbers.h"
#include "data/globals.h"
#include "platform/textboxgrid.h"

#include <algorithm>
#include <cmath>

namespace {

// A single written into a box and read back: seven significant digits, so a product that lands
// a hair below a round figure (0.2 x 3) reads back as that figure before it is cut down.
float readBack(float value) {
    return float(localeNumber(numberText(value)));
}

// The product is rounded to single precision before the floor, which absorbs the input's
// representation error: 0.7 is held as 0.69999999, yet times 1000 it becomes exactly 700 instead
// of being cut to 699. Negative values move away from zero, so -1.2345 at three decimals gives
// -1.235.
double cutDown(float value, int decimals) {
    const float scale = float(std::pow(10.0, decimals));
    return std::floor(double(value * scale)) / double(scale);
}

QColor copyColour(const MapCopies& maps, size_t i) {
    return maps.ecu[i] == maps.working[i] ? mapTextBlack : mapTextBlue;
}

// The time of two revolutions at rpm, in milliseconds.
double twoRevolutionsMs(double rpm) {
    return 120000.0 / rpm;
}

// Only the column counts: cell 25 is column 5 of the second row, so 3500 rpm.
double largeColumnRpm(size_t cell) {
    return 1000.0 + 500.0 * double(cell % 20);
}

QString fuelToolTip(int32_t workingRaw, const std::optional<double>& power, float injectorSize, size_t cell) {
    return numberText(workingRaw) + " " + powerText(power) + " hp (" + numberText(injectorSize) + "cc) " +
           numberText(qint64(cell));
}

void setShown(MapCellShow& c, double shown) {
    c.shown = shown;
    c.text = numberText(shown);
}

// Every cell of a grid, its text colour first set by the two copies; fill gives it the rest.
template <class Fill> std::vector<MapCellShow> eachCell(size_t count, const MapCopies& maps, Fill fill) {
    std::vector<MapCellShow> cells(count);
    for (size_t i = 0; i < count; ++i) {
        // The colour is set before fill runs so that a failed range test can still turn the cell
        // red, even where the copies differ.
        cells[i].foreColor = copyColour(maps, i);
        fill(cells[i], i);
    }
    return cells;
}

InjectionTimeChoice byMultiplier(const Value& multiplier) {
    // A multiplier that is not a number becomes -1 and, like any number other than exactly 3, 4, 5
    // or 6, ends at the 512-tick time.
    const double m = multiplier.isNumeric() ? multiplier.toDouble() : -1;
    if (m == 6) return {float(2 * tickTime768)};
    if (m == 5) return {float(tickTime512 + tickTime768)};
    if (m == 4) return {float(2 * tickTime512)};
    if (m == 3) return {float(tickTime768)};
    return {float(tickTime512)};
}

} // namespace

double shownNumber(float value, int decimals) {
    return cutDown(readBack(value), decimals);
}

std::optional<double> calcPower(float injTime, float rpmTime, float injectorSize) {
    if (rpmTime == 0) return std::nullopt;
    const float share = injTime / rpmTime;
    // Example: 10 ms of a 20 ms window with a 450 cc injector gives 142.72, cut down to 142.7.
    const double power = std::floor(double(injectorSize) / 10.51 * double(share) / 0.6 * 4 * 10) / 10;
    if (!std::isfinite(power)) return std::nullopt;
    return power;
}

QString powerText(const std::optional<double>& power) {
    return power ? numberText(*power) : QString();
}

InjectionTimeChoice openingInjectionTime(double mode, const Value& multiplier) {
    if (mode == 2) return byMultiplier(multiplier);
    // Mode 1 is where opening and repainting part: repaintInjectionTime goes by the multiplier
    // here, so the same settings can give another time per unit.
    if (mode == 1) return {float(tickTime1014)};
    if (mode == 4) return {float(tickTime256)};
    return {float(tickTime256), true};
}

InjectionTimeChoice repaintInjectionTime(double mode, const Value& multiplier) {
    if (mode == 1 || mode == 2) return byMultiplier(multiplier);
    return {float(tickTime256), mode != 4};
}

std::vector<MapCellShow> largeFuelCells(const MapCopies& maps, const LargeFuelSettings& s) {
    return eachCell(320, maps, [&](MapCellShow& c, size_t i) {
        const int32_t raw = maps.shown[i];
        const double window = twoRevolutionsMs(largeColumnRpm(i)) / s.injectionMode;
        if (s.offsetType == 0) {
            // Here the cap at 255 covers the raw value alone and the offset comes on top. In the
            // other branch the offset joins first and the cap covers the sum, so raw 250 with
            // offset 10 counts as 255.
            const float value = float(std::min(raw, 255)) * s.injectionTime;
            setShown(c, cutDown(float(double(readBack(value)) + s.offset * tickTime64), 3));
            if (c.shown > window) c.foreColor = mapTextRed;
        } else {
            const double sum = double(raw) + s.offset;
            setShown(c, shownNumber(float((sum > 255 ? 255 : sum) * double(s.injectionTime))));
        }
        // The raw number is the working copy's, but the power follows from the time shown, so the
        // two can belong to different copies when the ECU's is displayed.
        c.toolTip = fuelToolTip(maps.working[i], calcPower(float(c.shown), float(window), s.injectorSize),
                                s.injectorSize, i);
    });
}

std::vector<MapCellShow> largeIgnitionCells(const MapCopies& maps) {
    return eachCell(320, maps, [&](MapCellShow& c, size_t i) {
        setShown(c, shownNumber(float(maps.shown[i]) * 0.2f));
        c.toolTip = numberText(maps.working[i]);
    });
}

std::vector<MapCellShow> largePwmCells(const MapCopies& maps) {
    return eachCell(320, maps, [&](MapCellShow& c, size_t i) {
        setShown(c, shownNumber(float(std::min(maps.shown[i], 255)) * float(tickTime256)));
        // A quarter of two revolutions is 10 ms at 3000 rpm; a time exactly at the limit keeps its
        // colour.
        if (c.shown > twoRevolutionsMs(largeColumnRpm(i)) / 4) c.foreColor = mapTextRed;
        c.toolTip = numberText(maps.working[i]);
    });
}

std::vector<MapCellShow> v4FuelCells(const MapCopies& maps, const std::array<double, 32>& columnRpm,
                                     float injectorSize) {
    return eachCell(1024, maps, [&](MapCellShow& c, size_t i) {
        setShown(c, shownNumber(float(std::min(maps.shown[i], 65000)) * 0.001f));
        const size_t column = i % 32;
        // The range test uses fixed column speeds, 250 rpm in column 0 to 8000 in column 31, while
        // the power below uses the labels' rpm. With the cap at 65 ms, columns 0 to 6 cannot turn
        // red: column 6 allows 68.57 ms.
        if (c.shown > twoRevolutionsMs(250.0 + 250.0 * double(column))) c.foreColor = mapTextRed;
        const double labelRpm = columnRpm[column];
        const std::optional<double> power =
            labelRpm == 0 ? std::nullopt
                          : calcPower(float(c.shown), float(twoRevolutionsMs(labelRpm)), injectorSize);
        c.toolTip = fuelToolTip(maps.working[i], power, injectorSize, i);
    });
}

std::vector<MapCellShow> v4IgnitionCells(const MapCopies& maps, bool workingCopy) {
    return eachCell(1024, maps, [&](MapCellShow& c, size_t i) {
        setShown(c, shownNumber(float(maps.shown[i]) * 0.1f));
        c.toolTip = numberText(maps.working[i]);
        if (workingCopy) c.toolTip += " " + numberText(qint64(i));
    });
}

std::vector<MapCellShow> v4PwmCells(const MapCopies& maps, bool workingCopy) {
    return eachCell(1024, maps, [&](MapCellShow& c, size_t i) {
        setShown(c, shownNumber(float(std::min(maps.shown[i], 255))));
        // Exactly 95 and 105 still pass.
        if (workingCopy && (c.shown < 95 || c.shown > 105)) c.foreColor = mapTextRed;
        c.toolTip = numberText(maps.working[i]);
    });
}

std::vector<MapCellShow> v4WideBandCells(std::span<const int32_t> log) {
    // One copy only: nothing to compare, always black.
    return eachCell(1024, {log, log, log}, [&](MapCellShow& c, size_t i) {
        setShown(c, shownNumber(float(log[i]) / 100.0f, 4));
        c.toolTip = numberText(log[i]) + " " + numberText(qint64(i));
    });
}

void paintMapCells(TextBoxGrid& grid, const std::vector<MapCellShow>& cells, bool unlock) {
    // A cell's position in the vector is its box index, so the order eachCell produced must be
    // kept.
    for (size_t i = 0; i < cells.size(); ++i) {
        const int index = int(i);
        if (unlock) grid.setLocked(index, false);
        grid.setForeColor(index, cells[i].foreColor);
        grid.setText(index, cells[i].text);
        grid.setToolTip(index, cells[i].toolTip);
        if (unlock) grid.setLocked(index, true);
    }
}
