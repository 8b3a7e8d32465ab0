#include "textcodec.h"

#include <QFile>
#include <QSaveFile>
#include <array>

namespace {
// 0x80..0x9F of Windows-1252; 0 marks the five undefined positions (read as the same code point).
constexpr std::array<char16_t, 32> high = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                           0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// File errors carry the numbers the program has always shown for them.
constexpr int errFileNotFound = 53;
constexpr int errPermission = 70;
constexpr int errPathAccess = 75;
constexpr int errDeviceIO = 57;

int numberFor(QFileDevice::FileError e) {
    switch (e) {
    case QFileDevice::OpenError:
        return errFileNotFound;
    case QFileDevice::PermissionsError:
        return errPermission;
    case QFileDevice::WriteError:
    case QFileDevice::ReadError:
    case QFileDevice::ResourceError:
        return errDeviceIO;
    default:
        return errPathAccess;
    }
}
} // namespace

QString decodeAnsi(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b <= 0x9F && high[b - 0x80] != 0)
            out.append(QChar(high[b - 0x80]));
        else
            out.append(QChar(b));
    }
    return out;
}

QByteArray encodeAnsi(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(static_cast<char>(u));
            continue;
        }
        char mapped = '?';
        for (size_t i = 0; i < high.size(); ++i) {
            if (high[i] == u) {
                mapped = static_cast<char>(0x80 + i);
                break;
            }
        }
        // The undefined positions read back as their own code points; keep them round-tripping.
        if (mapped == '?' && u >= 0x80 && u <= 0x9F && high[u - 0x80] == 0) mapped = static_cast<char>(u);
        out.append(mapped);
    }
    return out;
}

namespace {
constexpr QByteArrayView byteOrderMark("\xEF\xBB\xBF");
}

TextEncoding textEncodingOf(const QByteArray& bytes) {
    return bytes.startsWith(byteOrderMark) ? TextEncoding::Utf8WithMark : TextEncoding::Ansi;
}

QString decodeAnsiFile(const QByteArray& bytes) {
    const TextEncoding encoding = textEncodingOf(bytes);
    return decodeIn(bytes.mid(markOf(encoding).size()), encoding);
}

QByteArray encodeFile(const QString& text, TextEncoding encoding) {
    return markOf(encoding) + encodeIn(text, encoding);
}

QByteArray markOf(TextEncoding encoding) {
    return encoding == TextEncoding::Utf8WithMark ? byteOrderMark.toByteArray() : QByteArray();
}

QString decodeIn(const QByteArray& bytes, TextEncoding encoding) {
    return encoding == TextEncoding::Utf8WithMark ? QString::fromUtf8(bytes) : decodeAnsi(bytes);
}

QByteArray encodeIn(const QString& text, TextEncoding encoding) {
    return encoding == TextEncoding::Utf8WithMark ? text.toUtf8() : encodeAnsi(text);
}

QString charactersNotHeld(const QString& text, TextEncoding encoding) {
    QString notHeld;
    if (encoding == TextEncoding::Utf8WithMark) return notHeld;
    for (const char32_t code : text.toUcs4()) {
        const QString character = QString::fromUcs4(&code, 1);
        if (decodeAnsi(encodeAnsi(character)) != character && !notHeld.contains(character))
            notHeld += character;
    }
    return notHeld;
}

QString namedCharacters(const QString& notHeld) {
    QStringList named;
    for (const char32_t code : notHeld.toUcs4())
        named << QStringLiteral("\"%1\" (U+%2)")
                     .arg(QString::fromUcs4(&code, 1),
                          QString::number(uint(code), 16).toUpper().rightJustified(4, QLatin1Char('0')));
    return named.join(QStringLiteral(", "));
}

QStringList splitTextLines(const QString& text) {
    QStringList lines;
    const QChar* chars = text.constData();
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start < n) {
        const qsizetype end = findLineEnd(chars, n, start);
        lines.append(text.mid(start, end - start));
        if (end == n) break;
        start = end + lineEndLength(chars, n, end);
    }
    return lines;
}

bool openForReading(QFile& file, QString* error, int* errorNumber) {
    if (!file.exists()) {
        *error = QStringLiteral("File not found");
        *errorNumber = errFileNotFound;
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        readError(file, error, errorNumber);
        return false;
    }
    return true;
}

void readError(const QFile& file, QString* error, int* errorNumber) {
    *error = file.errorString();
    *errorNumber = numberFor(file.error());
}

TextReadResult readAnsiLines(const QString& path) {
    TextReadResult r;
    QFile f(path);
    if (!openForReading(f, &r.error, &r.errorNumber)) return r;
    const QByteArray bytes = f.readAll();
    r.encoding = textEncodingOf(bytes);
    r.lines = splitTextLines(decodeAnsiFile(bytes));
    r.ok = f.error() == QFileDevice::NoError;
    if (!r.ok) readError(f, &r.error, &r.errorNumber);
    return r;
}

TextWriteResult writeAnsiLinesAtomic(const QString& path, const QStringList& lines, TextEncoding encoding) {
    TextWriteResult r;
    QSaveFile f(path);
    // Unbuffered: a buffered save file can report success after its final flush failed and
    // rename a cut-short file over the original.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        r.error = f.errorString();
        r.errorNumber = numberFor(f.error());
        return r;
    }
    QString text;
    for (const QString& l : lines)
        text += l + QStringLiteral("\r\n");
    const QByteArray bytes = encodeFile(text, encoding);
    if (f.write(bytes) != bytes.size() || !f.commit()) {
        r.error = f.errorString();
        r.errorNumber = numberFor(f.error());
        return r;
    }
    r.ok = true;
    return r;
}

namespace {
// Whether the file open as `appending` is `before` bytes followed by exactly `appended`.
bool endsWithAppended(const QFile& appending, const QString& path, qint64 before,
                      const QByteArray& appended) {
    if (appending.size() != before + appended.size()) return false;
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.seek(before) && f.read(appended.size() + 1) == appended;
}
} // namespace

TextWriteResult appendAnsiText(const QString& path, const QString& text) {
    TextWriteResult r;
    QFile f(path);
    // Unbuffered: what a write reports is what reached the file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        r.error = f.errorString();
        r.errorNumber = numberFor(f.error());
        return r;
    }
    const qint64 before = f.size();
    const QByteArray bytes = encodeAnsi(text);
    qint64 written = 0;
    // A write cut short (the disk filled up) reports how far it got; the next one says why.
    while (written < bytes.size()) {
        const qint64 n = f.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) break;
        written += n;
    }
    if (written == bytes.size()) {
        r.ok = true;
        return r;
    }
    r.error = f.errorString();
    r.errorNumber = numberFor(f.error());
    if (written == 0) return r;
    // The file is cut back to what it held before, so that it keeps no torn line and the caller
    // may write the same text again without repeating any of it; but only while it ends with
    // exactly what this append wrote. Another writer may have appended meanwhile (the day's
    // message log is shared by every instance of the program): cutting back then would destroy
    // its lines, so the file is left as it is, this append's bytes in it.
    if (!endsWithAppended(f, path, before, bytes.left(written)) || !f.resize(before)) r.leftInFile = written;
    return r;
}
