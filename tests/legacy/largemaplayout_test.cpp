// The older large map window's layout from the screen's width: the three looks, the grid
// geometry, the pages and the controls below them, and the axis captions.
#include "legacy/largemaplayout.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(LargeMapLayout, TheScreenWidthPicksCompactDesignedOrBold) {
    // The widths are in units of 15 to the pixel. The rows stand close on both sides of the two
    // limits: compact ends between 15365 and 15366, and bold begins above 15700. Bold changes
    // neither the cell size nor the font sizes.
    const struct {
        double width;
        bool compact;
        bool bold;
        QSizeF cell;
        double cellFont;
        double labelFont;
        double loadBandFont; // a step smaller: "150-160" is wider than the other labels' numbers
    } cases[] = {
        {15360, true, false, {440, 160}, 6, 7, 6},        // 1024 pixels
        {15365, true, false, {440, 160}, 6, 7, 6},        //
        {15366, false, false, {645, 285}, 8.25, 8.25, 7}, // just above the limit
        {15375, false, false, {645, 285}, 8.25, 8.25, 7}, //
        {15700, false, false, {645, 285}, 8.25, 8.25, 7}, // not yet bold
        {15701, false, true, {645, 285}, 8.25, 8.25, 7},  //
        {28800, false, true, {645, 285}, 8.25, 8.25, 7},  // 1920 pixels
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width));
        const LargeMapLayout l = largeMapLayout(c.width);
        EXPECT_EQ(l.compact, c.compact);
        EXPECT_EQ(l.bold, c.bold);
        EXPECT_EQ(l.cell, c.cell);
        EXPECT_EQ(l.cellFontSize, c.cellFont);
        EXPECT_EQ(l.labelFontSize, c.labelFont);
        EXPECT_EQ(l.loadBandFontSize, c.loadBandFont);
        // The column labels share the size of the cells below them, so a change to one has to
        // reach the other.
        EXPECT_EQ(l.cells[0].size(), c.cell);
        EXPECT_EQ(l.rpmLabels[0].size(), c.cell);
    }
    // The exact limit is compared as a float, because the fraction .12 has no exact binary form.
    EXPECT_FLOAT_EQ(largeMapCompactLimit, 15365.12f);
}

TEST(LargeMapLayout, TheCompactLookShrinksTheElevenButtons) {
    const LargeMapLayout compact = largeMapLayout(15360);
    // These nine take one common size in the compact look; Load and Save are wider and make up the
    // eleven.
    for (const QRectF& r : {compact.btnReadFuel, compact.btnWriteFuel, compact.btnReadIgn,
                            compact.btnWriteIgn, compact.btnReadPWM, compact.btnSavePWM, compact.btnShow3D,
                            compact.btnReadMisc, compact.btnSaveMisc})
        EXPECT_EQ(r.size(), QSizeF(1300, 300));
    EXPECT_EQ(compact.btnLoad.size(), QSizeF(1600, 300));
    EXPECT_EQ(compact.btnSave.size(), QSizeF(1600, 300));
    EXPECT_EQ(compact.buttonFontSize, 7);

    // In the designed look the sizes differ from button to button, so Load and Save no longer
    // match even in height.
    const LargeMapLayout designed = largeMapLayout(15375);
    EXPECT_EQ(designed.btnReadFuel.size(), QSizeF(1545, 405));
    EXPECT_EQ(designed.btnReadMisc.size(), QSizeF(1605, 315));
    EXPECT_EQ(designed.btnLoad.size(), QSizeF(1995, 525));
    EXPECT_EQ(designed.btnSave.size(), QSizeF(1995, 495));
    EXPECT_EQ(designed.buttonFontSize, 8.25);
}

