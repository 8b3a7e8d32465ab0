// What the large map windows' grids show of a map: shown numbers cut down after the text
// round trip, black, blue and red texts, the fuel tool tips with their power estimate, and the
// injection time per raw unit. Every case runs under both decimal separators.
#include "data/globals.h"
#include "legacy/mapdisplay.h"
#include "platform/textboxgrid.h"
#include "support/program_state.h"
#include "support/separators.h"

#include <array>
#include <gtest/gtest.h>
#include <string>

namespace {

using Map = std::array<int32_t, 1024>;

// Fixture for the grid cases; the decimal separator under test comes from SeparatorTest, so
// expected texts with decimals go through local().
class MapDisplayTest : public SeparatorTest {
  protected:
    // Both copies equal, the one cell given holding raw.
    static Map with(size_t cell, int32_t raw) {
        // The braces set all 1024 cells to 0; without them the cells not named by the case would
        // be indeterminate.
        Map m{};
        m[cell] = raw;
        return m;
    }
    // The three members are the copy being shown, the ECU's copy and the working copy, in that
    // order. With all three equal no cell counts as changed, so a case built on this can expect
    // black or red but not blue.
    static MapCopies same(const Map& m) { return {m, m, m}; }
    // About 0.0555556 ms per raw unit, in the mode that halves the injection window. The offset
    // fields keep their defaults, and cases that need an offset set it afterwards.
    static LargeFuelSettings mode2Multiplier4() {
        LargeFuelSettings s;
        s.injectionTime = float(2 * tickTime512);
        s.injectionMode = 2;
        return s;
    }
    ProgramStateGuard programState;
};

TEST_P(MapDisplayTest, TheOlderFuelGridShowsMillisecondsCutDownToThreeDecimals) {
    const struct {
        size_t cell;
        int32_t raw;
        const char* text; // with "."
        bool red;
        const char* toolTip;
    } cases[] = {
        {0, 100, "5.555", false, "100 26.4 hp (450cc) 0"},
        {1, 255, "14.166", false, "255 101 hp (450cc) 1"},
        {1, 300, "14.166", false, "300 101 hp (450cc) 1"},   // counts as 255
        {37, 120, "6.666", true, "120 301.2 hp (450cc) 37"}, // 9500 rpm: the window is 6.316 ms
        {19, 0, "0", false, "0 0 hp (450cc) 19"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Map m = with(c.cell, c.raw);
        const MapCellShow shown = largeFuelCells(same(m), mode2Multiplier4()).at(c.cell);
        EXPECT_EQ(shown.text, local(c.text));
        EXPECT_EQ(shown.foreColor, c.red ? mapTextRed : mapTextBlack);
        EXPECT_EQ(shown.toolTip, local(c.toolTip));
    }
}

// The red test lets the limit itself pass: 100 x 0.3 shows 30 ms in a 30 ms window and stays
// black, while 30.001 ms turns red.
TEST_P(MapDisplayTest, TheFuelWindowDependsOnTheColumnAndTheInjectionMode) {
    // Mode 4 at 1000 rpm (column 0): 120000 / 1000 / 4 = 30 ms.
    LargeFuelSettings s;
    s.injectionMode = 4;
    s.injectionTime = 0.3f;
    const Map thirty = with(0, 100);
    EXPECT_EQ(largeFuelCells(same(thirty), s).at(0).text, "30");
    EXPECT_EQ(largeFuelCells(same(thirty), s).at(0).foreColor, mapTextBlack);
    // Raw 1 makes the shown time equal to the time per unit, which puts it just past the window.
    s.injectionTime = 30.001f;
    const Map above = with(0, 1);
    EXPECT_EQ(largeFuelCells(same(above), s).at(0).text, local("30.001"));
    EXPECT_EQ(largeFuelCells(same(above), s).at(0).foreColor, mapTextRed);
}

// The offset has two forms, chosen by offsetType: left at its default it adds a time to the
// product, and at 1 it adds raw units before the limit of 255 is applied.
TEST_P(MapDisplayTest, TheInjOffsetIsAddedInTimeOrInRawUnits) {
    LargeFuelSettings s = mode2Multiplier4();
    s.offset = 10;
    const Map m = with(0, 100);
    // Offset in time: 5.555556 + 10 x tickTime64 (0.0347222) = 5.590278.
    EXPECT_EQ(largeFuelCells(same(m), s).at(0).text, local("5.59"));
    // Cell 1 holds raw 0 and still gets the offset, 0.0347222 cut to 0.034.
    EXPECT_EQ(largeFuelCells(same(m), s).at(1).text, local("0.034"));

    // Offset in raw units: 250 + 10 counts as 255, and no red test.
    s.offsetType = 1;
    s.injectionMode = 4;
    // One millisecond per unit makes the text equal the limited raw sum, and puts 255 ms far
    // beyond the 30 ms window, so black here shows that the red test is skipped.
    s.injectionTime = 1;
    const Map big = with(0, 250);
    const MapCellShow shown = largeFuelCells(same(big), s).at(0);
    EXPECT_EQ(shown.text, "255");
    EXPECT_EQ(shown.foreColor, mapTextBlack);
    // The tool tip gives raw 250 without the offset, but the power comes from the shown 255 ms:
    // 255 / 30 = 8.5 windows at about 285.4 hp per full window gives 2426.2.
    EXPECT_EQ(shown.toolTip, local("250 2426.2 hp (450cc) 0")) << "the power is still estimated";
}

// Blue marks a cell where the ECU's and the working copy differ, whichever of them is shown. Cell
// 5 holds 40 in both, so a value other than 0 is not enough to make it blue.
TEST_P(MapDisplayTest, ChangedCellsAreBlueInEitherCopyAndRedOverridesBlue) {
    Map ecu{}, working{};
    working[3] = 50;   // changed, in range
    working[37] = 120; // changed, beyond its window
    ecu[5] = working[5] = 40;
    for (const Map* shown : {&ecu, &working}) {
        const auto cells = largeFuelCells({*shown, ecu, working}, mode2Multiplier4());
        // The subscripts below are not checked, so a result that is too short has to end the test
        // here.
        ASSERT_GT(cells.size(), 5u);
        EXPECT_EQ(cells[3].foreColor, mapTextBlue);
        EXPECT_EQ(cells[5].foreColor, mapTextBlack);
        EXPECT_EQ(cells[4].foreColor, mapTextBlack);
        EXPECT_EQ(cells[3].toolTip.left(3), "50 ") << "the tool tip is the working copy's raw value";
    }
    // Red depends on the value shown: the working copy's 120 gives 6.666 ms and is beyond the
    // window, while the ECU copy's 0 in the same cell fits and leaves the change mark visible.
    EXPECT_EQ(largeFuelCells({working, ecu, working}, mode2Multiplier4()).at(37).foreColor, mapTextRed);
    EXPECT_EQ(largeFuelCells({ecu, ecu, working}, mode2Multiplier4()).at(37).foreColor, mapTextBlue);
    EXPECT_EQ(largeIgnitionCells({ecu, ecu, working}).at(3).foreColor, mapTextBlue);
    EXPECT_EQ(largePwmCells({ecu, ecu, working}).at(3).foreColor, mapTextBlue);
}

// The scales differ by window: raw 55 is 55 x 0.2 = 11 in the older ignition grid and 55 x 0.1 =
// 5.5 in the framed one. The flag of v4IgnitionCells adds the cell's index to the tool tip.
TEST_P(MapDisplayTest, IgnitionPwmAndWideBandTexts) {
    const Map ign = with(7, 55);
    EXPECT_EQ(largeIgnitionCells(same(ign)).at(7).text, "11");
    EXPECT_EQ(largeIgnitionCells(same(ign)).at(7).toolTip, "55");
    EXPECT_EQ(v4IgnitionCells(same(ign), false).at(7).text, local("5.5"));
    EXPECT_EQ(v4IgnitionCells(same(ign), false).at(7).toolTip, "55");
    EXPECT_EQ(v4IgnitionCells(same(ign), true).at(7).toolTip, "55 7");
    const Map ign3 = with(1, 3); // 3 x 0.2 lands a hair below 0.6 in single precision
    EXPECT_EQ(largeIgnitionCells(same(ign3)).at(1).text, local("0.6"));

    // The wide band texts are hundredths, 147 x 0.01 = 1.47, and the tool tip carries the index
    // without a flag.
    const Map wbo = with(9, 147);
    EXPECT_EQ(v4WideBandCells(wbo).at(9).text, local("1.47"));
    EXPECT_EQ(v4WideBandCells(wbo).at(9).toolTip, "147 9");
    EXPECT_EQ(v4WideBandCells(wbo).at(9).foreColor, mapTextBlack);

    // PWM of the older window: 2000 rpm (column 2) allows a quarter of 60 ms, 15 ms.
    Map pwm{};
    // PWM counts 0.0138889 ms per unit, so 255 gives 3.5417, cut to 3.541. Cell 22 is column 2 of
    // the second row; its 300 counts as 255 in the text but stays 300 in the tool tip.
    pwm[2] = 255;
    pwm[22] = 300;
    pwm[10] = 100; // 6000 rpm: 5 ms
    const auto p = largePwmCells(same(pwm));
    ASSERT_GT(p.size(), 22u);
    EXPECT_EQ(p[2].text, local("3.541"));
    EXPECT_EQ(p[22].text, local("3.541"));
    EXPECT_EQ(p[22].toolTip, "300");
    EXPECT_EQ(p[2].foreColor, mapTextBlack);
    EXPECT_EQ(p[10].text, local("1.388"));
    EXPECT_EQ(p[10].foreColor, mapTextBlack);
    // The same 3.541 ms that is black at 2000 rpm is too long here, since 120000 / 10500 / 4 =
    // 2.857 ms.
    pwm[19] = 255; // 10500 rpm: 2.857 ms
    EXPECT_EQ(largePwmCells(same(pwm)).at(19).foreColor, mapTextRed);
}

// The limits 95 and 105 belong to the black range. They apply to the working copy alone, so the
// same values shown as the ECU's copy stay black.
TEST_P(MapDisplayTest, TheFramedWindowsPwmWorkingCopyIsRedOutside95To105) {
    Map pwm{};
    const struct {
        size_t cell;
        int32_t raw;
        bool red;
    } cases[] = {{0, 94, true},   {1, 95, false}, {2, 100, false},
                 {3, 105, false}, {4, 106, true}, {5, 400, true}};
    for (const auto& c : cases)
        pwm[c.cell] = c.raw;
    const auto working = v4PwmCells(same(pwm), true);
    const auto ecu = v4PwmCells(same(pwm), false);
    ASSERT_EQ(working.size(), 1024u);
    ASSERT_EQ(ecu.size(), 1024u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(working[c.cell].foreColor, c.red ? mapTextRed : mapTextBlack);
        EXPECT_EQ(ecu[c.cell].foreColor, mapTextBlack);
    }
    // Raw 400 is judged red and is still limited to 255 in the text.
    EXPECT_EQ(working[5].text, "255");
}

// Raw units here are thousandths of a millisecond, and the window is 120000 / rpm with no division
// by mode. Cell 11 is labelled 3000 rpm: 2.5 ms of 40 ms gives 17.8 hp. The 70000 in cell 12 shows
// as 65, so raw values are limited to 65000.
TEST_P(MapDisplayTest, TheFramedWindowsFuelUsesTheColumnLabelsForThePower) {
    std::array<double, 32> labels{};
    for (size_t c = 0; c < 32; ++c)
        labels[c] = 250 + 250 * double(c);
    Map fuel{};
    fuel[11] = 2500;
    fuel[12] = 70000;
    fuel[0] = 65000;  // 250 rpm column: 480 ms
    fuel[31] = 15001; // 8000 rpm: 15 ms
    const auto cells = v4FuelCells(same(fuel), labels, 450);
    ASSERT_EQ(cells.size(), 1024u);
    EXPECT_EQ(cells[11].text, local("2.5"));
    EXPECT_EQ(cells[11].toolTip, local("2500 17.8 hp (450cc) 11"));
    EXPECT_EQ(cells[12].text, "65");
    EXPECT_EQ(cells[0].foreColor, mapTextBlack);
    EXPECT_EQ(cells[31].text, local("15.001"));
    EXPECT_EQ(cells[31].foreColor, mapTextRed);

    // The empty power leaves two spaces in a row in the tool tip, because the text around it does
    // not change.
    labels[11] = 0; // a label without a number: no power, the other parts stay
    EXPECT_EQ(v4FuelCells(same(fuel), labels, 450).at(11).toolTip, "2500  hp (450cc) 11");
}

// Power grows with the share of the window used and is cut to one decimal. A window of 0 gives no
// value instead of a division by zero, even for a time of 0, and powerText turns that into an
// empty text.
TEST_P(MapDisplayTest, ThePowerEstimate) {
    EXPECT_EQ(calcPower(6.666f, float(120000.0 / 9500 / 2), 450), 301.2);
    EXPECT_EQ(calcPower(2.5f, 40, 450), 17.8);
    EXPECT_EQ(calcPower(2.5f, 0, 450), std::nullopt);
    EXPECT_EQ(calcPower(0, 0, 450), std::nullopt);
    EXPECT_EQ(powerText(calcPower(2.5f, 0, 450)), "");
    EXPECT_EQ(powerText(calcPower(2.5f, 40, 450)), local("17.8"));
}

// The last argument of paintMapCells tells whether the working copy is painted; with true the
// boxes end up locked, with false their lock state is kept.
TEST_P(MapDisplayTest, PaintingWritesEveryCellAndLocksTheWorkingCopysBoxesAgain) {
    TextBoxGrid grid;
    for (int i = 0; i < 320; ++i)
        grid.addCell(TextBoxCell{});
    Map ecu{}, working{};
    working[37] = 120;
    paintMapCells(grid, largeFuelCells({working, ecu, working}, mode2Multiplier4()), true);
    EXPECT_EQ(grid.text(37), local("6.666"));
    EXPECT_EQ(grid.foreColor(37), mapTextRed);
    EXPECT_EQ(grid.toolTip(37), local("120 301.2 hp (450cc) 37"));
    EXPECT_EQ(grid.text(319), "0");
    EXPECT_TRUE(grid.isLocked(37));
    // Unlocked by hand first, so that a repaint which locked boxes for the ECU's copy would be
    // noticed.
    grid.setLocked(5, false);
    paintMapCells(grid, largeIgnitionCells(same(ecu)), false);
    EXPECT_FALSE(grid.isLocked(5)) << "the ECU copy's repaint leaves the lock alone";
}

// TEST_P only defines the cases above; this line is what makes them run.
INSTANTIATE_FOR_BOTH_SEPARATORS(MapDisplayTest);

// A plain fixture, run once, because the cases compare numbers and no formatted texts.
class InjectionTimeTest : public ::testing::Test {
  protected:
    ProgramStateGuard programState;
};

// In mode 2 the multiplier picks the time, and one that is empty, unknown or no number falls back
// to a single 512 tick; the text "4" counts as 4. Mode 1 opens with the 1014 tick whatever the
// multiplier and follows the mode 2 choice on repaint. Mode 4 takes the 256 tick; modes 0, 3 and 5
// take it too, but also report that the mode must be replaced.
TEST_F(InjectionTimeTest, TheOpeningAndTheRepaintChoices) {
    // The sums are made in double and narrowed once at the end; the exact comparisons below depend
    // on getting the same float.
    const float t768x2 = float(2 * tickTime768), t512_768 = float(tickTime512 + tickTime768),
                t512x2 = float(2 * tickTime512), t768 = float(tickTime768), t512 = float(tickTime512),
                t1014 = float(tickTime1014), t256 = float(tickTime256);
    const struct {
        double mode;
        Value multiplier;
        float opening;
        bool openingReplaces;
        float repaint;
        bool repaintReplaces;
    } cases[] = {
        {2, 6, t768x2, false, t768x2, false},   {2, 5, t512_768, false, t512_768, false},
        {2, 4, t512x2, false, t512x2, false},   {2, 3, t768, false, t768, false},
        {2, 7, t512, false, t512, false},       {2, Value(), t512, false, t512, false},
        {2, "4", t512x2, false, t512x2, false}, {2, "x", t512, false, t512, false},
        {1, 4, t1014, false, t512x2, false},    {1, Value(), t1014, false, t512, false},
        {4, 6, t256, false, t256, false},       {0, 6, t256, true, t256, true},
        {3, 4, t256, true, t256, true},         {5, 4, t256, true, t256, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " / " + c.multiplier.toText().toStdString());
        const InjectionTimeChoice opening = openingInjectionTime(c.mode, c.multiplier);
        EXPECT_EQ(opening.perUnit, c.opening);
        EXPECT_EQ(opening.replacesMode, c.openingReplaces);
        const InjectionTimeChoice repaint = repaintInjectionTime(c.mode, c.multiplier);
        EXPECT_EQ(repaint.perUnit, c.repaint);
        EXPECT_EQ(repaint.replacesMode, c.repaintReplaces);
    }
    // The table compares tick constants with themselves, so these lines pin their real size in
    // milliseconds.
    EXPECT_NEAR(t768x2, 0.0833333, 1e-7);
    EXPECT_NEAR(t512_768, 0.0694444, 1e-7);
    EXPECT_NEAR(t512x2, 0.0555556, 1e-7);
    EXPECT_NEAR(t1014, 0.0550130, 1e-7);
    EXPECT_NEAR(t256, 0.0138889, 1e-7);
}

} // namespace
