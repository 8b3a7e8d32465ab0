#pragma once
// The program's text files are Windows-1252 ("ANSI"). Lines are written with CRLF; CR, CRLF
// and LF are all accepted on reading.
#include <QByteArray>
#include <QString>
#include <QStringList>

QString decodeAnsi(const QByteArray& bytes);
// Characters that Windows-1252 cannot hold become "?".
QByteArray encodeAnsi(const QString& text);

// Splits text at CR, LF or CRLF. A last line without a line end is kept; an empty last
// piece after the final line end is not a line.
QStringList splitTextLines(const QString& text);

struct TextReadResult {
    bool ok = false;
    QStringList lines;
    QString error; // description when !ok
    int errorNumber = 0;
};
TextReadResult readAnsiLines(const QString& path);

struct TextWriteResult {
    bool ok = false;
    QString error;
    int errorNumber = 0;
};
// Writes each line followed by CRLF, through a temporary file renamed over the target, so a
// failure part-way never destroys an existing file of the same name.
TextWriteResult writeAnsiLinesAtomic(const QString& path, const QStringList& lines);
// Appends text (already holding its own CRLFs) to a file, creating it when missing.
TextWriteResult appendAnsiText(const QString& path, const QString& text);
