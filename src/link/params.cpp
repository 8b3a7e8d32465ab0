#include "params.h"

#include "basic/numbers.h"
#include "binding.h"
#include "bytes.h"
#include "compacket.h"
#include "data/globals.h"
#include "data/legacyhook.h"
#include "host.h"
#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/pacer.h"
#include "platform/textcodec.h"
#include "protocol.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <utility>

std::vector<clsEEdata> pendingEEReads;

namespace {

// The head of both EEPROM requests: offset and size, low byte first.
std::vector<uint8_t> eeRequestHead(int16_t offset, int32_t size) {
    std::vector<uint8_t> payload;
    append16(payload, static_cast<uint16_t>(offset), ByteOrder::littleEndian);
    append16(payload, static_cast<uint16_t>(size), ByteOrder::littleEndian);
    return payload;
}

double timeOfDayFraction() {
    return currentDateTime().time().msecsSinceStartOfDay() / 86400000.0;
}

// The number a control's text or a plain value stands for; "." and "," are both accepted.
double localNumber(const QString& text) {
    return parseLocaleNumber(toLocalDecimal(text));
}

// True for the types that hold a whole number of their steps.
bool holdsWholeNumbers(int16_t type) {
    return type == parByte || type == parWord || type == parInt || type == parLong || type == parLongAlt;
}

// The whole number of steps a typed number stands for, counted with the decimal step (the tag
// as written, 0.001 and not the single nearest to it: over ten million steps that single's own
// error adds up to more than half a step). A typed number that is no whole number of steps is
// refused: the ECU would be sent the nearest whole number and hold another value than the one
// typed. Decimal fractions are not exact in binary: within a millionth of a step counts as equal.
// Whether the count fits the parameter is its encoding's check.
double wholeSteps(double typed, double step) {
    const double count = typed / step;
    if (!std::isfinite(count)) throw overflowError();
    const double steps = roundHalfEven(count);
    const double slack = 1e-6 + std::abs(count) * 4 * std::numeric_limits<double>::epsilon();
    if (!(std::abs(count - steps) <= slack)) throw notAWholeStepError(step);
    return steps;
}

// Numeric value of a taken value: numbers as they are, texts read with either separator.
double numberOf(const Value& value) {
    if (value.isText()) return localNumber(value.text());
    return value.toDouble();
}

// The whole text of a user property, for widgets of kinds the binding does not know.
Value userPropertyValue(const QWidget* control) {
    const QMetaProperty p = control->metaObject()->userProperty();
    if (!p.isValid()) return Value(QString());
    return Value(p.read(control).toString());
}

} // namespace

int32_t readSizeOf(int16_t type, int16_t maxLen) {
    switch (type) {
    case parByte:
        return 1;
    case parWord:
    case parInt:
        return 2;
    case parLong:
    case parLongAlt:
    case parSingle:
        return 4;
    case parText:
        return maxLen;
    default:
        return 0;
    }
}

void readParam(int16_t offset, QWidget* control, int16_t type, int, int16_t maxLen) {
    clsEEdata entry;
    entry.obj = control;
    // The user's edit of the control ends this read: a late answer must not replace it.
    trackUserEdits(control);
    // From here on a failing step is skipped; the caller never sees an error.
    skipOnError([&] {
        if (control) setControlBackColor(control, waitingColor);
    });
    // What the control shows is the parameter's value only once this read is answered: should
    // it go unanswered, a write must not send an older value over the one the ECU holds now.
    setControlKnown(control, false);
    skipOnError([&] {
        if (control) entry.descriptor = controlDescriptor(control);
    });
    entry.offset = offset;
    entry.parType = type;
    entry.size = readSizeOf(type, maxLen);
    entry.timestamp = timeOfDayFraction();
    entry.Req_timestamp = linkHost() ? linkHost()->eeTime() : 0;
    entry.ReqCount = 3;
    pendingEEReads.push_back(entry);
    skipOnError([&] { sendParamRead(offset, entry.size); });
    sleepMs(5);
}

