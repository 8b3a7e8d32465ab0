#include "mapfile.h"

#include "basic/numbers.h"
#include "basic/printlist.h"
#include "data/fileerror.h"
#include "data/globals.h"
#include "frmMaps_V4.h"
#include "frmSectorChange.h"
#include "link/binding.h"
#include "mapcoll.h"
#include "mapdata.h"
#include "mapeditor.h"
#include "mapeditorparts.h"
#include "platform/errors.h"
#include "platform/prompts.h"
#include "platform/textcodec.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace {

std::function<void()>& windowsLoader() {
    static std::function<void()> loader;
    return loader;
}

ProgramError pastEndOfFile() {
    return ProgramError(62, QStringLiteral("Input past end of file"));
}

// Rows per block and values per row of the block sizes the file knows.
struct BlockShape {
    int cells, perRow;
};
constexpr BlockShape oldBlocks[] = {{320, 20}, {160, 16}};

// Lines the format's reader passes over (any line before "PARAMS" but the axis lines), by which
// the file keeps what its values are: a map the file holds but that was not read whole from the
// ECU, and the map whose own axis each axis line was saved from. A file without them (an older
// one) gives no map an axis known to be the ECU's.
const QString notReadWholeLabel = QStringLiteral("#NOTREADWHOLE");
const QString rpmAxisOfLabel = QStringLiteral("#SECTORXMAP");
const QString loadAxisOfLabel = QStringLiteral("#SECTORYMAP");

QString headerLine(const QString& name, int cells) {
    return QStringLiteral("#MAP;") + name + QLatin1Char(';') + QString::number(cells);
}

QString axisLine(const QString& label, const std::vector<int32_t>& values) {
    return PrintLine(label).addRow(values).text();
}

bool holdsSomething(const eeImageEntry& entry) {
    const bool emptyValue = entry.value.isEmpty() || (entry.value.isText() && entry.value.text().isEmpty());
    return !emptyValue || !entry.descriptor.isEmpty();
}

bool writesBlock(const MapEditor* editor) {
    const int size = editor->getMapSize();
    return size == 1024 || std::any_of(std::begin(oldBlocks), std::end(oldBlocks),
                                       [size](const BlockShape& shape) { return shape.cells == size; });
}

// The maps the file holds whose cells are not all the ECU's (or a whole file's or copy's).
QStringList mapsNotReadWhole() {
    QStringList names;
    for (const MapEditor* editor : mapColl.editors())
        if (writesBlock(editor) && !editor->readWhole()) names << editor->MapName();
    return names;
}

QStringList mapFileLines() {
    QStringList lines;
    const std::vector<MapEditor*> editors = mapColl.editors();
    for (MapEditor* editor : editors) {
        const int size = editor->getMapSize();
        int perRow = 0;
        if (size == 1024)
            perRow = editor->m_MAPRPMCount();
        else
            for (const BlockShape& shape : oldBlocks)
                if (size == shape.cells) perRow = shape.perRow;
        if (perRow <= 0) continue;
        lines << headerLine(editor->MapName(), size);
        // A 1024-cell row always holds 32 values, whatever the editor's row length.
        const int values = size == 1024 ? 32 : perRow;
        for (int i = 0; i < size; i += perRow) {
            std::vector<int32_t> row;
            for (int j = 0; j < values; ++j)
                row.push_back(editor->getMapItemValue(i + j));
            lines << PrintLine().addRow(row).text();
        }
    }
    lines << QStringLiteral("#HWrev;") + numberText(ecuVersion);
    lines << QStringLiteral("#SWtype;") + numberText(swType);
    bool xWritten = false, yWritten = false;
    for (MapEditor* editor : editors) {
        auto axis = [&](int32_t (MapEditor::*item)(int16_t) const) {
            std::vector<int32_t> values;
            for (int16_t k = 0; k < 32; ++k)
                values.push_back((editor->*item)(k));
            return values;
        };
        if (!xWritten && editor->SectorXDataRead()) {
            lines << axisLine(QStringLiteral("#SECTORX;"), axis(&MapEditor::getSectorXItemValue));
            if (editor->axisKnown(rpmAxisKind))
                lines << rpmAxisOfLabel + QLatin1Char(';') + editor->MapName();
            xWritten = true;
        }
        if (!yWritten && editor->SectorYDataRead()) {
            lines << axisLine(QStringLiteral("#SECTORY;"), axis(&MapEditor::getSectorYItemValue));
            if (editor->axisKnown(loadAxisKind))
                lines << loadAxisOfLabel + QLatin1Char(';') + editor->MapName();
            yWritten = true;
        }
    }
    for (const QString& name : mapsNotReadWhole())
        lines << notReadWholeLabel + QLatin1Char(';') + name;
    lines << QStringLiteral("PARAMS");
    for (int i = 0; i < eeImageSize; ++i) {
        const eeImageEntry& entry = eeImage[size_t(i)];
        if (!holdsSomething(entry)) continue;
        lines << QString::number(i) + QLatin1Char('#') + QString::number(entry.offset) + QLatin1Char('#') +
                     entry.value.toText() + QLatin1Char('#') + encodeText(entry.descriptor);
    }
    return lines;
}

// A number as the file wrote it: its text, for messages, and its value.
struct FileNumber {
    QString text;
    double value = 0;
};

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

