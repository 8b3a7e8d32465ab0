#include "srecordcheck.h"

#include <QFile>

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Address bytes of a record type the bootloader takes; 0 for S4 and anything else.
int addressBytes(char type) {
    switch (type) {
    case '0':
    case '1':
    case '5':
    case '9':
        return 2;
    case '2':
    case '6':
    case '8':
        return 3;
    case '3':
    case '7':
        return 4;
    default:
        return 0;
    }
}

SRecordFault checkLine(const QByteArray& line) {
    if (line.isEmpty()) return SRecordFault::blankLine;
    if (line.size() < 2 || line[0] != 'S' || line[1] < '0' || line[1] > '9') return SRecordFault::notARecord;
    const int width = addressBytes(line[1]);
    if (width == 0) return SRecordFault::unknownType;
    const QByteArrayView hex = QByteArrayView(line).sliced(2);
    for (char c : hex)
        if (hexValue(c) < 0) return SRecordFault::notHex;
    if (hex.size() % 2 != 0) return SRecordFault::oddDigits;
    const qsizetype bytes = hex.size() / 2;
    if (bytes == 0) return SRecordFault::tooShort;
    unsigned sum = 0;
    for (qsizetype i = 0; i < bytes; ++i)
        sum += static_cast<unsigned>(hexValue(hex[2 * i]) * 16 + hexValue(hex[2 * i + 1]));
    const int count = hexValue(hex[0]) * 16 + hexValue(hex[1]);
    if (count != bytes - 1) return SRecordFault::countMismatch;
    if (count < width + 1) return SRecordFault::tooShort;
    // The checksum byte makes the sum of count, address, data and itself 0xFF.
    if ((sum & 0xFF) != 0xFF) return SRecordFault::checksum;
    return SRecordFault::none;
}

// S7, S8 and S9 end a file (with the start address of 4, 3 or 2 bytes).
bool isEndRecord(const QByteArray& line) {
    return line.size() >= 2 && line[0] == 'S' && (line[1] == '7' || line[1] == '8' || line[1] == '9');
}

// A bad line that is the start of a record cut off: "S", a type digit, then hex digits, fewer
// than its count byte asks for (or too few to hold the count byte).
bool looksCut(const QByteArray& line) {
    if (line.isEmpty() || line[0] != 'S') return false;
    if (line.size() == 1) return true;
    if (line[1] < '0' || line[1] > '9') return false;
    const QByteArrayView hex = QByteArrayView(line).sliced(2);
    for (char c : hex)
        if (hexValue(c) < 0) return false;
    if (hex.size() < 2) return true;
    const int count = hexValue(hex[0]) * 16 + hexValue(hex[1]);
    return hex.size() < 2 * (count + 1);
}

// Where the file's end records stand: exactly one, as its last line, or the fault.
void checkEndRecords(SRecordCheck& result) {
    int end = 0; // the line of the first end record, from 1
    for (int i = 0; i < result.lineCount(); ++i) {
        if (!isEndRecord(result.lines[i])) continue;
        if (end != 0) {
            result.fault = SRecordFault::secondEnd;
            result.badLine = i + 1;
            return;
        }
        end = i + 1;
    }
    if (end == 0) {
        result.fault = SRecordFault::noEndRecord;
    } else if (end != result.lineCount()) {
        result.fault = SRecordFault::endNotLast;
        result.badLine = end;
    }
}

// Whether the data records agree with the count records and there is data at all. A count record
// gives the number of data records before it, modulo its field's width: S5 holds 16 bits, S6 24.
void checkDataCount(SRecordCheck& result) {
    quint32 data = 0;
    for (int i = 0; i < result.lineCount(); ++i) {
        const QByteArray& line = result.lines[i];
        const char type = line[1];
        if (type == '1' || type == '2' || type == '3') {
            ++data;
        } else if (type == '5' || type == '6') {
            const int width = addressBytes(type);
            const quint32 count = line.mid(4, 2 * width).toUInt(nullptr, 16);
            const quint32 mask = (1u << (8 * width)) - 1;
            if (count != (data & mask)) {
                result.fault = SRecordFault::dataCount;
                result.badLine = i + 1;
                return;
            }
        }
    }
    if (data == 0) {
        result.fault = SRecordFault::noData;
        result.badLine = result.lineCount();
    }
}

} // namespace

SRecordCheck checkSRecords(const QByteArray& text) {
    SRecordCheck result;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        const QByteArray line = text.mid(start, end - start);
        start = end + 1;
        if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
        const SRecordFault fault = checkLine(line);
        if (fault != SRecordFault::none) {
            // The last line broken off mid-record is a file cut short, whatever it lacks.
            const bool last = start >= text.size();
            result.fault = last && looksCut(line) ? SRecordFault::lastLineCut : fault;
            result.badLine = static_cast<int>(result.lines.size()) + 1;
            result.lines.clear();
            return result;
        }
        result.lines.append(line);
    }
    if (result.lines.isEmpty()) {
        result.fault = SRecordFault::noRecords;
        return result;
    }
    checkEndRecords(result);
    if (result.good()) checkDataCount(result);
    if (!result.good()) result.lines.clear();
    return result;
}

SRecordCheck checkSRecordFile(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray text = file.readAll();
        if (file.error() == QFileDevice::NoError) return checkSRecords(text);
    }
    SRecordCheck result;
    result.fault = SRecordFault::unreadable;
    return result;
}

QString sRecordFaultText(SRecordFault fault) {
    switch (fault) {
    case SRecordFault::none:
        return QStringLiteral("good");
    case SRecordFault::unreadable:
        return QStringLiteral("the file cannot be read");
    case SRecordFault::noRecords:
        return QStringLiteral("the file holds no S-record");
    case SRecordFault::blankLine:
        return QStringLiteral("blank line");
    case SRecordFault::notARecord:
        return QStringLiteral("not an S-record");
    case SRecordFault::unknownType:
        return QStringLiteral("record type not taken by the device");
    case SRecordFault::notHex:
        return QStringLiteral("not a hex digit");
    case SRecordFault::oddDigits:
        return QStringLiteral("odd number of hex digits");
    case SRecordFault::countMismatch:
        return QStringLiteral("count does not match the line");
    case SRecordFault::tooShort:
        return QStringLiteral("too short for its address and checksum");
    case SRecordFault::checksum:
        return QStringLiteral("checksum does not match");
    case SRecordFault::noEndRecord:
        return QStringLiteral("no end record (S7, S8 or S9)");
    case SRecordFault::lastLineCut:
        return QStringLiteral("the last line is not a whole record, the file may be cut short");
    case SRecordFault::endNotLast:
        return QStringLiteral("end record (S7, S8 or S9) before the last record");
    case SRecordFault::secondEnd:
        return QStringLiteral("more than one end record (S7, S8 or S9)");
    case SRecordFault::dataCount:
        return QStringLiteral("count record (S5, S6) does not match the data records before it, lines may be "
                              "missing");
    case SRecordFault::noData:
        return QStringLiteral("no data record (S1, S2 or S3) before the end record");
    }
    return QString();
}
