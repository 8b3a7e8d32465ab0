#pragma once
// Which cells of each of the ECU's eight maps are known: read from the ECU or loaded from a
// file. A cell sent to the ECU on its own is only worth sending when the map it belongs to is
// known as a whole; otherwise the ECU would hold a map of which one cell is the user's and the
// rest whatever it had.
#include <array>
#include <bitset>

inline std::array<std::bitset<1024>, 8> mapKnownCells;

inline bool mapFullyKnown(int map) {
    return map >= 0 && map < int(mapKnownCells.size()) && mapKnownCells[size_t(map)].all();
}

inline void resetMapMarks() {
    for (auto& marks : mapKnownCells)
        marks.reset();
}
