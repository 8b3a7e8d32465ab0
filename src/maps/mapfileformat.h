#pragma once
// What the map file's reader and writer both know of its layout: the block sizes other than
// 1024 cells, the map header's label, and the lines by which a file says what its values are.
#include <QString>

namespace mapfile {

// Rows per block and values per row of the block sizes the file knows.
struct BlockShape {
    int cells, perRow;
};
inline constexpr BlockShape oldBlocks[] = {{320, 20}, {160, 16}};

// Lines the format's reader passes over (any line before "PARAMS" but the axis lines), by which
// the file keeps what its values are: a map the file holds but that was not read whole from the
// ECU, and the map whose own axis each axis line was saved from. A file without them (an older
// one) gives no map an axis known to be the ECU's.
inline const QString notReadWholeLabel = QStringLiteral("#NOTREADWHOLE");
inline const QString rpmAxisOfLabel = QStringLiteral("#SECTORXMAP");
inline const QString loadAxisOfLabel = QStringLiteral("#SECTORYMAP");

inline const QString mapLabel = QStringLiteral("#MAP");

// The one editor a map file's load axis goes to.
inline const QString loadAxisMap = QStringLiteral("Fuel1 map");

} // namespace mapfile
