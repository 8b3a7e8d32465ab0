// The sensor scaling calculator under both decimal separators: its defaults, the results for
// known sensors, grouped scales read back, and the boxes it cannot calculate from.
#include "params/frmScalingCalc.h"
#include "platform/locale.h"
#include "platform/prompts.h"
#include "support/separators.h"
#include "support/window_test.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Each test runs once per decimal separator. The calculator works out its results as soon as it
// opens, so results() is meaningful before the first click on btnCalc.
class ScalingCalculator : public WindowTest<frmScalingCalc, SeparatorTest> {
  protected:
    frmScalingCalc& calculator() { return frmScalingCalc::load(); }
    // The order is scale and correction, then the same pair for the older version; the expected
    // lists in the tests rely on it.
    QStringList results() {
        frmScalingCalc& c = calculator();
        return {c.lblScale->text(), c.lblOffset->text(), c.lblScaleOldFeno->text(),
                c.lbloffsetOldFeno->text()};
    }
    // Fills the boxes as given, without converting separators: callers pass a fraction through
    // local() first. A refused input leaves the labels alone, so results() then still returns the
    // earlier calculation.
    void enter(const QString& minVolt, const QString& maxVolt, const QString& minVal, const QString& maxVal) {
        frmScalingCalc& c = calculator();
        c.txtMinVolt->setText(minVolt);
        c.txtMaxVolt->setText(maxVolt);
        c.txtMinVal->setText(minVal);
        c.txtMaxVal->setText(maxVal);
        c.btnCalc->click();
    }

    ScriptedPrompts prompts;
};

TEST_P(ScalingCalculator, OpensWithItsDefaultsCalculated) {
    frmScalingCalc& c = calculator();
    EXPECT_EQ(c.windowTitle(), "Laske anturin skaalaus");
    EXPECT_EQ(c.Label1->text(), "Alarajalla");
    EXPECT_EQ(c.Label3->text(), QString::fromUtf8("Ylärajalla"));
    EXPECT_EQ(c.Label2->text(), QString::fromUtf8("Jännite"));
    EXPECT_EQ(c.Label4->text(), "Prosessiarvo");
    EXPECT_EQ(c.btnCalc->text(), "Laske");
    EXPECT_EQ(c.Label11->text(), "Huom! FENO ennen versio 4.056");
    EXPECT_EQ(c.Label6->text(), "alarajakorjaus");
    EXPECT_EQ(c.txtMinVolt->text(), local("0.5"));
    EXPECT_EQ(c.txtMaxVolt->text(), local("4.5"));
    EXPECT_EQ(c.txtMinVal->text(), "200");
    EXPECT_EQ(c.txtMaxVal->text(), "3000");
    EXPECT_EQ(results(), (QStringList{local("0.8545"), "-34", local("0.8143"), "-32"}));
    EXPECT_TRUE(prompts.seen.empty());
}

TEST_P(ScalingCalculator, KnownSensorsGiveTheirScaleAndCorrection) {
    struct Case {
        const char *minVolt, *maxVolt, *minVal, *maxVal;
        QStringList results; // with "." written for the system's separator
    };
    // The current scale fits (maxVal - minVal) / (maxVolt - minVolt) x 5 / 4096: for 200..3000
    // over 0.5..4.5, 2800 / 4 = 700 gives 0.8545. The correction fits -Int(minVal x scale / 5),
    // where Int rounds down: 200 x 0.8545 / 5 = 34.18 gives -34, but -40 x 0.0885 / 5 = -0.71 goes
    // down to -1 and gives 1. Equal process values are accepted and give a zero scale.
    const Case cases[] = {
        {"0", "5", "0", "100", {"0.0244", "0", "0.0233", "0"}}, // -Int(0) shows without a sign
        {"0.5", "4.5", "-40", "250", {"0.0885", "1", "0.0843", "1"}},
        {"0.5", "4.5", "200", "3000", {"0.8545", "-34", "0.8143", "-32"}},
        {"0", "5", "5000", "10000", {"1.2207", "-1220", "1.1633", "-1163"}},
        {"4.5", "0.5", "3000", "200", {"0.8545", "-512", "0.8143", "-488"}},
        {"0", "5", "100", "100", {"0.0000", "0", "0.0000", "0"}},
        {"0", "5", "100", "0", {"-0.0244", "1", "-0.0233", "1"}}, // a falling sensor
    };
    for (const Case& c : cases) {
        enter(local(c.minVolt), local(c.maxVolt), c.minVal, c.maxVal);
        QStringList expected;
        for (const QString& r : c.results)
            expected << local(r);
        EXPECT_EQ(results(), expected) << c.minVal << ".." << c.maxVal;
    }
    EXPECT_TRUE(prompts.seen.empty());
}

