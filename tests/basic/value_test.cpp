/*
 * Checks a value that can be empty, a whole number, a double, a single, a truth value or a text.
 * The type given to the constructor fixes the kind, and the kind decides the text, the conversion
 * to a number and the rules of equality. Texts are written and read with the system separator, so
 * those tests run once for each of them.
 */
#include "basic/numbers.h"
#include "basic/value.h"
#include "support/separators.h"

namespace {

class ValueTest : public SeparatorTest {};
INSTANTIATE_FOR_BOTH_SEPARATORS(ValueTest);

TEST_P(ValueTest, KindsAndTheirTexts) {
    const struct {
        Value value;
        Value::Kind kind;
        QString text;
    } cases[] = {
        {Value(), Value::Kind::Empty, ""},
        {Value(5), Value::Kind::Whole, "5"},
        {Value(std::uint8_t(200)), Value::Kind::Whole, "200"},
        {Value(qint64(-7)), Value::Kind::Whole, "-7"},
        {Value(2.5), Value::Kind::Double, local("2.5")},
        {Value(1.0 / 3), Value::Kind::Double, local("0.333333333333333")},
        {Value(1.1f), Value::Kind::Single, local("1.1")},
        {Value(double(1.1f)), Value::Kind::Double, local("1.10000002384186")},
        {Value(true), Value::Kind::Truth, "True"},
        {Value(false), Value::Kind::Truth, "False"},
        {Value("abc"), Value::Kind::Text, "abc"},
        {Value(QString()), Value::Kind::Text, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.kind(), c.kind) << c.text;
        EXPECT_EQ(c.value.toText(), c.text);
    }
}

TEST_P(ValueTest, ToDouble) {
    EXPECT_EQ(Value().toDouble(), 0);
    EXPECT_EQ(Value(-7).toDouble(), -7);
    EXPECT_EQ(Value(2.5).toDouble(), 2.5);
    EXPECT_EQ(Value(1.1f).toDouble(), double(1.1f));
    // True counts as -1, a number with all bits set, not as 1.
    EXPECT_EQ(Value(true).toDouble(), -1);
    EXPECT_EQ(Value(false).toDouble(), 0);
    EXPECT_EQ(Value(local(" 2.5 ")).toDouble(), 2.5);
    EXPECT_EQ(Value(local("-1.5E-05")).toDouble(), -1.5e-5);
    // A null or unreadable text raises a type mismatch, while an empty value converts to 0 without
    // complaint.
    for (const QString& text : {QString(), QString("abc"), QString("1") + otherSeparator() + "5"}) {
        try {
            Value(text).toDouble();
            ADD_FAILURE() << text;
        } catch (const ProgramError& e) {
            EXPECT_EQ(e.number(), errTypeMismatch) << text;
        }
    }
}

TEST_P(ValueTest, EmptyNumberAndNumeric) {
    EXPECT_TRUE(Value().isEmpty());
    EXPECT_FALSE(Value("").isEmpty());
    EXPECT_FALSE(Value(0).isEmpty());

    EXPECT_TRUE(Value(0).isNumber());
    EXPECT_TRUE(Value(0.5).isNumber());
    EXPECT_TRUE(Value(0.5f).isNumber());
    EXPECT_FALSE(Value().isNumber());
    EXPECT_FALSE(Value(true).isNumber());
    EXPECT_FALSE(Value("5").isNumber());

    EXPECT_TRUE(Value(local("5.5")).isNumeric());
    EXPECT_TRUE(Value(3).isNumeric());
    EXPECT_FALSE(Value("").isNumeric());
    EXPECT_FALSE(Value("5x").isNumeric());
    EXPECT_FALSE(Value().isNumeric());
    // A literal has to arrive as text; as a plain pointer it could also convert to bool and become
    // True.
    EXPECT_TRUE(Value("abc").isText());
    EXPECT_EQ(Value("abc").text(), "abc");
    EXPECT_EQ(Value(-3).whole(), -3);
}

TEST(ValueEquality, NumbersByValueOtherwiseKindAndContents) {
    EXPECT_EQ(Value(5), Value(5.0));
    EXPECT_EQ(Value(5), Value(5.0f));
    EXPECT_EQ(Value(0.5), Value(0.5f));
    EXPECT_NE(Value(1.1f), Value(1.1)); // a single is not the double it was typed as
    // 9007199254740993 is 2 to the power 53 plus 1, which a double cannot hold. Compared as
    // doubles it would equal 9007199254740992, so two whole numbers must be compared as integers.
    EXPECT_EQ(Value(qint64(9007199254740993)), Value(qint64(9007199254740993)));
    EXPECT_NE(Value(qint64(9007199254740993)), Value(qint64(9007199254740992)));
    EXPECT_NE(Value("5"), Value(5));
    EXPECT_EQ(Value("abc"), Value(QString("abc")));
    EXPECT_NE(Value("abc"), Value("ABC"));
    EXPECT_EQ(Value(), Value());
    EXPECT_NE(Value(), Value(""));
    EXPECT_NE(Value(), Value(0));
    EXPECT_EQ(Value(true), Value(true));
    // Truth values equal only truth values, even though true converts to the number -1.
    EXPECT_NE(Value(true), Value(-1));
}

} // namespace