// A value of the file as the whole number it stands for. Every value the file holds (a raw
// cell, a breakpoint) is whole, and the program writes no fractions: one rounded would put in a
// map a value the file does not hold, so a fraction raises a type mismatch; beyond 32 bits,
// overflow.
int32_t wholeValue(double value) {
    if (std::isfinite(value) && value != std::floor(value)) throw typeMismatchError();
    return toInt32(value);
}

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// What stands between two values of a map row.
bool isSeparator(QChar c) {
    return isBlank(c) || c == QLatin1Char(',');
}

// The parts of a header field, split at ";", each without the blanks around it: the reader
// takes blanks before and after a field alike.
QStringList headerParts(const QString& field) {
    QStringList parts = field.split(QLatin1Char(';'));
    for (QString& part : parts)
        part = part.trimmed();
    return parts;
}

// The label of a line as the header reader takes it: its first field's first part.
QString labelOf(const QString& text) {
    return headerParts(text.section(QLatin1Char(','), 0, 0)).constFirst();
}

const QString mapLabel = QStringLiteral("#MAP");

// The labels of the lines that may follow a map block (the map header too, cut short or not).
bool isKnownLabel(const QString& label) {
    static const QStringList known = {mapLabel,
                                      QStringLiteral("#HWrev"),
                                      QStringLiteral("#SWtype"),
                                      QStringLiteral("#SECTORX"),
                                      QStringLiteral("#SECTORY"),
                                      notReadWholeLabel,
                                      rpmAxisOfLabel,
                                      loadAxisOfLabel};
    return known.contains(label);
}

// A line that begins a part of the file a block does not hold: a header the reader knows or the
// parameter list's line, blanks before it or not.
bool endsBlock(const QString& text) {
    const QString start = text.trimmed();
    return start.startsWith(QLatin1String("PARAM")) ||
           (start.startsWith(QLatin1Char('#')) && isKnownLabel(labelOf(start)));
}

// A line that begins with "#" but names no header the reader knows: a note someone wrote into
// the file, passed over wherever it stands.
bool isNote(const QString& text) {
    const QString start = text.trimmed();
    return start.startsWith(QLatin1Char('#')) && !endsBlock(start);
}

// One line of a map block: its line in the file (from 1) and its values as the file has them.
struct BlockLine {
    int fileLine = 0;
    QStringList values;
};

// A value of a block as a number; false when it is none.
bool blockNumber(const QString& text, double& value) {
    bool ok = false;
    value = QLocale::c().toDouble(text, &ok);
    return ok;
}

bool holdsANumber(const QStringList& values) {
    double value = 0;
    return std::any_of(values.begin(), values.end(),
                       [&](const QString& text) { return blockNumber(text, value); });
}

// The file's text read the three ways the loader takes it: fields (up to a comma or the line
// end, blanks before them skipped), numbers (whatever blanks, commas and line ends stand
// before them) and whole lines.
class MapFileCursor {
  public:
    explicit MapFileCursor(QStringList lines) : lines_(std::move(lines)) {}

    bool atEnd() const { return line_ >= lines_.size(); }
    // The line read next, from 1.
    int lineNumber() const { return int(line_) + 1; }
    // The lines of blocks passed over since the last call as no row of numbers (a note, a line
    // that holds no number), by their line in the file.
    std::vector<int> takePassedOver() { return std::exchange(passedOver_, {}); }

    QString field() {
        if (atEnd()) throw pastEndOfFile();
        const QString& text = lines_[line_];
        while (column_ < text.size() && isBlank(text[column_]))
            ++column_;
        const qsizetype comma = text.indexOf(QLatin1Char(','), column_);
        if (comma >= 0) {
            const QString f = text.mid(column_, comma - column_);
            column_ = comma + 1;
            return f;
        }
        const QString f = text.mid(column_);
        nextLine();
        return f;
    }

    // The next number of a block as a whole number; a token that is no number or not whole is
    // passed over and raises a type mismatch, the end of the file raises past end, a number
    // beyond 32 bits overflow.
    int32_t number() { return wholeValue(fileNumber().value); }

    // Whether the block being read has no more numbers: the file has ended, or the next thing
    // to read is a header the reader knows (a map header, an axis line) or the parameter list's
    // line. Such a line belongs to what follows the block, however short the block. A note line
    // is passed over.
    bool blockEnded() {
        for (; !atEnd(); nextLine()) {
            const QString& text = lines_[line_];
            if (column_ == 0 && endsBlock(text)) return true;
            if (column_ == 0 && isNote(text)) {
                passedOver_.push_back(lineNumber());
                continue;
            }
            while (column_ < text.size() && isSeparator(text[column_]))
                ++column_;
            if (column_ < text.size()) return false;
        }
        return true;
    }

    // The next number as the file has it; errors as number's, but any number is taken. At the
    // block's end (blockEnded) nothing is read: a type mismatch, or past end at the file's end.
    FileNumber fileNumber() {
        if (blockEnded()) throw atEnd() ? pastEndOfFile() : typeMismatchError();
        const QString& text = lines_[line_];
        const qsizetype start = column_;
        while (column_ < text.size() && !isSeparator(text[column_]))
            ++column_;
        FileNumber n{text.mid(start, column_ - start)};
        bool ok = false;
        n.value = QLocale::c().toDouble(n.text, &ok);
        if (!ok) throw typeMismatchError();
        return n;
    }

