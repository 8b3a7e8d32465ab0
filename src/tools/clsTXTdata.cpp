#include "clsTXTdata.h"

#include "basic/numbers.h"
#include "data/globals.h"
#include "platform/errors.h"
#include "platform/eventlog.h"
#include "platform/locale.h"
#include "platform/textcodec.h"

#include <QByteArrayView>
#include <QFile>
#include <algorithm>
#include <optional>

namespace {

// Row 0: the names of columns 0 to 24; columns 25 to 30 have none.
constexpr const char* columnNames[] = {
    "Time",     "RPM",       "Twater", "Tair",   "Voltage", "MAP",   "Throttle",   "Lambda", "InjTime",
    "idlePID1", "BoostPID2", "K-type", "IgnAdv", "T1",      "T2",    "T3",         "T4",     "V1",
    "V2",       "V3",        "V4",     "Accel",  "Kartta",  "Debug", "updatespeed"};
constexpr int32_t namedColumns = int32_t(std::size(columnNames));

constexpr int32_t rpmColumn = 1;
constexpr int32_t mapColumn = 5;
constexpr int32_t speedColumn = 24;
// Fields a line may have: one for each of columns 0 to 30.
constexpr int maxFields = clsTXTdata::lastColumn + 1;

// The logger writes each row as 28 cells of exactly ten characters with nothing between them.
// Such a line is cut at its cells, so a value that fills its cell stays in its column.
constexpr qsizetype writerCell = 10;
constexpr qsizetype writerLine = 28 * writerCell;

// The same-second count of a row whose previous second held a single row.
constexpr double singleRowSecond = 15;

constexpr qsizetype readPiece = qsizetype(1) << 20;
// What a load reserves for the file's bytes at most before it sees them: about one full log.
constexpr qsizetype reserveAtMost = qsizetype(32) << 20;

// A whole-number argument of TData: a text counts by its leading number.
// Gives back the room of a vector when it is more than an eighth of what it holds.
template <class V> void trimRoom(V& v) {
    if (v.capacity() - v.size() > v.size() / 8) v.shrink_to_fit();
}

int32_t wholeArgument(const Value& v) {
    return toInt32(v.isText() ? leadingNumber(v.text()) : v.toDouble());
}

// A field as a message shows it: a binary file's control characters would end up raw in the
// window's caption, so each character that cannot be printed reads as its code ("\x01"); the
// printable text stays as it is. At most 40 characters are shown.
QString lineText(QByteArrayView bytes) {
    constexpr qsizetype shown = 40;
    const QString text = decodeAnsi(bytes.toByteArray());
    QString out;
    qsizetype count = 0;
    for (const QChar c : text) {
        if (count == shown) return out + QStringLiteral("...");
        out += c.isPrint() ? QString(c)
                           : QStringLiteral("\\x") +
                                 QString::number(c.unicode(), 16).rightJustified(2, '0').toUpper();
        ++count;
    }
    return out;
}

} // namespace

// Reads a file in pieces into the store's bytes and hands out one line at a time. Lines end
// at CR, LF or CRLF; a last line without a line end is a line, an empty piece after the last
// line end is none.
class clsTXTdata::LineReader {
  public:
    LineReader(QFile& file, QByteArray& bytes) : file_(file), bytes_(bytes) {
        // One more byte than the file has, so that the read that finds its end needs no room.
        bytes_.reserve(std::min<qsizetype>(file.size() + 1, reserveAtMost));
    }

    // The next line as its place [begin, end) in the bytes; false at the end of the file, on a
    // failed read and at a line longer than longestLine.
    bool next(qsizetype* begin, qsizetype* end) {
        qsizetype scan = next_;
        for (;;) {
            const char* data = bytes_.constData();
            const qsizetype size = bytes_.size();
            const qsizetype stop = findLineEnd(data, size, scan);
            // A CR at the end of what is read may be the first half of a CRLF.
            const bool ended = stop < size && (atEnd_ || stop + 1 < size || data[stop] == '\n');
            if (stop - next_ > longestLine) {
                tooLong_ = true;
                return false;
            }
            if (ended) {
                *begin = next_;
                *end = stop;
                next_ = stop + lineEndLength(data, size, stop);
                return true;
            }
            if (atEnd_) {
                if (failed_ || next_ == size) return false;
                *begin = next_;
                *end = size;
                next_ = size;
                return true;
            }
            readMore();
            scan = stop;
        }
    }

