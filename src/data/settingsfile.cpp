#include "settingsfile.h"

#include "basic/numbers.h"
#include "basic/printlist.h"
#include "fileerror.h"
#include "legacyhook.h"
#include "platform/errors.h"
#include "platform/prompts.h"
#include "platform/textcodec.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <exception>
#include <optional>
#include <span>

namespace {

constexpr int lastListedEntry = 20000;
constexpr int pwmCells = 160;
constexpr int miscCount = 9;

// Rows of `perRow` values from cell 0 on, as printed-list lines.
void appendRows(QStringList& lines, const std::array<int32_t, 1024>& map, int perRow, int rowCount) {
    for (int r = 0; r < rowCount; ++r)
        lines.append(PrintLine().addRow(std::span<const int32_t>(map.data() + perRow * r, perRow)).text());
}

// The map sections a size gives: header suffix, values per row, rows.
struct MapLayout {
    const char* suffix;
    int perRow;
    int rows;
};
std::optional<MapLayout> layoutFor(int size) {
    switch (size) {
    case 160:
        return MapLayout{"", 16, 10};
    case 320:
        return MapLayout{"_320", 20, 16};
    case 1024:
        return MapLayout{"_1024", 32, 32};
    default:
        return std::nullopt;
    }
}

QString fuelHeader(int cells) {
    return QStringLiteral("Injection") + QLatin1String(layoutFor(cells)->suffix);
}
QString ignitionHeader(int cells) {
    return QStringLiteral("Ignition") + QLatin1String(layoutFor(cells)->suffix);
}

// A map section saved whole: "WHOLE#", its header, "#". Split at "#" it is three fields, the
// third (a parameter line's value) empty.
const QString wholeLabel = QStringLiteral("WHOLE");
QString wholeLine(const QString& header) {
    return wholeLabel + QLatin1Char('#') + header + QLatin1Char('#');
}
// The header a list line names as saved whole, or "" when it is no such line.
QString wholeSection(const QStringList& fields) {
    return fields.size() == 3 && fields[0] == wholeLabel && fields[2].isEmpty() ? fields[1] : QString();
}

bool isBlank(QChar c) {
    return c == ' ' || c == '\t';
}

// Reads the file the way list input does: headers as fields (up to a comma or the line end,
// blanks before them skipped) and map values as numbers (whatever mix of blanks, commas and line
// ends stands before them). Line ends are "\n" here.
class ListReader {
  public:
    explicit ListReader(QString text) : t_(std::move(text)) {}

    std::optional<QString> field() {
        while (pos_ < t_.size() && isBlank(t_[pos_]))
            ++pos_;
        if (pos_ >= t_.size()) return std::nullopt;
        const qsizetype start = pos_;
        while (pos_ < t_.size() && t_[pos_] != ',' && t_[pos_] != '\n')
            ++pos_;
        QString f = t_.mid(start, pos_ - start);
        if (pos_ < t_.size()) ++pos_; // the comma or line end that closed it
        return f;
    }

