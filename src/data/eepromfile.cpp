/*
 * Saves the backup image as lines of offset, value and descriptor, and reads such files back for
 * upload. Saving gathers the lines already in the file, adds one for each entry that is set and
 * replaces the file in one step. Reading turns each line into a record whose action says whether
 * to send it, skip it or stop, and ends at the first line that stops the upload. Errors in a line
 * are kept in its record, while file errors go to the user when saving and into the result when
 * reading.
 */
#include "eepromfile.h"

#include "basic/datetext.h"
#include "basic/numbers.h"
#include "fileerror.h"
#include "platform/clock.h"
#include "platform/programfolder.h"
#include "platform/textcodec.h"

#include <QFileInfo>
#include <exception>

// The name goes down to the minute, so a second save within that minute adds its lines after those
// of the first.
QString ecuEEFileName(const QDateTime& when) {
    return QStringLiteral("ECU_EE_") + fileStamp(when, QStringLiteral("yyMMdd_HHmm")) +
           QStringLiteral(".EEP");
}

QString eepromFileLine(int index, const eeImageEntry& entry) {
    return QString::number(index) + ';' + entry.value.toText() + ';' + entry.descriptor;
}

bool saveECUEEData() {
    static const QString operation = QStringLiteral("saveECUEEData");
    // The moment is taken once, so a save that runs across a minute boundary stays in one file.
    const QString path = programFile(ecuEEFileName(currentDateTime()));
    try {
        // The file is opened for appending; it is rebuilt whole through a temporary file so
        // that a failure part-way leaves the earlier lines as they were, in their encoding.
        QStringList lines;
        TextEncoding encoding = TextEncoding::Ansi;
        if (QFileInfo::exists(path)) {
            const TextReadResult existing = readAnsiLines(path);
            // Returning here keeps a file that cannot be read from being replaced by one holding
            // only the new lines.
            if (!existing.ok) {
                showFileError(operation, existing.error, existing.errorNumber);
                return false;
            }
            lines = existing.lines;
            encoding = existing.encoding;
        }
        for (int i = 0; i < eeImageSize; ++i) {
            const eeImageEntry& entry = eeBackupImage[i];
            // Unset entries leave gaps, which do no harm because each line carries its own index.
            if (!entry.value.isEmpty()) lines.append(eepromFileLine(i, entry));
        }
        const TextWriteResult written = writeAnsiLinesAtomic(path, lines, encoding);
        if (!written.ok) showFileError(operation, written.error, written.errorNumber);
        return written.ok;
    } catch (const std::exception& e) {
        showFileError(operation, errorDescription(e), errorNumber(e));
    }
    return false;
}

QString EEPROMFileLine::sendingCaption() const {
    return QStringLiteral("Sending EEPROM data to ECU: ") + numberText(offsetLead) + ' ' +
           numberText(valueLead);
}

QString EEPROMFileLine::stoppedCaption() const {
    return QStringLiteral("EEPROM upload stopped at line ") + QString::number(lineNumber) +
           QStringLiteral(": ") + problem;
}

EEPROMFileLine parseEEPROMFileLine(const QString& line, int lineNumber) {
    EEPROMFileLine r;
    r.lineNumber = lineNumber;
    r.text = line;
    r.fields = line.split(';');
    // Set apart from the action: a line of one or two characters is still parsed, and
    // readEEPROMFile stops after it.
    r.endsUpload = line.size() <= 2;
    if (r.fields.size() > 1) r.value = r.fields[1];
    // Only the first two separators count, so "5;1;a;b" keeps "a;b" as its descriptor.
    if (r.fields.size() > 2) r.descriptor = r.fields.mid(2).join(';');
    // Must come before the offset is read, since an empty text is not a number and would make the
    // line Bad.
    if (line.isEmpty()) {
        // A blank line (typically one after the last entry) has nothing to send.
        r.action = EEPROMLineAction::End;
        return r;
    }
    const auto bad = [&r](const char* problem) {
        r.action = EEPROMLineAction::Bad;
        r.problem = QString::fromLatin1(problem);
        return r;
    };
    bool isNumber = false;
    // The whole field must be a number in the system's format, whereas offsetLead below takes the
    // leading part with "." as decimal point: with "," as separator, "1,5" gives 1.5 here and 1
    // there.
    const double offset = localeNumber(r.fields[0], &isNumber);
    if (!isNumber) return bad("the offset is not a number");
    try {
        r.offsetLead = leadingNumber(r.fields[0]);
    } catch (const std::exception&) {
        return bad("the offset is too large");
    }
    // Tested before the value, so a line at or above the limit is skipped even when its value is
    // absent or too large.
    if (offset >= eepromUploadLimit) {
        r.action = EEPROMLineAction::Skip;
        return r;
    }
    if (r.fields.size() < 2) return bad("no value after the offset");
    try {
        // Less strict than the offset: "12abc" gives 12 and an empty field 0; only an overflow
        // makes the line Bad.
        r.valueLead = leadingNumber(r.fields[1]);
    } catch (const std::exception&) {
        return bad("the value is too large");
    }
    // The write takes a 16-bit offset; a negative one would address the top of the EEPROM.
    const double whole = roundHalfEven(offset);
    // The rounded offset is tested, so -0.4 passes as 0 and -0.6 is refused as -1; the cast below
    // relies on this range.
    if (whole < 0 || whole > 32767) return bad("the offset is outside 0 to 32767");
    r.offset = static_cast<int16_t>(whole);
    r.action = EEPROMLineAction::Send;
    return r;
}

EEPROMFileRead readEEPROMFile(const QString& path) {
    EEPROMFileRead r;
    const TextReadResult read = readAnsiLines(path);
    if (!read.ok) {
        r.error = read.error;
        r.errorNumber = read.errorNumber;
        return r;
    }
    // Says only that the file was read; a Bad line still leaves it true and shows as the last
    // record.
    r.ok = true;
    for (qsizetype i = 0; i < read.lines.size(); ++i) {
        EEPROMFileLine line = parseEEPROMFileLine(read.lines[i], int(i) + 1);
        const bool last =
            line.endsUpload || line.action == EEPROMLineAction::Bad || line.action == EEPROMLineAction::End;
        // The line that ends the reading is stored too, so a caller can see why it stopped; lines
        // after it are not parsed.
        r.lines.push_back(std::move(line));
        if (last) break;
    }
    return r;
}
