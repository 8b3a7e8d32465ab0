#include "paramdefs.h"

#include "basic/numbers.h"
#include "globals.h"
#include "inifile.h"
#include "platform/errors.h"
#include "platform/locale.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "platform/textcodec.h"

#include <QDir>
#include <algorithm>
#include <exception>
#include <optional>

namespace {

QString parSection(int index) {
    return QStringLiteral("Par") + QString::number(index);
}

bool needsQuotes(const QString& text) {
    if (text.isEmpty() || text != text.trimmed()) return true;
    if (text.startsWith('[')) return true;
    if (text.contains(';') || text.contains('\r') || text.contains('\n')) return true;
    return text.size() >= 2 && text.startsWith('"') && text.endsWith('"');
}

// A section read that counts a file that exists but cannot be read as missing.
QStringList readSection(const QString& file, const QString& section, int16_t& status) {
    try {
        return readIniSection(file, section, status);
    } catch (const std::exception&) {
        status = iniFileMissing;
        return {QString()};
    }
}
// A section read in place; a file that exists but cannot be read gives no section, and why.
IniSectionInPlace readSectionInPlace(const QString& file, const QString& section,
                                     std::optional<QString>& unreadable) {
    try {
        return readIniSectionInPlace(file, section);
    } catch (const std::exception& e) {
        unreadable = errorDescription(e);
        return IniSectionInPlace{};
    }
}

// Why channel index and the ones after it take the default definition, as the message says it.
QString definitionsMissingText(const IniSectionInPlace& section, int index,
                               const std::optional<QString>& unreadable) {
    if (unreadable) return parameterSettingsUnreadableText(*unreadable);
    if (section.status == iniFileMissing) return parameterSettingsMissingText;
    return parameterSettingsWithoutSectionText(index);
}

constexpr int definitionLineCount = 5;

// The lines of a definition section in their places: name, description, scale, offset, warning.
// A section with five lines that are not empty is read by those, as the program writes it (an
// empty text as "") and as it has always been read. With fewer, a line emptied in place still
// holds its place when the section spans just five lines from its header. Anything else is
// short of a line, and which one cannot be told: its texts are taken where they stand.
struct DefinitionLines {
    QStringList lines;
    QList<int> lineNumbers;
    qsizetype filled = 0; // lines that are not empty
    bool complete = false;
};
DefinitionLines definitionLines(const IniSectionInPlace& section) {
    DefinitionLines d;
    for (qsizetype k = 0; k < section.lines.size(); ++k) {
        if (section.lines[k].isEmpty()) continue;
        d.lines.append(section.lines[k]);
        d.lineNumbers.append(section.lineNumbers[k]);
    }
    d.filled = d.lines.size();
    d.complete = d.filled >= definitionLineCount || section.lines.size() == definitionLineCount;
    if (d.filled < definitionLineCount && section.lines.size() <= definitionLineCount) {
        d.lines = section.lines;
        d.lineNumbers = section.lineNumbers;
    }
    return d;
}

void applyDefaultNumbers(parameterRecord& r) {
    r.scale = 1;
    r.offset = 0;
    r.warning = 9999;
}

// The injector size of one Settings.ini section: the leading number of its line, "." or ","
// as the separator; the default when the file or section is missing.
void readInjectorSize(const QString& file, const QString& section, float defaultSize, float& size) {
    int16_t status = 0;
    const QStringList lines = readSection(file, section, status);
    if (status != iniSectionFound) {
        size = defaultSize;
        return;
    }
    if (lines.isEmpty()) return; // a section without a line leaves the size as it was
    QString line = lines[0];
    // Beyond the number range the size stays as it was.
    skipOnError([&] { size = toSingle(leadingNumber(line.replace(',', '.'))); });
}

} // namespace

QString definitionTextLine(const QString& text) {
    if (!needsQuotes(text)) return text;
    QString inner;
    inner.reserve(text.size() + 8);
    for (QChar c : text) {
        if (c == '%')
            inner += QStringLiteral("%25");
        else if (c == ';')
            inner += QStringLiteral("%3B");
        else if (c == '\r')
            inner += QStringLiteral("%0D");
        else if (c == '\n')
            inner += QStringLiteral("%0A");
        else
            inner += c;
    }
    return '"' + inner + '"';
}

QString definitionTextFromLine(const QString& line) {
    if (line.size() < 2 || !line.startsWith('"') || !line.endsWith('"')) return line;
    const QString inner = line.mid(1, line.size() - 2);
    QString out;
    out.reserve(inner.size());
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner[i] == '%' && i + 2 < inner.size()) {
            const QString code = inner.mid(i + 1, 2).toUpper();
            QChar decoded;
            if (code == QStringLiteral("25"))
                decoded = '%';
            else if (code == QStringLiteral("3B"))
                decoded = ';';
            else if (code == QStringLiteral("0D"))
                decoded = '\r';
            else if (code == QStringLiteral("0A"))
                decoded = '\n';
            if (!decoded.isNull()) {
                out += decoded;
                i += 2;
                continue;
            }
        }
        out += inner[i];
    }
    return out;
}

bool definitionNumber(const QString& line, double& number) {
    QString text = line;
    const QChar point = systemDecimalPoint();
    text.replace('.', point).replace(',', point);
    bool ok = false;
    const double value = localeNumber(text, &ok);
    if (ok) number = value;
    return ok;
}

QString parameterSettingsWithoutSectionText(int index) {
    return QStringLiteral("Settings_par.ini was read but holds no [%1] section.\r\n\r\nUsing default "
                          "parameter settings")
        .arg(parSection(index));
}

