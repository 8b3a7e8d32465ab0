#pragma once
// The EEPROM image file: a plain copy of the ECU's parameter EEPROM as the last backup read it,
// one line per offset: "offset;value;descriptor" (the descriptor keeps its own ";"s). The
// writer appends the set entries of eeBackupImage to "ECU_EE_yymmdd_hhmm.EEP" in the program's
// folder; the line reader below is what the upload uses to turn each line back into a write.
#include "globals.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// Offsets from this one up are not sent by an upload (they are the program's own entries).
inline constexpr int eepromUploadLimit = 40000;

// "ECU_EE_" + date "yymmdd" + "_hhmm" + ".EEP", for the given moment.
QString ecuEEFileName(const QDateTime& when);

// One line of the file for an entry: index, value text and descriptor joined by ";". Whole
// numbers in decimal digits, fractions with the system's decimal separator, texts as they stand.
QString eepromFileLine(int index, const eeImageEntry& entry);

// Writes every entry of eeBackupImage whose value has been set (an empty text counts as set), in
// ascending index order, to the end of the file named by the clock's current minute in the
// program's folder; a second save within the same minute adds its lines after the first's.
// The file is rewritten through a temporary file, so a failure never damages what it held
// before. A failure shows "Error saveECUEEData: " + description + number. True when the file
// was written.
bool saveECUEEData();

// What an upload does with one line of an image file.
enum class EEPROMLineAction {
    Send, // write `value` at `offset` as a word
    Skip, // offset 40000 or above: not sent, the upload goes on
    End,  // an empty line: nothing to send, the upload ends here quietly
    Bad,  // the upload stops here; `problem` says why
};

struct EEPROMFileLine {
    int lineNumber = 0; // counted from 1
    QString text;       // the line as read, without its line end
    QStringList fields; // the line split at every ";"
    EEPROMLineAction action = EEPROMLineAction::Bad;
    int16_t offset = 0;    // Send: field 0 as a whole number
    QString value;         // field 1, the text handed to the write ("" when missing)
    QString descriptor;    // fields 2 and on, joined again by ";" ("" when none)
    double offsetLead = 0; // the number field 0 begins with
    double valueLead = 0;  // the number field 1 begins with
    QString problem;       // Bad: why the line cannot be sent
    // A line of two characters or fewer ends the upload after it has been handled.
    bool endsUpload = false;

    // Send: "Sending EEPROM data to ECU: " + offsetLead + " " + valueLead, as numbers are written.
    QString sendingCaption() const;
    // Bad: "EEPROM upload stopped at line N: " + problem.
    QString stoppedCaption() const;
};

// Reads one line the way the upload takes it apart. Field 0 must be a number in the system's
// format; from 40000 up the line is skipped (even without a value field); below that it must be
// a whole offset from 0 to 32767 and a value field must follow. Never throws.
EEPROMFileLine parseEEPROMFileLine(const QString& line, int lineNumber = 0);

struct EEPROMFileRead {
    bool ok = false; // the file could be read
    QString error;   // description when !ok
    int errorNumber = 0;
    std::vector<EEPROMFileLine> lines; // in file order, up to and including the line that ends the upload
};
// Reads an image file and takes its lines apart up to the one that ends an upload (a bad line,
// an empty line, a line of two characters or fewer) or the end of the file. Never throws.
EEPROMFileRead readEEPROMFile(const QString& path);
