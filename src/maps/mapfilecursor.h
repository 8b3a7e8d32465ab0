#pragma once
// The map file's text as its reader takes it: the cursor that reads fields, numbers, the lines
// of a block and whole lines, and what kind of line a line is (a header the reader knows, a note,
// the parameter list's line).
#include "platform/errors.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>
#include <vector>

namespace mapfile {

ProgramError pastEndOfFile();

// A number as the file wrote it: its text, for messages, and its value.
struct FileNumber {
    QString text;
    double value = 0;
};

// A value of the file as the whole number it stands for. Every value the file holds (a raw
// cell, a breakpoint) is whole, and the program writes no fractions: one rounded would put in a
// map a value the file does not hold, so a fraction raises a type mismatch; beyond 32 bits,
// overflow.
int32_t wholeValue(double value);

// The parts of a header field, split at ";", each without the blanks around it: the reader
// takes blanks before and after a field alike.
QStringList headerParts(const QString& field);

// The map header's label, "#MAP" as the writer writes it, in any case and with blanks anywhere
// in it ("#map", "# MAP").
bool isMapLabel(const QString& label);

// The labels of the lines that may follow a map block (the map header too, cut short or not).
bool isKnownLabel(const QString& label);

// The parameter list's line, "PARAMS" as the writer writes it: a line that holds "PARAM" and is
// no note (a note's "PARAM" is the writer's of the note, not the file's).
bool isListStart(const QString& text);

// A line that begins with "#" but names no header the reader knows: a note someone wrote into
// the file, passed over wherever it stands.
bool isNote(const QString& text);

// A value of a block as a number; false when it is none.
bool blockNumber(const QString& text, double& value);

// One line of a map block: its line in the file (from 1) and its values as the file has them.
struct BlockLine {
    int fileLine = 0;
    QStringList values;
};

// The file's text read the three ways the loader takes it: fields (up to a comma or the line
// end, blanks before them skipped), numbers (whatever blanks, commas and line ends stand
// before them) and whole lines.
class MapFileCursor {
  public:
    explicit MapFileCursor(QStringList lines) : lines_(std::move(lines)) {}

    bool atEnd() const { return line_ >= lines_.size(); }
    // The line read next, from 1.
    int lineNumber() const { return int(line_) + 1; }
    // The lines of blocks passed over since the last call as no row of numbers (a note, a line
    // that holds no number), by their line in the file.
    std::vector<int> takePassedOver() { return std::exchange(passedOver_, {}); }

    // The next field: the text up to the next comma or the line's end, blanks before it skipped.
    QString field();

    // Passes over the line read next when the cursor stands at its start and it is a note (isNote),
    // whatever it holds (commas, ";", "PARAM"); true when it did.
    bool passNote();

    // The next number of a block as a whole number; a token that is no number or not whole is
    // passed over and raises a type mismatch, the end of the file raises past end, a number
    // beyond 32 bits overflow.
    int32_t number() { return wholeValue(fileNumber().value); }

    // Whether the block being read has no more numbers: the file has ended, or the next thing
    // to read is a header the reader knows (a map header, an axis line) or the parameter list's
    // line. Such a line belongs to what follows the block, however short the block. A note line
    // is passed over.
    bool blockEnded();

    // The next number as the file has it; errors as number's, but any number is taken. At the
    // block's end (blockEnded) nothing is read: a type mismatch, or past end at the file's end.
    FileNumber fileNumber();

    // The values from here to the block's end (blockEnded), one list for each line that holds
    // a number, as the file has them (the texts between blanks and commas); a line that holds
    // none is passed over. The cursor is left at the line that ends the block, or at the file's
    // end.
    std::vector<BlockLine> blockLines();

    // Passes over whatever values stand between a block's last cell and the line that ends the
    // block, so that the line is read for what it is; returns how many there were.
    int passOverRest();

    // The rest of the current line, whole.
    QString line();

  private:
    void nextLine() {
        ++line_;
        column_ = 0;
    }

    QStringList lines_;
    qsizetype line_ = 0;
    qsizetype column_ = 0;
    std::vector<int> passedOver_;
};

} // namespace mapfile
