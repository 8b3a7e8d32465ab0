/*
 * Holds a map's cells in engineering units beside their raw steps, converts between the two, and
 * tracks which parts of a map have arrived. Incoming raw values are multiplied by the scaling in
 * storeRaw; outgoing ones are divided by it, rounded and range-checked in cellWriteValue before
 * they become bytes. setIdentity supplies the scaling and cell size these conversions use.
 * MapReadMarks keeps two records, one of the current whole read and one of which axis points are
 * known, and the second also changes outside a read.
 */
#include "mapdata.h"

#include "basic/numbers.h"
#include "platform/errors.h"

#include <cmath>
#include <limits>

// Negative counts are taken as 0 for the storage, as a negative int cast to size_t would ask for a
// huge vector.
CellArray::CellArray(int columns, int rows)
    : columns_(columns), rows_(rows), values_(size_t(std::max(columns, 0)) * size_t(std::max(rows, 0))) {}

Value& CellArray::at(int column, int row) {
    return const_cast<Value&>(std::as_const(*this).at(column, row));
}

const Value& CellArray::at(int column, int row) const {
    checkSubscript(column, columns_ - 1);
    checkSubscript(row, rows_ - 1);
    // Cells lie row by row: in an array 32 columns wide, column 3 of row 2 is element 2 * 32 + 3 =
    // 67.
    return values_[size_t(row) * size_t(columns_) + size_t(column)];
}

void MapReadMarks::startRead() {
    reading_ = true;
    whole_ = false;
    cells_.reset();
    loadAxis_.reset();
    rpmAxis_.reset();
    // A whole read brings the axes again too, so what was known of them is forgotten with the
    // rest.
    startAxesRead();
}

void MapReadMarks::cellArrived(int index) {
    // Cells that come outside a read are not marked, so they cannot complete one that has ended.
    if (reading_ && index >= 0 && index < int(cells_.size())) cells_.set(size_t(index));
}

void MapReadMarks::loadAxisArrived(int index) {
    if (index < 0 || index >= int(loadAxis_.size())) return;
    if (reading_) loadAxis_.set(size_t(index));
    // Set whether or not a whole read runs: an axis requested on its own becomes known without
    // counting towards the blocks of a read. The RPM axis works likewise.
    loadAxisKnown_.set(size_t(index));
}

void MapReadMarks::rpmAxisArrived(int index) {
    if (index < 0 || index >= int(rpmAxis_.size())) return;
    if (reading_) rpmAxis_.set(size_t(index));
    rpmAxisKnown_.set(size_t(index));
}

void MapReadMarks::startAxesRead() {
    loadAxisKnown_.reset();
    rpmAxisKnown_.reset();
}

bool MapReadMarks::axisKnown(uint8_t kind) const {
    if (kind == loadAxisKind) return loadAxisKnown();
    return kind == rpmAxisKind && rpmAxisKnown();
}

// Can only withdraw knowledge, never grant it.
void MapReadMarks::axisFromFile(uint8_t kind, bool known) {
    // Known ones stay as their arrival marked them.
    if (known) return;
    if (kind == loadAxisKind) loadAxisKnown_.reset();
    if (kind == rpmAxisKind) rpmAxisKnown_.reset();
}

int MapReadMarks::blocksArrived() const {
    int blocks = int(loadAxis_.all()) + int(rpmAxis_.all());
    for (size_t row = 0; row < 32; ++row)
        blocks += int(((cells_ >> (row * 32)) & std::bitset<1024>(0xFFFFFFFFull)).count() == 32);
    return blocks;
}

void MapReadMarks::endRead() {
    reading_ = false;
    whole_ = blocksArrived() == mapReadBlocks;
}

void MapReadMarks::setWhole(bool whole) {
    whole_ = whole;
}

MapData::MapData()
    : mapValues(32, 32), rawValues(32, 32), veValues(32, 32), afrValues(32, 32), analyserValues(32, 32) {}

// Resizes and thereby empties the raw, VE, AFR and analyser arrays; mapValues keeps its 32 by 32
// size and its contents.
void MapData::setIdentity(int16_t mapNro, int16_t bytecount, int16_t xCount, int16_t yCount, double scale) {
    mapNumber = mapNro;
    bytesPerCell = bytecount;
    maxRawValue = bytecount == 2 ? 65000 : 255;
    m_MAPRPMCount = xCount;
    m_MAPLOADCount = yCount;
    scaling = scale;
    editStep = toSingle(scale);
    rawValues = CellArray(xCount, yCount);
    veValues = CellArray(xCount, yCount);
    afrValues = CellArray(xCount, yCount);
    analyserValues = CellArray(xCount, yCount);
}

bool MapData::MapIdentifier(int number, int size) const {
    // An axis block carries its kind where a cell block carries its cell size, so both kinds are
    // accepted beside the map's own size.
    return number == mapNumber && (size == bytesPerCell || size == loadAxisKind || size == rpmAxisKind);
}

void MapData::storeRaw(int index, int32_t value) {
    if (index < 0) throw subscriptOutOfRange();
    const int column = index % 32;
    const int row = (index - column) / 32;
    // Both subscripts are checked before the engineering value is assigned, so an index out of
    // range changes neither array. Index 67 is column 3, row 2.
    Value& engineering = mapValues.at(column, row);
    rawValues.at(column, row) = value;
    engineering = engineeringOf(value);
}