    // The values from here to the block's end (blockEnded), one list for each line that holds
    // a number, as the file has them (the texts between blanks and commas); a line that holds
    // none is passed over. The cursor is left at the line that ends the block, or at the file's
    // end.
    std::vector<BlockLine> blockLines() {
        std::vector<BlockLine> lines;
        while (!blockEnded()) {
            const QString& text = lines_[line_];
            BlockLine line{lineNumber(), {}};
            while (column_ < text.size()) {
                if (isSeparator(text[column_])) {
                    ++column_;
                    continue;
                }
                const qsizetype start = column_;
                while (column_ < text.size() && !isSeparator(text[column_]))
                    ++column_;
                line.values << text.mid(start, column_ - start);
            }
            if (holdsANumber(line.values))
                lines.push_back(std::move(line));
            else
                passedOver_.push_back(line.fileLine);
            nextLine();
        }
        return lines;
    }

    // Passes over whatever values stand between a block's last cell and the line that ends the
    // block, so that the line is read for what it is; returns how many there were.
    int passOverRest() {
        int count = 0;
        for (const BlockLine& line : blockLines())
            count += int(line.values.size());
        return count;
    }

    // The rest of the current line, whole.
    QString line() {
        if (atEnd()) throw pastEndOfFile();
        const QString rest = lines_[line_].mid(column_);
        nextLine();
        return rest;
    }

  private:
    void nextLine() {
        ++line_;
        column_ = 0;
    }

    QStringList lines_;
    qsizetype line_ = 0;
    qsizetype column_ = 0;
    std::vector<int> passedOver_;
};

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

// A 1024-cell block as the file gave it to its editor (none when no editor has its name), or a
// map header cut before its cell count, whose block was passed over.
struct LoadedBlock {
    MapEditor* editor = nullptr;
    QString name;
    int headerLine = 0;     // the header's line in the file (from 1)
    QString cutHeader;      // the header as the file has it, when it holds no cell count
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
};

// A value of a block and the line of the file it stands on.
struct PlacedValue {
    const QString* text = nullptr;
    int fileLine = 0;
};
using BlockRow = std::vector<PlacedValue>;

// The rows of a block laid out in rows. Each line is a row, but for a line that holds whole rows
// (64 values, 96, ...), which are rows that stand on one line, and for lines short of 32 values
// that make 32 together, which are one row split over them.
std::vector<std::pair<BlockRow, int>> blockRows(LoadedBlock& block, const std::vector<BlockLine>& lines) {
    std::vector<std::pair<BlockRow, int>> rows; // a row and the line it begins on
    auto take = [](BlockRow& row, const BlockLine& line, qsizetype from, qsizetype count) {
        for (qsizetype j = from; j < from + count; ++j)
            row.push_back({&line.values[j], line.fileLine});
    };
    for (size_t i = 0; i < lines.size();) {
        const BlockLine& line = lines[i];
        const qsizetype n = line.values.size();
        if (n > 32 && n % 32 == 0) {
            MisplacedRows joined{{}, {line.fileLine}};
            for (qsizetype from = 0; from < n; from += 32) {
                joined.rows.push_back(int(rows.size()));
                BlockRow row;
                take(row, line, from, 32);
                rows.push_back({std::move(row), line.fileLine});
            }
            block.joinedRows.push_back(std::move(joined));
            ++i;
            continue;
        }
        size_t next = i + 1;
        qsizetype sum = n;
        while (sum < 32 && next < lines.size() && lines[next].values.size() < 32)
            sum += lines[next++].values.size();
        if (n < 32 && sum == 32 && next > i + 1) {
            MisplacedRows split{{int(rows.size())}, {}};
            BlockRow row;
            for (; i < next; ++i) {
                take(row, lines[i], 0, lines[i].values.size());
                split.fileLines.push_back(lines[i].fileLine);
            }
            rows.push_back({std::move(row), split.fileLines.front()});
            block.splitRows.push_back(std::move(split));
            continue;
        }
        BlockRow row;
        take(row, line, 0, n);
        rows.push_back({std::move(row), line.fileLine});
        ++i;
    }
    return rows;
}

// Where a block's cells stand in the file. The writer puts each row on a line of its own, and
// a line end is the only mark the file has of where a row begins: so a block of which any line
// holds a row's 32 values is read a line to a row (blockRows), and a row with a value too many or
// too few leaves every other row where the file puts it. A block with no such line (its numbers
// run on over lines and commas, as the reader has always taken them) is read as one run of
// numbers.
void placeValues(LoadedBlock& block, const std::vector<BlockLine>& lines, std::array<PlacedValue, 1024>& at) {
    at.fill({});
    block.inRows =
        std::any_of(lines.begin(), lines.end(), [](const BlockLine& l) { return l.values.size() == 32; });
    if (block.inRows) {
        const std::vector<std::pair<BlockRow, int>> rows = blockRows(block, lines);
        block.rows = int(rows.size());
        for (size_t r = 0; r < rows.size(); ++r) {
            const BlockRow& values = rows[r].first;
            if (r >= 32) {
                block.passedOver += int(values.size());
                continue;
            }
            if (values.size() != 32)
                block.damagedRows.push_back({int(r), rows[r].second, int(values.size())});
            for (size_t j = 0; j < values.size() && j < 32; ++j)
                at[32 * r + j] = values[j];
        }
        return;
    }
    size_t k = 0;
    for (const BlockLine& line : lines)
        for (const QString& value : line.values) {
            if (k < at.size())
                at[k++] = {&value, line.fileLine};
            else
                ++block.passedOver;
        }
}

