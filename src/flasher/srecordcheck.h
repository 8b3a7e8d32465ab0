#pragma once
// Checks a firmware file before the flasher sends it: every line must be a Motorola S-record
// the device's bootloader takes (S0-S3 or S5-S9 in hex pairs, a count byte that matches the
// line, the type's address width and the checksum), and the file must hold exactly one end record
// (S7, S8 or S9), as its last line: a file cut at a line's end is not taken for a whole one, and
// two files joined into one are not sent half (the device ends programming at the first end
// record). A file that lost data lines is not sent with a hole in it: every count record (S5,
// S6) must give the number of data records (S1, S2, S3) before it, and a file must hold data.
// The check only reads: what is sent is the file's own lines, unchanged.
#include <QByteArray>
#include <QList>
#include <QString>

enum class SRecordFault {
    none,
    unreadable,    // the file cannot be read
    noRecords,     // the file holds no line at all
    blankLine,     // an empty line
    notARecord,    // the line does not start with "S" and a type digit
    unknownType,   // S4: a type the bootloader does not take
    notHex,        // a character that is no hex digit
    oddDigits,     // hex digits that do not pair up
    countMismatch, // the count byte is not the number of bytes after it
    tooShort,      // too short for its type's address and the checksum
    checksum,      // the checksum is not the ones' complement of the sum's low byte
    noEndRecord,   // every line is a whole record, but none is an end record (S7, S8, S9)
    lastLineCut,   // the last line holds fewer digits than its count says: the file may be cut short
    endNotLast,    // records follow the one end record (badLine: the end record)
    secondEnd,     // more than one end record (badLine: the second)
    dataCount,     // a count record (S5, S6) that is not the number of data records before it
    noData,        // no data record (S1, S2, S3) at all (badLine: the end record)
};

struct SRecordCheck {
    SRecordFault fault = SRecordFault::none;
    int badLine = 0;         // the first bad line (from 1); 0 when the file is good or no line is to blame
    QList<QByteArray> lines; // when good: the lines to send, without their line ends

    bool good() const { return fault == SRecordFault::none; }
    int lineCount() const { return static_cast<int>(lines.size()); }
};

// Lines end at LF, CR or CRLF; the last line needs no end.
SRecordCheck checkSRecords(const QByteArray& text);
SRecordCheck checkSRecordFile(const QString& path);

// The fault in a few words, for the user ("checksum does not match").
QString sRecordFaultText(SRecordFault fault);
