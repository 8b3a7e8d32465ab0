#pragma once
// One data log in memory: the table the log viewer draws and the source of its replay.
//
// The table has columns 0 to 30 and rows 0 to 100,000. Row 0 holds the column names; rows 1 to
// ItemCount() hold the loaded log, one file line a row; every other cell reads "0". A loaded
// row holds the texts of the line's fields, except columns 1 and 5, which hold the engine speed
// in tens and the manifold pressure times 100 (so they share one value scale with the other
// columns), and column 24, which holds how many rows a second the log had around that row
// (the replay's pace; the replay still gives the file's own column 24 as the 5 V supply).
//
// Only the rows the log has are stored: the file's bytes once, where each field lies in them,
// and the three numbers of columns 1, 5 and 24.
#include "basic/value.h"
#include "widgets/trendtrace.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <vector>

class clsTXTdata {
  public:
    static constexpr int32_t lastColumn = 30;
    static constexpr int32_t lastRow = 100000;
    // The longest line a load takes; a longer one ends the load.
    static constexpr qsizetype longestLine = 16 * 1024 * 1024;

    clsTXTdata() = default;

    // The cell at column item and row point as text: a number in the system's format, "0" for
    // a cell the log does not fill, "" for the unnamed columns of row 0. The arguments are
    // taken as numbers (a text by its leading number) rounded to whole numbers; a column
    // outside 0..30 or a row outside 0..100,000 raises error 9.
    QString TData(const Value& item, const Value& point) const;
    QString TData(int32_t item, int32_t point) const;

    // Rows loaded by the last load.
    int32_t ItemCount() const { return int32_t(rows_.size()); }
    // The next row the replay copies.
    int32_t currentSimPlace() const { return currentSimPlace_; }
    // A copy of the whole table, one trace a column: cell (c, r) at position r of trace c.
    trendArray Data() const;
    // Column 24 of the row the next replay step copies.
    double getSimSpeed() const;
    // One replay step: writes the values of live items 0 to 23 from row currentSimPlace() into
    // parameterTable (engine speed times 10, manifold pressure divided by 100 again; item 23
    // from the line's own 24th field, not from the same-second count that column 24 holds) and
    // moves on. True while rows remain; the step that copies the last row answers False and
    // starts the replay again at row 1.
    bool getNextSimDataPacket();

    // Replaces the log with the file's. A line with more than 31 fields, or whose column 1 or
    // 5 is no number, ends the load there: the rows before it stay. At most 100,000 rows are
    // loaded. lastLoad() tells how the load ended.
    void LoadFromFile(const QString& file);

    struct LoadOutcome {
        enum class End {
            Complete,  // the whole file is loaded
            NotOpened, // the file could not be opened: no row is loaded
            Cut,       // the file has more than 100,000 lines: the first 100,000 are loaded
            Stopped,   // a line could not be loaded: the rows before it are
        };
        End end = End::Complete;
        qint64 line = 0; // the file line (from 1) that ended the load; 0 when complete or not opened
        QString reason;  // for the user; empty when complete
    };
    const LoadOutcome& lastLoad() const { return lastLoad_; }

    // withLimits: target becomes a copy of the whole table (Data()). Otherwise rows
    // 0 to 400 of column fromIndex go to positions 0 to 400 of trace indx of target (the
    // column's name at 0). A column or trace that does not exist ends the copy; the error goes
    // to the system event log.
    void getTrendData(trendArray& target, bool withLimits, int16_t indx, int32_t fromIndex) const;

    // The cell as a number, as the replay takes it: a text that is no number in the system's
    // format gives its leading number, read with the system's decimal separator.
    double cellNumber(int32_t item, int32_t point) const;

  private:
    struct Field {
        uint32_t begin = 0; // from the start of the row's line
        uint32_t length = 0;
    };
    struct Row {
        qsizetype line = 0;      // where the row's line starts in bytes_
        uint32_t firstField = 0; // index in fields_, unless cells
        uint8_t fieldCount = 0;
        bool cells = false;    // a logger's line: field c is its ten-character cell c, trimmed
        double rpm = 0;        // column 1
        double map = 0;        // column 5
        double sameSecond = 0; // column 24
    };
    enum class Kind { Nothing, Zero, Number, Text };
    struct Cell {
        Kind kind = Kind::Zero;
        double number = 0;
        const char* text = nullptr;
        qsizetype length = 0;
    };

    Cell cell(int32_t item, int32_t point) const;
    // Field c of a loaded row as the line has it, before any conversion of the load.
    Cell fileCell(const Row& row, int32_t c) const;
    // A cell as the replay takes it (see cellNumber).
    static double numberOf(const Cell& c);
    // Field c (below fieldCount) of a row.
    QByteArrayView field(const Row& row, int c) const;
    Value cellValue(int32_t item, int32_t point) const;
    class LineReader;
    void loadRows(LineReader& lines);

    QByteArray bytes_;
    std::vector<Row> rows_;
    std::vector<Field> fields_;
    int32_t currentSimPlace_ = 1;
    LoadOutcome lastLoad_;
};
