// The framed generation's large map window: its load (grids, labels, axis arrays, LEDs, public
// values), the layouts by screen width, and paging with the scroll bars.
#include "data/globals.h"
#include "legacy/frmMaps_LargeV4.h"
#include "platform/locale.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "platform/textboxgrid.h"
#include "platform/twips.h"
#include "support/program_state.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QScrollBar>
#include <QTabBar>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Loads the framed large map window without showing it and checks its grids, axis labels, frame
// geometry and tab pages against worked-out positions and texts. Each test calls load(), which
// builds a new window for a given screen width in twips, then drives the scroll bars, tabs and
// boxes directly and reads the controls back. Maps, axes and feature bits are shared program
// state, so tests that depend on them set them before the load or before a repaint.
class LargeV4WindowTest : public ::testing::Test {
  protected:
    frmMaps_LargeV4& load(double screenWidth = 15375) {
        window = std::make_unique<frmMaps_LargeV4>();
        window->Form_Load(screenWidth);
        return *window;
    }
    // Controls sit on whole pixels of 15 twips, so a position read back can differ from the
    // designed one by up to a pixel; that is why many checks allow 15.
    static double left(const QWidget* w) { return pixelsToTwips(w->x()); }
    static double top(const QWidget* w) { return pixelsToTwips(w->y()); }

    ProgramStateGuard programState;
    ScriptedPrompts prompts;
    RecordingPacer pacer;
    // Declared last and so destroyed first, while the state guard, the prompts and the pacer still
    // exist.
    std::unique_ptr<frmMaps_LargeV4> window;
};

TEST_F(LargeV4WindowTest, TheLoadBuildsFour32By32GridsAndItsPublicValues) {
    // Marks both fuel copies before the load, so that a load that cleared or refilled them would
    // show.
    fuelMapIn.fill(-7);
    fuelMapOut.fill(77777);
    frmMaps_LargeV4& w = load();
    EXPECT_EQ(w.windowTitle(), "Velkora Tuner, Maps, Large V4");
    for (TextBoxGrid* g : w.grids())
        EXPECT_EQ(g->count(), 1024);
    EXPECT_EQ(w.injDelta, 10);
    EXPECT_EQ(w.m_MAPRPMCount, 32);
    EXPECT_EQ(w.m_MAPLOADCount, 32);
    EXPECT_EQ(mapSize, 1024);
    // The fuel copies keep what they held.
    EXPECT_EQ(fuelMapIn[5], -7);
    EXPECT_EQ(fuelMapOut[1023], 77777);
    EXPECT_EQ(w.txtInjAnalys->toolTip(1023), "12.5");
    EXPECT_EQ(w.txtFuel->backColor(1023), QColor(255, 255, 255));
    for (int i = 0; i < 32; ++i) {
        // Both axes start at one step, not at zero: loads run from 100 to 3200 and speeds from 250
        // to 8000.
        EXPECT_EQ(fuelLoadAxis[size_t(i)], (i + 1) * 100);
        EXPECT_EQ(ignRpmAxis[size_t(i)], (i + 1) * 250);
    }
    EXPECT_EQ(w.lblMapIA[0]->text(), ">100");
    EXPECT_EQ(w.lblMapP[31]->text(), ">3200");
    EXPECT_EQ(w.lblRpmF[31]->text(), "8000");
    // The clip frames show 26 rows and 24 columns, so labels 26 and 24 are the first hidden ones.
    // The PWM page is not clipped and shows all 32. isVisibleTo() answers this without the window
    // being on screen.
    EXPECT_FALSE(w.lblMapF[26]->isVisibleTo(w.FrameFuel));
    EXPECT_FALSE(w.lblRpmI[24]->isVisibleTo(w.FrameIgn));
    EXPECT_TRUE(w.lblRpmP[31]->isVisibleTo(w.FramePWM));
    ASSERT_EQ(w.lblStatus2.size(), 16u);
    EXPECT_EQ(w.lblStatus2[0]->text(), "Warn Active");
    EXPECT_EQ(w.lblStatus2[15]->text(), "Ign Stop Err");
    EXPECT_EQ(top(w.imgStatus2Led[15]), 360 + 300 * 15);
    EXPECT_TRUE(w.chkShowPwm->isChecked());
    EXPECT_FALSE(w.chkShowPwm->isEnabled());
    EXPECT_TRUE(w.loadComplete());
}

