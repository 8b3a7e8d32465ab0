// The map file's writer (saveMapFile) and the descriptor's form in the file (encodeText).
#include "basic/numbers.h"
#include "basic/printlist.h"
#include "data/fileerror.h"
#include "data/globals.h"
#include "frmMaps_V4.h"
#include "mapcoll.h"
#include "mapeditor.h"
#include "mapeditorparts.h"
#include "mapfile.h"
#include "mapfileformat.h"
#include "platform/errors.h"
#include "platform/prompts.h"
#include "platform/textcodec.h"

#include <QStringList>
#include <algorithm>
#include <vector>

using namespace mapfile;

namespace {

// The reader finds the name in the second part and the cell count, which decides how it reads the
// block, in the third: "#MAP;Fuel1 map;1024".
QString headerLine(const QString& name, int cells) {
    return QStringLiteral("#MAP;") + name + QLatin1Char(';') + QString::number(cells);
}

// The label is passed with its ";" so that the reader's split leaves the values in the second
// part.
QString axisLine(const QString& label, const std::vector<int32_t>& values) {
    return PrintLine(label).addRow(values).text();
}

// A descriptor alone is enough to keep an entry, even when its value is empty.
bool holdsSomething(const eeImageEntry& entry) {
    const bool emptyValue = entry.value.isEmpty() || (entry.value.isText() && entry.value.text().isEmpty());
    return !emptyValue || !entry.descriptor.isEmpty();
}

// Must accept the same sizes as mapFileLines writes, or the file would mark a map as not read
// whole without holding its block.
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

// Builds the whole file in memory, in the order the reader depends on: map blocks, the lines about
// the file's values, "PARAMS", then the parameters.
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
        // A size the format does not know leaves perRow at 0. Such a map is left out, and the row
        // loop below could not advance with a step of 0.
        if (perRow <= 0) continue;
        lines << headerLine(editor->MapName(), size);
        // A 1024-cell row always holds 32 values, whatever the editor's row length.
        const int values = size == 1024 ? 32 : perRow;
        // For 320 cells the step of 20 gives 16 rows, for 160 cells the step of 16 gives 10.
        for (int i = 0; i < size; i += perRow) {
            std::vector<int32_t> row;
            for (int j = 0; j < values; ++j)
                row.push_back(editor->getMapItemValue(i + j));
            lines << PrintLine().addRow(row).text();
        }
    }
    // To the reader this known label ends the last map block, and also the stretch in which an
    // unknown header of three parts stops the load.
    lines << QStringLiteral("#HWrev;") + numberText(ecuVersion);
    lines << QStringLiteral("#SWtype;") + numberText(swType);
    // The file has room for one axis of each kind. The first editor whose axis data was read
    // supplies it, so the two may come from different maps.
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
            // Written only when the editor knows its axis; without this line the reader records no
            // map as the axis's source.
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
    // Has to stand before "PARAMS", since the reader looks for these labels only up to there.
    for (const QString& name : mapsNotReadWhole())
        lines << notReadWholeLabel + QLatin1Char(';') + name;
    // The reader takes every line after this one as a parameter, so nothing else may follow.
    lines << QStringLiteral("PARAMS");
    // Empty entries are skipped, which is why each line carries its own index.
    for (int i = 0; i < eeImageSize; ++i) {
        const eeImageEntry& entry = eeImage[size_t(i)];
        if (!holdsSomething(entry)) continue;
        // Index, offset, value and descriptor. The reader takes the first field as the index and
        // the last as the descriptor, and joins what lies between the offset and the descriptor
        // again, so a value may hold "#": "30#5#a#b#name" comes back as the value "a#b".
        lines << QString::number(i) + QLatin1Char('#') + QString::number(entry.offset) + QLatin1Char('#') +
                     entry.value.toText() + QLatin1Char('#') + encodeText(entry.descriptor);
    }
    return lines;
}

// The parameters whose value or descriptor holds a character Windows-1252 lacks, as a refusal
// names them: "parameter 30 (frmZorv2;TextBox;txtName;0)", the first few and how many more.
QString parametersNotHeld() {
    constexpr int named = 5;
    QStringList places;
    int more = 0;
    for (int i = 0; i < eeImageSize; ++i) {
        const eeImageEntry& entry = eeImage[size_t(i)];
        if (!holdsSomething(entry) ||
            charactersNotHeld(entry.value.toText() + entry.descriptor, TextEncoding::Ansi).isEmpty())
            continue;
        // Past the fifth name the loop only counts: seven such parameters give five names and "2
        // more".
        if (places.size() == named) {
            ++more;
            continue;
        }
        places << QStringLiteral("parameter %1").arg(i) +
                      (entry.descriptor.isEmpty() ? QString()
                                                  : QStringLiteral(" (%1)").arg(entry.descriptor));
    }
    if (more > 0) places << QStringLiteral("%1 more").arg(more);
    return places.join(QStringLiteral(", "));
}

} // namespace

// Both placeholders are filled by one arg call, so a "%2" inside the path is not replaced in its
// turn. The text in where is appended afterwards for the same reason: descriptors may hold "%".
QString mapFileNotHeldText(const QString& path, const QString& notHeld, const QString& where) {
    return QStringLiteral("Not saved: %1 is written as Windows-1252 text, which has no %2")
               .arg(path, namedCharacters(notHeld)) +
           (where.isEmpty() ? QString() : QStringLiteral(", held by ") + where) +
           QStringLiteral(". Nothing was written.");
}

// Descriptors go into the file unchanged. decodeText in the reader is the counterpart and has to
// be changed together with this.
QString encodeText(const QString& text) {
    return text;
}

// All lines are built and checked before the file is touched, so an error while collecting them,
// or a character the encoding lacks, ends the save with a message and no write.
void saveMapFile() {
    static const QString operation = QStringLiteral("save");
    try {
        const QStringList lines = mapFileLines();
        // What the user typed goes into the file as it is or not at all, never as "?".
        if (const QString notHeld = charactersNotHeld(lines.join(QLatin1Char('\n')), TextEncoding::Ansi);
            !notHeld.isEmpty()) {
            Prompts::message(mapFileNotHeldText(saveFileName, notHeld, parametersNotHeld()), MsgButtons::OK,
                             MsgIcon::Exclamation);
            return;
        }
        const TextWriteResult written = writeAnsiLinesAtomic(saveFileName, lines);
        // A failed write reports its error and returns, so the message below, which begins with
        // "Saved", appears only after a write that succeeded.
        if (!written.ok) return showFileError(operation, written.error, written.errorNumber);
        if (const QStringList notWhole = mapsNotReadWhole(); !notWhole.isEmpty())
            Prompts::message(savedNotWholeText(saveFileName, notWhole), MsgButtons::OK, MsgIcon::Exclamation);
    } catch (const std::exception& e) {
        // Also reached when building the lines or a message text throws, not just when writing
        // does.
        showFileError(operation, errorDescription(e), errorNumber(e));
    }
}

// Expects at least one name, as its caller makes sure: the quotes around the list are fixed and
// the join adds those between names, so two maps read "A", "B".
QString savedNotWholeText(const QString& path, const QStringList& maps) {
    const QString note = frmMaps_V4::notReadByReadAllText(maps);
    return QStringLiteral("Saved ") + path + QStringLiteral(", but not read whole from the ECU: \"") +
           maps.join(QStringLiteral("\", \"")) +
           QStringLiteral("\". The file says so: loaded from it, they stay not read whole and are not sent "
                          "until read again.") +
           (note.isEmpty() ? QString() : QLatin1Char(' ') + note);
}