ProgramError notAWholeStepError(double step) {
    return ProgramError(notAWholeStepNumber,
                        QStringLiteral("not a whole number of steps of ") + numberText(step));
}

std::vector<uint8_t> encodeParamValue(const Value& value, int16_t type, int16_t maxLen) {
    std::vector<uint8_t> out;
    switch (type) {
    case parByte:
        out.push_back(toByte(numberOf(value)));
        break;
    case parWord: {
        // Values that do not fit a word are refused like the other whole-number types instead
        // of being cut to their low 16 bits; negative words keep their two's complement form.
        const double r = roundHalfEven(numberOf(value));
        if (!(r >= -32768 && r <= 65535)) throw overflowError();
        append16(out, lowWord(static_cast<qint64>(r)), ByteOrder::bigEndian);
        break;
    }
    case parInt:
        append16(out, static_cast<uint16_t>(toInt16(numberOf(value))), ByteOrder::bigEndian);
        break;
    case parLong:
    case parLongAlt:
        append32(out, static_cast<uint32_t>(toInt32(numberOf(value))), ByteOrder::bigEndian);
        break;
    case parSingle:
        appendSingle(out, toSingle(numberOf(value)), ByteOrder::bigEndian);
        break;
    case parText: {
        const QByteArray bytes = encodeAnsi(value.toText());
        const qsizetype n = std::max<qsizetype>(0, std::min<qsizetype>({maxLen, 99, bytes.size()}));
        out.assign(bytes.begin(), bytes.begin() + n);
        out.push_back(0);
        break;
    }
    default:
        break;
    }
    return out;
}

void sendParamRead(int16_t offset, int32_t size) {
    sendComPacket(reqParamRead, eeRequestHead(offset, size), 4);
}

void sendParamBytes(int16_t offset, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> payload = eeRequestHead(offset, static_cast<int32_t>(bytes.size()));
    payload.insert(payload.end(), bytes.begin(), bytes.end());
    sendComPacket(reqParamWrite, payload, static_cast<int>(payload.size()));
}

std::optional<Value> controlWriteValue(const QWidget* control, int16_t type, Value* taken) {
    if (!control) throw ProgramError(91, QStringLiteral("Object variable or With block variable not set"));
    const QString kind = controlTypeName(control);
    Value value;
    bool send = true;
    if (kind == QLatin1String("TextBox")) {
        const QString text = static_cast<const QLineEdit*>(control)->text();
        value = Value(text);
        if (text.isEmpty()) {
            send = false;
        } else {
            // The tag is read for a text too: a tag that is no number refuses it all the same.
            const QString tag = controlTag(control);
            const double scale = tag.isEmpty() ? 1.0 : double(parseLocaleSingle(toLocalDecimal(tag)));
            if (type != parText) {
                const double typed = localNumber(text);
                value = Value(checkedDivide(typed, scale));
                if (holdsWholeNumbers(type))
                    value = Value(wholeSteps(typed, tag.isEmpty() ? 1.0 : localNumber(tag)));
            }
        }
    } else if (kind == QLatin1String("ComboBox")) {
        // Text typed over the entry chooses none: the list writes nothing then.
        const int index = listIndex(static_cast<const QComboBox*>(control));
        value = Value(index);
        send = index != -1;
    } else if (kind == QLatin1String("Label")) {
        const QString caption = static_cast<const QLabel*>(control)->text();
        value = Value(caption);
        send = !caption.isEmpty();
    } else if (kind == QLatin1String("CheckBox")) {
        value = Value(static_cast<const QCheckBox*>(control)->checkState() == Qt::Checked ? 1 : 0);
    } else {
        value = Value(numberOf(userPropertyValue(control)));
    }
    if (taken) *taken = value;
    if (!send) return std::nullopt;
    return value;
}