double MapData::engineeringOf(int32_t raw) const {
    return double(raw) * scaling;
}

int32_t MapData::writeRawOf(const Value& engineering) const {
    if (engineering.isText() && !engineering.isNumeric())
        throw ProgramError(errTypeMismatch, numberTextProblem(engineering.text()));
    const double value = engineering.toDouble();
    try {
        // With a scaling of 0.5, 12.3 becomes 24.6 and is sent as 25. In a one-byte cell 130 would
        // be 260 steps; the handler below then reports 130 against a limit of 127.5.
        return cellWriteValue(value / scaling, bytesPerCell);
    } catch (const ProgramError& e) {
        // Said in the units the cell shows, not in raw steps.
        if (e.number() == errOverflow) throw cellRangeError(value, bytesPerCell, scaling);
        throw;
    }
}

int32_t MapData::writeRawOfStored(int32_t value) const {
    return writeRawOf(Value(engineeringOf(value)));
}

// Answers 0 for whatever has no raw value: a bad index, a cell outside the array, text, or a
// result that does not convert. A caller cannot tell this from a true 0.
int32_t MapData::rawOf(double index) const {
    try {
        if (m_MAPRPMCount <= 0 || !std::isfinite(index)) return 0;
        const double whole = roundHalfEven(index);
        // Tested before the cast, since converting a double too large for the integer type is
        // undefined.
        if (whole < 0 || whole > std::numeric_limits<int32_t>::max()) return 0;
        const auto i = int64_t(whole);
        const int column = int(i % m_MAPRPMCount);
        const int row = int((i - column) / m_MAPRPMCount);
        const Value& v = mapValues.at(column, row);
        if (!v.isNumeric()) return 0;
        return toInt32(roundHalfEven(v.toDouble() / scaling));
    } catch (const std::exception&) {
        return 0;
    }
}

int16_t MapData::getMapSize() const {
    // Multiplied as int, so a product beyond 32767 is seen and answered with 0 instead of
    // wrapping; 32 by 32 gives 1024.
    const int size = int(m_MAPLOADCount) * int(m_MAPRPMCount);
    return size > std::numeric_limits<int16_t>::max() || size < std::numeric_limits<int16_t>::min()
               ? 0
               : int16_t(size);
}

int32_t mapLoadSourceOffset(int32_t number, int32_t bytesPerCell) {
    // Map 2 has its load source at 17304 with two-byte cells and at 28704 with one-byte cells.
    return bytesPerCell == 2 ? number * 2500 + 12304 : number * 1250 + 26204;
}

int32_t cellWriteValue(double raw, int32_t bytesPerCell) {
    const double whole = roundHalfEven(raw);
    // The range applies after rounding: for one byte 255.4 passes as 255, while 255.5 rounds to
    // 256 and is refused. The negated form also catches NaN, which fails both comparisons.
    if (!(whole >= 0 && whole <= (bytesPerCell == 1 ? 0xFF : 0xFFFF)))
        throw cellRangeError(raw, bytesPerCell);
    return int32_t(whole);
}

ProgramError cellRangeError(double value, int32_t bytesPerCell, double scale) {
    if (value < 0)
        return ProgramError(errOverflow,
                            numberText(value) + QStringLiteral(" is below 0, the least the cell holds"));
    const double most = (bytesPerCell == 1 ? 0xFF : 0xFFFF) * scale;
    return ProgramError(errOverflow, numberText(value) + QStringLiteral(" is above ") + numberText(most) +
                                         QStringLiteral(", the most the cell holds"));
}

std::vector<uint8_t> cellValueBytes(double raw, int32_t bytesPerCell) {
    const int32_t whole = cellWriteValue(raw, bytesPerCell);
    if (bytesPerCell == 1) return {uint8_t(whole)};
    // High byte first: 0x1234 goes out as 0x12, 0x34.
    return {uint8_t(whole >> 8), uint8_t(whole & 0xFF)};
}

int32_t MapData::loadSourceOffset() const {
    return mapLoadSourceOffset(mapNumber, bytesPerCell);
}

// Zeros and empty cells count as no data; text that is no number counts as data, so such a map is
// not taken for an empty one.
bool MapData::hasData() const {
    for (int row = 0; row < mapValues.rows(); ++row)
        for (int column = 0; column < mapValues.columns(); ++column) {
            const Value& v = mapValues.at(column, row);
            if (v.isEmpty()) continue;
            if (!v.isNumeric() || v.toDouble() != 0) return true;
        }
    return false;
}

int32_t MapData::cellWriteRaw(int index) const {
    // Needed before the split, because % and / on a negative index give negative or misleading
    // subscripts.
    if (index < 0) throw subscriptOutOfRange();
    const int column = index % 32;
    const int row = index / 32;
    return writeRawOf(mapValues.at(column, row));
}

std::vector<uint8_t> MapData::cellWriteBytes(int index) const {
    return cellValueBytes(cellWriteRaw(index), bytesPerCell);
}