// A 1024-cell block into the editor the header names, up to the line that ends it (a header the
// reader knows or "PARAM", blanks before it or not). A first row the file does not give whole
// or that holds a value that is no number ends the load; after it, a cell that does not read (no
// number, a row short of its values, a block cut short) keeps its value and is not counted.
// Values after the block's last cell are passed over and counted, and so are lines that are no
// row of numbers. A number the map cannot hold (a fraction, or one its send would refuse, beyond
// its cell's width) is not taken either: the cell keeps its value, the number is kept for the
// message.
LoadedBlock readFullBlock(MapFileCursor& cursor, const QString& name) {
    LoadedBlock block;
    block.name = name;
    cursor.takePassedOver();
    const std::vector<BlockLine> lines = cursor.blockLines();
    block.passedOverLines = cursor.takePassedOver();
    std::array<PlacedValue, 1024> at{};
    placeValues(block, lines, at);
    std::array<std::optional<double>, 1024> read{};
    for (size_t i = 0; i < at.size(); ++i) {
        double value = 0;
        if (at[i].text && blockNumber(*at[i].text, value)) read[i] = value;
        // The first row's values must all be there and numbers (a short first row of a block
        // laid out in rows is a damaged row like any other).
        if (i < 32 && !read[i] && (at[i].text || !block.inRows))
            throw cursor.atEnd() && !at[i].text ? pastEndOfFile() : typeMismatchError();
        if (at[i].text && !read[i]) block.noNumbers.push_back({int(i), at[i].fileLine, *at[i].text});
    }
    skipOnError([&] { block.editor = mapColl.Item(name); });
    for (size_t i = 0; i < read.size(); ++i) {
        if (!read[i]) continue;
        skipOnError([&] { mapReadBuffer[i] = wholeValue(*read[i]); });
        if (!block.editor) continue; // read past: no editor of that name
        const int index = int(i);
        int32_t raw = 0;
        try {
            raw = wholeValue(*read[i]);
            block.editor->sentValueOf(raw);
        } catch (const std::exception&) {
            block.refused.push_back({index, *at[i].text});
            continue;
        }
        skipOnError([&] {
            block.editor->setData(int16_t(index), raw);
            ++block.cells;
        });
    }
    if (block.editor) skipOnError([&] { block.editor->populateFuelOUT(); });
    block.fileEnded = cursor.atEnd() && block.cells < 1024;
    return block;
}

// "7", "7 and 8", "7, 8 and 9".
QString listed(const std::vector<int>& numbers) {
    QString text;
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) text += i + 1 == numbers.size() ? QStringLiteral(" and ") : QStringLiteral(", ");
        text += QString::number(numbers[i]);
    }
    return text;
}

QString valuesText(int count) {
    return count == 1 ? QStringLiteral("1 value") : QStringLiteral("%1 values").arg(count);
}

QString valuesAfterTheLastCell(int count) {
    return valuesText(count) + QStringLiteral(" after its last cell not taken");
}

// How many damaged rows a message names; the rest it counts.
constexpr size_t damagedRowsNamed = 10;

// What is wrong with the shape of a block: each row (by its place in the block and its line in
// the file) that does not hold 32 values, rows missing where a line ended the block, values
// after its last cell. Empty when it has the shape the writer gives it.
QStringList shapeDamage(const LoadedBlock& block) {
    QStringList damage;
    for (size_t i = 0; i < block.damagedRows.size() && i < damagedRowsNamed; ++i) {
        const DamagedRow& row = block.damagedRows[i];
        QString text = QStringLiteral("row %1 (line %2 of the file) holds %3, not 32: ")
                           .arg(row.row + 1)
                           .arg(row.fileLine)
                           .arg(valuesText(row.values));
        if (row.values > 32)
            text += valuesText(row.values - 32) + QStringLiteral(" after its 32nd not taken");
        else
            text += QStringLiteral("its last %1 cells keep their values").arg(32 - row.values);
        damage << text;
    }
    if (block.damagedRows.size() > damagedRowsNamed)
        damage << QStringLiteral("%1 more rows do not hold 32 values")
                      .arg(block.damagedRows.size() - damagedRowsNamed);
    // A block the file's end cut short says so by the maps it names as not loaded at all.
    if (block.inRows && block.rows < 32 && !block.fileEnded) {
        const QString kept = block.rows == 31
                                 ? QStringLiteral("row 32 keeps its values")
                                 : QStringLiteral("rows %1 to 32 keep their values").arg(block.rows + 1);
        damage << QStringLiteral("the block holds %1 of its 32 rows: ").arg(block.rows) + kept +
                      QStringLiteral(", and the rows after a row left out stand a row too high");
    }
    for (const MisplacedRows& split : block.splitRows)
        damage << QStringLiteral("row %1 is split over lines %2 of the file")
                      .arg(split.rows.front() + 1)
                      .arg(listed(split.fileLines));
    for (const MisplacedRows& joined : block.joinedRows) {
        std::vector<int> rows;
        for (int row : joined.rows)
            rows.push_back(row + 1);
        damage << QStringLiteral("rows %1 stand on one line (line %2 of the file)")
                      .arg(listed(rows))
                      .arg(joined.fileLines.front());
    }
    if (block.passedOver > 0) damage << valuesAfterTheLastCell(block.passedOver);
    return damage;
}