TEST(LargeMapLayout, CellsSitRightAndBelowTheirAxisLabels) {
    // One width for each cell size, so the rules are tested as proportions and not just as one set
    // of numbers.
    for (double width : {15360.0, 15375.0}) {
        const LargeMapLayout l = largeMapLayout(width);
        const double w = l.cell.width(), h = l.cell.height();
        SCOPED_TRACE(std::to_string(w));
        // Columns and rows are spaced 1.1 cells apart, which leaves a gap of a tenth of a cell.
        // The label row and column take up the first step, so cell 0 starts one step in from the
        // margins of 100 and 200.
        EXPECT_DOUBLE_EQ(l.cells[0].left(), 100 + 1.1 * w);
        EXPECT_DOUBLE_EQ(l.cells[0].top(), 200 + 1.1 * h);
        EXPECT_DOUBLE_EQ(l.cells[319].left(), 100 + 1.1 * w * 20);
        EXPECT_DOUBLE_EQ(l.cells[319].top(), 200 + 1.1 * h * 16);
        // Alignment is compared exactly: a cell must share its left edge with its column's label
        // and its top with its row's. Cell 25 is row 1, column 5, and 319 is row 15, column 19.
        EXPECT_EQ(l.cells[319].left(), l.rpmLabels[19].left());
        EXPECT_EQ(l.cells[319].top(), l.loadLabels[15].top());
        EXPECT_EQ(l.cells[25].topLeft(), QPointF(l.rpmLabels[5].left(), l.loadLabels[1].top()));
        EXPECT_EQ(l.loadLabels[0].left(), 100);
        EXPECT_EQ(l.rpmLabels[0].top(), 200);
    }
    // The same positions as fixed numbers: 1.1 * 645 is 709.5, so the first cell starts at 809.5
    // and the last at 100 + 20 * 709.5 = 14290.
    EXPECT_DOUBLE_EQ(largeMapLayout(15375).cells[0].left(), 809.5);
    EXPECT_DOUBLE_EQ(largeMapLayout(15375).cells[0].top(), 513.5);
    EXPECT_DOUBLE_EQ(largeMapLayout(15375).cells[319].left(), 14290);
    EXPECT_DOUBLE_EQ(largeMapLayout(15375).cells[319].top(), 5216);
}

