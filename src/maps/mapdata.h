#pragma once
// What a map editor knows of its map without its window: its identity on the wire, its scaling
// and edit step, its five cell arrays and the conversions between raw and engineering values.
// Cells are numbered row by row: index = row x 32 + column, row = load, column = RPM.
#include "basic/value.h"
#include "platform/errors.h"

#include <QString>
#include <bitset>
#include <cstdint>
#include <vector>

// A columns x rows array of values of any kind, indexed (column, row), empty when made.
class CellArray {
  public:
    CellArray() = default;
    CellArray(int columns, int rows);
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    // Raises error 9 outside the array.
    Value& at(int column, int row);
    const Value& at(int column, int row) const;

  private:
    int columns_ = 0;
    int rows_ = 0;
    std::vector<Value> values_;
};

// The block kinds of a map read that name the axes instead of a map's rows.
inline constexpr uint8_t loadAxisKind = 10;
inline constexpr uint8_t rpmAxisKind = 11;

// A read from the ECU asks for this many blocks of a map: its two axes and its 32 rows.
inline constexpr int mapReadBlocks = 34;

// What the last read from the ECU brought of a map. A read asks for 34 blocks (the two axes and
// the 32 rows, 32 values each) and does not wait for each answer; a map of which a block or part
// of one did not come holds a mix of the ECU's values and whatever it held before, and is not
// worth writing back. Only values that arrive while a read runs count. A map never read nor
// loaded holds defaults, not the ECU's map: it is not read whole either.
class MapReadMarks {
  public:
    // A read starts: nothing of it has come yet, and the map is not read whole until it ends
    // with every block in.
    void startRead();
    // Values arriving: cell index (0..1023) of a row block, value index (0..31) of an axis (an
    // axis value also from a map file, or from the ECU outside a read).
    void cellArrived(int index);
    void loadAxisArrived(int index);
    void rpmAxisArrived(int index);
    // The blocks of the running (or last) read of which every value came.
    int blocksArrived() const;
    // The read ends (also when it stopped part-way): the map is read whole when all 34 came.
    void endRead();
    // The map was given all its cells at once, by a map file or a copy of another map: whole
    // when every cell (and axis value) came and was whole where it came from, the user's to
    // write again; otherwise not read whole, like a read that did not bring every block.
    void setWhole(bool whole);
    // False after a read, a map file or a copy that did not bring the map whole, until a
    // complete read, file or copy.
    bool readWhole() const { return whole_; }

    // A read of the map runs, from its first request to its end.
    bool readRunning() const { return reading_; }
    // A send of the map runs, from its first cell to its end.
    void startSend() { sending_ = true; }
    void endSend() { sending_ = false; }
    // A read or a send of the map runs: only the ECU's answers may change its cells meanwhile
    // (a rescale, a copy or a map file would be counted as the read's, or sent half-changed).
    bool transferRunning() const { return reading_ || sending_; }

    // The axes on their own. A breakpoint is known once its value came, from the ECU or a map
    // file, until a read that asks for its axis again (the map's, or the axis editor's own)
    // starts: one that read leaves unanswered still shows what it showed before, which is no
    // longer known to be the ECU's. Before any value came an axis shows defaults: not known.
    void startAxesRead();
    // Whether every breakpoint of an axis is known.
    bool loadAxisKnown() const { return loadAxisKnown_.all(); }
    bool rpmAxisKnown() const { return rpmAxisKnown_.all(); }
    // The same by block kind (loadAxisKind, rpmAxisKind); false for any other kind.
    bool axisKnown(uint8_t kind) const;
    // A map file gave an axis its values (through the arrivals above): they stay known only when
    // the file says it saved them from this map's own axis; otherwise none of them is.
    void axisFromFile(uint8_t kind, bool known);

  private:
    bool reading_ = false;
    bool sending_ = false;
    bool whole_ = false;
    std::bitset<1024> cells_;
    std::bitset<32> loadAxis_;
    std::bitset<32> rpmAxis_;
    std::bitset<32> loadAxisKnown_;
    std::bitset<32> rpmAxisKnown_;
};

// The EEPROM offset of the load-source byte of map number on a map of bytesPerCell.
int32_t mapLoadSourceOffset(int32_t number, int32_t bytesPerCell);
// The whole number a cell write carries for raw: rounded halves to even. Raises the overflow
// error for a value outside 0..255 (bytesPerCell 1) or 0..65535, described by cellRangeError.
int32_t cellWriteValue(double raw, int32_t bytesPerCell);
// The overflow error of a value that a cell of bytesPerCell cannot carry, described as a message
// to the user says it, in the units of the value (scale: those units of one raw step): "70 is
// above 65.535, the most the cell holds", "-1 is below 0, the least the cell holds".
ProgramError cellRangeError(double value, int32_t bytesPerCell, double scale = 1);
// The value bytes of a cell write: that whole number as one byte (bytesPerCell 1) or two bytes
// high first.
std::vector<uint8_t> cellValueBytes(double raw, int32_t bytesPerCell);

class MapData {
  public:
    MapData();

    // The identity setMapParameters gives; every array but mapValues is made anew.
    void setIdentity(int16_t mapNro, int16_t bytecount, int16_t xCount, int16_t yCount, double scale);

    // True when number is this map's and size is its bytes per cell or an axis (10 load, 11 RPM).
    bool MapIdentifier(int number, int size) const;

    // Stores raw cell value `value` at cell `index` and its engineering value beside it; raises
    // error 9 for an index outside the map.
    void storeRaw(int index, int32_t value);
    // The whole number a reqMapCellWrite would send for a cell given raw value `value` by
    // storeRaw: the send's own conversion of what the cell would then hold, with its errors.
    int32_t writeRawOfStored(int32_t value) const;
    // The raw value of cell `index`: its engineering value / scaling, rounded halves to even.
    // An index outside the map, or a cell that holds no number, gives 0.
    int32_t rawOf(double index) const;
    // Columns x rows, 0 when the product does not fit 16 bits.
    int16_t getMapSize() const;

    // The EEPROM offset of the map's load-source byte.
    int32_t loadSourceOffset() const;
    // True when some cell holds something other than 0 (an empty cell counts as 0, a text that
    // is no number as something).
    bool hasData() const;
    // The whole number a reqMapCellWrite sends for cell `index`: its engineering value /
    // scaling, rounded halves to even. Raises the overflow error for a value outside 0..255
    // (8-bit map) or 0..65535 (16-bit map), a type mismatch for a cell that holds no number; each
    // described in the user's words and units (cellRangeError, numberTextProblem).
    int32_t cellWriteRaw(int index) const;
    // Its value bytes: one byte (8-bit map) or two bytes high first (16-bit map).
    std::vector<uint8_t> cellWriteBytes(int index) const;

  private:
    // The engineering value a cell holds for a raw value, and the whole number a send carries
    // for an engineering value.
    double engineeringOf(int32_t raw) const;
    int32_t writeRawOf(const Value& engineering) const;

  public:
    QString MapName;
    int16_t mapNumber = 0;
    int16_t bytesPerCell = 2;
    int32_t maxRawValue = 65000;
    double scaling = 0.001;
    float editStep = 0.001f;
    int16_t m_MAPRPMCount = 32;
    int16_t m_MAPLOADCount = 32;
    bool xAxisReceived = false;
    bool yAxisReceived = false;

    CellArray mapValues;
    CellArray rawValues;
    CellArray veValues;
    CellArray afrValues;
    CellArray analyserValues;

    MapReadMarks readMarks;
};
