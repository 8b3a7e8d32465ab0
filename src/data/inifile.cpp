#include "inifile.h"

#include "platform/errors.h"
#include "platform/textcodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <algorithm>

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

namespace {
// One line of a file as its bytes: its text and its line end (empty for a last line without one).
struct RawLine {
    QByteArray text;
    QByteArray end;
};

QList<RawLine> rawLines(const QByteArray& bytes) {
    QList<RawLine> lines;
    const char* chars = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    while (start < n) {
        const qsizetype end = findLineEnd(chars, n, start);
        const qsizetype endLength = end == n ? 0 : lineEndLength(chars, n, end);
        lines.append({bytes.mid(start, end - start), bytes.mid(end, endLength)});
        start = end + endLength;
    }
    return lines;
}

// The line without the blanks and tabs around it. Only these: the line's other bytes (a no-break
// space that a UTF-8 character's last byte reads as in Windows-1252, say) are part of its text.
QByteArray withoutBlanks(const QByteArray& line) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    qsizetype first = 0, last = line.size();
    while (first < last && blank(line[first]))
        ++first;
    while (last > first && blank(line[last - 1]))
        --last;
    return line.mid(first, last - first);
}

void say(QString* error, const QString& text) {
    if (error) *error = text;
}

// The file's bytes with the section's body replaced by lines, or the section appended when the
// file lacks it. The other sections are kept as the bytes they are, their blanks and tabs around
// them trimmed: whatever the file's encoding (UTF-8 without its mark reads as Windows-1252), no
// character of them changes, and the file keeps its mark and its line ends.
QByteArray withSection(const QByteArray& old, const QString& header, const QStringList& lines) {
    const TextEncoding encoding = textEncodingOf(old);
    const QByteArray mark = markOf(encoding);
    const QList<RawLine> oldLines = rawLines(old.mid(mark.size()));
    // Lines the writer adds end as the file's first line does (CRLF in a file without one).
    QByteArray lineEnd = QByteArrayLiteral("\r\n");
    for (const RawLine& raw : oldLines)
        if (!raw.end.isEmpty()) {
            lineEnd = raw.end;
            break;
        }

    QByteArray out = mark;
    bool endsItsLine = true; // what out holds ends with a line end
    auto put = [&](const QByteArray& text, const QByteArray& end) {
        out += text + end;
        endsItsLine = !end.isEmpty();
    };
    auto putSection = [&] {
        for (const QString& line : lines)
            put(encodeIn(line, encoding), lineEnd);
    };
    bool copying = true;
    bool written = false;
    for (const RawLine& raw : oldLines) {
        const QByteArray kept = withoutBlanks(raw.text);
        const QString line = decodeIn(kept, encoding).trimmed();
        if (isHeader(searchLine(line), header)) {
            // The header line stays as it was (a comment on it included); the old body goes.
            put(kept, raw.end.isEmpty() ? lineEnd : raw.end);
            putSection();
            copying = false;
            written = true;
            continue;
        }
        if (!copying && line.startsWith('[')) {
            copying = true;
            put(QByteArray(), lineEnd);
        }
        if (copying) put(kept, raw.end);
    }
    if (!written) {
        if (!endsItsLine) out += lineEnd;
        put(QByteArray(), lineEnd);
        put(encodeIn(header, encoding), lineEnd);
        putSection();
    }
    return out;
}
} // namespace

int16_t writeIniSection(const QString& file, const QString& section, const QStringList& lines,
                        QString* error) {
    return writeIniSections(file, {{section, lines}}, error);
}

int16_t writeIniSections(const QString& file, const QList<IniSectionLines>& sections, QString* error) {
    const QString path = file.trimmed();
    if (sections.isEmpty() || std::any_of(sections.begin(), sections.end(),
                                          [](const IniSectionLines& s) { return s.lines.isEmpty(); }))
        return iniNoLines;

    QByteArray old;
    if (QFileInfo::exists(path)) {
        QFile f(path);
        QString why;
        int number = 0;
        if (!openForReading(f, &why, &number)) {
            say(error, why);
            return iniCannotOpen;
        }
        old = f.readAll();
        if (f.error() != QFileDevice::NoError) {
            readError(f, &why, &number);
            say(error, why);
            return iniCannotOpen;
        }
    }
    // What was given goes into the file as it is, or not at all.
    QStringList given;
    for (const IniSectionLines& s : sections)
        given << bracketed(s.section) << s.lines;
    if (const QString notHeld = charactersNotHeld(given.join(QLatin1Char('\n')), textEncodingOf(old));
        !notHeld.isEmpty()) {
        say(error, notHeld);
        return iniTextNotHeld;
    }
    QByteArray out = old;
    for (const IniSectionLines& s : sections)
        out = withSection(out, bracketed(s.section), s.lines);

    QSaveFile target(path);
    // Unbuffered, so a failing write is seen by write() itself; a buffered QSaveFile can lose
    // a failure of its final flush and still put the short file in place.
    if (!target.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        say(error, target.errorString());
        return iniCannotOpen;
    }
    if (target.write(out) != out.size() || !target.commit()) {
        say(error, target.errorString());
        return iniCopyFailed;
    }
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