    bool failed() const { return failed_; }
    bool tooLong() const { return tooLong_; }

  private:
    // Reads the next piece straight into the bytes, within the room reserved while there is any.
    void readMore() {
        const qsizetype size = bytes_.size();
        const qsizetype room = bytes_.capacity() - size;
        const qsizetype piece = room > 0 ? std::min(room, readPiece) : readPiece;
        bytes_.resize(size + piece);
        const qint64 got = file_.read(bytes_.data() + size, piece);
        bytes_.resize(size + std::max<qint64>(got, 0));
        if (got > 0) return;
        atEnd_ = true;
        failed_ = got < 0 || file_.error() != QFileDevice::NoError;
    }

    QFile& file_;
    QByteArray& bytes_;
    qsizetype next_ = 0;
    bool atEnd_ = false;
    bool failed_ = false;
    bool tooLong_ = false;
};

clsTXTdata::Cell clsTXTdata::cell(int32_t item, int32_t point) const {
    checkSubscript(item, lastColumn);
    checkSubscript(point, lastRow);
    Cell c;
    if (point == 0) {
        if (item >= namedColumns) {
            c.kind = Kind::Nothing;
        } else {
            c.kind = Kind::Text;
            c.text = columnNames[item];
            c.length = qsizetype(std::char_traits<char>::length(c.text));
        }
        return c;
    }
    if (point > ItemCount()) return c;
    const Row& row = rows_[size_t(point - 1)];
    if (item == rpmColumn || item == mapColumn || item == speedColumn) {
        c.kind = Kind::Number;
        c.number = item == rpmColumn ? row.rpm : item == mapColumn ? row.map : row.sameSecond;
        return c;
    }
    return fileCell(row, item);
}

clsTXTdata::Cell clsTXTdata::fileCell(const Row& row, int32_t c) const {
    Cell out;
    if (c < row.fieldCount) {
        const QByteArrayView f = field(row, c);
        out.kind = Kind::Text;
        out.text = f.data();
        out.length = f.size();
    }
    return out;
}

QByteArrayView clsTXTdata::field(const Row& row, int c) const {
    const char* line = bytes_.constData() + row.line;
    if (!row.cells) {
        const Field& f = fields_[row.firstField + size_t(c)];
        return QByteArrayView(line + f.begin, f.length);
    }
    qsizetype from = c * writerCell, to = from + writerCell;
    while (from < to && line[from] == ' ')
        ++from;
    while (to > from && line[to - 1] == ' ')
        --to;
    return QByteArrayView(line + from, to - from);
}

QString clsTXTdata::TData(int32_t item, int32_t point) const {
    const Cell c = cell(item, point);
    switch (c.kind) {
    case Kind::Nothing:
        return QString();
    case Kind::Zero:
        return QStringLiteral("0");
    case Kind::Number:
        return numberText(c.number);
    case Kind::Text:
        break;
    }
    return decodeAnsi(QByteArray::fromRawData(c.text, c.length));
}

QString clsTXTdata::TData(const Value& item, const Value& point) const {
    return TData(wholeArgument(item), wholeArgument(point));
}

Value clsTXTdata::cellValue(int32_t item, int32_t point) const {
    const Cell c = cell(item, point);
    switch (c.kind) {
    case Kind::Nothing:
        return Value();
    case Kind::Zero:
        return Value(0);
    case Kind::Number:
        return Value(c.number);
    case Kind::Text:
        break;
    }
    return Value(decodeAnsi(QByteArray::fromRawData(c.text, c.length)));
}