Value writeParam(int16_t offset, QWidget* control, int16_t type, int spare, int16_t maxLen) {
    if (!control) throw ProgramError(91, QStringLiteral("Object variable or With block variable not set"));
    if (controlTypeName(control).isEmpty())
        return writeParam(offset, userPropertyValue(control), type, spare, maxLen);
    Value taken;
    if (const std::optional<Value> value = controlWriteValue(control, type, &taken))
        sendParamWriteOf(offset, encodeParamValue(*value, type, maxLen), type, control);
    return taken;
}

Value writeParam(int16_t offset, const Value& value, int16_t type, int, int16_t maxLen) {
    // A plain value is always a number, kept in double precision (whole numbers above 2^24
    // survive unchanged). It names no control, so no entry of the image is known to be its
    // parameter: nothing is filed.
    const Value taken(numberOf(value));
    sendParamBytes(offset, encodeParamValue(taken, type, maxLen));
    return taken;
}

void retryPendingEEReads(int32_t eeTime) {
    for (size_t i = 0; i < pendingEEReads.size();) {
        clsEEdata& entry = pendingEEReads[i];
        if (!entry.obj) {
            // Its window is gone: nobody waits for the answer any more.
            pendingEEReads.erase(pendingEEReads.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (entry.Req_timestamp < eeTime - 1) {
            entry.ReqCount -= 1;
            if (entry.ReqCount <= 0) {
                pendingEEReads.erase(pendingEEReads.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            // A failing send leaves the entry to the next tick, like an unanswered one.
            skipOnError([&] { sendParamRead(entry.offset, entry.size); });
        }
        ++i;
    }
}

namespace {

// The value of a msgParamValue decoded by a read's type; false for a type that carries none.
// Raises an index error when the message lacks bytes the type needs.
bool decodeParamValue(int16_t type, int32_t length, const std::vector<uint8_t>& data, Value& out) {
    const PayloadReader r(data, length); // the value follows the two offset bytes
    switch (type) {
    case parByte:
        out = Value(r.u8(2));
        return true;
    case parWord:
        out = Value(r.u16(2));
        return true;
    case parInt:
        out = Value(r.s16(2));
        return true;
    case parLong:
    case parLongAlt:
        out = Value(r.s32(2));
        return true;
    case parSingle:
        out = Value(r.single(2));
        return true;
    case parText: {
        // The rest of the answer, at least one byte. The text ends at its first zero byte: the
        // padding after it never reaches a control, the image or a file. A text whose first byte
        // is zero is the empty text.
        const std::span<const uint8_t> text = r.bytes(2, std::max<qsizetype>(r.size() - 2, 1));
        const auto end = std::find(text.begin(), text.end(), uint8_t(0));
        out = Value(decodeAnsi(QByteArray(reinterpret_cast<const char*>(text.data()), end - text.begin())));
        return true;
    }
    default:
        return false;
    }
}

// What a read of readType answers for a parameter whose value bytes are bytes (as written).
bool readBack(int16_t readType, const std::vector<uint8_t>& bytes, Value& out) {
    std::vector<uint8_t> answer{0, 0}; // the offset, which decoding passes over
    answer.insert(answer.end(), bytes.begin(), bytes.end());
    return decodeParamValue(readType, static_cast<int32_t>(answer.size()), answer, out);
}

// Hands an answer to the older settings window: with exactly two value bytes their 16-bit
// value, else the first value byte.
void showInOlderSettings(const PayloadReader& r, int32_t length, int32_t offset) {
    const bool is16 = length == 4 && r.size() == 4;
    legacyUpdateReadEE(is16 ? r.u16(2) : r.u8(2), offset, is16);
}

} // namespace

std::vector<uint8_t> checkedParamBytes(const Value& value, int16_t writeType, int16_t readType) {
    std::vector<uint8_t> bytes = encodeParamValue(value, writeType, 0);
    if (writeType == parSingle) {
        // A number too small for a single becomes 0 or loses its precision: it would read back
        // as another number.
        const double number = numberOf(value);
        const float single = toSingle(number);
        if (number != 0 && (single == 0 || std::fpclassify(single) == FP_SUBNORMAL)) throw overflowError();
    }
    // What a read of the parameter would give back: the written bytes decoded by the read's
    // type. A whole number must come back as the number it rounds to, a single as itself.
    Value back;
    bool same = false;
    try {
        if (readBack(readType, bytes, back)) {
            const double number = numberOf(value);
            if (readType == parSingle)
                same = writeType == parSingle && back.toDouble() == double(toSingle(number));
            else
                same = back.toDouble() == roundHalfEven(number);
        }
    } catch (const std::exception&) {
        same = false;
    }
    if (!same) throw overflowError();
    return bytes;
}

void sendParamWriteOf(int16_t offset, const std::vector<uint8_t>& bytes, int16_t readType, QWidget* control) {
    // Nothing goes out while the port is closed, and then the ECU still holds what it held.
    const bool sent = hostPortOpen();
    sendParamBytes(offset, bytes);
    if (!sent || !control || !editsTracked(control)) return;
    Value value;
    bool decoded = false;
    skipOnError([&] { decoded = readBack(readType, bytes, value); });
    if (decoded) fileWrittenValue(value, offset, controlDescriptor(control));
}

void handleParamValue(int32_t length, const std::vector<uint8_t>& data) {
    const PayloadReader r(data, length);
    const uint16_t offsetBits = r.u16(0, ByteOrder::littleEndian);
    // Reads keep their offset as the 16-bit number they were asked with: a raw read at a
    // negative offset went out as 32768 and up, and its answer comes back so.
    const auto offset = static_cast<int16_t>(offsetBits);

    // Every read of this offset is served, in list order. All values are decoded before the
    // list or any control changes: a short answer for the first read fails here and leaves it
    // pending for its retry; after the first, a read whose type needs more bytes than the answer
    // has is still served, without a value (its control stays yellow).
    std::vector<size_t> positions;
    for (size_t i = 0; i < pendingEEReads.size(); ++i)
        if (pendingEEReads[i].offset == offset) positions.push_back(i);
    struct Answer {
        QPointer<QWidget> control;
        QString descriptor;
        std::optional<Value> value;
    };
    std::vector<Answer> answers;
    for (size_t k = 0; k < positions.size(); ++k) {
        const clsEEdata& entry = pendingEEReads[positions[k]];
        Value value;
        bool decoded = false;
        if (k == 0)
            decoded = decodeParamValue(entry.parType, length, data, value);
        else
            skipOnError([&] { decoded = decodeParamValue(entry.parType, length, data, value); });
        answers.push_back(
            {entry.obj, entry.descriptor, decoded ? std::optional<Value>(value) : std::nullopt});
    }
    for (auto it = positions.rbegin(); it != positions.rend(); ++it)
        pendingEEReads.erase(pendingEEReads.begin() + static_cast<std::ptrdiff_t>(*it));
    // The list is settled before any control's handlers run; a read they queue waits for its
    // own answer. The value of a control destroyed meanwhile (its window closed) is still filed
    // in the image, under the descriptor it was asked with, so a save keeps it.
    for (const Answer& answer : answers) {
        if (!answer.value) continue;
        if (answer.control)
            setControlValue(answer.control, *answer.value, offset);
        else
            fileParamValue(*answer.value, offset, answer.descriptor);
    }

    // The older settings window sees every answer. Once a read was served, a failure here is
    // no longer reported.
    try {
        showInOlderSettings(r, length, offsetBits);
    } catch (const std::exception&) {
        if (positions.empty()) throw;
    }
}

void dropPendingEEReads() {
    pendingEEReads.clear();
}

void dropPendingEEReadsOf(const QWidget* control) {
    if (!control) return;
    std::erase_if(pendingEEReads, [control](const clsEEdata& read) { return read.obj == control; });
}

void resetParams() {
    dropPendingEEReads();
}