TEST_F(LargeV4WindowTest, TheClipFramesShow24By26CellsAndTheAnalyserOne200Taller) {
    frmMaps_LargeV4& w = load();
    const LargeV4Geometry& g = w.geometry();
    EXPECT_EQ(g.cell, QSizeF(645, 285));
    EXPECT_DOUBLE_EQ(g.clip.width(), 24 * 1.1 * 645);
    // Rows stand 1.1 cell heights apart, and the last one adds only its own height: 25 * 313.5 +
    // 285 = 8122.5 twips.
    EXPECT_DOUBLE_EQ(g.clip.height(), 25 * 1.1 * 285 + 285);
    EXPECT_DOUBLE_EQ(g.analyserClip.height() - g.clip.height(), 200);
    // Cell 33 is row 1, column 1 of a grid 32 wide, so it lies one step of 1.1 cells from the
    // origin each way.
    EXPECT_EQ(g.cellRect(33), QRectF(1.1 * 645, 1.1 * 285, 645, 285));
    EXPECT_EQ(w.txtFuel->cellRect(33), g.cellRect(33));
    // The PWM cells stand at their labels.
    EXPECT_EQ(w.txtPWM->cellRect(33).topLeft(), QPointF(g.rpmLabels[1].left(), g.loadLabels[1].top()));
    // The grid sits in an inner frame inside a clip frame; paging moves the inner frame, and the
    // outer one cuts off what lies beyond it.
    EXPECT_EQ(w.txtFuel->parentWidget(), w.FrameFuel2);
    EXPECT_EQ(w.FrameFuel2->parentWidget(), w.FrameFuel3);
}

TEST_F(LargeV4WindowTest, TheScreenWidthChoosesTheCellSizeAndFonts) {
    struct Case {
        double width;
        QSizeF cell;
        bool bold;
    };
    for (const Case& c :
         {Case{15360, {440, 160}, false}, Case{15500, {645, 285}, false}, Case{19200, {645, 285}, true}}) {
        SCOPED_TRACE(c.width);
        frmMaps_LargeV4& w = load(c.width);
        EXPECT_EQ(w.geometry().cell, c.cell);
        // The last cell is measured, so the chosen size has to reach the end of the grid.
        EXPECT_EQ(w.txtFuel->cellRect(1023).size(), c.cell);
        EXPECT_EQ(w.txtFuel->cellFont().bold(), c.bold);
        EXPECT_FALSE(w.txtInjAnalys->cellFont().bold());
    }
}

TEST_F(LargeV4WindowTest, PagingMovesTheInnerFramesAndRewritesTheVisibleCaptions) {
    frmMaps_LargeV4& w = load();
    // The scroll range is what the clip leaves out: 32 - 24 columns and 32 - 26 rows.
    EXPECT_EQ(w.HScroll1->maximum(), 8);
    EXPECT_EQ(w.VScroll1->maximum(), 6);
    const QRectF cellBefore = w.txtFuel->cellRect(40);
    w.HScroll1->setValue(8);
    // The labels stay in place and take new texts: label 0 at page 8 shows (0 + 8 + 1) * 250 =
    // 2250, and label 23 shows 8000. The PWM labels do not follow.
    EXPECT_EQ(w.lblRpmF[0]->text(), "2250");
    EXPECT_EQ(w.lblRpmF[23]->text(), "8000");
    EXPECT_EQ(w.lblRpmIA[23]->text(), "8000");
    EXPECT_EQ(w.lblRpmP[0]->text(), "250");
    EXPECT_NEAR(left(w.FrameFuel2), -8 * 645 * 1.1, 15);
    w.VScroll1->setValue(6);
    // Rows work the same way: (0 + 6 + 1) * 100 = 700 at the top and (25 + 6 + 1) * 100 = 3200 at
    // the bottom.
    EXPECT_EQ(w.lblMapF[0]->text(), "700");
    EXPECT_EQ(w.lblMapI[25]->text(), "3200");
    EXPECT_EQ(w.lblMapIA[0]->text(), "700");
    EXPECT_NEAR(top(w.FrameIA2), -6 * 285 * 1.1, 15);
    // Cells keep their place within the grid, because only the frame around them has moved.
    EXPECT_EQ(w.txtFuel->cellRect(40), cellBefore);
    w.VScroll1->setValue(0);
    EXPECT_EQ(w.lblMapIA[0]->text(), "100");
}

