#pragma once
// The program's text files are Windows-1252 ("ANSI"); one a user's editor saved as UTF-8 behind
// a byte-order mark is read so, and rewritten so. Lines are written with CRLF; CR, CRLF and LF
// are all accepted on reading.
#include <QByteArray>
#include <QString>
#include <QStringList>

QString decodeAnsi(const QByteArray& bytes);
// Characters that Windows-1252 cannot hold become "?".
QByteArray encodeAnsi(const QString& text);

// How a file's bytes hold its text: Windows-1252, or UTF-8 behind the byte-order mark that an
// editor saves before a text it saved as UTF-8. A file the program rewrites keeps its encoding,
// so that no character of it is lost.
enum class TextEncoding { Ansi, Utf8WithMark };
TextEncoding textEncodingOf(const QByteArray& bytes);
// The text of a file's bytes, in the encoding they are in (the mark is no part of it).
QString decodeAnsiFile(const QByteArray& bytes);
// A file's bytes holding text in the encoding, the mark included.
QByteArray encodeFile(const QString& text, TextEncoding encoding);
// The mark a file of the encoding begins with ("" for Windows-1252).
QByteArray markOf(TextEncoding encoding);
// Text and bytes in the encoding, without the mark: for a writer that keeps a file's lines as
// their bytes and decodes or encodes only the lines it looks at or adds.
QString decodeIn(const QByteArray& bytes, TextEncoding encoding);
QByteArray encodeIn(const QString& text, TextEncoding encoding);
// The characters of text that the encoding cannot hold (in Windows-1252 those encodeAnsi turns
// into "?"), each once, in the order they first stand; "" when it holds them all. A writer that
// must not change what it was given checks this first.
QString charactersNotHeld(const QString& text, TextEncoding encoding);
// The characters of notHeld as a refusal names them, each with its code point:
// "\"λ\" (U+03BB), \"Δ\" (U+0394)".
QString namedCharacters(const QString& notHeld);

// Splits text at CR, LF or CRLF. A last line without a line end is kept; an empty last
// piece after the final line end is not a line.
QStringList splitTextLines(const QString& text);

// The first line end (CR or LF) in text[from, size), or size when there is none. A CR directly
// followed by LF ends its line together with it: lineEndLength gives 2 there, else 1.
template <class Char> qsizetype findLineEnd(const Char* text, qsizetype size, qsizetype from) {
    for (qsizetype i = from; i < size; ++i)
        if (text[i] == Char('\r') || text[i] == Char('\n')) return i;
    return size;
}
template <class Char> qsizetype lineEndLength(const Char* text, qsizetype size, qsizetype end) {
    return text[end] == Char('\r') && end + 1 < size && text[end + 1] == Char('\n') ? 2 : 1;
}

struct TextReadResult {
    bool ok = false;
    QStringList lines;
    TextEncoding encoding = TextEncoding::Ansi;
    QString error; // description when !ok
    int errorNumber = 0;
};
// The file's lines (decodeAnsiFile).
TextReadResult readAnsiLines(const QString& path);

class QFile;
// Opens a file for reading; when it cannot be opened, false with the description and number the
// program reports for it.
bool openForReading(QFile& file, QString* error, int* errorNumber);
// The description and number of a read that failed on an open file.
void readError(const QFile& file, QString* error, int* errorNumber);

struct TextWriteResult {
    bool ok = false;
    QString error;
    int errorNumber = 0;
    // Bytes of a failed append that stay in the file: 0 unless the file could not be cut back
    // to its size before the append (one that may only grow, or one another writer appended
    // to meanwhile).
    qint64 leftInFile = 0;
};
// Writes each line followed by CRLF in the encoding, through a temporary file renamed over the
// target, so a failure part-way never destroys an existing file of the same name.
TextWriteResult writeAnsiLinesAtomic(const QString& path, const QStringList& lines,
                                     TextEncoding encoding = TextEncoding::Ansi);
// Appends text (already holding its own CRLFs) to a file, creating it when missing. A failure
// part-way (a full disk) leaves the file as it was before, wherever it can be cut back and still
// ends with just this append's bytes; what another writer appended meanwhile is never cut away.
TextWriteResult appendAnsiText(const QString& path, const QString& text);
