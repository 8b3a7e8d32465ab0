/*
 * Checks the conversions between numbers and text and the rounding and range rules beneath them.
 * Numbers are written with the system separator and read back by the locale functions, while
 * leadingNumber takes a dot under both separators. The parameterized tests run once for each
 * separator, with local() putting the current one into the expected text. Failures are
 * ProgramErrors, which errorOf turns into their numbers so that a table can hold them. The
 * whole-number conversions round halves to even first and check the range afterwards.
 */
#include "basic/numbers.h"
#include "support/separators.h"

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace {

// Runs f and returns the number of the ProgramError it raised, or nothing when it raised none.
template <typename F> std::optional<int> errorOf(F f) {
    // Only ProgramError is caught; an exception of another type passes through and fails the test.
    try {
        f();
    } catch (const ProgramError& e) {
        return e.number();
    }
    return std::nullopt;
}

// ---- number texts ----------------------------------------------------------------------------

class NumberTextTest : public SeparatorTest {};
INSTANTIATE_FOR_BOTH_SEPARATORS(NumberTextTest);

TEST_P(NumberTextTest, DoubleIsShortestFormOfFifteenDigits) {
    // Up to fifteen significant digits are kept and zeros at the end dropped, so 0.1 + 0.2, stored
    // as 0.30000000000000004, shows as 0.3. Plain digits serve from 0.0001 up to fifteen places
    // before the separator; outside that, the exponent form has a sign and at least two digits.
    const struct {
        double value;
        const char* text; // with "." standing for the system separator
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {5, "5"},
        {-5, "-5"},
        {100, "100"},
        {1234.5, "1234.5"}, // no thousands separator
        {0.1, "0.1"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {-1.5, "-1.5"},
        {1023 / 10.0, "102.3"},
        {1e14, "100000000000000"},
        {123456789012345, "123456789012345"},
        {999999999999999, "999999999999999"},
        {1e15, "1E+15"},
        {9999999999999999.0, "1E+16"}, // rounds up into the exponent form
        {1e16, "1E+16"},
        {1.5e16, "1.5E+16"},
        {-1.5e16, "-1.5E+16"},
        {1234567890123456789.0, "1.23456789012346E+18"},
        {1e100, "1E+100"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {0.00001, "1E-05"},
        {1.5e-5, "1.5E-05"},
        {-2.5e-7, "-2.5E-07"},
        {1e-300, "1E-300"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numberText(c.value), local(c.text)) << c.text;
    // Values that are not finite have fixed texts without a separator, so local() is not applied.
    EXPECT_EQ(numberText(std::nan("")), "NaN");
    EXPECT_EQ(numberText(-std::numeric_limits<double>::infinity()), "-Inf");
}

TEST_P(NumberTextTest, SingleHasSevenDigits) {
    // Seven digits is the limit for a single, so 9999999 stays plain while 1e7 takes an exponent,
    // and 16777216 is rounded to 1.677722E+07.
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {1.1f, "1.1"},
        {0.1f, "0.1"},
        {1.0f / 3, "0.3333333"},
        {-2.5f, "-2.5"},
        {1234 / 1000.0f, "1.234"},
        {9999999.0f, "9999999"},
        {1e7f, "1E+07"},
        {16777216.0f, "1.677722E+07"},
        {0.0001f, "0.0001"},
        {0.00001f, "1E-05"},
        {std::numeric_limits<float>::max(), "3.402823E+38"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numberText(c.value), local(c.text)) << c.text;
    // The same single widened to a double shows the digits a single cannot hold.
    EXPECT_EQ(numberText(double(1.1f)), local("1.10000002384186"));
}

TEST_P(NumberTextTest, WholeNumbersHaveNoSeparators) {
    EXPECT_EQ(numberText(qint64(0)), "0");
    EXPECT_EQ(numberText(-32768), "-32768");
    // An eight-bit value must print as a number and not as the character with that code.
    EXPECT_EQ(numberText(std::uint8_t(255)), "255");
    EXPECT_EQ(numberText(std::numeric_limits<qint64>::max()), "9223372036854775807");
    EXPECT_EQ(numberText(std::numeric_limits<qint64>::min()), "-9223372036854775808");
}

TEST_P(NumberTextTest, TextReadsBackToTheSameNumber) {
    // Exact for every value of at most 15 significant digits (7 for a single).
    for (double v : {0.5, -1.25, 102.3, 1e15, 1.5e-5, -2.5e-7, 123456789012345.0, 1e300})
        EXPECT_EQ(parseLocaleNumber(numberText(v)), v) << numberText(v);
    // Fifteen digits cannot carry the whole of 1/3, so the text reads back as the shortened number
    // and not as the original.
    EXPECT_EQ(parseLocaleNumber(numberText(1.0 / 3)), 0.333333333333333);
    for (float f : {1.1f, 0.3f, 1.677722e7f, 3e-6f})
        EXPECT_EQ(parseLocaleSingle(numberText(f)), f) << f;
}

TEST(HexText, UpperCaseWithoutLeadingZerosNegativesAsTwosComplement) {
    // A negative value takes the narrowest of 16, 32 or 64 bits that holds it: -32768 fits in 16
    // and gives 8000, while -32769 needs 32 and gives FFFF7FFF. Positive values are not widened,
    // so 65535 and -1 share the text FFFF and the sign cannot be told from it.
    const struct {
        qint64 value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {255, "FF"},
        {0xABC, "ABC"},
        {32767, "7FFF"},
        {65535, "FFFF"},
        {-1, "FFFF"},
        {-32768, "8000"},
        {-32769, "FFFF7FFF"},
        {-2147483648LL, "80000000"},
        {2147483647LL, "7FFFFFFF"},
        {4294967296LL, "100000000"},
        {-2147483649LL, "FFFFFFFF7FFFFFFF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hexText(c.value), c.text) << c.value;
}

// ---- reading numbers ---------------------------------------------------------------------------

class LeadingNumberTest : public SeparatorTest {};
INSTANTIATE_FOR_BOTH_SEPARATORS(LeadingNumberTest);

TEST_P(LeadingNumberTest, ReadsTheLeadingNumberWithADotWhateverTheSystemSeparator) {
    // Blanks and tabs in front are skipped, then the longest start that forms a number counts and
    // the rest is ignored. An exponent needs at least one digit, so "5E+" and "5ECU" both give 5.
    // A text without a number gives 0 and no error. Hexadecimal digits after &H are read as
    // positive, so "&HFFFF" is 65535 and not -1.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"12abc", 12},
        {" -3.5x", -3.5},
        {"\t+7", 7},
        {"1,5", 1},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {".", 0},
        {"- 3", 0},
        {"1 2", 1},
        {".5", 0.5},
        {"-.25", -0.25},
        {"1.2.3", 1.2},
        {" 0.001", 0.001},
        {"3E2", 300},
        {"2.5e-3x", 0.0025},
        {"1.5E-05", 1.5e-5},
        {"5E", 5},
        {"5E+", 5},
        {"5ECU", 5},
        {"&HFF", 255},
        {"&hff;", 255},
        {"&HFFFF", 65535},
        {"&H", 0},
        {"&", 0},
        {"1e-400", 0},
        {"12345678901234567890", 12345678901234567890.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(leadingNumber(c.text), c.value) << c.text;
}

TEST_P(LeadingNumberTest, NumberBeyondTheDoubleRangeIsAnOverflow) {
    // The hexadecimal case has 300 digits of four bits, 1200 bits in all, which is beyond the 1024
    // or so that a double can reach.
    for (const QString& text :
         {QString("1e400"), QString("-1E999"), QString(400, '9'), QString("&H") + QString(300, 'F')})
        EXPECT_EQ(errorOf([&] { leadingNumber(text); }), errOverflow) << text.left(10).toStdString();
}

class LocaleNumberTest : public SeparatorTest {};
INSTANTIATE_FOR_BOTH_SEPARATORS(LocaleNumberTest);

TEST_P(LocaleNumberTest, ReadsNumbersWithTheSystemSeparator) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"1.5", 1.5},  {" -2.25 ", -2.25}, {"+3", 3}, {"\t7\t", 7}, {"1E3", 1000}, {"1.5E-05", 1.5e-5},
        {"2e+2", 200}, {".5", 0.5},        {"5.", 5}, {"-0", 0},    {"0.1", 0.1},  {"1e-400", 0},
    };
    for (const auto& c : cases) {
        // ok starts with the opposite of the expected result, so the test notices if the call
        // leaves it untouched.
        bool ok = false;
        EXPECT_EQ(localeNumber(local(c.text), &ok), c.value) << c.text;
        EXPECT_TRUE(ok) << c.text;
        EXPECT_EQ(parseLocaleNumber(local(c.text)), c.value) << c.text;
    }
}

TEST_P(LocaleNumberTest, NonNumbersAreATypeMismatch) {
    // The locale functions need the whole text to be one number, so "1.5x" and "&HFF" fail here
    // although leadingNumber accepts them. The other separator is refused too, not skipped as a
    // thousands mark.
    const QString texts[] = {"",
                             "   ",
                             "abc",
                             local("1.5x"),
                             "1 5",
                             "-",
                             local("."),
                             "1e",
                             "1e+",
                             "&HFF",
                             "1-",
                             "--1",
                             "x1",
                             QString("1") + otherSeparator() + "5",
                             local("1.000.000")};
    for (const QString& text : texts) {
        bool ok = true;
        // localeNumber reports failure through the flag and returns 0, while parseLocaleNumber
        // raises an error for the same text.
        EXPECT_EQ(localeNumber(text, &ok), 0) << text.toStdString();
        EXPECT_FALSE(ok) << text.toStdString();
        EXPECT_EQ(errorOf([&] { parseLocaleNumber(text); }), errTypeMismatch) << text.toStdString();
    }
    try {
        parseLocaleNumber("abc");
        FAIL();
    } catch (const ProgramError& e) {
        EXPECT_EQ(e.description(), "Type mismatch");
    }
}

TEST_P(LocaleNumberTest, NumberBeyondTheRangeIsAnOverflow) {
    bool ok = true;
    // The flag does not tell too large from not a number; only the error raised by
    // parseLocaleNumber does.
    EXPECT_EQ(localeNumber("1E400", &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(errorOf([] { parseLocaleNumber("-1E400"); }), errOverflow);
    // 1E39 is an ordinary double but lies above the largest single, about 3.4E38.
    EXPECT_EQ(errorOf([] { parseLocaleSingle("1E39"); }), errOverflow);
    EXPECT_EQ(parseLocaleSingle(local("1.1")), 1.1f);
}

// What keeps a text from reading as a number, as a message to the user says it: the text quoted,
// never the conversion error's name; a number written with the other separator says which one to
// write.
TEST_P(LocaleNumberTest, AProblemOfANumberTextIsSaidInTheUsersWords) {
    const QString other = QString(otherSeparator());
    struct Case {
        QString text, problem;
    };
    // The hint about the decimal point appears only where changing the separator would give a
    // number. One wrong separator, as in 1,5 on a dot system, gets the hint; two of them, as in
    // 1,5,5, do not.
    const Case cases[] = {
        {local("-3276.8"), ""},
        {" 12 ", ""},
        {"1e3", ""},
        {"+", "\"+\" is not a number"},
        {"abc", "\"abc\" is not a number"},
        {local("1.2.3"), "\"" + local("1.2.3") + "\" is not a number"},
        {"1" + other + "5",
         "\"1" + other + "5\" is not a number: write its decimal point as \"" + systemDecimalPoint() + "\""},
        {"1" + other + "5" + other + "5", "\"1" + other + "5" + other + "5\" is not a number"},
        {"1e999", "\"1e999\" is too large a number"},
        {"-1E400", "\"-1E400\" is too large a number"},
        {"", "no number"},
        {"   ", "no number"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numberTextProblem(c.text), c.problem) << c.text;
}

TEST(ConversionProblemText, NamesTheProblemNotTheError) {
    EXPECT_EQ(conversionProblemText(typeMismatchError()), "not a number");
    EXPECT_EQ(conversionProblemText(overflowError()), "out of range");
    // An error that is neither a mismatch nor an overflow keeps its own description as the
    // message.
    EXPECT_EQ(conversionProblemText(ProgramError(380, "not a whole number of steps of 0.2")),
              "not a whole number of steps of 0.2");
}

// ---- rounding and whole-number conversions ---------------------------------------------------

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
    // 0.49999999999999994 is the double just below a half, and adding 0.5 and cutting would
    // wrongly make it 1. The same method would turn the odd number 4503599627370497 into its even
    // neighbour, because at that size a double has no room for a fraction.
    const struct {
        double value, rounded;
    } cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {3.5, 4},
        {-0.5, 0},
        {-1.5, -2},
        {-2.5, -2},
        {2.4999999, 2},
        {2.5000001, 3},
        {-3.7, -4},
        {0.49999999999999994, 0},
        {1e300, 1e300},
        {4503599627370497.0, 4503599627370497.0},
        {0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundHalfEven(c.value), c.rounded) << c.value;
    // NaN is not equal to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(roundHalfEven(std::nan(""))));
}

TEST(RoundHalfEven, ToDecimals) {
    // 0.125 and 0.375 are exact in binary, so scaling by 100 gives the true halves 12.5 and 37.5,
    // which go to the even 12 and 38.
    EXPECT_EQ(roundToDecimals(0.125, 2), 0.12);
    EXPECT_EQ(roundToDecimals(0.375, 2), 0.38);
    EXPECT_DOUBLE_EQ(roundToDecimals(100 / 2.56, 4), 39.0625);
    EXPECT_DOUBLE_EQ(roundToDecimals(1.0 / 3, 4), 0.3333);
    EXPECT_EQ(roundToDecimals(2.5, 0), 2);
}

TEST(WholeConversions, RoundHalvesToEvenAndOverflowOutsideTheRange) {
    // The wrappers widen every result to qint64, so that conversions with four different result
    // types fit in one table.
    const std::function<qint64(double)> byte = [](double v) { return toByte(v); };
    const std::function<qint64(double)> int16 = [](double v) { return toInt16(v); };
    const std::function<qint64(double)> uint16 = [](double v) { return toUInt16(v); };
    const std::function<qint64(double)> int32 = [](double v) { return toInt32(v); };
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        // The table refers to the functions above and does not copy them, so they have to outlive
        // it.
        const std::function<qint64(double)>& convert;
        double value;
        // Rounding comes before the range check: 255.4 becomes 255 and fits a byte, 255.5 becomes
        // 256 and does not. At the lower end -0.5 becomes 0 and passes, while -0.51 becomes -1 and
        // overflows. NaN and infinity count as overflow too.
        std::optional<qint64> result; // nothing: overflow
    } cases[] = {
        {"byte", byte, 0, 0},
        {"byte", byte, 2.5, 2},
        {"byte", byte, 3.5, 4},
        {"byte", byte, -0.5, 0},
        {"byte", byte, 254.5, 254},
        {"byte", byte, 255.4, 255},
        {"byte", byte, 255.5, {}},
        {"byte", byte, 256, {}},
        {"byte", byte, -0.51, {}},
        {"byte", byte, -1, {}},
        {"byte", byte, nan, {}},
        {"byte", byte, inf, {}},
        {"int16", int16, 32767, 32767},
        {"int16", int16, 32766.5, 32766},
        {"int16", int16, 32767.5, {}},
        {"int16", int16, -32768.5, -32768},
        {"int16", int16, -32769, {}},
        {"int16", int16, 40000, {}},
        {"uint16", uint16, 65534.5, 65534},
        {"uint16", uint16, 65535, 65535},
        {"uint16", uint16, 65535.5, {}},
        {"uint16", uint16, -1, {}},
        {"int32", int32, 2147483647, 2147483647},
        {"int32", int32, 2147483646.5, 2147483646},
        {"int32", int32, 2147483647.5, {}},
        {"int32", int32, -2147483648.5, -2147483648LL},
        {"int32", int32, -2147483649.0, {}},
        {"int32", int32, -inf, {}},
    };
    for (const auto& c : cases) {
        std::optional<qint64> got;
        // When the conversion raises an error, got stays empty, so its value is compared only in
        // the rows that expect a result.
        const auto error = errorOf([&] { got = c.convert(c.value); });
        if (c.result) {
            EXPECT_EQ(got, c.result) << c.name << " " << c.value;
            EXPECT_FALSE(error) << c.name << " " << c.value;
        } else {
            EXPECT_EQ(error, errOverflow) << c.name << " " << c.value;
        }
    }
    try {
        toByte(300);
        FAIL();
    } catch (const ProgramError& e) {
        EXPECT_EQ(e.description(), "Overflow");
    }
    // lowWord keeps the low sixteen bits and raises no overflow: 70000 is 0x11170, which leaves
    // 0x1170.
    EXPECT_EQ(lowWord(70000), 0x1170);
    EXPECT_EQ(lowWord(-1), 0xFFFF);
}

TEST(SinglePrecision, RoundsToNearestSingleAndOverflowsBeyondItsRange) {
    EXPECT_EQ(toSingle(1.1), 1.1f);
    EXPECT_EQ(toSingle(16777217.0), 16777216.0f); // halfway: to even
    // This value lies just under the midpoint between the largest single and the next power of
    // two, so it still rounds down to the largest single. The value on the next line is the
    // midpoint itself, where the tie goes up and out of range.
    EXPECT_EQ(toSingle(0x1.fffffefp127), std::numeric_limits<float>::max());
    EXPECT_EQ(errorOf([] { toSingle(0x1.ffffffp127); }), errOverflow);
    EXPECT_EQ(errorOf([] { toSingle(-1e39); }), errOverflow);
    // A value too small for a single becomes zero without an error, and NaN passes through, unlike
    // in the whole-number conversions.
    EXPECT_EQ(toSingle(1e-50), 0.0f);
    EXPECT_TRUE(std::isnan(toSingle(std::nan(""))));
}

TEST(CheckedDivide, DivisionByZeroAndZeroByZero) {
    EXPECT_EQ(checkedDivide(6, 3), 2);
    EXPECT_EQ(errorOf([] { checkedDivide(1, 0); }), errDivisionByZero);
    // Zero by zero is reported as an overflow, so a caller that handles only errDivisionByZero
    // would miss it.
    EXPECT_EQ(errorOf([] { checkedDivide(0, 0); }), errOverflow);
    EXPECT_EQ(divisionByZeroError().description(), "Division by zero");
}

} // namespace