// The cells of a block that hold no number, by row and column: not taken.
QString noNumbersText(const LoadedBlock& block) {
    return (block.noNumbers.size() == 1 ? QStringLiteral("not taken, as it is no number: ")
                                        : QStringLiteral("not taken, as they are no numbers: ")) +
           namedValues(block.noNumbers, [](const NoNumber& v) {
               return QStringLiteral("row %1, column %2 (line %3 of the file) \"%4\"")
                   .arg(v.at / 32 + 1)
                   .arg(v.at % 32 + 1)
                   .arg(v.fileLine)
                   .arg(v.text);
           });
}

// The lines of a block passed over as no row of numbers.
QString passedOverLinesText(const std::vector<int>& lines) {
    return lines.size() == 1
               ? QStringLiteral("line %1 of the file passed over, as no row of numbers").arg(lines.front())
               : QStringLiteral("lines %1 of the file passed over, as no rows of numbers").arg(listed(lines));
}

// A map header cut before its cell count, the map named as far as the file gives it.
QString cutHeaderText(const LoadedBlock& block) {
    const QString where = QStringLiteral("line %1 of the file, \"").arg(block.headerLine) + block.cutHeader +
                          QStringLiteral("\", has no cell count; its block was passed over.");
    if (!block.editor) return QStringLiteral("The map header on ") + where;
    return QLatin1Char('"') + block.editor->MapName() + QStringLiteral("\" not loaded: its header on ") +
           where;
}

// The one editor a map file's load axis goes to.
const QString loadAxisMap = QStringLiteral("Fuel1 map");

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

    static bool sameMap(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

    // The file's axis values are known to be the ECU's only on the map they were saved from, and
    // only when the line gave the whole axis.
    void settleAxes() const {
        for (MapEditor* editor : mapColl.editors()) {
            if (rpm.inFile())
                editor->axisFromFile(rpmAxisKind, rpm.whole() && sameMap(editor->MapName(), rpmAxisOf));
            if (load.inFile() && sameMap(editor->MapName(), loadAxisMap))
                editor->axisFromFile(loadAxisKind, load.whole() && sameMap(loadAxisMap, loadAxisOf));
        }
    }

    // "RPM axis value 5: "70000" is not a whole number 0..65535; ..." of the values not taken.
    QString refusedAxesText() const {
        std::vector<RefusedValue> refused;
        std::vector<QString> axes;
        for (const auto& [axis, caption] :
             {std::pair{&rpm, QStringLiteral("RPM")}, {&load, QStringLiteral("load")}})
            for (const RefusedValue& value : axis->refused) {
                refused.push_back({int(axes.size()), value.text});
                axes.push_back(caption + QStringLiteral(" axis value ") + QString::number(value.at + 1));
            }
        if (refused.empty()) return QString();
        return QStringLiteral("Axis values no map can hold, not taken: ") +
               namedValues(refused,
                           [&](const RefusedValue& v) {
                               return axes[size_t(v.at)] + QStringLiteral(": ") +
                                      frmSectorChange::notWritableText(v.text);
                           }) +
               QLatin1Char('.');
    }

    // Marks every map the file gave a block: whole when the block gave every cell and the axis
    // lines the file has gave all 32 values to it (the RPM axis goes to every editor, the load
    // axis to "Fuel1 map"), unless the file says it was saved not read whole; every other map the
    // file holds is left not whole. Settles the axes' known marks too. Returns one line per map
    // left not whole, with how much of it came, a line for each header cut before its cell count,
    // one naming the maps the file holds that it did not load, and, when the file ended inside a
    // block, the maps after it that it did not load at all; "" when every map came whole.
    QString settle() const {
        settleAxes();
        QStringList lines;
        const MapEditor* endedIn = nullptr;
        auto withReadAllNote = [](QString line, const QString& name) {
            if (const QString note = frmMaps_V4::notReadByReadAllText({name}); !note.isEmpty())
                line += QLatin1Char(' ') + note;
            return line;
        };
        for (const LoadedBlock& block : blocks) {
            if (!block.cutHeader.isEmpty()) {
                if (block.editor) block.editor->setReadWhole(false);
                lines << (block.editor ? withReadAllNote(cutHeaderText(block), block.editor->MapName())
                                       : cutHeaderText(block));
                continue;
            }
            if (!block.editor) continue;
            QStringList came;
            if (block.cells < 1024) came << QStringLiteral("%1 of 1024 cells").arg(block.cells);
            if (rpm.inFile() && !rpm.whole())
                came << QStringLiteral("%1 of 32 RPM axis values").arg(rpm.values);
            if (load.inFile() && !load.whole() && sameMap(block.name, loadAxisMap))
                came << QStringLiteral("%1 of 32 load axis values").arg(load.values);
            QStringList why;
            if (!came.isEmpty())
                why << came.join(QStringLiteral(", ")) + QStringLiteral(" came from the file");
            why << shapeDamage(block);
            if (!block.refused.empty())
                why << QStringLiteral("not taken, as the map cannot hold them: ") +
                           namedValues(block.refused, [&](const RefusedValue& v) {
                               return block.editor->cellPlace(v.at) + QStringLiteral(" \"") + v.text +
                                      QLatin1Char('"');
                           });
            if (!block.noNumbers.empty()) why << noNumbersText(block);
            if (std::any_of(notReadWhole.begin(), notReadWhole.end(),
                            [&](const QString& name) { return sameMap(name, block.name); }))
                why << QStringLiteral("it was saved not read whole from the ECU");
            block.editor->setReadWhole(why.isEmpty());
            if (block.fileEnded) endedIn = block.editor;
            if (why.isEmpty()) continue;
            // Lines passed over harm no cell: they are named only where they may explain damage.
            if (!block.passedOverLines.empty()) why << passedOverLinesText(block.passedOverLines);
            lines << withReadAllNote(QLatin1Char('"') + block.name + QStringLiteral("\" not read whole: ") +
                                         why.join(QStringLiteral("; ")) + QLatin1Char('.'),
                                     block.name);
        }
        // A map the file holds that no block loaded (the load stopped before it, its header was
        // unknown) keeps no mark that would send what it held before as the file's.
        QStringList notLoaded;
        for (MapEditor* editor : held)
            if (std::none_of(blocks.begin(), blocks.end(),
                             [&](const LoadedBlock& block) { return block.editor == editor; })) {
                editor->setReadWhole(false);
                notLoaded << QLatin1Char('"') + editor->MapName() + QLatin1Char('"');
            }
        if (!notLoaded.isEmpty())
            lines << QStringLiteral("Maps the file holds that were not loaded, so left not read whole: ") +
                         notLoaded.join(QStringLiteral(", ")) + QLatin1Char('.');
        for (const OlderBlock& older : olderPassedOver)
            lines << QLatin1Char('"') + older.name +
                         QStringLiteral("\" (a block of %1 cells): ").arg(older.cells) +
                         valuesAfterTheLastCell(older.passedOver) + QLatin1Char('.');
        if (const QString axes = refusedAxesText(); !axes.isEmpty()) lines << axes;
        if (!endedIn) return lines.join(QLatin1Char('\n'));
        QStringList missing;
        const std::vector<MapEditor*> editors = mapColl.editors();
        for (auto e = std::find(editors.begin(), editors.end(), endedIn) + 1; e < editors.end(); ++e)
            if (std::none_of(blocks.begin(), blocks.end(),
                             [&](const LoadedBlock& block) { return block.editor == *e; }))
                missing << QLatin1Char('"') + (*e)->MapName() + QLatin1Char('"');
        if (!missing.isEmpty())
            lines << QStringLiteral("Maps not loaded at all: ") + missing.join(QStringLiteral(", ")) +
                         QLatin1Char('.');
        return lines.join(QLatin1Char('\n'));
    }
};

