/*
 * Converts between numbers and text and narrows doubles to smaller types with range checks. Text
 * is first scanned into sign, digits and a power of ten, then handed to std::from_chars;
 * localeValue demands that the whole text is a number, while leadingNumber takes what it finds at
 * the front. Failures travel as ProgramError with an overflow, division or type-mismatch number,
 * and localeNumber and numberTextProblem turn them into a flag or a message. All integer
 * conversions meet in checkedWhole, which relies on roundHalfEven.
 */
#include "numbers.h"

#include "platform/locale.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

ProgramError overflowError() {
    return ProgramError(errOverflow, QStringLiteral("Overflow"));
}
ProgramError divisionByZeroError() {
    return ProgramError(errDivisionByZero, QStringLiteral("Division by zero"));
}
ProgramError typeMismatchError() {
    return ProgramError(errTypeMismatch, QStringLiteral("Type mismatch"));
}

QString conversionProblemText(const std::exception& error) {
    switch (errorNumber(error)) {
    case errTypeMismatch:
        return QStringLiteral("not a number");
    case errOverflow:
        return QStringLiteral("out of range");
    default:
        return errorDescription(error);
    }
}

namespace {

// std::to_chars and std::from_chars are used throughout because they ignore the C library's
// locale, which a Qt application sets from the environment.
QString formatSignificant(double value, int digits) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-Inf") : QStringLiteral("Inf");
    // Handled early, which also drops the sign of a negative zero.
    if (value == 0) return QStringLiteral("0");

    char buf[64];
    // The precision counts digits after the point, so digits - 1 yields exactly the wanted number
    // of significant digits, already rounded.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, digits - 1);
    std::string s(buf, res.ptr); // "-d.ddddde+XX"
    const bool negative = s[0] == '-';
    if (negative) s.erase(0, 1);
    const auto e = s.find('e');
    const int exp = std::stoi(s.substr(e + 1));
    std::string mantissa = s.substr(0, e);
    if (mantissa.size() > 1) mantissa.erase(1, 1); // the '.'
    while (mantissa.size() > 1 && mantissa.back() == '0')
        mantissa.pop_back();

    const QString point = systemDecimalPoint();
    QString out = negative ? QStringLiteral("-") : QString();
    // Exponent form is for values too long or too small for plain digits. With 15 digits, 1e15
    // becomes 1E+15 and 0.00001 becomes 1E-05, while 0.0001 stays as it is.
    if (exp >= digits || exp < -4) {
        out += QChar(mantissa[0]);
        if (mantissa.size() > 1) out += point + QString::fromLatin1(mantissa.substr(1));
        out += exp < 0 ? QStringLiteral("E-") : QStringLiteral("E+");
        out += QStringLiteral("%1").arg(std::abs(exp), 2, 10, QChar('0'));
    } else if (exp >= 0) {
        const size_t intDigits = size_t(exp) + 1;
        // The stripped zeros are put back: 1200 has mantissa "12" and exponent 3, so four integer
        // digits are needed and two zeros follow.
        if (mantissa.size() <= intDigits) {
            out += QString::fromLatin1(mantissa) + QString(int(intDigits - mantissa.size()), QChar('0'));
        } else {
            out += QString::fromLatin1(mantissa.substr(0, intDigits)) + point +
                   QString::fromLatin1(mantissa.substr(intDigits));
        }
    } else {
        // For 0.0125 the exponent is -2, so one zero goes between the point and "125".
        out += QStringLiteral("0") + point + QString(-exp - 1, QChar('0')) + QString::fromLatin1(mantissa);
    }
    return out;
}

