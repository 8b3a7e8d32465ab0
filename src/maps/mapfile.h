#pragma once
// The map file: a whole tune in one text file (Windows-1252, CRLF). For every editor of mapColl
// whose size is 1024, 320 or 160 cells a header "#MAP;name;count" and its rows of raw values,
// then "#HWrev;" ecuVersion, "#SWtype;" swType, the RPM axis "#SECTORX;" and the load axis
// "#SECTORY;" (each from the first editor that received it; left out when none did), "PARAMS",
// and one line "index#offset#value#descriptor" for every entry of eeImage that holds a value or
// a descriptor. Rows and axis lines are printed-list rows: a row of 32 values has a gap up to
// the next 14-character print zone after its 24th value.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// Writes the file named by saveFileName. The file is replaced as a whole: a save that fails
// leaves the earlier file as it was and shows "Error save: " with the error's description and
// number. Maps not read whole are saved too, marked so in a line the format's reader passes
// over ("#NOTREADWHOLE;" and the name), and a message (savedNotWholeText) names them. Each axis
// line known to be the ECU's is followed by such a line naming the map whose axis it is
// ("#SECTORXMAP;", "#SECTORYMAP;"). A file whose text holds a character Windows-1252 lacks (a
// car name "λ-auto") is refused before anything is written, in words that name the characters and
// the parameters that hold them (mapFileNotHeldText); the earlier file stays as it was.
void saveMapFile();
// "Not saved: <path> is written as Windows-1252 text, which has no "λ" (U+03BB), held by
// parameter 30 (frmZorv2;TextBox;txtName;0). Nothing was written." (where: the parameters; the
// clause is left out when empty).
QString mapFileNotHeldText(const QString& path, const QString& notHeld, const QString& where);
// "Saved <path>, but not read whole from the ECU: "Fuel2 map", "xMap0". The file says so: ..."
// A map "Read ALL" does not read is named with the tab whose read button does
// (frmMaps_V4::notReadByReadAllText), here and in the load's message.
QString savedNotWholeText(const QString& path, const QStringList& maps);

// Reads the file named by openFileName into the editors named in it (keys without regard to
// case), the axes (RPM into every editor, load into "Fuel1 map" only), eeImage and the controls
// the descriptors name. Header lines are read as fields split at commas, their parts at ";", the
// blanks around each part taken alike before and after it; map rows as numbers separated by
// blanks and commas, up to a line that is a header the reader knows ("#MAP" in any case and with
// blanks in it, "#map", "# MAP"; the version, type and axis lines and the lines that say what the
// file's values are) or the parameter list's line (one holding "PARAM" that is no note), blanks
// before it or not: a block cut short takes nothing of the lines after it, which are read as what
// they are, and values after a block's last cell are passed over and counted. Any other line, in
// a block or between blocks (a note beginning with "#", a line without a number), is passed over
// and every later map loads; a note is passed over whole, whatever it holds ("PARAM" too). A
// 1024-cell block of which any line holds 32 values is read a line to a row, so a row with too
// many or too few values leaves the other rows where the file puts them; a row split over lines
// that hold 32 values together (where the block has more lines than rows), or rows that stand on
// one line, are taken as the rows they are. One laid out otherwise is read as one run of numbers
// over its lines. A map header without its cell count, with a count the reader does not know (one
// cut short, "10"), without a name or with one no map has, or one that names a map a header before
// it named, is named with its line and its block passed over; every map after it loads. A block
// that holds no row at all before the next line the reader knows gives its map nothing. A
// parameter line is filed under its field 0; its descriptor is its last field and its value
// everything between field 1 and the descriptor, so a value holding "#" comes back whole. Before
// the parameter list the windows whose controls it fills are loaded (see setMapFileWindowsLoader).
//
// Returns 0 after reading to the end; when reading stops early, the stage reached: 0 the file
// could not be opened, 1 before any map block, 11 once a map block has begun, 3 once the
// parameter list has begun. Such a stop shows one message naming the file, the stage, what was
// being read and what was not loaded (a map block's first row, an axis line, a file without
// "PARAMS"). A line of three parts or more before the first line after the maps that is neither
// a map header nor a note ("a;b;c") stops the load under the reader's own "Tuntematon kartta",
// which also heads the message of a file holding a map header that names no map the program reads.
// Cells of a block that do not read after its first row (no number, the end of the file or of a
// block cut short) keep their values.
//
// A map is loaded whole (setReadWhole) when its block gave every cell, each of its rows held
// exactly its 32 values on a line of its own and nothing stood after its last cell, the axis
// lines the file has gave it all their 32 values and the file does not mark it saved not read
// whole; otherwise it is left not read whole, so that it is not written to the ECU, and the
// load's message (also after a load that read to the end) names each such map with why (each
// damaged row by its place in the block and its line in the file, each cell that is no number by
// its row and column), and the maps after the first of them that the file did not load at all.
// Every other map the file holds (a header cut short, a map named twice, a stop before its block)
// is left not read whole too and named, and so is every map no block loaded when the file holds
// a header naming no map (its block may be that map's), so that no map keeps as the file's the
// cells it held before. The file's axis values are known to be the ECU's only on the map the file
// names as their own; every other axis they went to is not. Refused (nothing read, result 0, a
// message naming the map) while a map's read or send runs.
int16_t loadMapFile();

// A descriptor as the file stores it, and back: both unchanged.
QString encodeText(const QString& text);
QString decodeText(const QString& text);

// The windows whose controls the parameter list fills but that may not be loaded yet (the
// parameter window): the program installs a loader that loads them hidden; an empty function
// removes it.
void setMapFileWindowsLoader(std::function<void()> loader);
