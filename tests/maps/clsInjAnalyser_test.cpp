// The per-cell lambda statistics: sampling gates, the running mean, variance and proposal in
// single precision, clearing, the setpoints and their tooltips, the agent's switch and timer,
// and the agent's log file.
#include "data/globals.h"
#include "legacy/frmMaps_Large.h"
#include "maps/clsInjAnalyser.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "platform/textboxgrid.h"
#include "platform/textcodec.h"
#include "support/files.h"
#include "support/program_state.h"
#include "support/separators.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QWidget>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// No comparison with a NaN is true, so the tests pass it as RPM, cell and lambda to check that
// each is turned down instead of slipping past a range test.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// The program at start-up state and the analyser not yet made, before and after a test.
struct FreshAnalyser {
    // The member programState is built before this body runs and destroyed after the destructor's
    // body, so both resets of the analyser happen while the state guard is in force.
    FreshAnalyser() { resetInjAnalyser(); }
    ~FreshAnalyser() { resetInjAnalyser(); }
    FreshAnalyser(const FreshAnalyser&) = delete;
    FreshAnalyser& operator=(const FreshAnalyser&) = delete;

    ProgramStateGuard programState;
};

// Google Test makes a new fixture object for each test, so fresh gives every test an analyser that
// has not been made yet. Logging is off at that point, and a test that wants samples counted must
// call setLogData(true) first.
class InjAnalyserTest : public ::testing::Test {
  protected:
    FreshAnalyser fresh;
    // A live sample as the live display gives it: MAP as load and 32 columns.
    static void sample(float lambda, float cell, float rpm = 3000) {
        injAnalyser().addValuesNew(lambda, cell, rpm, 1.2f, 32);
    }
};

// A large map window whose analyser grid has cells 0 .. 3, each without a tool tip.
struct LargeMapWindow {
    // The constructor does not register the window. A test that wants the analyser to find it must
    // also set fMapsLarge. The default member initialisers have already run here, so grid() can
    // use window.
    LargeMapWindow() {
        grid()->setToolTip(0, QString());
        for (int i = 1; i < 4; ++i)
            grid()->addCell(TextBoxCell{});
        // A plain pointer to a label of the window. It must not be used once window has been
        // reset.
        led = window->imgAgentLed;
    }
    TextBoxGrid* grid() const { return window->txtInjAnalys; }
    QString toolTip(int cell) const { return grid()->toolTip(cell); }
    // QImage treats images of different pixel formats as unequal, and a trip through a pixmap may
    // change the format. Both sides are therefore brought to ARGB32 so that only size and pixels
    // decide.
    bool ledShows(const QImage& picture) const {
        return led->pixmap().toImage().convertToFormat(QImage::Format_ARGB32) ==
               picture.convertToFormat(QImage::Format_ARGB32);
    }
    std::unique_ptr<frmMaps_Large> window = std::make_unique<frmMaps_Large>();
    QLabel* led = nullptr;
};

TEST_F(InjAnalyserTest, IsCreatedOnFirstUseAndStaysTheSameObject) {
    // This check has to come before the first injAnalyser() call, because that call makes the
    // object. Asking injAnalyserCreated() does not.
    EXPECT_FALSE(injAnalyserCreated());
    clsInjAnalyser& first = injAnalyser();
    EXPECT_TRUE(injAnalyserCreated());
    EXPECT_EQ(&first, &injAnalyser());
}

TEST_F(InjAnalyserTest, StartsWithItsSetpointBandsAndEmptyTables) {
    const clsInjAnalyser& a = injAnalyser();
    // Both ends of each band are listed, so a limit that is off by one shows up: cells 0 to 224
    // aim at 14.7, 225 to 384 at 13.0 and 385 to 1023 at 11.5.
    const struct {
        int cell;
        float setpoint;
    } bands[] = {{0, 14.7f}, {224, 14.7f}, {225, 13.0f}, {384, 13.0f}, {385, 11.5f}, {1023, 11.5f}};
    for (const auto& b : bands) {
        SCOPED_TRACE(b.cell);
        const Value v = a.Setpointget(b.cell);
        EXPECT_EQ(v.kind(), Value::Kind::Single);
        // The value is widened to double for reading. Casting it back to float restores the exact
        // single, whereas 14.7f as a double does not equal the double 14.7.
        EXPECT_EQ(float(v.toDouble()), b.setpoint);
        EXPECT_EQ(a.Proposal(b.cell), 0.0f);
        EXPECT_EQ(a.LambdaAvg(b.cell), 0.0f);
        EXPECT_EQ(a.Hajonta(b.cell), 0.0f);
        EXPECT_EQ(a.cellStats(b.cell).sampleCount, 0.0f);
    }
    EXPECT_EQ(a.LambdaScale(), 1.0f);
    EXPECT_EQ(a.mapCells(), 1024);
    EXPECT_EQ(a.mapColumns(), 32);
    EXPECT_EQ(a.mapRows(), 32);
    EXPECT_FALSE(a.AgentEnable());
    EXPECT_FALSE(a.simpleMode());
    EXPECT_FALSE(a.Autotune());
    EXPECT_EQ(a.m_WBOmode, 0);
    EXPECT_EQ(a.timerAgent().Interval(), 300);
    EXPECT_FALSE(a.timerAgent().isRunning());
}

