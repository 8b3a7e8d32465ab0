// The map file's reader (loadMapFile): map blocks, axis lines and the parameter list, and the
// messages of a load that stopped early.
#include "basic/numbers.h"
#include "data/globals.h"
#include "frmSectorChange.h"
#include "link/binding.h"
#include "mapcoll.h"
#include "mapdata.h"
#include "mapeditor.h"
#include "mapeditorparts.h"
#include "mapfile.h"
#include "mapfileblocks.h"
#include "mapfileformat.h"
#include "platform/errors.h"
#include "platform/prompts.h"
#include "platform/textcodec.h"

#include <QStringList>
#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

using namespace mapfile;

namespace {

std::function<void()>& windowsLoader() {
    static std::function<void()> loader;
    return loader;
}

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

// The count of an older block (320 or 160 cells) a map header's parts give, if any.
const BlockShape* olderBlock(const QStringList& parts) {
    for (const BlockShape& shape : oldBlocks)
        if (parts.value(2) == QString::number(shape.cells)) return &shape;
    return nullptr;
}

// The editor a map header names (keys match without regard to case); none when it names none.
MapEditor* editorNamed(const QString& name) {
    MapEditor* editor = nullptr;
    if (!name.isEmpty()) skipOnError([&] { editor = mapColl.Item(name); });
    return editor;
}

// The maps the file holds, seen before anything is read: the editors named by its map headers
// (but those of older blocks, of 320 or 160 cells, which change no editor), in the order the file
// names them, whatever their counts; and whether a header names no map the program has (its name
// lost, or a name no editor has), whose block may be any map's.
void mapsTheFileHolds(const QStringList& lines, LoadedMaps& loaded) {
    for (const QString& line : lines) {
        const QStringList parts = headerParts(line.section(QLatin1Char(','), 0, 0));
        if (!isMapLabel(parts[0]) || olderBlock(parts)) continue;
        MapEditor* editor = editorNamed(parts.value(1));
        if (!editor)
            loaded.unnamedBlock = true;
        else if (std::find(loaded.held.begin(), loaded.held.end(), editor) == loaded.held.end())
            loaded.held.push_back(editor);
    }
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

// A load that read the whole file but left maps not whole names them (maps: their lines), under
// the heading of a file that holds an unknown map.
void reportMapsNotWhole(const QString& maps, const QString& heading) {
    if (!maps.isEmpty())
        Prompts::message((heading.isEmpty() ? QString() : heading + QLatin1Char('\n')) +
                             notLoadedCompletely() + QLatin1Char('\n') + maps,
                         MsgButtons::OK);
}

// The reader's own words for a map header it cannot place ("unknown map").
const QString unknownMap = QStringLiteral("Tuntematon kartta");

// The heading of a load's message when the file holds a map header that names no map the program
// reads (a count it does not know, no name, a name no editor has).
QString headingOf(const LoadedMaps& loaded) {
    const bool unknown = std::any_of(loaded.blocks.begin(), loaded.blocks.end(), [](const LoadedBlock& b) {
        return b.passed != PassedHeader::none && b.passed != PassedHeader::noCount;
    });
    return unknown ? unknownMap : QString();
}

} // namespace

QString decodeText(const QString& text) {
    return text;
}

void setMapFileWindowsLoader(std::function<void()> loader) {
    windowsLoader() = std::move(loader);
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
    mapsTheFileHolds(file.lines, loaded);
    try {
        // Until the parameter list: map blocks, axis lines and the lines that say what the file's
        // values are; any other line is passed over. Before the first line after the maps, a
        // header of three parts or more that names no block the reader knows (a note aside) ends
        // the load.
        bool inMaps = true;
        for (;;) {
            stop = fileEndsBeforeList(mapRead, axisRead);
            // A note is passed over whole, whatever it holds ("PARAM", commas, ";").
            if (cursor.passNote()) continue;
            const int line = cursor.lineNumber();
            const QString field = cursor.field();
            const QStringList parts = headerParts(field);
            if (isMapLabel(parts[0])) {
                if (const BlockShape* old = olderBlock(parts)) {
                    stage = 11;
                    mapRead = true;
                    // The older rows go into fuelMapIn as they are read: a value it cannot take
                    // stops the load.
                    stop = blockStop(QStringLiteral("a row of \""), parts[1],
                                     QStringLiteral("missing, no number or not whole"));
                    if (const int passed = readOldBlock(cursor, *old))
                        loaded.olderPassedOver.push_back({parts[1], old->cells, passed});
                    continue;
                }
                stage = 11;
                mapRead = true;
                const QString name = parts.value(1);
                MapEditor* editor = editorNamed(name);
                const auto earlier =
                    std::find_if(loaded.blocks.begin(), loaded.blocks.end(),
                                 [&](const LoadedBlock& b) { return editor && b.editor == editor; });
                if (earlier != loaded.blocks.end()) {
                    // A map named twice: which block the file means cannot be known, so the
                    // later one is passed over and the map is left not read whole.
                    earlier->repeats.push_back(line);
                    cursor.blockLines();
                    continue;
                }
                const QString count = parts.value(2);
                PassedHeader passed = PassedHeader::none;
                if (name.isEmpty())
                    passed = PassedHeader::noName;
                else if (count.isEmpty())
                    passed = PassedHeader::noCount;
                else if (count != QLatin1String("1024"))
                    passed = PassedHeader::unknownCount;
                else if (!editor)
                    passed = PassedHeader::unknownName;
                if (passed == PassedHeader::none) {
                    stop = blockStop(QStringLiteral("the first row of \""), name);
                    loaded.blocks.push_back(readFullBlock(cursor, name));
                    continue;
                }
                // How its block is laid out, or whose it is, cannot be known: it is passed over,
                // and the maps after it load.
                LoadedBlock block;
                block.name = name;
                block.editor = editor;
                block.headerLine = line;
                block.passed = passed;
                block.header = field.trimmed();
                cursor.blockLines();
                cursor.takePassedOver();
                loaded.blocks.push_back(block);
                continue;
            }
            if (isListStart(field)) break;
            if (isKnownLabel(parts[0])) inMaps = false;
            if (inMaps && parts.size() >= 3 && !isNote(field))
                return reportStop(stage, unknownHeaderStop(field), unknownMap, loaded.settle());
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
        return reportStop(stage, stop, headingOf(loaded), loaded.settle());
    }
    const QString maps = loaded.settle();
    const QString heading = headingOf(loaded);

    // The controls the list fills must exist, or their values would reach eeImage only.
    if (windowsLoader()) skipOnError([] { windowsLoader()(); });
    for (bool first = true; !cursor.atEnd(); first = false) {
        try {
            applyParameterLine(cursor.line());
        } catch (const std::exception&) {
            if (first)
                return reportStop(stage,
                                  {QStringLiteral("the list's first line could not be read"), parameterList},
                                  heading, maps);
            reportMapsNotWhole(maps, heading);
            Prompts::message(QStringLiteral(" Error while reading parameter data"), MsgButtons::OK);
            return 0;
        }
    }
    reportMapsNotWhole(maps, heading);
    return 0;
}
