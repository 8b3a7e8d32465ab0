#pragma once
// The ECU's maps as the simulator keeps them: 32 load rows × 32 RPM columns per map. A map is
// named on the line by its number and its bytes per cell, so map number 0 (and 1) holds both a
// 16-bit and an 8-bit map; the store keeps both widths for every number 0..7. Takes
// reqMapCellWrite into the cells and answers the row requests of reqMapRead (the axes live in
// the EEPROM, see eeprom_model.h). Not locked: the model that owns it locks.
#include "sim/eeprom_model.h"
#include "sim/sim_frame.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ecusim {

// Kinds of a reqMapRead: 1 and 2 are the bytes per cell of a row request.
namespace mapKind {
constexpr std::uint8_t byteCells = 1;
constexpr std::uint8_t wordCells = 2;
constexpr std::uint8_t loadAxis = 10;
constexpr std::uint8_t rpmAxis = 11;
} // namespace mapKind

constexpr int mapRows = 32;
constexpr int mapColumns = 32;

class MapStore {
  public:
    using Row = std::array<std::uint16_t, mapColumns>;

    // Every map with its default cells (defaultCell).
    MapStore();

    // True for map numbers 0..7 and kind 1 or 2.
    static bool isMap(int mapNumber, int kind);
    // A plausible start: fuel (numbers 0 and 4, 16-bit) rising with load and speed, ignition
    // advance (1 and 5, 16-bit) rising with speed and falling with load, the 8-bit maps gentle
    // slopes within a byte.
    static std::uint16_t defaultCell(int mapNumber, int kind, int row, int column);

    // std::out_of_range for a map, row or column that does not exist.
    std::uint16_t cell(int mapNumber, int kind, int row, int column) const;
    // An 8-bit map keeps the low byte of the value.
    void setCell(int mapNumber, int kind, int row, int column, std::uint16_t value);
    Row row(int mapNumber, int kind, int row) const;
    void resetToDefaults();

    // Takes a reqMapCellWrite (map, kind, row, column, value: one byte for kind 1, two bytes
    // high first for kind 2) into its cell. False, and nothing stored, for a map, row or column
    // that does not exist or a frame too short for its value.
    bool applyCellWrite(const Frame& request);

  private:
    static std::size_t index(int mapNumber, int kind, int row, int column);

    std::vector<std::uint16_t> cells_;
};

} // namespace ecusim