// An older block into fuelMapIn, as one run of numbers; returns how many values stood after its
// last cell (passed over, so that the line that ends the block is read for what it is).
int readOldBlock(MapFileCursor& cursor, const BlockShape& shape) {
    for (int i = 0; i < shape.cells; ++i)
        fuelMapIn[size_t(i)] = cursor.number();
    return cursor.passOverRest();
}

// The values of an axis line: its text after the label, split at any run of blanks. A text
// that is no number raises a type mismatch.
std::vector<FileNumber> axisValues(const QStringList& parts) {
    checkSubscript(1, parts.size() - 1);
    const QStringList texts = parts.at(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (texts.isEmpty()) throw typeMismatchError();
    std::vector<FileNumber> values;
    for (const QString& text : texts) {
        FileNumber n{text};
        try {
            n.value = parseLocaleNumber(text);
        } catch (const std::exception& e) {
            // A number too large for any type is still a number, refused by its axis.
            if (errorNumber(e) != overflowError().number()) throw;
            n.value = std::numeric_limits<double>::infinity();
        }
        values.push_back(n);
    }
    return values;
}

// An axis line's values into each editor give(k, value) reaches: only those the axis editor
// would write (a whole number a word holds), so that no axis shows what its map cannot keep;
// the others are kept in axis as not taken, and the breakpoints they were for keep their values.
void takeAxis(const QStringList& parts, LoadedAxis& axis, const std::function<void(int, int32_t)>& give) {
    axis.values = 0;
    const std::vector<FileNumber> values = axisValues(parts);
    for (size_t k = 0; k < values.size(); ++k) {
        // Checked as the file has it: a fraction is refused, not rounded into a breakpoint.
        std::optional<int32_t> value;
        if (frmSectorChange::writableBreakpoint(values[k].value)) value = int32_t(values[k].value);
        if (!value) {
            axis.refused.push_back({int(k), values[k].text});
            continue;
        }
        give(int(k), *value);
        if (k < 32) ++axis.values;
    }
}

void applyParameterLine(const QString& line) {
    const QStringList fields = line.split(QLatin1Char('#'));
    QString value, descriptor;
    if (fields.size() >= 4) {
        value = fields.mid(2, fields.size() - 3).join(QLatin1Char('#'));
        descriptor = fields.last();
    } else if (fields.size() == 3) {
        value = fields[2];
    }
    const bool hasValue = fields.size() >= 3;
    const bool hasDescriptor = fields.size() >= 4;
    auto entry = [&]() -> eeImageEntry& {
        const int32_t index = toInt32(parseLocaleNumber(fields[0]));
        checkSubscript(index, eeImageSize - 1);
        return eeImage[size_t(index)];
    };
    if (hasDescriptor) skipOnError([&] { restoreControlValue(decodeText(descriptor), Value(value)); });
    if (hasValue) skipOnError([&] { entry().value = Value(value); });
    if (hasDescriptor) skipOnError([&] { entry().descriptor = descriptor; });
}

// The editors whose maps the file holds: those named by a map header of 1024 cells, or by one
// whose count is cut away or names no block the reader knows, in the order the file names them.
// A header of an older block (320 or 160 cells) changes no editor.
std::vector<MapEditor*> mapsTheFileHolds(const QStringList& lines) {
    std::vector<MapEditor*> held;
    for (const QString& line : lines) {
        const QStringList parts = headerParts(line.section(QLatin1Char(','), 0, 0));
        if (parts[0] != mapLabel || parts.size() < 2) continue;
        if (parts.size() >= 3 &&
            std::any_of(std::begin(oldBlocks), std::end(oldBlocks),
                        [&](const BlockShape& shape) { return parts[2] == QString::number(shape.cells); }))
            continue;
        MapEditor* editor = nullptr;
        skipOnError([&] { editor = mapColl.Item(parts[1]); });
        if (editor && std::find(held.begin(), held.end(), editor) == held.end()) held.push_back(editor);
    }
    return held;
}

// What a load was reading when it stopped, and what it therefore left out, for its message.
struct LoadStop {
    QString reading;
    QString notLoaded;
};

const QString allOfIt = QStringLiteral("the maps, the axes and the parameter list");
const QString parameterList = QStringLiteral("the parameter list");

// The end of the file before the parameter list; a file that held no map block either (a data
// log picked by mistake, say) is no map file at all, and the message says so.
LoadStop fileEndsBeforeList(bool mapRead, bool axisRead) {
    if (mapRead) return {QStringLiteral("the file ends without a \"PARAMS\" line"), parameterList};
    return {QStringLiteral("no map was found in the file (no \"#MAP;\" line), and it ends without a "
                           "\"PARAMS\" line"),
            axisRead ? QStringLiteral("the maps and the parameter list") : allOfIt};
}

// A header of three or more parts that names no block the file format knows.
LoadStop unknownHeaderStop(const QString& header) {
    return {QStringLiteral("the map header \"") + header +
                QStringLiteral("\" names no map the program reads"),
            QStringLiteral("that map, the maps and axes after it and the parameter list")};
}

// Where in a map block the load stopped (what: what it found there): that map and everything
// after it is left out.
LoadStop blockStop(const QString& where, const QString& name,
                   const QString& what = QStringLiteral("missing or no number")) {
    return {where + name + QStringLiteral("\" holds a number that is ") + what,
            QStringLiteral("\"") + name +
                QStringLiteral("\", the maps and axes after it and the parameter list")};
}

LoadStop axisStop(const QString& label) {
    return {QStringLiteral("the axis line \"") + label + QStringLiteral(";\" could not be read"),
            QStringLiteral("that axis, the lines after it and the parameter list")};
}

// The first line of every message of a load that did not bring all of the file.
QString notLoadedCompletely() {
    return QStringLiteral("The map file was not loaded completely: ") + openFileName;
}

// A load that stopped early says so once: the file, the maps it left not whole (maps), the
// stage it reached and what it left out, under a heading of its own where the stop has one.
int16_t reportStop(int16_t stage, const LoadStop& stop, const QString& heading = QString(),
                   const QString& maps = QString()) {
    Prompts::message((heading.isEmpty() ? QString() : heading + QLatin1Char('\n')) + notLoadedCompletely() +
                         (maps.isEmpty() ? QString() : QLatin1Char('\n') + maps) +
                         QStringLiteral("\nStage ") + QString::number(stage) + QStringLiteral(": ") +
                         stop.reading + QStringLiteral(".\nNot loaded: ") + stop.notLoaded + QLatin1Char('.'),
                     MsgButtons::OK);
    return stage;
}

// A load that read the whole file but left maps not whole names them (maps: their lines).
void reportMapsNotWhole(const QString& maps) {
    if (!maps.isEmpty()) Prompts::message(notLoadedCompletely() + QLatin1Char('\n') + maps, MsgButtons::OK);
}

} // namespace

