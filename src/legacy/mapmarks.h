#pragma once
// Which cells of each of the ECU's eight maps are known: read from the ECU or loaded from a
// file. A cell sent to the ECU on its own is only worth sending when the map it belongs to is
// known as a whole; otherwise the ECU would hold a map of which one cell is the user's and the
// rest whatever it had.
#include <array>
#include <bitset>

inline std::array<std::bitset<1024>, 8> mapKnownCells;

// The framed ECU's numbers of the fuel and ignition maps, whose first cells the older
// generation's maps share.
inline constexpr int fuelMapNumber = 0;
inline constexpr int ignitionMapNumber = 1;

inline bool mapFullyKnown(int map) {
    return map >= 0 && map < int(mapKnownCells.size()) && mapKnownCells[size_t(map)].all();
}

// Cells first to first + count - 1 of a map no longer hold what was loaded for it.
inline void forgetMapCells(int map, int first, int count) {
    for (int i = first; i < first + count; ++i)
        mapKnownCells[size_t(map)].reset(size_t(i));
}

inline void resetMapMarks() {
    for (auto& marks : mapKnownCells)
        marks.reset();
}
