#include "inifile.h"

#include "platform/errors.h"
#include "platform/textcodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

namespace {

QString bracketed(const QString& section) {
    QString name = section.trimmed();
    if (!name.startsWith('[')) name.prepend('[');
    if (!name.endsWith(']')) name.append(']');
    return name;
}

// A trimmed line as the section search sees it: comment lines count as empty.
QString searchLine(const QString& raw) {
    const QString line = raw.trimmed();
    return line.startsWith(';') ? QString() : line;
}

// Reader and writer recognise a header the same way: the trimmed line begins with the
// bracketed name, whatever the case, so "[Par3] ; scale" is section Par3.
bool isHeader(const QString& line, const QString& header) {
    return line.startsWith(header, Qt::CaseInsensitive);
}

// The body line as the section reader keeps it, or "" for a line it skips.
QString bodyLine(const QString& raw) {
    QString line = raw.trimmed();
    if (line.startsWith(';')) return QString();
    const qsizetype comment = line.indexOf(';');
    if (comment >= 0) line = line.left(comment).trimmed();
    if (line.startsWith('[')) return QString();
    return line;
}

constexpr int errPathFileAccess = 75;

} // namespace

namespace {
// The section's body lines; with blanksInPlace, its blank lines too up to the last line that is
// not empty.
IniSectionInPlace readSection(const QString& file, const QString& section, bool blanksInPlace) {
    IniSectionInPlace read;
    const QString path = file.trimmed();
    const QString header = bracketed(section);
    if (!QFileInfo::exists(path)) {
        read.status = iniFileMissing;
        return read;
    }
    const TextReadResult text = readAnsiLines(path);
    if (!text.ok) throw ProgramError(text.errorNumber, text.error);
    const QStringList& lines = text.lines;

    qsizetype at = 0;
    while (at < lines.size() && !isHeader(searchLine(lines[at]), header))
        ++at;
    // Not found, or found as the last line: nothing follows the header.
    if (at + 1 >= lines.size()) {
        read.status = iniSectionMissing;
        return read;
    }
    read.status = iniSectionFound;
    read.headerLine = int(at) + 1;

    qsizetype kept = 0; // lines up to the last one that is not empty
    for (qsizetype i = at + 1; i < lines.size(); ++i) {
        if (lines[i].trimmed().startsWith('[')) break;
        const QString line = bodyLine(lines[i]);
        const bool blank = lines[i].trimmed().isEmpty();
        if (line.isEmpty() && !(blanksInPlace && blank)) continue;
        read.lines.append(line);
        read.lineNumbers.append(int(i) + 1);
        if (!line.isEmpty()) kept = read.lines.size();
    }
    read.lines.resize(kept);
    read.lineNumbers.resize(kept);
    return read;
}
} // namespace

QStringList readIniSection(const QString& file, const QString& section, int16_t& status,
                           QList<int>* lineNumbers) {
    if (lineNumbers) lineNumbers->clear();
    IniSectionInPlace read = readSection(file, section, false);
    status = read.status;
    if (lineNumbers) *lineNumbers = read.lineNumbers;
    if (read.status != iniSectionFound) return {QString()};
    return read.lines;
}

IniSectionInPlace readIniSectionInPlace(const QString& file, const QString& section) {
    return readSection(file, section, true);
}

int16_t writeIniSection(const QString& file, const QString& section, const QStringList& lines) {
    const QString path = file.trimmed();
    const QString header = bracketed(section);
    if (lines.isEmpty()) return iniNoLines;

    QStringList old;
    // A file the user's editor saved as UTF-8 behind its mark is written back so: no character
    // of its other sections is lost.
    TextEncoding encoding = TextEncoding::Ansi;
    if (QFileInfo::exists(path)) {
        const TextReadResult text = readAnsiLines(path);
        if (!text.ok) return iniCannotOpen;
        old = text.lines;
        encoding = text.encoding;
    }

    QStringList out;
    bool copying = true;
    bool written = false;
    for (const QString& raw : old) {
        const QString line = raw.trimmed();
        if (isHeader(searchLine(line), header)) {
            // The header line stays as it was (a comment on it included); the old body goes.
            out.append(line);
            out.append(lines);
            copying = false;
            written = true;
            continue;
        }
        if (!copying && line.startsWith('[')) {
            copying = true;
            out.append(QString());
        }
        if (copying) out.append(line);
    }
    if (!written) {
        out.append(QString());
        out.append(header);
        out.append(lines);
    }

    QSaveFile target(path);
    // Unbuffered, so a failing write is seen by write() itself; a buffered QSaveFile can lose
    // a failure of its final flush and still put the short file in place.
    if (!target.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return iniCannotOpen;
    QString text;
    for (const QString& line : out)
        text += line + QStringLiteral("\r\n");
    const QByteArray bytes = encodeFile(text, encoding);
    if (target.write(bytes) != bytes.size() || !target.commit()) return iniCopyFailed;
    return iniWritten;
}

QString tempFilePath() {
    const QDir temp(QDir::tempPath());
    QString path;
    do {
        path = temp.filePath(QStringLiteral("rad%1.tmp")
                                 .arg(QRandomGenerator::global()->generate() & 0xFFFFF, 5, 16, QChar('0')));
    } while (QFileInfo::exists(path));
    return path;
}

void deleteFileForced(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) return;
    QFile f(path);
    f.setPermissions(f.permissions() | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    if (!f.remove()) throw ProgramError(errPathFileAccess, f.errorString());
}
