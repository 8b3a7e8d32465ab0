#pragma once
// The program's text files are Windows-1252 ("ANSI"). Lines are written with CRLF; CR, CRLF
// and LF are all accepted on reading.
#include <QByteArray>
#include <QString>
#include <QStringList>

QString decodeAnsi(const QByteArray& bytes);
// The text of a file's bytes: Windows-1252, unless they begin with a UTF-8 byte-order mark, which
// an editor saves before a text it saved as UTF-8: then the text after the mark is read as UTF-8.
QString decodeAnsiFile(const QByteArray& bytes);
// Characters that Windows-1252 cannot hold become "?".
QByteArray encodeAnsi(const QString& text);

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
// Writes each line followed by CRLF, through a temporary file renamed over the target, so a
// failure part-way never destroys an existing file of the same name.
TextWriteResult writeAnsiLinesAtomic(const QString& path, const QStringList& lines);
// Appends text (already holding its own CRLFs) to a file, creating it when missing. A failure
// part-way (a full disk) leaves the file as it was before, wherever it can be cut back and still
// ends with just this append's bytes; what another writer appended meanwhile is never cut away.
TextWriteResult appendAnsiText(const QString& path, const QString& text);