QString encodeText(const QString& text) {
    return text;
}

QString decodeText(const QString& text) {
    return text;
}

void setMapFileWindowsLoader(std::function<void()> loader) {
    windowsLoader() = std::move(loader);
}

void saveMapFile() {
    static const QString operation = QStringLiteral("save");
    try {
        const TextWriteResult written = writeAnsiLinesAtomic(saveFileName, mapFileLines());
        if (!written.ok) return showFileError(operation, written.error, written.errorNumber);
        if (const QStringList notWhole = mapsNotReadWhole(); !notWhole.isEmpty())
            Prompts::message(savedNotWholeText(saveFileName, notWhole), MsgButtons::OK, MsgIcon::Exclamation);
    } catch (const std::exception& e) {
        showFileError(operation, errorDescription(e), errorNumber(e));
    }
}

QString savedNotWholeText(const QString& path, const QStringList& maps) {
    const QString note = frmMaps_V4::notReadByReadAllText(maps);
    return QStringLiteral("Saved ") + path + QStringLiteral(", but not read whole from the ECU: \"") +
           maps.join(QStringLiteral("\", \"")) +
           QStringLiteral("\". The file says so: loaded from it, they stay not read whole and are not sent "
                          "until read again.") +
           (note.isEmpty() ? QString() : QLatin1Char(' ') + note);
}

