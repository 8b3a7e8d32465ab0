#pragma once
// Numbers as the program writes and reads them: number texts in the system's format, the two
// ways of reading a number from text, rounding halves to even, and the whole-number
// conversions that fail with an overflow error instead of wrapping.
#include "platform/errors.h"

#include <QString>
#include <QtGlobal>
#include <concepts>
#include <cstdint>

// Error numbers and descriptions of the conversion errors raised as ProgramError.
inline constexpr int errOverflow = 6;        // "Overflow"
inline constexpr int errDivisionByZero = 11; // "Division by zero"
inline constexpr int errTypeMismatch = 13;   // "Type mismatch"
ProgramError overflowError();
ProgramError divisionByZeroError();
ProgramError typeMismatchError();
// A conversion error in the words a message to the user takes in place of the error's name:
// "not a number" for a type mismatch, "out of range" for an overflow; any other error's own
// description.
QString conversionProblemText(const std::exception& error);
// What keeps a text from reading as a number in the system's conversion (parseLocaleNumber), in
// the user's words, the text quoted: "\"+\" is not a number", "\"1e999\" is too large a number",
// and for a number written with the other decimal separator "\"1.5\" is not a number: write its
// decimal point as \",\"". Empty when it reads as a number; a blank text gives "no number".
QString numberTextProblem(const QString& text);

// ---- Number to text ("as the system writes it") -------------------------------------------
// The shortest form of the value rounded to 15 (double) or 7 (single) significant digits:
// trailing zeros dropped, the system locale's decimal separator, "-" for negatives, no leading
// blank, no thousands separators. Whole values print without decimals.
// Exponent form is used when the rounded value's leading digit stands at 10^15 or above
// (10^7 for a single) or below 10^-4: 1E+15, 1.5E-05, 1.677722E+07 (mantissa as above,
// "E", sign, at least two exponent digits). So 0.0001 prints "0.0001" and 0.00001 "1E-05".
// Zero (also -0) prints "0"; NaN and infinities, which no conversion here produces, print
// "NaN", "Inf" and "-Inf".
QString numberText(double value);
QString numberText(float value);
QString numberText(qint64 value);
template <std::integral T>
requires(!std::same_as<T, bool> && !std::same_as<T, qint64>) QString numberText(T value) {
    return numberText(static_cast<qint64>(value));
}

// Upper-case hexadecimal without leading zeros. A negative value prints as its two's
// complement in 16 bits when it fits a 16-bit integer (-1 -> "FFFF"), else in 32 bits when it
// fits a 32-bit integer (-65536 -> "FFFF0000"), else in 64 bits.
QString hexText(qint64 value);

// ---- Text to number ------------------------------------------------------------------------
// The leading number of a text: blanks, tabs and line breaks at the start are skipped, then an
// optional sign, digits with "." as the decimal point (always ".", whatever the system's
// separator) and an optional exponent ("E" or "e", optional sign, digits; an "E" not followed
// by digits ends the number before it). Reading stops at the first character that cannot
// continue the number; a text without a number gives 0. "&H" followed by hexadecimal digits
// gives that (non-negative) value. Never fails, except a number beyond the double range,
// which raises an overflow error (tiny values become 0).
double leadingNumber(const QString& text);

// The system's conversion of a text to a number: the whole text, apart from blanks around it,
// must be an optional sign, digits with the system locale's decimal separator and an optional
// exponent. Empty text, any other character (also a thousands separator, and "." when the
// system separator is ",") is not a number.
// localeNumber: *ok = false and result 0 when the text is not a number or is out of range.
double localeNumber(const QString& text, bool* ok = nullptr);
// parseLocaleNumber: raises a type mismatch error for a non-number, overflow beyond range.
double parseLocaleNumber(const QString& text);
// The same, rounded to single precision (overflow when beyond the single range).
float parseLocaleSingle(const QString& text);

// ---- Rounding and whole-number conversions -------------------------------------------------
// Nearest whole number, halves to even: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, -2.5 -> -2. NaN stays NaN.
double roundHalfEven(double value);
// Rounded to the given number of decimals, halves to even on the scaled value.
double roundToDecimals(double value, int decimals);

// Rounded halves to even; a result outside the type's range, or NaN, raises an overflow error.
std::uint8_t toByte(double value);    // 0 .. 255
std::int16_t toInt16(double value);   // -32768 .. 32767
std::uint16_t toUInt16(double value); // 0 .. 65535
std::int32_t toInt32(double value);   // -2147483648 .. 2147483647
// Two's complement 16 bits of a whole number (what goes on the line for a word value).
inline std::uint16_t lowWord(qint64 value) {
    return static_cast<std::uint16_t>(value & 0xFFFF);
}

// Rounded to the nearest single-precision value; a finite value beyond the single range raises
// an overflow error.
float toSingle(double value);

// a / b the way the program's arithmetic fails: b = 0 raises division by zero (0 / 0 raises
// overflow).
double checkedDivide(double a, double b);
