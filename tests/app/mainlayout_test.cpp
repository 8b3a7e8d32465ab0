// The main window's layout arithmetic, on its own: LED columns from the screen height, the
// right-hand column below them, the trend plots below the value panel.
#include "app/mainlayout.h"

#include <gtest/gtest.h>

namespace {

// Builds the one design every layout test starts from. Both LED columns share top 240 and left
// 120, and both frames share top 60, so a single expected formula serves the status and the
// warning side. Changing a figure here shifts the literal sums in the tests below.
MainLayoutDesign design() {
    MainLayoutDesign d;
    d.status2LedTop = 240;
    d.status2LedLeft = 120;
    d.ledTop = 240;
    d.ledLeft = 120;
    d.frameLedsTop = 60;
    d.frameDataTop = 60;
    d.lblValue12Top = 3480; // so the value panel needs 3880
    d.btnKartatHeight = 375;
    d.comboMapScreenSizeHeight = 315;
    d.lblLhHeight = 255;
    d.btnAsetuksetHeight = 375;
    d.chkSlowTrendLeft = 8640;
    d.chkSlowTrendHeight = 255;
    d.checkDisableTrendHeight = 255;
    d.txtNameWidth = 1440;
    d.txtNameHeight = 285;
    d.txtInfoHeight = 285;
    d.btnReadInfoWidth = 600;
    return d;
}

// One screen height with the results expected for it. Rows are filled by position, so a new field
// needs its value at the same place in each row.
struct ScreenCase {
    const char* name;
    double screenHeight;
    double ledSize, ledSpacing;
    double frameLedsHeight, frameDataHeight, frameStatus2Height;
    double btnKartatTop, picTrendTop, picTrendHeight, picTrend2Top, windowHeight;
};

TEST(MainLayout, ScreenHeightSetsLedsPlotsAndWindow) {
    // Worked for 16200: the last LED is at 240 + 15 x 275 = 4365, and 400 more gives the frame
    // height 4765. The plots start at 4865, each 16200 / 5 = 3240 high with 40 between them, so
    // the second is at 8145, and 8145 + 3240 + 600 gives the window height 11985.
    const ScreenCase cases[] = {
        // 16200 / 45 = 360, limited to 255; LED 15 at 240 + 15 x 275.
        {"16200 twips", 16200, 255, 275, 4765, 4765, 4765, 4925, 4865, 3240, 8145, 11985},
        // 9000 / 45 = 200; LED 15 at 240 + 15 x 220; the LED column is taller than the values.
        {"9000 twips", 9000, 200, 220, 3940, 3940, 3940, 4100, 4040, 1800, 5880, 8280},
        // A low screen: the value panel (label 12 at 3480 + 400) sets both frames' height.
        {"7200 twips", 7200, 160, 180, 3880, 3880, 3340, 4040, 3980, 1440, 5460, 7500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MainLayout l = computeMainLayout(c.screenHeight, design());
        EXPECT_DOUBLE_EQ(l.ledSize, c.ledSize);
        for (int i = 0; i < ledCount; ++i) {
            EXPECT_DOUBLE_EQ(l.ledTop[size_t(i)], 240 + i * c.ledSpacing) << "status LED " << i;
            EXPECT_DOUBLE_EQ(l.status2LedTop[size_t(i)], 240 + i * c.ledSpacing) << "warning LED " << i;
        }
        // The labels stay 300 right of the LED column's left edge at each screen height, although
        // the LEDs shrink from 255 to 160.
        EXPECT_DOUBLE_EQ(l.ledLabelLeft, 420);
        EXPECT_DOUBLE_EQ(l.status2LabelLeft, 420);
        EXPECT_DOUBLE_EQ(l.frameLedsHeight, c.frameLedsHeight);
        EXPECT_DOUBLE_EQ(l.frameDataHeight, c.frameDataHeight);
        // This frame follows its LED column alone: on the low screen it is 3340 high while the
        // other two are stretched to 3880 by the value panel.
        EXPECT_DOUBLE_EQ(l.frameStatus2Height, c.frameStatus2Height);
        EXPECT_DOUBLE_EQ(l.btnKartatTop, c.btnKartatTop);
        EXPECT_DOUBLE_EQ(l.picTrendTop, c.picTrendTop);
        EXPECT_DOUBLE_EQ(l.picTrendHeight, c.picTrendHeight);
        EXPECT_DOUBLE_EQ(l.picTrend2Top, c.picTrend2Top);
        EXPECT_DOUBLE_EQ(l.windowHeight, c.windowHeight);
    }
}

// Two stacks start at 4925: the combo box with labels below it, 50 apart, and the buttons with
// check boxes below them, 40 apart. Each expected sum starts from the previous result, so a wrong
// step shows up at its own line.
TEST(MainLayout, RightColumnStacksBelowTheLedColumns) {
    const MainLayout l = computeMainLayout(16200, design());
    EXPECT_DOUBLE_EQ(l.btnKartatTop, 4925);
    EXPECT_DOUBLE_EQ(l.comboMapScreenSizeTop, 4925);
    EXPECT_DOUBLE_EQ(l.lblLhTop, 4925 + 315 + 50);
    EXPECT_DOUBLE_EQ(l.lblBytesRecTop, 5290 + 255 + 50);
    EXPECT_DOUBLE_EQ(l.label10Top, l.lblBytesRecTop);
    EXPECT_DOUBLE_EQ(l.btnAsetuksetTop, 4925 + 375 + 40);
    EXPECT_DOUBLE_EQ(l.chkSlowTrendTop, 5340 + 375 + 40);
    EXPECT_DOUBLE_EQ(l.checkDisableTrendTop, 5755 + 255 + 40);
    EXPECT_DOUBLE_EQ(l.checkDisableTrendLeft, 8640);
    EXPECT_DOUBLE_EQ(l.txtNameTop, 6050 + 255 + 30);
    EXPECT_DOUBLE_EQ(l.txtInfoTop, 6335 + 285 + 30);
    EXPECT_DOUBLE_EQ(l.txtLeft, 8640);
    EXPECT_DOUBLE_EQ(l.infoButtonsTop, l.txtNameTop);
    EXPECT_DOUBLE_EQ(l.btnReadInfoLeft, 8640 + 1440 + 100);
    EXPECT_DOUBLE_EQ(l.btnSaveInfoLeft, 10180 + 600 + 200);
    EXPECT_GT(l.commandsTop, l.txtInfoTop + 285);
}

TEST(MainLayout, LedSizeIsAFortyFifthOfTheScreenAtMost255) {
    // 11475 / 45 is exactly 255, the last height before the limit acts; 11520 / 45 would be 256.
    EXPECT_DOUBLE_EQ(ledSizeFor(11475), 255);
    EXPECT_DOUBLE_EQ(ledSizeFor(11520), 255);
    EXPECT_DOUBLE_EQ(ledSizeFor(10000), 10000.0 / 45);
}

} // namespace