TEST_F(LargeV4WindowTest, TabsMoveThePages) {
    frmMaps_LargeV4& w = load();
    w.TabStrip1->setCurrentIndex(3);
    w.TabStrip1_Click();
    // An unselected page is parked far to the left and disabled, not hidden.
    EXPECT_NEAR(left(w.picOptions[0]), -20000, 15);
    EXPECT_FALSE(w.picOptions[0]->isEnabled());
    EXPECT_NEAR(left(w.picOptions[3]), 50, 15);
    w.TabStrip1->setCurrentIndex(0);
    w.TabStrip1_Click();
    EXPECT_TRUE(w.picOptions[0]->isEnabled());
}

TEST_F(LargeV4WindowTest, TheTickedAnalyserBoxStretchesTheAgentLedTo200Twips) {
    frmMaps_LargeV4& w = load();
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass); // after the load, then after unticking and ticking the box again
        EXPECT_TRUE(w.chkInjAnal->isChecked());
        EXPECT_TRUE(w.imgAgentLed->hasScaledContents());
        EXPECT_EQ(w.imgAgentLed->size(), QSize(twipsToPixels(200), twipsToPixels(200)));
        // QImage equality also compares the pixel format, so both sides are converted to the same
        // one first.
        EXPECT_EQ(w.imgAgentLed->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
                  ledGrey.convertToFormat(QImage::Format_ARGB32));
        w.chkInjAnal->setChecked(false);
        // setChecked() does not emit clicked(), so the handler is called by hand.
        w.chkInjAnal_Click();
        // A wrong size is set on purpose, so the second pass shows that ticking the box restores
        // 200 twips.
        w.imgAgentLed->resize(30, 30);
        w.chkInjAnal->setChecked(true);
        w.chkInjAnal_Click();
    }
}

TEST_F(LargeV4WindowTest, FuelTipsAndPowerQuoteTheOldInjectorSize) {
    frmMaps_LargeV4& w = load();
    // With equal sizes the tip could not show which of the two it quotes.
    ASSERT_NE(oldInjectorSize, newInjectorSize) << "the sizes a fresh program starts with";
    fuelMapIn[11] = fuelMapOut[11] = 2500; // column 11 is labelled 3000 rpm
    const QString tip = QString("2500 17.8 hp (450cc) 11").replace('.', systemDecimalPoint());
    for (void (frmMaps_LargeV4::*repaint)() :
         {&frmMaps_LargeV4::populateFuel, &frmMaps_LargeV4::populateFuelOUT}) {
        // Clearing the tip makes sure that the text checked below comes from this repaint and not
        // from the one before.
        w.txtFuel->setToolTip(11, {});
        (w.*repaint)();
        EXPECT_EQ(w.txtFuel->toolTip(11), tip);
    }
    EXPECT_EQ(w.CalcPower(2.5f, 40).toDouble(), 17.8);
}

TEST_F(LargeV4WindowTest, FeatureBitsDisableWholeGrids) {
    // The load reads the feature bits, so they have to be set before it. The analyser grid does
    // not depend on them.
    ecuFeatures = 0;
    frmMaps_LargeV4& w = load();
    for (TextBoxGrid* g : {w.txtFuel, w.txtIgn, w.txtPWM})
        EXPECT_FALSE(g->isCellEnabled(1023));
    EXPECT_TRUE(w.txtInjAnalys->isCellEnabled(1023));
}

} // namespace
