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

double largeColumnRpm(size_t cell) {
    return 1000.0 + 500.0 * double(cell % 20);
}

QString fuelToolTip(int32_t workingRaw, const std::optional<double>& power, float injectorSize, size_t cell) {
    return numberText(workingRaw) + " " + powerText(power) + " hp (" + numberText(injectorSize) + "cc) " +
           numberText(qint64(cell));
}

InjectionTimeChoice byMultiplier(const Value& multiplier) {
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
    const double power = std::floor(double(injectorSize) / 10.51 * double(share) / 0.6 * 4 * 10) / 10;
    if (!std::isfinite(power)) return std::nullopt;
    return power;
}

QString powerText(const std::optional<double>& power) {
    return power ? numberText(*power) : QString();
}

InjectionTimeChoice openingInjectionTime(double mode, const Value& multiplier) {
    if (mode == 2) return byMultiplier(multiplier);
    if (mode == 1) return {float(tickTime1014)};
    if (mode == 4) return {float(tickTime256)};
    return {float(tickTime256), true};
}

InjectionTimeChoice repaintInjectionTime(double mode, const Value& multiplier) {
    if (mode == 1 || mode == 2) return byMultiplier(multiplier);
    return {float(tickTime256), mode != 4};
}

std::vector<MapCellShow> largeFuelCells(const MapCopies& maps, const LargeFuelSettings& s) {
    std::vector<MapCellShow> cells(320);
    for (size_t i = 0; i < cells.size(); ++i) {
        MapCellShow& c = cells[i];
        c.foreColor = copyColour(maps, i);
        const int32_t raw = maps.shown[i];
        const double window = twoRevolutionsMs(largeColumnRpm(i)) / s.injectionMode;
        if (s.offsetType == 0) {
            const float value = float(std::min(raw, 255)) * s.injectionTime;
            const float withOffset = float(double(readBack(value)) + s.offset * tickTime64);
            c.shown = cutDown(withOffset, 3);
            if (c.shown > window) c.foreColor = mapTextRed;
        } else {
            const double sum = double(raw) + s.offset;
            c.shown = shownNumber(float((sum > 255 ? 255 : sum) * double(s.injectionTime)));
        }
        c.text = numberText(c.shown);
        c.toolTip = fuelToolTip(maps.working[i], calcPower(float(c.shown), float(window), s.injectorSize),
                                s.injectorSize, i);
    }
    return cells;
}

std::vector<MapCellShow> largeIgnitionCells(const MapCopies& maps) {
    std::vector<MapCellShow> cells(320);
    for (size_t i = 0; i < cells.size(); ++i) {
        MapCellShow& c = cells[i];
        c.foreColor = copyColour(maps, i);
        c.shown = shownNumber(float(maps.shown[i]) * 0.2f);
        c.text = numberText(c.shown);
        c.toolTip = numberText(maps.working[i]);
    }
    return cells;
}

std::vector<MapCellShow> largePwmCells(const MapCopies& maps) {
    std::vector<MapCellShow> cells(320);
    for (size_t i = 0; i < cells.size(); ++i) {
        MapCellShow& c = cells[i];
        c.foreColor = copyColour(maps, i);
        c.shown = shownNumber(float(std::min(maps.shown[i], 255)) * float(tickTime256));
        c.text = numberText(c.shown);
        if (c.shown > twoRevolutionsMs(largeColumnRpm(i)) / 4) c.foreColor = mapTextRed;
        c.toolTip = numberText(maps.working[i]);
    }
    return cells;
}

std::vector<MapCellShow> v4FuelCells(const MapCopies& maps, const std::array<double, 32>& columnRpm,
                                     float injectorSize) {
    std::vector<MapCellShow> cells(1024);
    for (size_t i = 0; i < cells.size(); ++i) {
        MapCellShow& c = cells[i];
        c.foreColor = copyColour(maps, i);
        c.shown = shownNumber(float(std::min(maps.shown[i], 65000)) * 0.001f);
        c.text = numberText(c.shown);
        const size_t column = i % 32;
        if (c.shown > twoRevolutionsMs(250.0 + 250.0 * double(column))) c.foreColor = mapTextRed;
        const double labelRpm = columnRpm[column];
        const std::optional<double> power =
            labelRpm == 0 ? std::nullopt
                          : calcPower(float(c.shown), float(twoRevolutionsMs(labelRpm)), injectorSize);
        c.toolTip = fuelToolTip(maps.working[i], power, injectorSize, i);
    }
    return cells;
}

std::vector<MapCellShow> v4IgnitionCells(const MapCopies& maps, bool workingCopy) {
    std::vector<MapCellShow> cells(1024);
    for (size_t i = 0; i < cells.size(); ++i) {
        MapCellShow& c = cells[i];
        c.foreColor = copyColour(maps, i);
        c.shown = shownNumber(float(maps.shown[i]) * 0.1f);
        c.text = numberText(c.shown);
        c.toolTip = numberText(maps.working[i]);
        if (workingCopy) c.toolTip += " " + numberText(qint64(i));
    }
    return cells;
}

std::vector<MapCellShow> v4PwmCells(const MapCopies& maps, bool workingCopy) {
    std::vector<MapCellShow> cells(1024);
    for (size_t i = 0; i < cells.size(); ++i) {
        MapCellShow& c = cells[i];
        c.foreColor = copyColour(maps, i);
        c.shown = shownNumber(float(std::min(maps.shown[i], 255)));
        c.text = numberText(c.shown);
        if (workingCopy && (c.shown < 95 || c.shown > 105)) c.foreColor = mapTextRed;
        c.toolTip = numberText(maps.working[i]);
    }
    return cells;
}

std::vector<MapCellShow> v4WideBandCells(std::span<const int32_t> log) {
    std::vector<MapCellShow> cells(1024);
    for (size_t i = 0; i < cells.size(); ++i) {
        MapCellShow& c = cells[i];
        c.foreColor = mapTextBlack;
        c.shown = shownNumber(float(log[i]) / 100.0f, 4);
        c.text = numberText(c.shown);
        c.toolTip = numberText(log[i]) + " " + numberText(qint64(i));
    }
    return cells;
}

void paintMapCells(TextBoxGrid& grid, const std::vector<MapCellShow>& cells, bool unlock) {
    for (size_t i = 0; i < cells.size(); ++i) {
        const int index = int(i);
        if (unlock) grid.setLocked(index, false);
        grid.setForeColor(index, cells[i].foreColor);
        grid.setText(index, cells[i].text);
        grid.setToolTip(index, cells[i].toolTip);
        if (unlock) grid.setLocked(index, true);
    }
}
