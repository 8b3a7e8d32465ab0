/*
 * Loads and saves the car settings as plain lines of text, and picks their path from the registry
 * or the program's folder.
 */
#include "carfile.h"

#include "data/globals.h"
#include "data/regstrings.h"
#include "platform/programfolder.h"

namespace {
constexpr int errInputPastEnd = 62;
const QString carFileValueName = QStringLiteral("CarFile");
} // namespace

CarFileRead readCarFile(const QString& path) {
    CarFileRead out;
    const TextReadResult r = readAnsiLines(path);
    if (!r.ok) {
        out.error = r.error;
        out.errorNumber = r.errorNumber;
        return out;
    }
    // mid() cuts a longer list and returns a shorter one whole, so nine lines stay nine and get
    // error 62 below.
    out.lines = r.lines.mid(0, carFileLineCount);
    if (out.lines.size() < carFileLineCount) {
        out.error = QStringLiteral("Input past end of file");
        out.errorNumber = errInputPastEnd;
    }
    return out;
}

TextWriteResult writeCarFile(const QString& path, const QStringList& lines) {
    return writeAnsiLinesAtomic(path, lines);
}

QString defaultCarFilePath() {
    return programFile(QStringLiteral("RitmoAbarth.par"));
}

QString storedCarFilePath() {
    return getRegString(regSettingsKey(), carFileValueName).toText();
}

void storeCarFilePath(const QString& path) {
    saveRegString(regSettingsKey(), carFileValueName, path);
}

// The registry is read on each call, so a newly stored path counts at once; the default is
// returned without being stored.
QString carFilePath() {
    const QString path = storedCarFilePath();
    return path.isEmpty() ? defaultCarFilePath() : path;
}