int16_t loadMapFile() {
    // A map whose read or send runs takes nothing but the ECU's answers.
    for (const MapEditor* editor : mapColl.editors())
        if (refusedDuringTransfer(*editor,
                                  QStringLiteral("not loaded, nor anything else of ") + openFileName))
            return 0;
    int16_t stage = 0;
    const TextReadResult file = readAnsiLines(openFileName);
    if (!file.ok)
        return reportStop(
            stage,
            {QStringLiteral("the file could not be opened (") + file.error + QLatin1Char(')'), allOfIt});
    MapFileCursor cursor(file.lines);
    stage = 1;
    LoadStop stop;
    bool mapRead = false, axisRead = false;
    LoadedMaps loaded;
    loaded.held = mapsTheFileHolds(file.lines);
    try {
        // Until the parameter list: map blocks, axis lines and the lines that say what the file's
        // values are; any other line is passed over. Before the first line after the maps, a
        // header of three parts or more that names no block the reader knows (a note aside) ends
        // the load.
        bool inMaps = true;
        for (;;) {
            stop = fileEndsBeforeList(mapRead, axisRead);
            const int line = cursor.lineNumber();
            const QString field = cursor.field();
            const QStringList parts = headerParts(field);
            if (parts[0] == mapLabel) {
                const BlockShape* old = nullptr;
                if (parts.size() >= 3)
                    for (const BlockShape& shape : oldBlocks)
                        if (parts[2] == QString::number(shape.cells)) old = &shape;
                const bool cut = parts.size() < 3 || parts[2].isEmpty();
                if (cut || parts[2] == QLatin1String("1024") || old) {
                    stage = 11;
                    mapRead = true;
                }
                if (cut) {
                    // Cut before its count: how its block is laid out cannot be known.
                    LoadedBlock passed;
                    passed.name = parts.value(1);
                    passed.headerLine = line;
                    passed.cutHeader = field.trimmed();
                    skipOnError([&] { passed.editor = mapColl.Item(passed.name); });
                    cursor.blockLines();
                    loaded.blocks.push_back(passed);
                } else if (parts[2] == QLatin1String("1024")) {
                    stop = blockStop(QStringLiteral("the first row of \""), parts[1]);
                    loaded.blocks.push_back(readFullBlock(cursor, parts[1]));
                } else if (old) {
                    // The older rows go into fuelMapIn as they are read: a value it cannot take
                    // stops the load.
                    stop = blockStop(QStringLiteral("a row of \""), parts[1],
                                     QStringLiteral("missing, no number or not whole"));
                    if (const int passed = readOldBlock(cursor, *old))
                        loaded.olderPassedOver.push_back({parts[1], old->cells, passed});
                } else {
                    return reportStop(stage, unknownHeaderStop(field), QStringLiteral("Tuntematon kartta"),
                                      loaded.settle());
                }
                continue;
            }
            if (field.contains(QLatin1String("PARAM"))) break;
            if (isKnownLabel(parts[0])) inMaps = false;
            if (inMaps && parts.size() >= 3 && !isNote(field))
                return reportStop(stage, unknownHeaderStop(field), QStringLiteral("Tuntematon kartta"),
                                  loaded.settle());
            if (parts[0] == QLatin1String("#SECTORX")) {
                stop = axisStop(parts[0]);
                takeAxis(parts, loaded.rpm, [](int k, int32_t value) {
                    for (MapEditor* editor : mapColl.editors())
                        editor->MapXItemValue(k, value);
                });
                axisRead = true;
            }
            if (parts[0] == QLatin1String("#SECTORY")) {
                stop = axisStop(parts[0]);
                takeAxis(parts, loaded.load,
                         [](int k, int32_t value) { mapColl.Item(loadAxisMap)->MapYItemValue(k, value); });
                axisRead = true;
            }
            if (parts.size() >= 2) {
                if (parts[0] == notReadWholeLabel) loaded.notReadWhole << parts[1];
                if (parts[0] == rpmAxisOfLabel) loaded.rpmAxisOf = parts[1];
                if (parts[0] == loadAxisOfLabel) loaded.loadAxisOf = parts[1];
            }
        }
        stage = 3;
    } catch (const std::exception&) {
        return reportStop(stage, stop, QString(), loaded.settle());
    }
    const QString maps = loaded.settle();

    // The controls the list fills must exist, or their values would reach eeImage only.
    if (windowsLoader()) skipOnError([] { windowsLoader()(); });
    for (bool first = true; !cursor.atEnd(); first = false) {
        try {
            applyParameterLine(cursor.line());
        } catch (const std::exception&) {
            if (first)
                return reportStop(stage,
                                  {QStringLiteral("the list's first line could not be read"), parameterList},
                                  QString(), maps);
            reportMapsNotWhole(maps);
            Prompts::message(QStringLiteral(" Error while reading parameter data"), MsgButtons::OK);
            return 0;
        }
    }
    reportMapsNotWhole(maps);
    return 0;
}