double clsTXTdata::cellNumber(int32_t item, int32_t point) const {
    return numberOf(cell(item, point));
}

double clsTXTdata::numberOf(const Cell& c) {
    if (c.kind == Kind::Number) return c.number;
    if (c.kind != Kind::Text) return 0;
    const QString text = decodeAnsi(QByteArray::fromRawData(c.text, c.length));
    bool ok = false;
    const double value = localeNumber(text, &ok);
    if (ok) return value;
    // A damaged or foreign row must not stop the replay: it gives what its text starts with,
    // read with the system's decimal separator as the logger wrote it (a value cut inside its
    // exponent keeps its digits).
    try {
        return leadingNumber(QString(text).replace(systemDecimalPoint(), QLatin1Char('.')));
    } catch (const ProgramError&) {
        return 0;
    }
}

double clsTXTdata::getSimSpeed() const {
    return cellNumber(speedColumn, currentSimPlace_);
}

bool clsTXTdata::getNextSimDataPacket() {
    const int32_t p = currentSimPlace_;
    parameterTable[0].value = 10 * cellNumber(rpmColumn, p);
    parameterTable[4].value = cellNumber(mapColumn, p) / 100;
    for (int32_t c = 2; c < speedColumn; ++c)
        if (c != mapColumn) parameterTable[size_t(c - 1)].value = cellNumber(c, p);
    // Column 24 holds the replay's pace; the 5 V supply is the line's own field.
    parameterTable[size_t(speedColumn - 1)].value =
        p <= ItemCount() ? numberOf(fileCell(rows_[size_t(p - 1)], speedColumn)) : 0;
    if (p + 1 <= ItemCount()) {
        currentSimPlace_ = p + 1;
        return true;
    }
    currentSimPlace_ = 1;
    return false;
}

void clsTXTdata::LoadFromFile(const QString& file) {
    bytes_.clear();
    rows_.clear();
    fields_.clear();
    lastLoad_ = LoadOutcome();

    QFile f(file);
    int number = 0;
    if (openForReading(f, &lastLoad_.reason, &number)) {
        rows_.reserve(size_t(std::min<qint64>(lastRow, f.size() / (writerLine + 2) + 1)));
        LineReader lines(f, bytes_);
        loadRows(lines);
    } else {
        lastLoad_.end = LoadOutcome::End::NotOpened;
    }

    // Only the bytes of the loaded rows' fields are kept: a logger's line whole, since its cells
    // are found by their places in it.
    qsizetype keep = 0;
    if (!rows_.empty()) {
        const Row& last = rows_.back();
        keep = last.line;
        if (last.cells) {
            keep += writerLine;
        } else if (last.fieldCount > 0) {
            const Field& f = fields_[last.firstField + last.fieldCount - 1u];
            keep += f.begin + f.length;
        }
    }
    bytes_.truncate(keep);
    // Giving back a little room would cost a copy of the whole log.
    if (bytes_.capacity() - keep > keep / 16) bytes_.squeeze();
    trimRoom(rows_);
    trimRoom(fields_);
}

