#pragma once
// A map file's 1024-cell blocks as its reader takes them, a line to a row, and what a load gave
// the maps: their blocks and the axes, settled into each map's read-whole mark and named with
// their damage in the load's message.
#include "mapeditor.h"
#include "mapfilecursor.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace mapfile {

// A value of the file that the map or axis it was for cannot hold, not taken: where it was for
// (cell index or axis position) and its text.
struct RefusedValue {
    int at = 0;
    QString text;
};

// How many refused values a message names; the rest it counts.
constexpr size_t refusedNamed = 10;

// "a, b, c", or the first refusedNamed of them and ", and 5 more".
template <class Value, class Name> QString namedValues(const std::vector<Value>& refused, const Name& name) {
    QStringList names;
    for (size_t i = 0; i < refused.size() && i < refusedNamed; ++i)
        names << name(refused[i]);
    QString text = names.join(QStringLiteral(", "));
    if (refused.size() > refusedNamed)
        text += QStringLiteral(", and %1 more").arg(refused.size() - refusedNamed);
    return text;
}

// A row of a block laid out in rows that does not hold its 32 values: its place and how many it
// holds.
struct DamagedRow {
    int row = 0;      // from 0
    int fileLine = 0; // from 1
    int values = 0;
};

// A row whose 32 values stand on two or more lines, or rows that stand on one line: the rows
// (from 0) and the lines of the file (from 1).
struct MisplacedRows {
    std::vector<int> rows;
    std::vector<int> fileLines;
};

// A value of the file that is no number, where it was for: its cell and its line in the file.
struct NoNumber {
    int at = 0;
    int fileLine = 0;
    QString text;
};

// Why a map header's block was passed over: the header has no cell count, a count that names no
// block the reader knows (one cut short, as "10"), no map name, or a name no editor has.
enum class PassedHeader { none, noCount, unknownCount, noName, unknownName };

// A 1024-cell block as the file gave it to its editor, or a map header whose block was passed
// over (its editor, when the header names one).
struct LoadedBlock {
    MapEditor* editor = nullptr;
    QString name;
    int headerLine = 0; // the header's line in the file (from 1)
    // A header whose block was passed over: why, and the header as the file has it.
    PassedHeader passed = PassedHeader::none;
    QString header;
    int cells = 0;          // cells read and stored
    bool fileEnded = false; // the file ended inside the block
    // Numbers the map cannot send, by cell index: not taken, their cells keep their values.
    std::vector<RefusedValue> refused;
    // Values that are no number: not taken, their cells keep their values.
    std::vector<NoNumber> noNumbers;
    // Laid out in rows: the rows that do not hold 32 values, those split over lines or joined
    // on one, and how many rows the block has.
    bool inRows = false;
    std::vector<DamagedRow> damagedRows;
    std::vector<MisplacedRows> splitRows;
    std::vector<MisplacedRows> joinedRows;
    int rows = 0;
    // Values the file holds after the block's last cell, before the line that ends it.
    int passedOver = 0;
    // Lines passed over as no row of numbers (notes, lines without a number).
    std::vector<int> passedOverLines;
    // The lines of later headers that name the same map again, whose blocks were passed over.
    std::vector<int> repeats;
};

// A 1024-cell block into the editor the header names, up to the line that ends it (a header the
// reader knows or the parameter list's line, blanks before it or not). A first row the file does
// not give whole or that holds a value that is no number ends the load, but for a block that
// holds no row at all before such a line (its header repeated, say); after it, a cell that does not read (no
// number, a row short of its values, a block cut short) keeps its value and is not counted.
// Values after the block's last cell are passed over and counted, and so are lines that are no
// row of numbers. A number the map cannot hold (a fraction, or one its send would refuse, beyond
// its cell's width) is not taken either: the cell keeps its value, the number is kept for the
// message.
LoadedBlock readFullBlock(MapFileCursor& cursor, const QString& name);

// What a load gave one axis: how many of its 32 values the axis line gave (-1: the file has
// none; 0: a line that could not be read), and the values it held that the axis editor would not
// write, which were not taken.
struct LoadedAxis {
    int values = -1;
    std::vector<RefusedValue> refused;

    bool inFile() const { return values >= 0; }
    bool whole() const { return values >= 32; }
};

// What a load gave the maps: their blocks and the axes.
struct LoadedMaps {
    std::vector<LoadedBlock> blocks;
    LoadedAxis rpm;
    LoadedAxis load;
    // What the file says of its values: the maps saved not read whole, and the map whose own
    // axis each axis line holds (none: no map's).
    QStringList notReadWhole;
    QString rpmAxisOf;
    QString loadAxisOf;
    // Older blocks (they go to no editor) that held values after their last cell.
    struct OlderBlock {
        QString name;
        int cells = 0;
        int passedOver = 0;
    };
    std::vector<OlderBlock> olderPassedOver;
    // The editors whose maps the file holds (a header of 1024 cells, or one whose count is cut
    // away or unknown names them), in the file's order: each is loaded whole or left not whole.
    std::vector<MapEditor*> held;
    // The file holds a map header that names no map the program has (its name lost, or one no
    // editor has): its block may be any map's, so no map that no block loaded keeps its mark.
    bool unnamedBlock = false;

    static bool sameMap(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

    // The file's axis values are known to be the ECU's only on the map they were saved from, and
    // only when the line gave the whole axis.
    void settleAxes() const;

    // "RPM axis value 5: "70000" is not a whole number 0..65535; ..." of the values not taken.
    QString refusedAxesText() const;

    // Marks every map the file gave a block: whole when the block gave every cell and the axis
    // lines the file has gave all 32 values to it (the RPM axis goes to every editor, the load
    // axis to "Fuel1 map"), unless the file says it was saved not read whole; every other map the
    // file holds is left not whole, and so is every map when the file holds a header that names
    // none (unnamedBlock) and no block loaded it. Settles the axes' known marks too. Returns one
    // line per map left not whole, with how much of it came (and the headers that name it again),
    // a line for each header whose block was passed over, one naming the maps the file holds that
    // it did not load, one naming those an unnamed block may stand for, and, when the file ended
    // inside a block, the maps after it that it did not load at all; "" when every map came whole.
    QString settle() const;
};

} // namespace mapfile