TEST(LargeMapLayout, PagesAndControlsFollowTheFrame) {
    // The frame ends a little beyond the last cell. For 15375, that cell ends at 14290 + 645 =
    // 14935, and a tenth of a cell (64.5) plus 100 gives 15099.5. Downwards it is 5216 + 285 + 100
    // = 5601.
    const struct {
        double width;
        QSizeF frame;
    } cases[] = {{15375, {15099.5, 5601}}, {15360, {10364, 3276}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width));
        const LargeMapLayout l = largeMapLayout(c.width);
        EXPECT_DOUBLE_EQ(l.frame.width(), c.frame.width());
        EXPECT_DOUBLE_EQ(l.frame.height(), c.frame.height());
        EXPECT_EQ(l.frame.topLeft(), QPointF(0, 0));
        // Controls below the grid are placed from the frame's bottom edge, so one set of offsets
        // serves both looks although their frames differ in height.
        const double b = l.frame.height();
        EXPECT_DOUBLE_EQ(l.tabStrip.width(), c.frame.width() + 300);
        EXPECT_DOUBLE_EQ(l.page.width(), c.frame.width() + 200);
        EXPECT_DOUBLE_EQ(l.page.height(), b + 1000);
        EXPECT_DOUBLE_EQ(l.tabStrip.height(), b + 2500);

        EXPECT_EQ(l.chkShowPwm.topLeft(), QPointF(500, b + 1440));
        EXPECT_EQ(l.chkOnlineChanges.topLeft(), QPointF(500, b + 1440 + 285));
        EXPECT_EQ(l.chkFocusOnMAP.topLeft(), QPointF(2300, b + 1440));
        EXPECT_EQ(l.chkTrace.topLeft(), QPointF(2300, b + 1725));
        EXPECT_EQ(l.btnReadFuel.topLeft(), QPointF(4000, b + 100));
        EXPECT_EQ(l.btnWriteFuel.topLeft(), QPointF(6000, b + 100));
        EXPECT_EQ(l.btnHelp.topLeft(), QPointF(8000, b + 1400));
        EXPECT_EQ(l.btnInjScale.topLeft(), QPointF(8000, b + 200));
        EXPECT_EQ(l.btnReadIgn.topLeft(), QPointF(4000, b + 100));
        EXPECT_EQ(l.btnSavePWM.topLeft(), QPointF(6000, b + 100));
        // This button is placed from the frame's right edge, so it moves with the width: 13099.5
        // in the designed look and 8364 in the compact one. The others here keep fixed left
        // positions.
        EXPECT_EQ(l.btnShow3D.topLeft(), QPointF(c.frame.width() - 2000, b + 1400));
        EXPECT_EQ(l.chkInjAnal.topLeft(), QPointF(9500, b + 100));
        EXPECT_EQ(l.chkUseTuningAgent.topLeft(), QPointF(9500, b + 375));
        EXPECT_EQ(l.chkSimplemode.topLeft(), QPointF(11000, b + 375));
        EXPECT_EQ(l.chkModifyInjSetpoint.topLeft(), QPointF(9500, b + 650));
        EXPECT_EQ(l.imgAgentLed.topLeft(), QPointF(9200, b + 425));
        EXPECT_EQ(l.btnSaveLambdaSetpoint.topLeft(), QPointF(6000, b + 100));
        EXPECT_EQ(l.btnloadLambdaSetpoint.topLeft(), QPointF(4000, b + 100));

        // The Misc frame beside the tab strip, its switches stacked 250 apart, box 0 lowest.
        EXPECT_DOUBLE_EQ(l.frameMisc.left(), l.tabStrip.width() + 100);
        EXPECT_EQ(l.frameMisc.top(), 0);
        EXPECT_EQ(l.checkMisc[15].topLeft(), QPointF(120, 1560));
        EXPECT_EQ(l.checkMisc[0].topLeft(), QPointF(120, 1560 + 15 * 250));
        // From here each position depends on the bottom of the control above it. A taller button
        // or another switch therefore moves everything below it, the frame's height and the
        // window's height.
        EXPECT_EQ(l.btnReadMisc.top(), l.checkMisc[0].bottom() + 100);
        EXPECT_EQ(l.btnSaveMisc.top(), l.btnReadMisc.bottom() + 100);
        EXPECT_EQ(l.frameMisc.height(), l.btnSaveMisc.bottom() + 200);
        // The switches and the Misc buttons are placed inside the Misc frame, while Load and Save
        // are placed in the window, so the frame's own left edge and bottom are added here.
        EXPECT_EQ(l.btnLoad.topLeft(), QPointF(l.frameMisc.left() + 150, l.frameMisc.bottom() + 200));
        EXPECT_EQ(l.btnSave.topLeft(), QPointF(l.btnLoad.left(), l.btnLoad.bottom() + 100));
        EXPECT_EQ(l.window, QSizeF(l.frameMisc.right() + 200, l.btnSave.bottom() + 600));
    }
}

TEST(LargeMapLayout, AxisCaptions) {
    // Column c stands for 1000 + 500 * c, so the last of the 20 columns is 10500. Row r is the
    // band from 10 * r to 10 * r + 10, which makes row 15 the band "150-160".
    EXPECT_EQ(largeMapRpmCaption(0), "1000");
    EXPECT_EQ(largeMapRpmCaption(1), "1500");
    EXPECT_EQ(largeMapRpmCaption(19), "10500");
    EXPECT_EQ(largeMapLoadCaption(0), "0-10");
    EXPECT_EQ(largeMapLoadCaption(1), "10-20");
    EXPECT_EQ(largeMapLoadCaption(15), "150-160");
}

} // namespace