bool isBlank(QChar c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool isDigit(QChar c) {
    return c >= '0' && c <= '9';
}

// A decimal number scanned from text: sign, all mantissa digits and the power of ten that the
// last digit stands for.
struct ScannedNumber {
    bool negative = false;
    std::string digits;
    // "12.34e5" is held as digits "1234" with exponent -2 + 5 = 3.
    long exponent = 0;
    qsizetype end = 0; // index after the number
    bool found() const { return !digits.empty(); }
};

// Reads as far as the text forms a number and reports the end; it does not throw. Without a digit
// the result is not found(), even if a sign or point was passed.
ScannedNumber scanNumber(const QString& text, qsizetype pos, QChar point) {
    ScannedNumber n;
    const qsizetype size = text.size();
    if (pos < size && (text[pos] == '+' || text[pos] == '-')) n.negative = text[pos++] == '-';
    while (pos < size && isDigit(text[pos]))
        n.digits += char(text[pos++].unicode());
    if (pos < size && text[pos] == point) {
        ++pos;
        while (pos < size && isDigit(text[pos])) {
            n.digits += char(text[pos++].unicode());
            --n.exponent;
        }
    }
    n.end = pos;
    if (!n.found()) return n;
    if (pos < size && (text[pos] == 'E' || text[pos] == 'e')) {
        qsizetype p = pos + 1;
        bool negExp = false;
        if (p < size && (text[p] == '+' || text[p] == '-')) negExp = text[p++] == '-';
        // An E counts only when a digit follows. "5e" therefore ends after the 5: leadingNumber
        // returns 5, while localeValue refuses the text because of the remainder.
        if (p < size && isDigit(text[p])) {
            long e = 0;
            while (p < size && isDigit(text[p])) {
                e = std::min(e * 10 + (text[p++].unicode() - '0'), 1000000L); // saturates; far beyond range
            }
            n.exponent += negExp ? -e : e;
            n.end = p;
        }
    }
    return n;
}

// The value of a scanned number; nothing when it is beyond the double range.
std::optional<double> scannedValue(const ScannedNumber& n) {
    // Leading zeros go first, so that the digit count below gives the true place of the leading
    // digit; digits that are all zero give 0 whatever the exponent.
    const auto first = n.digits.find_first_not_of('0');
    if (first == std::string::npos) return 0.0;
    const std::string significant = n.digits.substr(first);
    const std::string text = significant + "e" + std::to_string(n.exponent);
    double value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reports too large and too small alike. "1e400" has its leading digit at power 400
    // and yields nothing; "1e-400" is at -400 and becomes 0.
    if (res.ec == std::errc::result_out_of_range) {
        // The power of ten of the leading digit tells overflow from underflow.
        if (long(significant.size()) - 1 + n.exponent > 0) return std::nullopt;
        value = 0;
    }
    if (std::isinf(value)) return std::nullopt;
    return n.negative ? -value : value;
}

// Keeps two failures apart: text that is no number throws a type mismatch, and a number beyond the
// double range returns nothing, which parseLocaleNumber turns into an overflow error.
std::optional<double> localeValue(const QString& text) {
    qsizetype start = 0, stop = text.size();
    while (start < stop && isBlank(text[start]))
        ++start;
    while (stop > start && isBlank(text[stop - 1]))
        --stop;
    const QString trimmed = text.mid(start, stop - start);
    const ScannedNumber n = scanNumber(trimmed, 0, systemDecimalPoint());
    if (!n.found() || n.end != trimmed.size()) throw typeMismatchError();
    return scannedValue(n);
}

qint64 checkedWhole(double value, qint64 low, qint64 high) {
    const double r = roundHalfEven(value);
    if (!(r >= double(low) && r <= double(high))) throw overflowError(); // NaN fails too
    return qint64(r);
}

} // namespace

QString numberText(double value) {
    return formatSignificant(value, 15);
}
QString numberText(float value) {
    return formatSignificant(double(value), 7);
}
QString numberText(qint64 value) {
    return QString::number(value);
}

// Negative values take the narrowest of 16, 32 or 64 bits that holds them: -1 gives FFFF and
// -32769 gives FFFF7FFF.
QString hexText(qint64 value) {
    quint64 bits = quint64(value);
    if (value < 0 && value >= -32768)
        bits &= 0xFFFF;
    else if (value < 0 && value >= std::numeric_limits<std::int32_t>::min())
        bits &= 0xFFFFFFFF;
    return QString::number(bits, 16).toUpper();
}