TEST_P(ScalingCalculator, AScaleAboveOneThousandIsGroupedAndReadBackAsShown) {
    enter("0", "5", "5", "5000005");
    // local() only swaps the decimal separator, so the expected text comes from the system's
    // locale, which also puts in the group separators.
    const QString grouped = systemLocale().toString(1220.7031, 'f', 4);
    EXPECT_NE(grouped, local("1220.7031")) << "the system groups its digits";
    ASSERT_EQ(results().size(), 4);
    EXPECT_EQ(results()[0], grouped);
    EXPECT_EQ(results()[1], "-1220");
    EXPECT_EQ(results()[2], systemLocale().toString(1163.2502, 'f', 4));
    EXPECT_EQ(results()[3], "-1163") << "the older correction comes from the grouped text read back";
    // The text gives back the four decimals shown, 1220.7031, and not the unrounded 5000000 / 4096
    // = 1220.703125.
    EXPECT_EQ(scalingNumber(grouped), 1220.7031);
    EXPECT_TRUE(prompts.seen.empty());
}

TEST_P(ScalingCalculator, BoxesThatHoldNoNumberOrEqualVoltsLeaveTheResults) {
    const QStringList before = results();
    struct Case {
        QString minVolt, maxVolt, minVal, maxVal;
        QString message;
    };
    // The fourth row uses the separator of the other system, which must be refused and not read as
    // 0 or 5. In the last row each box holds a valid number, but 1e308 - (-1e308) is beyond the
    // range of a double, and that is answered with the same message.
    const Case cases[] = {
        {"abc", local("4.5"), "200", "3000", scalingNotANumberText},
        {local("0.5"), "", "200", "3000", scalingNotANumberText},
        {local("0.5"), local("4.5"), "2x", "3000", scalingNotANumberText},
        {QString("0") + otherSeparator() + "5", local("4.5"), "200", "3000", scalingNotANumberText},
        {local("2.5"), local("2.5"), "200", "3000", scalingEqualVoltsText},
        {"0", "5", "-1e308", "1e308", scalingNotANumberText},
    };
    for (const Case& c : cases) {
        prompts.seen.clear();
        enter(c.minVolt, c.maxVolt, c.minVal, c.maxVal);
        ASSERT_EQ(prompts.seen.size(), 1u) << c.minVolt.toStdString();
        EXPECT_EQ(prompts.seen[0].text, c.message);
        EXPECT_EQ(results(), before) << c.minVolt.toStdString();
    }
    // The system's own separator is taken: "0,5" on a "," system.
    prompts.seen.clear();
    // Enters the default values again, so the results must equal those from opening. It also shows
    // that the refusals have not left the calculator unable to work.
    enter(local("0.5"), local("4.5"), "200", "3000");
    EXPECT_TRUE(prompts.seen.empty());
    EXPECT_EQ(results(), before);
}

// Without this line the value-parameterized tests above would have no separator to run with.
INSTANTIATE_FOR_BOTH_SEPARATORS(ScalingCalculator);

} // namespace
