// A trace of a trend table: name and unit beside the samples, the newest sample at position 2,
// the oldest dropping out, and every kind of sample read back as it was stored.
#include "platform/errors.h"
#include "support/separators.h"
#include "widgets/trendtrace.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Returns 0 when nothing was thrown, so a missing error shows up as a wrong number and does not
// pass unnoticed.
int errorNumberOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return errorNumber(e);
    }
    return 0;
}

TEST(TrendTrace, PushesShiftEverySampleOnePlaceOlderAndDropTheOldest) {
    TrendTrace t(6); // samples at 2..6
    t[0] = Value("Map");
    t[1] = Value(" s");
    for (int v = 1; v <= 3; ++v)
        t.push(double(v));
    EXPECT_EQ(t.at(2), Value(3.0));
    EXPECT_EQ(t.at(4), Value(1.0));
    EXPECT_TRUE(t.at(5).isEmpty()) << "never written";
    for (int v = 4; v <= 9; ++v)
        t.push(double(v));
    // After nine pushes the five places hold 9 down to 5, which is 11 minus the position. The
    // values 1 to 4 have dropped out.
    for (int p = 2; p <= 6; ++p)
        EXPECT_EQ(t.at(p), Value(double(11 - p))) << p;
    EXPECT_EQ(t.nameText(), "Map") << "name and unit stay where they are";
    EXPECT_EQ(t.text(1), " s");
    EXPECT_EQ(t.size(), 7u);

    // A sample written in place moves with the others.
    t[3] = Value("7.5");
    t.push(10.0);
    EXPECT_EQ(t.at(4), Value("7.5"));
    EXPECT_EQ(t.at(6), Value(6.0)) << "5 dropped out";
}

class TrendTraceKinds : public SeparatorTest {};

TEST_P(TrendTraceKinds, EverySampleReadsBackAsStored) {
    struct Case {
        const char* name;
        Value sample;
        double number;
        QString text;
    };
    // Number and text are separate readings of one sample. A truth value reads as -1, a single
    // keeps its short text 1.1 although its double value is slightly larger, and 2 to the power 60
    // must keep all its digits.
    const Case cases[] = {
        {"empty", Value(), 0, ""},
        {"double", Value(0.95), 0.95, local("0.95")},
        {"whole", Value(int16_t(300)), 300, "300"},
        {"large whole", Value(qint64(1) << 60), double(qint64(1) << 60), "1152921504606846976"},
        {"single", Value(1.1f), double(1.1f), local("1.1")},
        {"numeric text", Value(local("12.5")), 12.5, local("12.5")},
        {"truth", Value(true), -1, "True"},
    };
    TrendTrace t(400);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.push(c.sample);
        // The kind is compared besides the value, so a sample converted to another type of equal
        // value would be noticed.
        EXPECT_EQ(t.at(2).kind(), c.sample.kind());
        EXPECT_EQ(t.at(2), c.sample);
        EXPECT_EQ(t.number(2), c.number);
        EXPECT_EQ(t.text(2), c.text);
        EXPECT_EQ(t[2].toText(), c.text);
    }
    // A number pushed over a slot that held a text leaves no trace of it.
    for (int i = 0; i < 399; ++i)
        t.push(1.0);
    EXPECT_EQ(t.at(2), Value(1.0));
    EXPECT_EQ(t.at(400).kind(), Value::Kind::Double);
}
INSTANTIATE_FOR_BOTH_SEPARATORS(TrendTraceKinds);

TEST(TrendTrace, ATextThatIsNoNumberAndPositionsOutsideRaiseTheirErrors) {
    TrendTrace t(10);
    t[4] = Value("abc");
    EXPECT_EQ(errorNumberOf([&] { t.number(4); }), 13) << "type mismatch";
    // Only the reading as a number fails. The text remains readable and the sample is left as it
    // was.
    EXPECT_EQ(t.text(4), "abc");
    EXPECT_EQ(errorNumberOf([&] { t.number(11); }), 9);
    EXPECT_EQ(errorNumberOf([&] { t.at(-1); }), 9);
    // Position 10 is the last one, so 11 is the first outside. Writing is checked like reading and
    // does not extend the trace.
    EXPECT_EQ(errorNumberOf([&] { t[11] = Value(1); }), 9);
    EXPECT_EQ(t.number(5), 0) << "an empty sample counts as 0";
}

// Both arguments are highest indices, so each size is one more: traces 0 to 5 and positions 0 to
// 400. A new table is empty throughout, names included.
TEST(TrendTrace, ATableHasItsTracesAndPositions) {
    const trendArray table = newTrendArray(5, 400);
    ASSERT_EQ(table.size(), 6u);
    for (const TrendTrace& trace : table) {
        EXPECT_EQ(trace.size(), 401u);
        EXPECT_TRUE(trace[0].isEmpty());
        EXPECT_TRUE(trace[400].isEmpty());
    }
}

} // namespace