void clsTXTdata::loadRows(LineReader& lines) {
    auto stop = [&](LoadOutcome::End end, qint64 line, const QString& reason) {
        lastLoad_.end = end;
        lastLoad_.line = line;
        lastLoad_.reason = reason;
    };
    // Column 0 of a row: its first field's text, or nothing (the cell holds 0) for an empty line.
    auto timeOf = [&](const Row& row) -> std::optional<QByteArrayView> {
        if (row.fieldCount == 0) return std::nullopt;
        return field(row, 0);
    };
    double sameSecond = 0, lastSecond = 0;

    qsizetype begin = 0, end = 0;
    while (lines.next(&begin, &end)) {
        const qint64 lineNumber = qint64(rows_.size()) + 1;
        if (rows_.size() == size_t(lastRow))
            return stop(
                LoadOutcome::End::Cut, lineNumber,
                QStringLiteral("The log has more than %1 rows: only the first %1 were loaded.").arg(lastRow));

        Row row;
        row.line = begin;
        row.firstField = uint32_t(fields_.size());
        const char* text = bytes_.constData() + begin;
        const qsizetype length = end - begin;
        if (length == writerLine) {
            row.cells = true;
            row.fieldCount = uint8_t(writerLine / writerCell);
        } else {
            // Runs of blanks separate the fields; any other character, a tab too, is field text.
            qsizetype at = 0;
            while (at < length) {
                if (text[at] == ' ') {
                    ++at;
                    continue;
                }
                if (row.fieldCount == maxFields) {
                    fields_.resize(row.firstField);
                    return stop(LoadOutcome::End::Stopped, lineNumber,
                                QStringLiteral("Line %1 has more than %2 fields: the log was loaded up to "
                                               "the line before it.")
                                    .arg(lineNumber)
                                    .arg(maxFields));
                }
                const qsizetype from = at;
                while (at < length && text[at] != ' ')
                    ++at;
                fields_.push_back(Field{uint32_t(from), uint32_t(at - from)});
                ++row.fieldCount;
            }
        }

        // How many rows a second the log had: the larger of the rows so far in this second
        // after its first, and the further rows of the previous second.
        // The first row is compared with the time column's name.
        const std::optional<QByteArrayView> previousTime =
            rows_.empty() ? QByteArrayView(columnNames[0]) : timeOf(rows_.back());
        if (timeOf(row) == previousTime) {
            sameSecond += 1;
        } else {
            if (sameSecond == 0) sameSecond = singleRowSecond;
            lastSecond = sameSecond;
            sameSecond = 0;
        }
        row.sameSecond = sameSecond > lastSecond ? sameSecond : lastSecond;

        for (const int32_t column : {rpmColumn, mapColumn}) {
            double value = 0;
            if (column < row.fieldCount) {
                const QByteArrayView cell = field(row, column);
                try {
                    value = parseLocaleNumber(decodeAnsi(cell.toByteArray()));
                } catch (const ProgramError&) {
                    fields_.resize(row.firstField);
                    return stop(LoadOutcome::End::Stopped, lineNumber,
                                QStringLiteral("Line %1: column %2 \"%3\" is not a number: the log was "
                                               "loaded up to the line before it.")
                                    .arg(lineNumber)
                                    .arg(column)
                                    .arg(lineText(cell)));
                }
            }
            (column == rpmColumn ? row.rpm : row.map) = column == rpmColumn ? value / 10 : value * 100;
        }

        rows_.push_back(row);
    }

    if (lines.tooLong())
        stop(LoadOutcome::End::Stopped, qint64(rows_.size()) + 1,
             QStringLiteral(
                 "Line %1 is longer than %2 characters: the log was loaded up to the line before it.")
                 .arg(rows_.size() + 1)
                 .arg(longestLine));
    else if (lines.failed())
        stop(LoadOutcome::End::Stopped, qint64(rows_.size()) + 1,
             QStringLiteral("The file could not be read past line %1.").arg(rows_.size()));
}

trendArray clsTXTdata::Data() const {
    trendArray copy = newTrendArray(lastColumn, lastRow);
    for (int32_t c = 0; c <= lastColumn; ++c)
        for (int32_t r = 0; r <= lastRow; ++r)
            copy[size_t(c)].set(r, cellValue(c, r));
    return copy;
}

void clsTXTdata::getTrendData(trendArray& target, bool withLimits, int16_t indx, int32_t fromIndex) const {
    if (withLimits) {
        target = Data();
        return;
    }
    try {
        for (int32_t r = 0; r <= 400; ++r) {
            const Value v = cellValue(fromIndex, r);
            checkSubscript(indx, qint64(target.size()) - 1);
            target[size_t(indx)].set(r, v);
        }
    } catch (const std::exception& e) {
        writeEventLog(QStringLiteral("error getTrendData:") + errorDescription(e));
    }
}