// Text after the number is ignored and text without one gives 0: "12abc" is 12 and "&H1F" is 31.
// The decimal point is a dot here, whatever the system locale.
double leadingNumber(const QString& text) {
    qsizetype pos = 0;
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    if (pos + 1 < text.size() && text[pos] == '&' && (text[pos + 1] == 'H' || text[pos + 1] == 'h')) {
        // Summed as a double, so a long run of hex digits loses precision instead of wrapping
        // round.
        double value = 0;
        for (pos += 2; pos < text.size(); ++pos) {
            const int d = QStringLiteral("0123456789ABCDEF").indexOf(text[pos].toUpper());
            if (d < 0) break;
            value = value * 16 + d;
        }
        if (std::isinf(value)) throw overflowError();
        return value;
    }
    const ScannedNumber n = scanNumber(text, pos, QChar('.'));
    if (!n.found()) return 0;
    const auto value = scannedValue(n);
    if (!value) throw overflowError();
    return *value;
}

// Does not pass on the ProgramError of a bad text: both failures give 0 and set ok to false. A
// caller that passes no ok cannot tell them from a real zero.
double localeNumber(const QString& text, bool* ok) {
    std::optional<double> value;
    try {
        value = localeValue(text);
    } catch (const ProgramError&) {
    }
    if (ok) *ok = value.has_value();
    return value.value_or(0);
}

QString numberTextProblem(const QString& text) {
    if (text.trimmed().isEmpty()) return QStringLiteral("no number");
    const QString quoted = QLatin1Char('"') + text + QLatin1Char('"');
    try {
        parseLocaleNumber(text);
        return {};
    } catch (const ProgramError& e) {
        // Only overflow is answered here; a type mismatch falls through to the search for a
        // likelier cause.
        if (e.number() == errOverflow) return quoted + QStringLiteral(" is too large a number");
    }
    const QChar point = systemDecimalPoint();
    const QChar other = point == u'.' ? u',' : u'.';
    // With a dot as the system's point, "1,5" parses once the comma is swapped and earns the hint.
    // "1,234.5" would become "1.234.5", which still fails, so it gets the general message.
    if (text.count(other) == 1) {
        bool ok = false;
        localeNumber(QString(text).replace(other, point), &ok);
        if (ok)
            return quoted + QStringLiteral(" is not a number: write its decimal point as \"") + point +
                   QLatin1Char('"');
    }
    return quoted + QStringLiteral(" is not a number");
}

double parseLocaleNumber(const QString& text) {
    const auto value = localeValue(text);
    if (!value) throw overflowError();
    return *value;
}

float parseLocaleSingle(const QString& text) {
    return toSingle(parseLocaleNumber(text));
}

// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 has floor -3, which is odd,
// so it gives -2. NaN and infinities come out unchanged, and checkedWhole then rejects them.
double roundHalfEven(double value) {
    const double f = std::floor(value);
    const double d = value - f; // exact for every double
    if (d > 0.5) return f + 1;
    if (d < 0.5) return f;
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

// Scaled halves follow the same rule: 0.125 to two decimals is 12.5, then 12, then 0.12.
double roundToDecimals(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return roundHalfEven(value * scale) / scale;
}

std::uint8_t toByte(double value) {
    return std::uint8_t(checkedWhole(value, 0, 255));
}
std::int16_t toInt16(double value) {
    return std::int16_t(checkedWhole(value, -32768, 32767));
}
std::uint16_t toUInt16(double value) {
    return std::uint16_t(checkedWhole(value, 0, 65535));
}
std::int32_t toInt32(double value) {
    return std::int32_t(checkedWhole(value, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max()));
}

// The limit lies halfway between the largest float, 0x1.fffffep127, and 2^128. Finite values just
// above the largest float still round down to it, and NaN and infinities pass through without an
// error.
float toSingle(double value) {
    // Magnitudes from here on round to infinity; the cast itself must not see them.
    constexpr double firstOverflow = 0x1.ffffffp127;
    if (std::isfinite(value) && std::fabs(value) >= firstOverflow) throw overflowError();
    return static_cast<float>(value);
}

// Tested beforehand because floating-point division by zero gives infinity or NaN without an
// error. 0 / 0 is reported as overflow, 5 / 0 as division by zero.
double checkedDivide(double a, double b) {
    if (b == 0) throw a == 0 ? overflowError() : divisionByZeroError();
    return a / b;
}