QString parameterSettingsUnreadableText(const QString& why) {
    return QStringLiteral("Settings_par.ini cannot be read: %1\r\n\r\nUsing default parameter settings")
        .arg(why);
}

void applyDefaultDefinition(int index) {
    parameterRecord& r = parameterTable.at(size_t(index));
    r.name = QStringLiteral("name_") + QString::number(index);
    r.description.clear();
    applyDefaultNumbers(r);
}

void loadParameterSettings() {
    loadParameterSettings(programFolder());
}

QString damagedDefinitionsText(const QString& file, const QStringList& fields) {
    return QStringLiteral("%1: some channel definitions cannot be read; those channels take the default "
                          "scale (1), offset (0) and warning limit (9999).\r\n\r\n")
               .arg(QDir::toNativeSeparators(file)) +
           fields.join(QStringLiteral("\r\n"));
}

void loadParameterSettings(const QString& folder) {
    const QDir dir(folder);
    const QString parFile = dir.filePath(parameterSettingsFileName);
    // The number lines of a definition, from its third line on.
    static const struct {
        const char* name;
        double parameterRecord::*field;
    } numberLines[] = {{"scale", &parameterRecord::scale},
                       {"offset", &parameterRecord::offset},
                       {"warning", &parameterRecord::warning}};
    QStringList damaged; // every section or number line that cannot be used, for one message after the load
    for (int i = 0; i < definedChannelCount; ++i) {
        std::optional<QString> unreadable;
        const IniSectionInPlace section = readSectionInPlace(parFile, parSection(i), unreadable);
        if (section.status != iniSectionFound) {
            if (i < 20)
                Prompts::message(definitionsMissingText(section, i, unreadable), MsgButtons::OK,
                                 MsgIcon::None, programTitle);
            for (int j = i; j < definedChannelCount; ++j)
                applyDefaultDefinition(j);
            break;
        }
        parameterRecord& r = parameterTable[size_t(i)];
        const DefinitionLines d = definitionLines(section);
        // A definition whose numbers cannot all be used gives its channel the default numbers
        // (the raw value shown as it comes), never a scale of 0 that shows 0 whatever the ECU
        // sends; the name and description are kept, and the user is told.
        if (!d.complete) {
            applyDefaultDefinition(i);
            if (d.lines.size() > 0) r.name = definitionTextFromLine(d.lines[0]);
            if (d.lines.size() > 1) r.description = definitionTextFromLine(d.lines[1]);
            damaged << QStringLiteral(
                           "line %1 (%2): a definition has 5 lines (name, description, scale, offset, "
                           "warning), this one %3")
                           .arg(section.headerLine)
                           .arg(parSection(i))
                           .arg(d.filled);
            continue;
        }
        r.name = definitionTextFromLine(d.lines[0]);
        r.description = definitionTextFromLine(d.lines[1]);
        bool intact = true;
        for (qsizetype k = 2; k < definitionLineCount; ++k) {
            const QString& line = d.lines[k];
            const QString where = QStringLiteral("line %1 (%2, %3)")
                                      .arg(d.lineNumbers[k])
                                      .arg(parSection(i), QLatin1String(numberLines[k - 2].name));
            double number = 0;
            if (!definitionNumber(line, number)) {
                intact = false;
                damaged << (line.isEmpty()
                                ? where + QStringLiteral(" is empty")
                                : where + QStringLiteral(": \"%1\" is not a valid number").arg(line));
            } else if (k == 2 && number == 0) {
                intact = false;
                damaged << where +
                               QStringLiteral(": \"%1\" reads as 0, which shows every value as 0").arg(line);
            } else {
                r.*numberLines[k - 2].field = number;
            }
        }
        if (!intact) applyDefaultNumbers(r);
    }
    if (!damaged.isEmpty())
        Prompts::message(damagedDefinitionsText(parFile, damaged), MsgButtons::OK, MsgIcon::Exclamation,
                         programTitle);

    const QString injectorFile = dir.filePath(injectorSettingsFileName);
    readInjectorSize(injectorFile, QStringLiteral("OldInjector"), defaultOldInjectorSize, oldInjectorSize);
    readInjectorSize(injectorFile, QStringLiteral("NewInjector"), defaultNewInjectorSize, newInjectorSize);
}

QString saveParamDef(int16_t index) {
    return saveParamDef(index, programFolder());
}

QString saveParamDef(int16_t index, const QString& folder) {
    if (index < 0 || index >= parameterCount) return QString();
    const parameterRecord& r = parameterTable[size_t(index)];
    const QStringList lines = {definitionTextLine(r.name), definitionTextLine(r.description),
                               numberText(r.scale), numberText(r.offset), numberText(r.warning)};
    const QString path = QDir(folder).filePath(parameterSettingsFileName);
    QString why;
    const int16_t status = writeIniSection(path, parSection(index), lines, &why);
    if (status == iniWritten) return QString();
    if (status == iniTextNotHeld) return definitionNotHeldText(QDir::toNativeSeparators(path), why);
    return definitionNotSavedText(QDir::toNativeSeparators(path), why);
}

QString definitionNotHeldText(const QString& file, const QString& notHeld) {
    return QStringLiteral("Not saved: %1 is read as Windows-1252 text (it has no UTF-8 byte-order mark), "
                          "which has no %2. The channel keeps its earlier definition.")
        .arg(file, namedCharacters(notHeld));
}

QString definitionNotSavedText(const QString& file, const QString& reason) {
    return QStringLiteral(
               "Not saved: %1 could not be written (%2). The channel keeps its earlier definition.")
        .arg(file, reason);
}