TEST_F(InjAnalyserTest, TakesASampleOnlyWhileLoggingAndAbove500Rpm) {
    // The RPM limit is strict: 500 is refused and 500.5 is taken. Zero, negative and NaN speeds
    // fail the same test, and a good speed does not help while logging is off.
    const struct {
        bool logging;
        float rpm;
        bool taken;
    } cases[] = {
        {false, 3000, false}, {true, 500, false}, {true, 500.5f, true}, {true, 0, false},
        {true, -800, false},  {true, nan, false}, {true, 9000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "logging " << c.logging << " rpm " << c.rpm);
        // Every case uses cell 5, so without a new analyser the count and mean of a taken sample
        // would carry over into the next case.
        resetInjAnalyser();
        injAnalyser().setLogData(c.logging);
        sample(16.0f, 5, c.rpm);
        EXPECT_EQ(injAnalyser().cellStats(5).sampleCount, c.taken ? 1.0f : 0.0f);
        EXPECT_EQ(injAnalyser().LambdaAvg(5), c.taken ? 16.0f : 0.0f);
    }
}

TEST_F(InjAnalyserTest, SwitchingLoggingOffKeepsTheTables) {
    injAnalyser().setLogData(true);
    sample(15.0f, 7);
    injAnalyser().setLogData(false);
    sample(11.0f, 7);
    // Had the second sample been taken, the mean would be (15 + 11) / 2 = 13 and the count 2.
    EXPECT_EQ(injAnalyser().LambdaAvg(7), 15.0f);
    EXPECT_EQ(injAnalyser().cellStats(7).sampleCount, 1.0f);
}

