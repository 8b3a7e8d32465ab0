/*
 * Cuts a map file's lines into fields, number tokens, block rows and whole lines, and tells
 * headers, notes and the list's line from data. The reads share one position, a line index and a
 * column, and the cursor tests what kind of line it has only at column 0, so a line already begun
 * counts as data. Number and row reads go through blockEnded first, which leaves the position on a
 * value or on the line that ends the block. Lines it skips as notes, and rows without a number,
 * gather in passedOver_ until takePassedOver empties it.
 */
#include "mapfilecursor.h"

#include "basic/numbers.h"
#include "mapfileformat.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace mapfile {

namespace {

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// What stands between two values of a map row.
bool isSeparator(QChar c) {
    return isBlank(c) || c == QLatin1Char(',');
}

// The label of a line as the header reader takes it: its first field's first part.
QString labelOf(const QString& text) {
    return headerParts(text.section(QLatin1Char(','), 0, 0)).constFirst();
}

// A line that begins a part of the file a block does not hold: a header the reader knows or the
// parameter list's line, blanks before it or not.
bool endsBlock(const QString& text) {
    const QString start = text.trimmed();
    return isListStart(start) || (start.startsWith(QLatin1Char('#')) && isKnownLabel(labelOf(start)));
}

// One number is enough: "x 12" is a row, "x y" is not. The value itself is only scratch space.
bool holdsANumber(const QStringList& values) {
    double value = 0;
    return std::any_of(values.begin(), values.end(),
                       [&](const QString& text) { return blockNumber(text, value); });
}

} // namespace

ProgramError pastEndOfFile() {
    return ProgramError(62, QStringLiteral("Input past end of file"));
}

// 3.0 gives 3 and 2.5 raises the mismatch; an infinity or NaN skips the fraction test and is left
// to toInt32.
int32_t wholeValue(double value) {
    if (std::isfinite(value) && value != std::floor(value)) throw typeMismatchError();
    return toInt32(value);
}

// An empty field still gives one empty part, so callers may take the first part unchecked.
QStringList headerParts(const QString& field) {
    QStringList parts = field.split(QLatin1Char(';'));
    for (QString& part : parts)
        part = part.trimmed();
    return parts;
}

bool isMapLabel(const QString& label) {
    QString squeezed = label;
    squeezed.remove(QLatin1Char(' ')).remove(QLatin1Char('\t'));
    return squeezed.compare(mapLabel, Qt::CaseInsensitive) == 0;
}

// Apart from the map label the match is exact in case, so "#sectorx" is a note and does not end a
// block.
bool isKnownLabel(const QString& label) {
    if (isMapLabel(label)) return true;
    static const QStringList known = {QStringLiteral("#HWrev"),
                                      QStringLiteral("#SWtype"),
                                      QStringLiteral("#SECTORX"),
                                      QStringLiteral("#SECTORY"),
                                      notReadWholeLabel,
                                      rpmAxisOfLabel,
                                      loadAxisOfLabel};
    return known.contains(label);
}

bool isListStart(const QString& text) {
    const QString start = text.trimmed();
    return !start.startsWith(QLatin1Char('#')) && start.contains(QLatin1String("PARAM"));
}

bool isNote(const QString& text) {
    const QString start = text.trimmed();
    return start.startsWith(QLatin1Char('#')) && !endsBlock(start);
}

// The C locale keeps "." the decimal point whatever the user's settings; value is overwritten even
// on failure.
bool blockNumber(const QString& text, double& value) {
    bool ok = false;
    value = QLocale::c().toDouble(text, &ok);
    return ok;
}

// "a, b" gives "a", then "b" and the next line. After a trailing comma the cursor stays on the
// line, so "a," gives "a" and then an empty field.
QString MapFileCursor::field() {
    if (atEnd()) throw pastEndOfFile();
    const QString& text = lines_[line_];
    while (column_ < text.size() && isBlank(text[column_]))
        ++column_;
    const qsizetype comma = text.indexOf(QLatin1Char(','), column_);
    if (comma >= 0) {
        const QString f = text.mid(column_, comma - column_);
        column_ = comma + 1;
        return f;
    }
    const QString f = text.mid(column_);
    nextLine();
    return f;
}

bool MapFileCursor::passNote() {
    if (atEnd() || column_ != 0 || !isNote(lines_[line_])) return false;
    nextLine();
    return true;
}

bool MapFileCursor::blockEnded() {
    for (; !atEnd(); nextLine()) {
        const QString& text = lines_[line_];
        if (column_ == 0 && endsBlock(text)) return true;
        if (column_ == 0 && isNote(text)) {
            passedOver_.push_back(lineNumber());
            continue;
        }
        // Moves the column off 0, so the tests for headers and notes must come before it. A line
        // of blanks and commas alone falls through to the next one and is not recorded.
        while (column_ < text.size() && isSeparator(text[column_]))
            ++column_;
        if (column_ < text.size()) return false;
    }
    return true;
}

FileNumber MapFileCursor::fileNumber() {
    if (blockEnded()) throw atEnd() ? pastEndOfFile() : typeMismatchError();
    // Taken after blockEnded, which may have moved to another line.
    const QString& text = lines_[line_];
    const qsizetype start = column_;
    while (column_ < text.size() && !isSeparator(text[column_]))
        ++column_;
    FileNumber n{text.mid(start, column_ - start)};
    bool ok = false;
    n.value = QLocale::c().toDouble(n.text, &ok);
    // The column is already behind the token here, so a caller that goes on after the error does
    // not meet it again.
    if (!ok) throw typeMismatchError();
    return n;
}

std::vector<BlockLine> MapFileCursor::blockLines() {
    std::vector<BlockLine> lines;
    while (!blockEnded()) {
        const QString& text = lines_[line_];
        BlockLine line{lineNumber(), {}};
        while (column_ < text.size()) {
            if (isSeparator(text[column_])) {
                ++column_;
                continue;
            }
            const qsizetype start = column_;
            while (column_ < text.size() && !isSeparator(text[column_]))
                ++column_;
            line.values << text.mid(start, column_ - start);
        }
        if (holdsANumber(line.values))
            lines.push_back(std::move(line));
        else
            passedOver_.push_back(line.fileLine);
        nextLine();
    }
    return lines;
}

// Counts the texts of rows that hold a number, so "5 x" adds 2; a line without one adds nothing.
int MapFileCursor::passOverRest() {
    int count = 0;
    for (const BlockLine& line : blockLines())
        count += int(line.values.size());
    return count;
}

QString MapFileCursor::line() {
    if (atEnd()) throw pastEndOfFile();
    const QString rest = lines_[line_].mid(column_);
    nextLine();
    return rest;
}

} // namespace mapfile
