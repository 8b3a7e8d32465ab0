/*
 * Holds the cells of all maps in one flat vector of 16-bit values, whichever width a map has on
 * the line. Each access by map, kind, row and column is turned into a position by index(), which
 * also does the bounds check and throws. Frames are checked before they get that far, so a bad
 * request is refused with false instead of an exception.
 */
#include "sim/map_store.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace ecusim {

namespace {

constexpr std::size_t cellsPerMap = static_cast<std::size_t>(mapRows) * mapColumns;
constexpr std::size_t kinds = 2;

} // namespace

MapStore::MapStore() : cells_(static_cast<std::size_t>(mapNumberCount) * kinds * cellsPerMap, 0) {
    resetToDefaults();
}

bool MapStore::isMap(int mapNumber, int kind) {
    // The axis kinds 10 and 11 are refused too, which keeps kind - 1 in index() at 0 or 1.
    return mapNumber >= 0 && mapNumber < mapNumberCount &&
           (kind == mapKind::byteCells || kind == mapKind::wordCells);
}

std::uint16_t MapStore::defaultCell(int mapNumber, int kind, int row, int column) {
    if (kind == mapKind::wordCells) {
        switch (mapNumber) {
        case 0:
        case 4: // injection time in µs: 2.0 ms at idle up to about 10.7 ms at full load
            return static_cast<std::uint16_t>(2000 + row * 250 + column * 30);
        case 1:
        case 5: // advance in tenths of a degree: 5.7° .. 33.6°
            return static_cast<std::uint16_t>(150 + column * 6 - row * 3);
        default:
            return static_cast<std::uint16_t>(1000 + row * 10 + column);
        }
    }
    switch (mapNumber) {
    case 2:
    case 3: // PWM duty in tenths of a percent: 5.0 % .. 14.3 %
        return static_cast<std::uint16_t>(50 + row * 3);
    // Also covers 8-bit maps 0 and 1; the largest value, 31 * 4 + 31 * 2 = 186, fits a byte, so
    // setCell() cuts nothing off.
    default:
        return static_cast<std::uint16_t>(row * 4 + column * 2); // 0 .. 186
    }
}

std::size_t MapStore::index(int mapNumber, int kind, int row, int column) {
    if (!isMap(mapNumber, kind) || row < 0 || row >= mapRows || column < 0 || column >= mapColumns)
        throw std::out_of_range("no map cell " + std::to_string(mapNumber) + "/" + std::to_string(kind) +
                                " at row " + std::to_string(row) + " column " + std::to_string(column));
    // The two kinds of a map number lie next to each other. Map 1, kind 2, row 3, column 5 is
    // block 1 * 2 + 1 = 3, hence cell 3 * 1024 + 3 * 32 + 5 = 3173.
    const std::size_t map = static_cast<std::size_t>(mapNumber) * kinds + static_cast<std::size_t>(kind - 1);
    return map * cellsPerMap + static_cast<std::size_t>(row) * mapColumns + static_cast<std::size_t>(column);
}

std::uint16_t MapStore::cell(int mapNumber, int kind, int row, int column) const {
    return cells_[index(mapNumber, kind, row, column)];
}

void MapStore::setCell(int mapNumber, int kind, int row, int column, std::uint16_t value) {
    if (kind == mapKind::byteCells) value &= 0xFF;
    cells_[index(mapNumber, kind, row, column)] = value;
}

MapStore::Row MapStore::row(int mapNumber, int kind, int row) const {
    // Checking column 0 is enough: a row's columns are adjacent, so the 32 cells copied from here
    // stay within that row.
    const std::size_t first = index(mapNumber, kind, row, 0);
    Row out{};
    std::copy_n(cells_.begin() + static_cast<std::ptrdiff_t>(first), mapColumns, out.begin());
    return out;
}

void MapStore::resetToDefaults() {
    for (int map = 0; map < mapNumberCount; ++map)
        for (int kind = 1; kind <= 2; ++kind)
            for (int r = 0; r < mapRows; ++r)
                for (int c = 0; c < mapColumns; ++c)
                    setCell(map, kind, r, c, defaultCell(map, kind, r, c));
}

bool MapStore::applyCellWrite(const Frame& request) {
    const auto& d = request.data;
    if (d.size() < 4) return false;
    const int map = d[0], kind = d[1], r = d[2], c = d[3];
    // The fields come from unsigned bytes and cannot be negative, so upper limits suffice for row
    // and column.
    if (!isMap(map, kind) || r >= mapRows || c >= mapColumns) return false;
    const std::size_t valueBytes = kind == mapKind::wordCells ? 2 : 1;
    if (d.size() < 4 + valueBytes) return false;
    // Data 00 02 01 03 1B 58 stores 7000 in the 16-bit map 0 at row 1, column 3. Bytes after the
    // value are ignored.
    const auto value = static_cast<std::uint16_t>(valueBytes == 2 ? d[4] << 8 | d[5] : d[4]);
    setCell(map, kind, r, c, value);
    return true;
}

} // namespace ecusim