TEST_F(InjAnalyserTest, MeanVarianceAndProposalOfASeriesOfSamples) {
    // The variance is the mean of the squares less the square of the mean: for 14 and 16 that is
    // (196 + 256) / 2 - 225 = 1. The proposal is (1 - setpoint / mean) * 100, so a mean of 15
    // against 14.7 gives 2 percent, and 12 against the 13.0 of cell 300 gives about -8.33.
    const struct {
        const char* name;
        int cell;
        std::vector<float> samples;
        float mean, count, variance, proposal;
    } cases[] = {
        // 1 - 14.7 / 16 = 0.08125: leaner than the target, so more fuel (positive percent).
        {"one lean sample", 0, {16.0f}, 16.0f, 1, 0.0f, 8.125f},
        {"two samples", 0, {14.0f, 16.0f}, 15.0f, 2, 1.0f, (1.0f - 14.7f / 15.0f) * 100.0f},
        {"rich sample", 300, {12.0f}, 12.0f, 1, 0.0f, (1.0f - 13.0f / 12.0f) * 100.0f},
        {"on target", 500, {11.5f, 11.5f, 11.5f}, 11.5f, 3, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetInjAnalyser();
        injAnalyser().setLogData(true);
        for (float s : c.samples)
            sample(s, float(c.cell));
        const clsInjAnalyser& a = injAnalyser();
        EXPECT_FLOAT_EQ(a.LambdaAvg(c.cell), c.mean);
        EXPECT_EQ(a.cellStats(c.cell).sampleCount, c.count);
        // The variance is a small difference between two numbers of around 200, so
        // single-precision rounding shows at the size of those squares. An absolute tolerance fits
        // here, above all where the expected value is 0.
        EXPECT_NEAR(a.Hajonta(c.cell), c.variance, 1e-4);
        EXPECT_NEAR(a.Proposal(c.cell), c.proposal, 1e-4);
    }
}

TEST_F(InjAnalyserTest, ArithmeticIsSinglePrecisionStepByStep) {
    injAnalyser().setLogData(true);
    sample(16.0f, 0);
    // (1 - 14.7f / 16) * 100 in single precision, not the exact 8.125.
    const float expected = (1.0f - 14.7f / 16.0f) * 100.0f;
    // The comparison is exact on purpose. Doing the sum in double and rounding once at the end
    // could give a neighbouring value, so the order and width of the steps are part of what is
    // kept.
    EXPECT_EQ(injAnalyser().Proposal(0), expected);
    EXPECT_NE(double(injAnalyser().Proposal(0)), 8.125);
}

// With a scale of 2, a sample of 7 gives a mean of 14 while its square is stored unscaled as 49.
// The variance then becomes 49 - 196 = -147, and the proposal sets the scaled mean against 14.7,
// giving -5 percent.
TEST_F(InjAnalyserTest, LambdaScaleEntersTheMeanButNotTheSumOfSquares) {
    injAnalyser().setLambdaScale(2.0f);
    injAnalyser().setLogData(true);
    sample(7.0f, 10);
    const lambdaCellStat& s = injAnalyser().cellStats(10);
    EXPECT_EQ(s.lambdaMean, 14.0f);
    EXPECT_EQ(s.lambdaSumSquares, 49.0f);
    EXPECT_EQ(s.lambdaVariance, 49.0f - 196.0f);
    EXPECT_FLOAT_EQ(s.correctionProposal, (1.0f - 14.7f / 14.0f) * 100.0f);
}

TEST_F(InjAnalyserTest, TheCellIsMapPlaceRoundedHalvesToEven) {
    // Rounding comes before the range check. So -0.5 becomes 0 and is kept, -0.6 becomes -1 and is
    // dropped, and 1023.4 still lands in the last cell. NaN and 1e30 are dropped without an error.
    const struct {
        float mapPlace;
        int cell; // -1: dropped
    } cases[] = {
        {2.5f, 2},     {3.5f, 4},       {2.4f, 2},       {-0.5f, 0},
        {-0.4f, 0},    {1023.0f, 1023}, {1023.4f, 1023}, {1023.5f, -1}, // 1023.5 rounds to 1024
        {1023.6f, -1}, {-0.6f, -1},     {nan, -1},       {1e30f, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mapPlace " << c.mapPlace);
        resetInjAnalyser();
        injAnalyser().setLogData(true);
        sample(15.0f, c.mapPlace);
        // Counting over the whole table shows that a dropped sample did not end up in some other
        // cell, and that a kept one was stored exactly once.
        float total = 0;
        for (int i = 0; i < clsInjAnalyser::cellCount; ++i)
            total += injAnalyser().cellStats(i).sampleCount;
        const bool dropped = c.cell < 0;
        EXPECT_EQ(total, dropped ? 0.0f : 1.0f);
        if (!dropped) {
            EXPECT_EQ(injAnalyser().cellStats(c.cell).sampleCount, 1.0f);
        }
    }
}

// Only the mean and the count go back to 0. The samples 14 and 16 leave a proposal of about 2
// percent, a variance of 1 and a sum of squares of 452, and all three outlive the clearing, as
// does the setpoint written to cell 41.
TEST_F(InjAnalyserTest, ClearTablesRestartsMeansAndCountsOnly) {
    clsInjAnalyser& a = injAnalyser();
    a.setLogData(true);
    sample(14.0f, 40);
    sample(16.0f, 40);
    a.Setpoint(12.0f, 41);
    const float proposal = a.Proposal(40);
    a.ClearTables();
    EXPECT_EQ(a.LambdaAvg(40), 0.0f);
    EXPECT_EQ(a.cellStats(40).sampleCount, 0.0f);
    EXPECT_EQ(a.Proposal(40), proposal);
    EXPECT_EQ(a.Hajonta(40), 1.0f);
    EXPECT_EQ(a.cellStats(40).lambdaSumSquares, 14.0f * 14.0f + 16.0f * 16.0f);
    EXPECT_EQ(float(a.Setpointget(41).toDouble()), 12.0f);

    // The next sample starts a fresh mean; the variance still carries the squares from before.
    a.setLambdaScale(1.5f);
    sample(10.0f, 40);
    EXPECT_EQ(a.LambdaAvg(40), 15.0f);
    EXPECT_EQ(a.cellStats(40).sampleCount, 1.0f);
    // The old squares are divided by the new count of 1, so the result is 552 - 15 * 15 = 327 and
    // not the variance of the one new sample.
    EXPECT_EQ(a.Hajonta(40), (196.0f + 256.0f + 100.0f) / 1.0f - 225.0f);
}

TEST_F(InjAnalyserTest, AZeroMeanLeavesTheProposalAndKeepsTheOtherSteps) {
    clsInjAnalyser& a = injAnalyser();
    a.setLogData(true);
    sample(16.0f, 3);
    const float before = a.Proposal(3);
    // Clearing restarts the mean, so the 0 that follows makes the mean exactly 0. Without it the
    // mean would be (16 + 0) / 2 = 8 and the case under test would not arise.
    a.ClearTables();
    sample(0.0f, 3);
    EXPECT_EQ(a.LambdaAvg(3), 0.0f);
    EXPECT_EQ(a.cellStats(3).sampleCount, 1.0f);
    EXPECT_EQ(a.cellStats(3).lambdaSumSquares, 256.0f);
    // The sum of squares still holds 16 * 16 from before the clearing, so the variance is 256 / 1
    // - 0. The proposal would need 14.7 / 0 and is left as it was.
    EXPECT_EQ(a.Hajonta(3), 256.0f);
    EXPECT_EQ(a.Proposal(3), before);
    sample(8.0f, 3); // the next sample computes it again
    // The mean is now (0 + 8) / 2 = 4, which gives a proposal of -267.5 percent. The proposal is
    // not limited to any range here.
    EXPECT_FLOAT_EQ(a.Proposal(3), (1.0f - 14.7f / 4.0f) * 100.0f);
}

TEST_F(InjAnalyserTest, ASampleThatOverflowsEndsWhereItOverflowsAndStoresNoInfinity) {
    clsInjAnalyser& a = injAnalyser();
    a.setLogData(true);
    sample(15.0f, 9);
    // The mean still fits a single, the square does not: mean and count are stored, the sum
    // of squares, the variance and the proposal keep their values.
    sample(1e20f, 9);
    // The order of the steps can be read from these values. The mean (15 + 1e20) / 2 and the count
    // are stored first, then the square of 1e20 would be 1e40, above the largest single of about
    // 3.4e38, and nothing after that point is written.
    const lambdaCellStat& s = a.cellStats(9);
    EXPECT_FLOAT_EQ(s.lambdaMean, 5e19f);
    EXPECT_EQ(s.sampleCount, 2.0f);
    EXPECT_EQ(s.lambdaSumSquares, 225.0f);
    EXPECT_EQ(s.lambdaVariance, 0.0f);
    EXPECT_EQ(s.correctionProposal, (1.0f - 14.7f / 15.0f) * 100.0f);
    // A sample that is not a number changes nothing at all.
    resetInjAnalyser();
    // The analyser is fetched again through injAnalyser(), because a and s belong to the one from
    // before the reset.
    injAnalyser().setLogData(true);
    sample(15.0f, 9);
    sample(nan, 9);
    const lambdaCellStat& t = injAnalyser().cellStats(9);
    EXPECT_EQ(t.lambdaMean, 15.0f);
    EXPECT_EQ(t.sampleCount, 1.0f);
    EXPECT_EQ(t.lambdaSumSquares, 225.0f);
}

TEST_F(InjAnalyserTest, OlderPathKeepsOffsetsAndAnAfrDifference) {
    clsInjAnalyser& a = injAnalyser();
    a.setLogData(true);
    // Cell 17: column 1 (breakpoint 1500 RPM), row 1 (breakpoint 0.2).
    a.addValues(15.0f, 17, 1750, 0.5f);
    // A reference into the table, so the checks after the second sample read the updated cell
    // without fetching it again.
    const lambdaCellStat& s = a.cellStats(17);
    // The offsets are distances from the cell's breakpoints: 1750 - 1500 = 250 RPM and 0.5 - 0.2 =
    // 0.3 load. The proposal on this path is the mean less the setpoint, here 0.3, and not a
    // percentage as in addValuesNew.
    EXPECT_EQ(s.rpmOffsetMean, 250.0f);
    EXPECT_FLOAT_EQ(s.loadOffsetMean, 0.3f);
    EXPECT_EQ(s.sampleCount, 1.0f);
    EXPECT_EQ(s.lambdaMean, 15.0f);
    EXPECT_FLOAT_EQ(s.correctionProposal, 15.0f - 14.7f);
    // Below the breakpoint the RPM offset counts as 0; the load offset is not limited.
    a.addValues(13.0f, 17, 1200, 0.1f);
    // 1200 lies 300 below the breakpoint and counts as 0, so the mean offset is (250 + 0) / 2 =
    // 125. The load offset of -0.1 enters with its sign and brings that mean down to 0.1.
    EXPECT_EQ(s.rpmOffsetMean, 125.0f);
    EXPECT_FLOAT_EQ(s.loadOffsetMean, (0.3f + (0.1f - 0.2f)) / 2.0f);
    EXPECT_EQ(s.lambdaMean, 14.0f);
    EXPECT_EQ(s.lambdaVariance, (225.0f + 169.0f) / 2.0f - 196.0f);
    EXPECT_FLOAT_EQ(s.correctionProposal, 14.0f - 14.7f);
}

TEST_F(InjAnalyserTest, OlderPathNeedsMoreThan1000Rpm) {
    // The limit is strict here too, but at 1000 RPM instead of 500. The cell follows the same
    // rounding as in addValuesNew: 1023.6 becomes 1024 and is dropped, while 16.5 becomes 16 and
    // is kept.
    const struct {
        bool logging;
        float rpm, mapPlace;
        bool taken;
    } cases[] = {{true, 1000, 17, false},
                 {true, 1000.5f, 17, true},
                 {false, 4000, 17, false},
                 {true, 4000, 1023.6f, false},
                 {true, 4000, 16.5f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "rpm " << c.rpm << " mapPlace " << c.mapPlace);
        resetInjAnalyser();
        injAnalyser().setLogData(c.logging);
        injAnalyser().addValues(15.0f, c.mapPlace, c.rpm, 0.3f);
        float total = 0;
        for (int i = 0; i < clsInjAnalyser::cellCount; ++i)
            total += injAnalyser().cellStats(i).sampleCount;
        EXPECT_EQ(total, c.taken ? 1.0f : 0.0f);
    }
}

TEST_F(InjAnalyserTest, ACellOutsideTheTableIsASubscriptErrorForTheAccessors) {
    clsInjAnalyser& a = injAnalyser();
    // The first index below the table, the first above it and one far outside. 40000 does not fit
    // an int16_t, so AutotuneChangeReq receives it as -25536, which is outside the table as well.
    for (int cell : {-1, 1024, 40000}) {
        SCOPED_TRACE(cell);
        const std::vector<std::function<void()>> calls = {
            [&] { a.Proposal(cell); },
            [&] { a.LambdaAvg(cell); },
            [&] { a.Hajonta(cell); },
            [&] { a.Setpointget(cell); },
            [&] { a.Setpoint(12.0f, cell); },
            [&] { a.cellStats(cell); },
            [&] { a.AutotuneChangeReq(int16_t(cell)); },
        };
        for (const auto& call : calls) {
            try {
                call();
                // Reached only when the call returns normally, so an accessor that quietly accepts
                // a bad cell fails the test.
                ADD_FAILURE() << "no error";
            } catch (const ProgramError& e) {
                EXPECT_EQ(e.number(), 9);
                EXPECT_EQ(e.description(), QStringLiteral("Subscript out of range"));
            }
        }
    }
    // The first and last valid cells raise no error, which fixes the limits of the check from the
    // inside.
    EXPECT_EQ(a.AutotuneChangeReq(0), 0);
    EXPECT_EQ(a.AutotuneChangeReq(1023), 0);
}

TEST_F(InjAnalyserTest, MapSizeChoosesColumnsAndRows) {
    // Only 160 and 1024 have a layout of their own. The other sizes tried, 0 and -1 among them,
    // fall back to 20 columns by 16 rows, while mapCells() still returns the number as written.
    const struct {
        int16_t val, columns, rows;
    } cases[] = {{160, 16, 10}, {1024, 32, 32}, {320, 20, 16}, {0, 20, 16}, {-1, 20, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.val);
        injAnalyser().setMapSize(c.val);
        EXPECT_EQ(injAnalyser().mapCells(), c.val);
        EXPECT_EQ(injAnalyser().mapColumns(), c.columns);
        EXPECT_EQ(injAnalyser().mapRows(), c.rows);
    }
}

TEST_F(InjAnalyserTest, PropertiesKeepWhatIsWritten) {
    clsInjAnalyser& a = injAnalyser();
    a.setSimpleMode(true);
    a.setAutotune(true);
    EXPECT_TRUE(a.simpleMode());
    EXPECT_TRUE(a.Autotune());
    // Writing false after true shows that the setter follows its argument and does not merely
    // switch the mode on.
    a.setSimpleMode(false);
    EXPECT_FALSE(a.simpleMode());
}

// ---- Setpoint tooltips: numbers shown in the system's format --------------------------------

class InjAnalyserSetpointTest : public SeparatorTest {
  protected:
    FreshAnalyser fresh;
};

TEST_P(InjAnalyserSetpointTest, SetpointShowsTheValueOnTheWindowsAnalyserBox) {
    // The tip shows the shortest text of the single: 14.7f appears as 14.7 and not with the extra
    // digits of its double value, and 11.0f has no decimals. local() turns the expected text into
    // the form for the separator under test.
    const struct {
        float value;
        const char* shown; // with "."
    } cases[] = {{13.5f, "13.5"}, {14.7f, "14.7"}, {11.0f, "11"}, {0.1f, "0.1"}, {-2.25f, "-2.25"}};
    LargeMapWindow w;
    // Setpoint finds its box through this slot. While the slot is empty, only the stored value
    // changes.
    fMapsLarge = w.window.get();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        injAnalyser().Setpoint(c.value, 2);
        EXPECT_EQ(w.toolTip(2), local(c.shown));
        EXPECT_EQ(float(injAnalyser().Setpointget(2).toDouble()), c.value);
    }
    // The boxes on either side of cell 2 stay without a tip, so an index that is off by one would
    // be noticed.
    EXPECT_TRUE(w.toolTip(1).isEmpty());
    EXPECT_TRUE(w.toolTip(3).isEmpty());
}

// Three situations must pass without an error: no window was ever set, the window has only cells 0
// to 3 and so no box 700, and the window has been closed. The setpoint is stored in each of them.
TEST_P(InjAnalyserSetpointTest, WithoutAWindowOrABoxOnlyTheSetpointChanges) {
    clsInjAnalyser& a = injAnalyser();
    a.Setpoint(12.5f, 600); // empty slot
    EXPECT_EQ(float(a.Setpointget(600).toDouble()), 12.5f);

    LargeMapWindow w;
    fMapsLarge = w.window.get();
    a.Setpoint(12.75f, 700); // the window has no box 700
    EXPECT_EQ(float(a.Setpointget(700).toDouble()), 12.75f);
    for (int cell = 0; cell < w.grid()->count(); ++cell)
        EXPECT_TRUE(w.toolTip(cell).isEmpty());

    w.window.reset(); // a closed window empties the slot
    EXPECT_TRUE(fMapsLarge.isNull());
    a.Setpoint(10.25f, 1);
    EXPECT_EQ(float(a.Setpointget(1).toDouble()), 10.25f);
}

INSTANTIATE_FOR_BOTH_SEPARATORS(InjAnalyserSetpointTest);

// ---- The agent's switch and timer -----------------------------------------------------------

TEST_F(InjAnalyserTest, AgentEnableStartsAndStopsTheTimer) {
    LargeMapWindow w; // the window the agent corrects
    fMapsLarge = w.window.get();
    clsInjAnalyser& a = injAnalyser();
    std::vector<std::string> events;
    // The signals are connected before the agent is first switched on, or the first start would be
    // missed. The lambdas hold events by reference, so the timer must have stopped before this
    // test returns.
    QObject::connect(&a.timerAgent(), &clsTimer::TimerStarted, [&] { events.push_back("started"); });
    QObject::connect(&a.timerAgent(), &clsTimer::TimerStopped, [&] { events.push_back("stopped"); });

    a.setAgentEnable(true);
    EXPECT_TRUE(a.AgentEnable());
    EXPECT_TRUE(a.timerAgent().isRunning());
    EXPECT_EQ(a.timerAgent().Interval(), 300);
    const int32_t id = a.timerAgent().timerId();
    a.setAgentEnable(true); // already running: keeps running on the same timer
    // The same id shows that the second switch-on did not stop the timer and start a new one.
    EXPECT_EQ(a.timerAgent().timerId(), id);
    a.setAgentEnable(false);
    EXPECT_FALSE(a.AgentEnable());
    EXPECT_FALSE(a.timerAgent().isRunning());
    a.setAgentEnable(false);
    // Four calls give two signals: switching on while running and switching off while stopped are
    // both silent.
    EXPECT_EQ(events, (std::vector<std::string>{"started", "stopped"}));
    // With its only timer stopped, the shared collection of timers is gone too and does not stay
    // behind empty.
    EXPECT_FALSE(modTimerCallBack::timerCollExists());
}

TEST_F(InjAnalyserTest, WithoutTheLargeMapWindowTheAgentChangesNothingAndDoesNotRun) {
    ScriptedPrompts prompts;
    clsInjAnalyser& a = injAnalyser();
    a.setLogData(true);
    // A lean cell with plenty of samples of the window's 20 columns and a fuel map with steps
    // that smoothing would level.
    for (int i = 0; i < 30; ++i)
        a.addValuesNew(16.5f, 20, 3000, 1.2f, 20);
    for (int k = 0; k < 1024; ++k)
        fuelMapOut[k] = (k % 3 == 0) ? 100 : 40;
    const auto fuelBefore = fuelMapOut;
    // Held by value and not by reference, so that later changes to the cell cannot alter what it
    // is compared with.
    const lambdaCellStat before = a.cellStats(20);
    const QString logFile = programFile("FuelTuner14_05.txt");
    QFile::remove(logFile);
    // The fixed time decides the name of any log the agent would write. It matches logFile, so the
    // check at the end looks at the right file.
    setClock([] { return QDateTime(QDate(2026, 3, 5), QTime(14, 5, 32)); });

    a.setAgentEnable(true);
    EXPECT_FALSE(a.AgentEnable()) << "no window: no start";
    EXPECT_FALSE(a.timerAgent().isRunning());
    EXPECT_EQ(prompts.seen.size(), 1u);

    // Started on a window that then goes: its first tick stops it.
    {
        LargeMapWindow w;
        fMapsLarge = w.window.get();
        a.setAgentEnable(true);
        // An assertion that ends the test, because the ticks below would prove nothing if the
        // agent had never started.
        ASSERT_TRUE(a.AgentEnable());
    }
    // The id is read before the ticks, since the first of them stops the timer. The second and
    // third then arrive with the id of a stopped timer and must neither act nor show another
    // message.
    const int32_t id = a.timerAgent().timerId();
    for (int tick = 0; tick < 3; ++tick)
        modTimerCallBack::apiTimerTick(id, tick);

    EXPECT_FALSE(a.AgentEnable());
    EXPECT_FALSE(a.timerAgent().isRunning());
    // One message comes from the refused start and one from the stop. A message at each of the
    // three ticks would make four.
    EXPECT_EQ(prompts.seen.size(), 2u) << "one message for the stop";
    EXPECT_EQ(fuelMapOut, fuelBefore);
    EXPECT_EQ(a.cellStats(20).sampleCount, before.sampleCount);
    EXPECT_EQ(a.cellStats(20).lambdaMean, before.lambdaMean);
    EXPECT_FALSE(QFile::exists(logFile));
}

TEST_F(InjAnalyserTest, TheAgentLedIsGreenAtEachStepAndGreyWhenSwitchedOff) {
    LargeMapWindow w;
    fMapsLarge = w.window.get();
    clsInjAnalyser& a = injAnalyser();
    a.setAgentEnable(true);
    EXPECT_TRUE(w.led->pixmap().isNull()); // no picture before the first step
    // The tick is delivered by hand, so the test runs one agent step without waiting 300 ms or
    // running an event loop.
    modTimerCallBack::apiTimerTick(a.timerAgent().timerId(), 1);
    EXPECT_TRUE(w.ledShows(ledGreen));
    a.setAgentEnable(false);
    EXPECT_TRUE(w.ledShows(ledGrey));
    EXPECT_FALSE(w.ledShows(ledGreen));
    // The stopped timer's old id reaches nobody.
    modTimerCallBack::apiTimerTick(0, 2);
    EXPECT_TRUE(w.ledShows(ledGrey));
}

// ---- The agent's log file -------------------------------------------------------------------

class InjAnalyserLogTest : public SeparatorTest {
  protected:
    // Runs before each test body. Logs are appended to, so lines left from an earlier run would
    // spoil the byte-for-byte comparisons.
    void SetUp() override {
        // Each test starts without agent logs (or the folder one test puts in a log's place).
        QDir folder(programFolder());
        for (const QString& name :
             folder.entryList({"FuelTuner*"}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString path = folder.filePath(name);
            // QFile::remove cannot delete a folder, so the one left by the failed-write test needs
            // its own branch.
            if (QFileInfo(path).isDir())
                QDir(path).removeRecursively();
            else
                QFile::remove(path);
        }
    }
    void at(int h, int m, int s) {
        // The clock function is called after at() has returned, so it must capture the hour,
        // minute and second by value.
        setClock([=] { return QDateTime(QDate(2026, 3, 5), QTime(h, m, s)); });
    }
    FreshAnalyser fresh;
};

TEST_P(InjAnalyserLogTest, LinesGoToTheFileOfTheirMinute) {
    ScriptedPrompts prompts;
    // The seconds play no part in the name: 14:05:00 and 14:05:59 share a file, and 14:06:00
    // begins another. Hours and minutes are padded to two digits, so 9:07 gives 09_07.
    const struct {
        int h, m, s;
        const char* line;
        const char* file;
    } cases[] = {
        {14, 5, 0, "INDX 37 -1 -25.46 0 0 14:05:00", "FuelTuner14_05.txt"},
        {14, 5, 59, "INDX 38 1 30.5 0 0 14:05:59", "FuelTuner14_05.txt"},
        {14, 6, 0, "INDX 39 1 1 0 0 14:06:00", "FuelTuner14_06.txt"},
        {9, 7, 1, "early", "FuelTuner09_07.txt"},
        {0, 0, 0, "midnight", "FuelTuner00_00.txt"},
        {23, 59, 59, "late", "FuelTuner23_59.txt"},
    };
    for (const auto& c : cases) {
        at(c.h, c.m, c.s);
        injAnalyser().SaveControlToFile(local(c.line));
    }
    // The second line follows the first, each ended by CR LF, so a later write in the same minute
    // adds to the file and does not replace it.
    EXPECT_EQ(fileBytes(programFile("FuelTuner14_05.txt")),
              encodeAnsi(local("INDX 37 -1 -25.46 0 0 14:05:00\r\nINDX 38 1 30.5 0 0 14:05:59\r\n")));
    EXPECT_EQ(fileBytes(programFile("FuelTuner14_06.txt")), encodeAnsi("INDX 39 1 1 0 0 14:06:00\r\n"));
    EXPECT_EQ(fileBytes(programFile("FuelTuner09_07.txt")), QByteArray("early\r\n"));
    EXPECT_EQ(fileBytes(programFile("FuelTuner00_00.txt")), QByteArray("midnight\r\n"));
    EXPECT_EQ(fileBytes(programFile("FuelTuner23_59.txt")), QByteArray("late\r\n"));
    EXPECT_TRUE(prompts.seen.empty());
}

TEST_P(InjAnalyserLogTest, TheLineIsWrittenAsAnsiText) {
    at(14, 5, 0);
    injAnalyser().SaveControlToFile(QString::fromUtf8("säätö ") + local("1.5"));
    // In the ANSI text ä is the single byte E4 and ö is F6, where UTF-8 would use two bytes for
    // each. Comparing raw bytes tells the two encodings apart.
    EXPECT_EQ(fileBytes(programFile("FuelTuner14_05.txt")),
              QByteArray("s\xE4\xE4t\xF6 ") + local("1.5").toLatin1() + "\r\n");
}

TEST_P(InjAnalyserLogTest, AFailedWriteShowsTheErrorAndTheNextMinuteStillWorks) {
    ScriptedPrompts prompts;
    // A folder where the log file should be: the file cannot be opened.
    ASSERT_TRUE(QDir(programFolder()).mkdir("FuelTuner14_05.txt"));
    at(14, 5, 10);
    // The failure must not escape as an exception. The caller gets control back, and the user sees
    // one message with an OK button whose text names saveFuelTunerData.
    injAnalyser().SaveControlToFile("INDX 1 1 30 0 0 14:05:10");
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].kind, PromptKind::Message);
    EXPECT_EQ(prompts.seen[0].buttons, MsgButtons::OK);
    EXPECT_EQ(prompts.seen[0].title, programTitle);
    EXPECT_TRUE(isFileErrorText(prompts.seen[0].text, "saveFuelTunerData")) << prompts.seen[0].text;

    at(14, 6, 0);
    injAnalyser().SaveControlToFile("next");
    // The count is still 1, so the second write succeeded without a message and the earlier
    // failure left nothing behind that blocks later minutes.
    EXPECT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(fileBytes(programFile("FuelTuner14_06.txt")), QByteArray("next\r\n"));
}

INSTANTIATE_FOR_BOTH_SEPARATORS(InjAnalyserLogTest);

} // namespace