    // The next number as a whole number (rounded halves to even); nothing at the end of the text
    // or for a number beyond the 32-bit range.
    std::optional<int32_t> number() {
        while (pos_ < t_.size() && isSeparator(t_[pos_]))
            ++pos_;
        if (pos_ >= t_.size()) return std::nullopt;
        const qsizetype start = pos_;
        while (pos_ < t_.size() && !isSeparator(t_[pos_]))
            ++pos_;
        const QString token = t_.mid(start, pos_ - start);
        // The blanks after a number and one comma or line end belong to it, so that a header on
        // the next line is read from its start.
        while (pos_ < t_.size() && isBlank(t_[pos_]))
            ++pos_;
        if (pos_ < t_.size() && (t_[pos_] == ',' || t_[pos_] == '\n')) ++pos_;
        try {
            return toInt32(leadingNumber(token));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    // Moves to the start of the next line unless already at the start of one.
    void toLineStart() {
        if (pos_ == 0 || t_[pos_ - 1] == '\n') return;
        while (pos_ < t_.size() && t_[pos_] != '\n')
            ++pos_;
        if (pos_ < t_.size()) ++pos_;
    }

    QString rest() const { return t_.mid(pos_); }

  private:
    static bool isSeparator(QChar c) { return isBlank(c) || c == ',' || c == '\n'; }
    QString t_;
    qsizetype pos_ = 0;
};

bool readCells(ListReader& in, int32_t* cells, int count) {
    for (int i = 0; i < count; ++i) {
        const auto v = in.number();
        if (!v) return false;
        cells[i] = *v;
    }
    return true;
}

QString trimBlanks(const QString& text) {
    qsizetype start = 0, end = text.size();
    while (start < end && text[start] == ' ')
        ++start;
    while (end > start && text[end - 1] == ' ')
        --end;
    return text.mid(start, end - start);
}

// The parameter list, from the line after the one that held the last PWM value: the first line
// read is "PARAMS" and is passed over.
void readParameterList(ListReader& in) {
    in.toLineStart();
    const QStringList lines = splitTextLines(in.rest());
    int counter = 0;
    try {
        for (const QString& raw : lines) {
            ++counter;
            const QStringList fields = trimBlanks(raw).split('#');
            if (counter == 1) continue;
            // Not a parameter: it does not count towards a list long enough to be valid.
            if (!wholeSection(fields).isEmpty()) {
                --counter;
                continue;
            }
            if (fields.size() < 3) throw subscriptOutOfRange();
            if (fields[2].isEmpty()) continue;
            const int32_t value = toInt32(leadingNumber(fields[2]));
            const int32_t offset = toInt32(leadingNumber(fields[0]));
            legacyUpdateReadEE(value, offset, false);
        }
    } catch (const std::exception&) {
        Prompts::message(QStringLiteral(" Error while reading parameter data"), MsgButtons::OK);
        return;
    }
    if (counter < 10) Prompts::message(QStringLiteral("error: parameter data not valid"), MsgButtons::OK);
}

} // namespace

bool settingsParameterListed(const eeImageEntry& entry) {
    const bool hasValue = !entry.value.isEmpty() && !(entry.value.isText() && entry.value.text().isEmpty());
    return hasValue || !entry.descriptor.isEmpty();
}

QString settingsParameterLine(int index, const eeImageEntry& entry) {
    return QString::number(index) + '#' + QString::number(entry.offset) + '#' + entry.value.toText() + '#' +
           entry.descriptor;
}

void saveSettingsFile(int16_t size, SettingsWholeMaps whole) {
    try {
        QStringList lines;
        const auto layout = layoutFor(size);
        if (layout) {
            lines.append(fuelHeader(size));
            appendRows(lines, fuelMapOut, layout->perRow, layout->rows);
            lines.append(ignitionHeader(size));
            appendRows(lines, ignMapOut, layout->perRow, layout->rows);
        }
        lines.append(QStringLiteral("Misc"));
        lines.append(PrintLine().addRow(std::span<const uint8_t>(miscBytes.data() + 1, miscCount)).text());
        lines.append(QStringLiteral("PWM"));
        appendRows(lines, pwmMapOut, 16, pwmCells / 16);
        lines.append(QStringLiteral("PARAMS"));
        for (int i = 0; i <= lastListedEntry; ++i)
            if (settingsParameterListed(eeImage[i])) lines.append(settingsParameterLine(i, eeImage[i]));
        // Last, so that a file cut short names no map whole.
        if (layout && whole.fuel) lines.append(wholeLine(fuelHeader(size)));
        if (layout && whole.ignition) lines.append(wholeLine(ignitionHeader(size)));

        const TextWriteResult written = writeAnsiLinesAtomic(saveFileName, lines);
        if (!written.ok) showFileError(QStringLiteral("save"), written.error, written.errorNumber);
    } catch (const std::exception& e) {
        showFileError(QStringLiteral("save"), errorDescription(e), errorNumber(e));
    }
}

int16_t loadSettingsFile(bool withParams, SettingsFileSections* sections) {
    SettingsFileSections read;
    if (!sections) sections = &read;
    *sections = {};
    // Read whole and with its own line ends (CR, LF or CRLF, all made "\n"), so that a file
    // whose last line has none ends where it ends.
    QFile file(openFileName);
    if (!QFileInfo(openFileName).isFile() || !file.open(QIODevice::ReadOnly)) return settingsFileNotOpened;
    QString text = decodeAnsiFile(file.readAll());
    if (file.error() != QFileDevice::NoError) return settingsFileNotOpened;
    file.close();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n');
    ListReader in(std::move(text));

    auto header = in.field();
    if (!header) return settingsNoFirstField;
    // Tested in this order: "Injection" is part of the other two headers.
    int fuelCells = 0;
    if (header->contains(QStringLiteral("Injection_320")))
        fuelCells = 320;
    else if (header->contains(QStringLiteral("Injection_1024")))
        fuelCells = 1024;
    else if (header->contains(QStringLiteral("Injection")))
        fuelCells = 160;
    else
        return settingsNoInjectionHeader;
    if (!readCells(in, fuelMapIn.data(), fuelCells)) return settingsBadFuelValues;
    sections->fuelCells = fuelCells;

    header = in.field();
    if (!header) return settingsNoIgnitionField;
    int ignCells = 0;
    if (*header == QStringLiteral("Ignition"))
        ignCells = 160;
    else if (*header == QStringLiteral("Ignition_320"))
        ignCells = 320;
    else if (*header == QStringLiteral("Ignition_1024"))
        ignCells = 1024;
    else
        return settingsNoIgnitionHeader;
    if (!readCells(in, ignMapIn.data(), ignCells)) return settingsBadIgnitionValues;
    sections->ignitionCells = ignCells;

    header = in.field();
    if (!header) return settingsNoMiscField;
    if (*header != QStringLiteral("Misc")) return settingsNoMiscHeader;
    for (int i = 1; i <= miscCount; ++i) {
        const auto v = in.number();
        if (!v || *v < 0 || *v > 255) return settingsBadMiscValues;
        miscBytes[i] = static_cast<uint8_t>(*v);
    }

    header = in.field();
    if (!header) return settingsNoPwmField;
    if (*header != QStringLiteral("PWM")) return settingsNoPwmHeader;
    if (!readCells(in, pwmMapIn.data(), pwmCells)) return settingsBadPwmValues;

    // The sections saved whole are named after the parameter list, whose first line ("PARAMS")
    // is the one after the last PWM value.
    in.toLineStart();
    const QStringList list = splitTextLines(in.rest());
    for (qsizetype i = 1; i < list.size(); ++i) {
        const QString named = wholeSection(trimBlanks(list[i]).split('#'));
        if (named.isEmpty()) continue;
        if (named == fuelHeader(fuelCells)) sections->fuelSavedWhole = true;
        if (named == ignitionHeader(ignCells)) sections->ignitionSavedWhole = true;
    }
    if (withParams) readParameterList(in);
    return settingsFileRead;
}
