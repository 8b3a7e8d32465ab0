#include "mapfileblocks.h"

#include "basic/numbers.h"
#include "data/globals.h"
#include "frmMaps_V4.h"
#include "frmSectorChange.h"
#include "mapcoll.h"
#include "mapeditorparts.h"
#include "mapfileformat.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace mapfile {

namespace {

// A value of a block and the line of the file it stands on.
struct PlacedValue {
    const QString* text = nullptr;
    int fileLine = 0;
};
using BlockRow = std::vector<PlacedValue>;

// The rows of a block laid out in rows. Each line is a row, but for a line that holds whole rows
// (64 values, 96, ...), which are rows that stand on one line, and for lines short of 32 values
// that make 32 together, which are one row split over them where the block has lines to spare:
// only while its lines taken a line to a row stand for more than its 32 rows. Short rows of a
// block that has no more lines than rows are rows of their own, however their values add up, so
// that every row after them stays where the file puts it.
std::vector<std::pair<BlockRow, int>> blockRows(LoadedBlock& block, const std::vector<BlockLine>& lines) {
    std::vector<std::pair<BlockRow, int>> rows; // a row and the line it begins on
    auto take = [](BlockRow& row, const BlockLine& line, qsizetype from, qsizetype count) {
        for (qsizetype j = from; j < from + count; ++j)
            row.push_back({&line.values[j], line.fileLine});
    };
    qsizetype spare = -32; // rows the lines stand for beyond 32, a line to a row
    for (const BlockLine& line : lines) {
        const qsizetype n = line.values.size();
        spare += n > 32 && n % 32 == 0 ? n / 32 : 1;
    }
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
        if (n < 32 && sum == 32 && next > i + 1 && spare >= qsizetype(next - i - 1)) {
            spare -= qsizetype(next - i - 1);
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

// A map header whose block was passed over, the map named as far as the file gives it.
QString passedHeaderText(const LoadedBlock& block) {
    QString why;
    switch (block.passed) {
    case PassedHeader::noCount:
        why = QStringLiteral("has no cell count");
        break;
    case PassedHeader::unknownCount:
        why = QStringLiteral("has the cell count \"%1\", not 1024, 320 or 160")
                  .arg(headerParts(block.header).value(2));
        break;
    case PassedHeader::noName:
        why = QStringLiteral("names no map");
        break;
    case PassedHeader::unknownName:
        why = QStringLiteral("names a map the program does not have");
        break;
    case PassedHeader::none:
        break;
    }
    const QString where = QStringLiteral("line %1 of the file, \"").arg(block.headerLine) + block.header +
                          QStringLiteral("\", ") + why + QStringLiteral("; its block was passed over.");
    if (!block.editor) return QStringLiteral("The map header on ") + where;
    return QLatin1Char('"') + block.editor->MapName() + QStringLiteral("\" not loaded: its header on ") +
           where;
}

// The later headers that name a map again, whose blocks were passed over.
QString repeatsText(const std::vector<int>& lines) {
    return lines.size() == 1
               ? QStringLiteral("its header repeats on line %1 of the file, and the block after "
                                "it was passed over")
                     .arg(lines.front())
               : QStringLiteral("its header repeats on lines %1 of the file, and the blocks "
                                "after them were passed over")
                     .arg(listed(lines));
}

} // namespace

LoadedBlock readFullBlock(MapFileCursor& cursor, const QString& name) {
    LoadedBlock block;
    block.name = name;
    cursor.takePassedOver();
    const std::vector<BlockLine> lines = cursor.blockLines();
    block.passedOverLines = cursor.takePassedOver();
    // A header followed at once by another line the reader knows (its header repeated, say)
    // gives its map nothing, and every map after it loads.
    const bool noRow = lines.empty() && !cursor.atEnd();
    std::array<PlacedValue, 1024> at{};
    placeValues(block, lines, at);
    std::array<std::optional<double>, 1024> read{};
    for (size_t i = 0; i < at.size(); ++i) {
        double value = 0;
        if (at[i].text && blockNumber(*at[i].text, value)) read[i] = value;
        // The first row's values must all be there and numbers (a short first row of a block
        // laid out in rows is a damaged row like any other).
        if (i < 32 && !read[i] && (at[i].text || !block.inRows) && !noRow)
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

void LoadedMaps::settleAxes() const {
    for (MapEditor* editor : mapColl.editors()) {
        if (rpm.inFile())
            editor->axisFromFile(rpmAxisKind, rpm.whole() && sameMap(editor->MapName(), rpmAxisOf));
        if (load.inFile() && sameMap(editor->MapName(), loadAxisMap))
            editor->axisFromFile(loadAxisKind, load.whole() && sameMap(loadAxisMap, loadAxisOf));
    }
}

QString LoadedMaps::refusedAxesText() const {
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

QString LoadedMaps::settle() const {
    settleAxes();
    QStringList lines;
    const MapEditor* endedIn = nullptr;
    auto withReadAllNote = [](QString line, const QString& name) {
        if (const QString note = frmMaps_V4::notReadByReadAllText({name}); !note.isEmpty())
            line += QLatin1Char(' ') + note;
        return line;
    };
    for (const LoadedBlock& block : blocks) {
        if (block.passed != PassedHeader::none) {
            QString line = passedHeaderText(block);
            if (!block.repeats.empty()) {
                const QString repeats = repeatsText(block.repeats);
                line += QLatin1Char(' ') + repeats.front().toUpper() + repeats.mid(1) + QLatin1Char('.');
            }
            if (block.editor) block.editor->setReadWhole(false);
            lines << (block.editor ? withReadAllNote(line, block.editor->MapName()) : line);
            continue;
        }
        if (!block.editor) continue;
        QStringList came;
        if (block.cells < 1024) came << QStringLiteral("%1 of 1024 cells").arg(block.cells);
        if (rpm.inFile() && !rpm.whole()) came << QStringLiteral("%1 of 32 RPM axis values").arg(rpm.values);
        if (load.inFile() && !load.whole() && sameMap(block.name, loadAxisMap))
            came << QStringLiteral("%1 of 32 load axis values").arg(load.values);
        QStringList why;
        if (!came.isEmpty()) why << came.join(QStringLiteral(", ")) + QStringLiteral(" came from the file");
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
        // Which of the blocks that name it is the map the file means cannot be known.
        if (!block.repeats.empty()) why << repeatsText(block.repeats);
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
    auto noBlock = [&](const MapEditor* editor) {
        return std::none_of(blocks.begin(), blocks.end(),
                            [&](const LoadedBlock& block) { return block.editor == editor; });
    };
    std::vector<const MapEditor*> named;
    QStringList notLoaded;
    for (MapEditor* editor : held)
        if (noBlock(editor)) {
            editor->setReadWhole(false);
            named.push_back(editor);
            notLoaded << QLatin1Char('"') + editor->MapName() + QLatin1Char('"');
        }
    if (!notLoaded.isEmpty())
        lines << QStringLiteral("Maps the file holds that were not loaded, so left not read whole: ") +
                     notLoaded.join(QStringLiteral(", ")) + QLatin1Char('.');
    // A block whose header names no map may be that of any map no block loaded.
    QStringList mayBe;
    if (unnamedBlock)
        for (MapEditor* editor : mapColl.editors())
            if (noBlock(editor) && std::find(named.begin(), named.end(), editor) == named.end()) {
                editor->setReadWhole(false);
                named.push_back(editor);
                mayBe << QLatin1Char('"') + editor->MapName() + QLatin1Char('"');
            }
    if (!mayBe.isEmpty())
        lines << QStringLiteral(
                     "Maps no block of the file loaded, left not read whole, as a header that names "
                     "no map may stand for them: ") +
                     mayBe.join(QStringLiteral(", ")) + QLatin1Char('.');
    for (const OlderBlock& older : olderPassedOver)
        lines << QLatin1Char('"') + older.name +
                     QStringLiteral("\" (a block of %1 cells): ").arg(older.cells) +
                     valuesAfterTheLastCell(older.passedOver) + QLatin1Char('.');
    if (const QString axes = refusedAxesText(); !axes.isEmpty()) lines << axes;
    if (!endedIn) return lines.join(QLatin1Char('\n'));
    QStringList missing;
    const std::vector<MapEditor*> editors = mapColl.editors();
    for (auto e = std::find(editors.begin(), editors.end(), endedIn) + 1; e < editors.end(); ++e)
        if (noBlock(*e) && std::find(named.begin(), named.end(), *e) == named.end())
            missing << QLatin1Char('"') + (*e)->MapName() + QLatin1Char('"');
    if (!missing.isEmpty())
        lines << QStringLiteral("Maps not loaded at all: ") + missing.join(QStringLiteral(", ")) +
                     QLatin1Char('.');
    return lines.join(QLatin1Char('\n'));
}

} // namespace mapfile
