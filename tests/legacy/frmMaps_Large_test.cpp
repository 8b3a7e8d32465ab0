// The older large map window: its load (grids, labels, layout, the fuel time factor, feature
// bits, pages), the help box, "Show PWM table", the rescaling dialog on unload, and the grids'
// repaints from the shared maps.
#include "data/globals.h"
#include "legacy/eeoffsets.h"
#include "legacy/frmMaps_Large.h"
#include "platform/errors.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "platform/textboxgrid.h"
#include "platform/twips.h"
#include "support/program_state.h"
#include "support/separators.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Loads the older large map window and checks its layout, the factor that turns stored fuel counts
// into time, the feature bits, the pages and the repaints. Tests put EEPROM values, maps and
// feature bits into shared program state, call load(), then click controls or call the populate
// methods and read the grids back. Prompts and event pumping go to recorders, so that help boxes
// and pumps can be counted. The tests run under both decimal separators, with local() giving the
// expected text for the current one.
class LargeMapWindowTest : public SeparatorTest {
  protected:
    // The window goes first, while the state guard and the recorders it may use are still alive.
    // The two hooks are globals holding lambdas that refer to a test's local variables, so they
    // must not outlast the test.
    ~LargeMapWindowTest() override {
        window.reset();
        openInjScaleDialog = nullptr;
        largeMapAnalyserSwitch = nullptr;
    }
    // A second call destroys the window of the first, so references from an earlier load() must
    // not be used after it. The slot fMapsLarge is filled before Form_Load, so the load already
    // runs with it set.
    frmMaps_Large& load(double screenWidth = 15375) {
        window = std::make_unique<frmMaps_Large>();
        fMapsLarge = window.get();
        window->Form_Load(screenWidth);
        return *window;
    }
    // Returns a reference into the shared image, with the offset translated by eeOffset(), so an
    // assignment changes what the window reads next.
    static Value& stored(int32_t offset) { return eeImage[size_t(eeOffset(offset))].value; }
    // Enabled itself, whether or not its page is shown.
    static bool ownEnabled(const QWidget* w) { return w->isEnabledTo(w->parentWidget()); }
    // Counts how often the window let events run, from the rows the recording pacer kept.
    int pumps() const {
        const auto rows = pacer.table();
        return int(std::count(rows.begin(), rows.end(), "pump"));
    }

    ProgramStateGuard programState;
    ScriptedPrompts prompts;
    RecordingPacer pacer;
    std::unique_ptr<frmMaps_Large> window;
};

TEST_P(LargeMapWindowTest, TheLoadBuildsFourGridsOfCellsAndTheirAxisLabels) {
    frmMaps_Large& w = load();
    EXPECT_EQ(w.windowTitle(), "Velkora Tuner, Maps, Large ");
    EXPECT_EQ(mapSize, 320);
    EXPECT_EQ(pumps(), 10) << "the load lets events run at ten points";
    EXPECT_TRUE(w.loadComplete());

    for (TextBoxGrid* grid : w.grids()) {
        SCOPED_TRACE(grid->objectName().toStdString());
        ASSERT_EQ(grid->count(), 320);
        EXPECT_EQ(grid->text(0), "0");
        EXPECT_EQ(grid->text(319), "0");
        EXPECT_EQ(grid->cellRect(0), QRectF(809.5, 513.5, 645, 285));
        // Cell 319 is row 15, column 19 of a grid 20 wide. Steps are 1.1 cells, so x is 809.5 + 19
        // * 709.5 = 14290 and y is 513.5 + 15 * 313.5 = 5216.
        EXPECT_EQ(grid->cellRect(319), QRectF(14290, 5216, 645, 285));
        EXPECT_EQ(grid->backColor(200), QColor(255, 255, 255));
        EXPECT_TRUE(grid->isLocked(5));
    }
    // Cell 0 has a period in its tip under either separator, while the cells made at load follow
    // the system's.
    EXPECT_EQ(w.txtInjAnalys->toolTip(0), "12.5");
    EXPECT_EQ(w.txtInjAnalys->toolTip(1), local("12.5"));
    EXPECT_EQ(w.txtInjAnalys->toolTip(319), local("12.5"));
    EXPECT_TRUE(w.txtFuel->toolTip(1).isEmpty());

    int labels = 0;
    for (const auto* axis : {&w.lblRpmF, &w.lblRpmI, &w.lblRpmP, &w.lblRpmIA}) {
        ASSERT_EQ(axis->size(), 20u);
        EXPECT_EQ(axis->front()->text(), "1000");
        EXPECT_EQ((*axis)[1]->text(), "1500");
        // Speeds rise by 500 from 1000, so the twentieth label is 1000 + 19 * 500 = 10500.
        EXPECT_EQ(axis->back()->text(), "10500");
        EXPECT_EQ(axis->back()->property("index").toInt(), 19);
        labels += int(axis->size());
    }
    for (const auto* axis : {&w.lblMapF, &w.lblMapI, &w.lblMapP, &w.lblMapIA}) {
        ASSERT_EQ(axis->size(), 16u);
        EXPECT_EQ(axis->front()->text(), "0-10");
        EXPECT_EQ(axis->back()->text(), "150-160");
        labels += int(axis->size());
    }
    // Four axes of 20 and four of 16 make 144 labels; the first of each axis is designed, which
    // leaves 136.
    EXPECT_EQ(labels - 8, 136) << "all but the eight designed labels are made at load";
    EXPECT_EQ(w.lblRpmF[5]->parentWidget(), w.FrameFuel);
    EXPECT_EQ(w.lblMapIA[5]->parentWidget(), w.FrameInjAnalys);
}

TEST_P(LargeMapWindowTest, TheScreenWidthSetsCellsFontsAndButtons) {
    // Three bands of screen width are told apart: 15360 gets small cells and fonts, 15375 to 15700
    // the normal ones, and 15701 the normal cells in bold. The values tested lie at the edges of
    // the bands.
    frmMaps_Large& narrow = load(15360);
    EXPECT_EQ(narrow.txtFuel->cellRect(0).size(), QSizeF(440, 160));
    EXPECT_EQ(narrow.txtPWM->cellRect(200).size(), QSizeF(440, 160));
    EXPECT_EQ(narrow.txtFuel->cellFont().pointSizeF(), 6);
    EXPECT_EQ(narrow.txtInjAnalys->cellFont().pointSizeF(), 6);
    EXPECT_EQ(narrow.lblRpmF[7]->font().pointSizeF(), 7);
    EXPECT_EQ(narrow.lblMapF[7]->font().pointSizeF(), 6) << "the load bands a step smaller";
    EXPECT_EQ(narrow.btnReadFuel->height(), 20);
    EXPECT_EQ(narrow.btnReadFuel->font().pointSizeF(), 7);
    EXPECT_FALSE(narrow.txtFuel->cellFont().bold());

    for (double width : {15375.0, 15700.0}) {
        frmMaps_Large& w = load(width);
        EXPECT_EQ(w.txtFuel->cellFont().pointSizeF(), 8.25);
        EXPECT_FALSE(w.txtFuel->cellFont().bold());
        EXPECT_FALSE(w.lblMapI[3]->font().bold());
        EXPECT_EQ(w.lblRpmI[3]->font().pointSizeF(), 8.25);
        EXPECT_EQ(w.lblMapI[3]->font().pointSizeF(), 7) << "the load bands a step smaller";
        EXPECT_EQ(w.btnReadFuel->height(), 27);
    }

    frmMaps_Large& wide = load(15701);
    for (TextBoxGrid* grid : {wide.txtFuel, wide.txtIgn, wide.txtPWM})
        EXPECT_TRUE(grid->cellFont().bold());
    // The analyser's cells stay plain even on a wide screen, although its labels turn bold.
    EXPECT_FALSE(wide.txtInjAnalys->cellFont().bold());
    for (const auto* axis : {&wide.lblRpmF, &wide.lblMapI, &wide.lblRpmP, &wide.lblMapIA})
        EXPECT_TRUE((*axis)[4]->font().bold());
    EXPECT_EQ(wide.lblMapP[15]->font().pointSizeF(), 7);
}

// In mode 2 the multiplier picks the tick times, for example 5 gives tickTime512 + tickTime768.
// Mode 4 ignores it and uses tickTime256. Modes 0 and 3 and an unset value also give tickTime256,
// but the window then counts them as mode 2 in its own copy. The text "2 ms" reads as 2.
TEST_P(LargeMapWindowTest, TheFuelTimeFactorLeavesTheStoredModeAlone) {
    const struct {
        Value mode;
        Value multiplier;
        double expected;
        double modeAfter;
    } cases[] = {
        {2, 6, 2 * tickTime768, 2},      {2, 5, tickTime512 + tickTime768, 2},
        {2, 4, 2 * tickTime512, 2},      {2, 3, tickTime768, 2},
        {2, 7, tickTime512, 2},          {1, 4, tickTime1014, 1},
        {4, 6, tickTime256, 4},          {0, 6, tickTime256, 2},
        {3, 4, tickTime256, 2},          {Value(), 4, tickTime256, 2},
        {"2 ms", 4, 2 * tickTime512, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode.toText().toStdString() + " / " + c.multiplier.toText().toStdString());
        stored(eeInjMode) = c.mode;
        stored(eeInjMultiplier) = c.multiplier;
        frmMaps_Large& w = load();
        // The field is a float, so the expected double is narrowed first; otherwise the two could
        // differ in the last digits.
        EXPECT_EQ(w.InjectionJakaja, float(c.expected));
        EXPECT_EQ(stored(eeInjMode), c.mode) << "the window never writes the mode back";
        // Comparing the kind as well makes sure that a text such as "2 ms" stays a text and an
        // unset value stays unset.
        EXPECT_EQ(stored(eeInjMode).kind(), c.mode.kind());
        EXPECT_EQ(w.injectionMode(), c.modeAfter);
    }
}

TEST_P(LargeMapWindowTest, AReplacedModeCountsAsTwoUntilAnotherModeIsStored) {
    stored(eeInjMode) = 2;
    stored(eeInjMultiplier) = 4;
    frmMaps_Large& w = load();
    // The stored mode changes under a loaded window, so the next repaint has to notice it without
    // a new load.
    stored(eeInjMode) = 3;
    w.populateFuel(); // the first repaint with mode 3: the fourth-tick time
    EXPECT_EQ(w.InjectionJakaja, float(tickTime256));
    EXPECT_EQ(stored(eeInjMode), Value(3));
    // The stored value is still 3, but it has already been replaced once and does not count as
    // new, so multiplier 4 now decides.
    w.populateFuelOUT(); // from then on mode 2, by the multiplier
    EXPECT_EQ(w.InjectionJakaja, float(2 * tickTime512));
    EXPECT_EQ(w.injectionMode(), 2);
    stored(eeInjMode) = 4; // a new stored mode counts again
    w.populateFuel();
    EXPECT_EQ(w.InjectionJakaja, float(tickTime256));
    EXPECT_EQ(w.injectionMode(), 4);
    // Loading with mode 1 and multiplier 4 gives tickTime1014, but a repaint that finds mode 1
    // gives twice tickTime512.
    stored(eeInjMode) = 1; // mode 1 repaints by the multiplier
    w.populateFuel();
    EXPECT_EQ(w.InjectionJakaja, float(2 * tickTime512));
}

// Bit 5 stands for ignition, bit 3 for fuel and bit 0 for PWM. As -1 has all bits set, each middle
// case clears exactly one of them and shows that the other two groups are not affected.
TEST_P(LargeMapWindowTest, FeatureBitsEnableCellsButtonsAndMiscBoxes) {
    const struct {
        int32_t features;
        bool fuel, ignition, pwm;
    } cases[] = {
        {-1, true, true, true},
        {-1 & ~(1 << 5), true, false, true},
        {-1 & ~(1 << 3), false, true, true},
        {-1 & ~(1 << 0), true, true, false},
        {0, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.features));
        ecuFeatures = c.features;
        frmMaps_Large& w = load();
        // The indexes lie on both sides of 64, because PWM cells 0 to 63 stay disabled whatever
        // the feature bits say.
        for (int i : {0, 63, 64, 200, 319}) {
            EXPECT_EQ(w.txtFuel->isCellEnabled(i), c.fuel);
            EXPECT_EQ(w.txtIgn->isCellEnabled(i), c.ignition);
            EXPECT_EQ(w.txtPWM->isCellEnabled(i), c.pwm && i >= 64) << i;
            EXPECT_TRUE(w.txtInjAnalys->isCellEnabled(i));
        }
        // These buttons can sit on a parked page, which is itself disabled, so isEnabled() would
        // be false for any feature bits. ownEnabled() asks about the button alone.
        EXPECT_EQ(ownEnabled(w.btnReadIgn), c.ignition);
        EXPECT_EQ(ownEnabled(w.btnWriteIgn), c.ignition);
        EXPECT_EQ(w.txtMisc[3]->isEnabled(), c.ignition);
        EXPECT_EQ(ownEnabled(w.btnReadFuel), c.fuel);
        EXPECT_EQ(ownEnabled(w.btnWriteFuel), c.fuel);
        EXPECT_EQ(w.chkFocusOnMAP->isEnabled(), c.fuel);
        EXPECT_EQ(w.txtMisc[2]->isEnabled(), c.fuel);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(w.CheckMisc[size_t(i)]->isEnabled(), (c.features & (1 << i)) != 0) << i;
    }

    // The RPM limit goes by bit 15 or any higher bit, the shift light by bit 14.
    ecuFeatures = 1 << 16;
    frmMaps_Large& w = load();
    EXPECT_TRUE(w.txtMisc[0]->isEnabled());
    EXPECT_TRUE(w.CheckMisc[15]->isEnabled());
    EXPECT_FALSE(w.txtMisc[1]->isEnabled());
    ecuFeatures = 1 << 14;
    frmMaps_Large& w2 = load();
    EXPECT_FALSE(w2.txtMisc[0]->isEnabled());
    EXPECT_TRUE(w2.txtMisc[1]->isEnabled());
}

TEST_P(LargeMapWindowTest, TabsMoveTheirPageInAndParkTheOthers) {
    frmMaps_Large& w = load();
    // Returns the index of the enabled page and checks on the way that no second page is enabled
    // and that each one stands where it should.
    auto shownPage = [&] {
        int shown = -1;
        for (int i = 0; i < 4; ++i) {
            QWidget* page = w.picOptions[size_t(i)];
            if (page->isEnabled()) {
                EXPECT_EQ(shown, -1);
                shown = i;
                EXPECT_EQ(page->pos(), QPoint(3, 23)); // Left 50, Top 350
            } else {
                // At 15 twips a pixel, -20000 becomes -1333 and 50 becomes 3.
                EXPECT_EQ(page->pos(), QPoint(-1333, 3)); // Left -20000, Top 50
            }
            // Parked pages are only moved out of sight, never hidden.
            EXPECT_FALSE(page->isHidden());
        }
        return shown;
    };
    EXPECT_EQ(shownPage(), 0);
    // Emitting tabBarClicked() runs the handler as a mouse click would, but does not change the
    // tab bar's current index.
    emit w.TabStrip1->tabBarClicked(2);
    EXPECT_EQ(shownPage(), 2);
    emit w.TabStrip1->tabBarClicked(3);
    EXPECT_EQ(shownPage(), 3);
    EXPECT_EQ(w.TabStrip1->tabText(3), "Injection analyzer");
}

TEST_P(LargeMapWindowTest, TheHelpBoxShowsItsFourteenLines) {
    frmMaps_Large& w = load();
    w.btnHelp->click();
    // The scripted prompts record the box instead of waiting for an answer, so the test can go on
    // and read it.
    ASSERT_EQ(prompts.seen.size(), 1u);
    const PromptRequest& box = prompts.seen[0];
    EXPECT_EQ(box.buttons, MsgButtons::OK);
    EXPECT_EQ(box.title, programTitle);
    const QStringList lines = box.text.split("\r\n");
    ASSERT_EQ(lines.size(), 15); // each of the fourteen lines ends with CR LF
    // Texts are compared character by character, including trailing spaces and the runs of spaces
    // that line up the columns.
    EXPECT_EQ(lines[0], "Ohje ");
    EXPECT_EQ(lines[7], "a : muuta kaikki arvot ensimmäsenä olevaksi arvoksi ");
    EXPECT_EQ(lines[8], "l : linearisoi alue, linearisoidaan ensimmöisen ja viimisen arvon väli suoraksi");
    EXPECT_EQ(lines[9], " ");
    EXPECT_EQ(lines[11], "Tuning Agent:       Aktiivisesti korjaa kartan arvoja analysoinnin perusteella.");
    EXPECT_EQ(lines[13], " ");
    EXPECT_EQ(lines[14], "");
}

TEST_P(LargeMapWindowTest, TheEndOfTheLoadShowsThePwmTableAndTheAnalyserPage) {
    std::vector<bool> analyser;
    // The hook has to be in place before load(), because the load itself switches the analyser on,
    // and does so twice.
    largeMapAnalyserSwitch = [&](bool on) { analyser.push_back(on); };
    frmMaps_Large& w = load();
    EXPECT_TRUE(w.chkShowPwm->isChecked());
    EXPECT_FALSE(w.chkShowPwm->isEnabled());
    EXPECT_EQ(w.FramePWM->x(), 0);
    EXPECT_EQ(w.btnReadPWM->x(), twipsToPixels(4000));
    EXPECT_EQ(w.btnSavePWM->x(), twipsToPixels(6000));
    EXPECT_TRUE(w.chkInjAnal->isChecked());
    EXPECT_EQ(analyser, (std::vector<bool>{true, true}));
    for (QWidget* shown :
         std::initializer_list<QWidget*>{w.chkUseTuningAgent, w.chkSimplemode, w.chkModifyInjSetpoint,
                                         w.imgAgentLed, w.btnloadLambdaSetpoint, w.btnSaveLambdaSetpoint})
        EXPECT_FALSE(shown->isHidden()) << shown->objectName().toStdString();
    EXPECT_EQ(w.imgAgentLed->size(), QSize(13, 13));
    EXPECT_EQ(w.imgAgentLed->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
              ledGrey.convertToFormat(QImage::Format_ARGB32));
    EXPECT_TRUE(w.TimerInitialGetData->isSingleShot());
    EXPECT_TRUE(w.TimerInitialGetData->isActive());
    EXPECT_EQ(w.Timer1->interval(), 333);
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_TRUE(w.TimeOutTimer->isActive());

    // Unticking the analyser hides its switches and stops the collection.
    emit w.TabStrip1->tabBarClicked(3);
    // click() does nothing on a disabled button, and the box's page is disabled until its tab is
    // chosen, so the tab comes first.
    w.chkInjAnal->click();
    EXPECT_EQ(analyser.back(), false);
    EXPECT_TRUE(w.chkUseTuningAgent->isHidden());
    EXPECT_FALSE(w.btnSaveLambdaSetpoint->isHidden());

    // "Show 3D map" and UpdateReadEE change nothing.
    stored(eeInjMode) = 2;
    // The map changes without a repaint, so the cell must still read "0" at the end; a repaint by
    // either call would show there.
    fuelMapIn[5] = 7;
    const QString title = w.windowTitle();
    w.btnShow3D->click();
    w.UpdateReadEE(1234, 345, true);
    EXPECT_EQ(stored(eeInjMode), Value(2));
    EXPECT_EQ(fuelMapIn[5], 7);
    EXPECT_EQ(w.windowTitle(), title);
    EXPECT_EQ(w.txtFuel->text(5), "0");
}

TEST_P(LargeMapWindowTest, ClosingTheWindowClosesTheRescalingDialog) {
    frmMaps_Large& w = load();
    w.close(); // never opened: nothing to close
    auto dialog = std::make_unique<QWidget>();
    int opened = 0;
    // Stands in for the code that opens the dialog. The test keeps ownership, and the window gets
    // only a pointer that it can use to close the dialog later.
    openInjScaleDialog = [&] {
        ++opened;
        dialog->show();
        return dialog.get();
    };
    w.btnInjScale->click();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(dialog->isVisible());
    w.close();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(fMapsLarge.data(), &w) << "closing leaves the slot set";

    w.btnInjScale->click();
    // The dialog is deleted while the window still knows of it, so the following close must not
    // touch a dead pointer.
    dialog.reset(); // the dialog went away by itself
    w.close();
    window.reset();
    EXPECT_TRUE(fMapsLarge.isNull()) << "destroying the window empties the slot";
}

TEST_P(LargeMapWindowTest, RepaintsShowTheMapsAndDoNotLetEventsRun) {
    stored(eeInjMode) = 2;
    stored(eeInjMultiplier) = 4;
    oldInjectorSize = 450;
    frmMaps_Large& w = load();
    // Both copies get the same value in cells 0 and 37, but only the outgoing copy gets 50 in cell
    // 3. That cell therefore tells which map was painted: "0" from fuelMapIn, 2.777 from
    // fuelMapOut.
    fuelMapIn[37] = fuelMapOut[37] = 120;
    fuelMapIn[0] = fuelMapOut[0] = 100;
    fuelMapOut[3] = 50;
    ignMapIn[7] = ignMapOut[7] = 55;
    pwmMapOut[19] = 255;
    // Drops the pumps recorded during the load, so the count at the end covers the repaints alone.
    pacer.clear();

    w.populateFuel();
    EXPECT_EQ(w.txtFuel->text(0), local("5.555"));
    // Texts scale with the stored count: 100 shows as 5.555, so 120 shows as 6.666. The tip keeps
    // the raw 120 and ends with the cell index.
    EXPECT_EQ(w.txtFuel->text(37), local("6.666"));
    EXPECT_EQ(w.txtFuel->foreColor(37), QColor(255, 0, 0));
    EXPECT_EQ(w.txtFuel->toolTip(37), local("120 301.2 hp (450cc) 37"));
    EXPECT_EQ(w.txtFuel->text(3), "0");
    EXPECT_EQ(w.txtFuel->foreColor(3), QColor(0, 0, 255));
    w.populateFuelOUT();
    EXPECT_EQ(w.txtFuel->text(3), local("2.777"));
    EXPECT_EQ(w.txtFuel->foreColor(3), QColor(0, 0, 255));
    EXPECT_TRUE(w.txtFuel->isLocked(3));

    // The offset is not added in map counts: ten more counts would add about 0.555, but the 10 in
    // the box only raises 5.555 to 5.59.
    w.txtMisc[2]->setText("10"); // "Inj offset", added in time
    w.populateFuelOUT();
    EXPECT_EQ(w.txtFuel->text(0), local("5.59"));

    w.populateIGN();
    // Five stored counts make one unit on the ignition page, so 55 reads as 11, while the tip
    // shows the raw number.
    EXPECT_EQ(w.txtIgn->text(7), "11");
    w.populateIGNOUT();
    EXPECT_EQ(w.txtIgn->toolTip(7), "55");
    w.populatePWMOUT();
    // Only pwmMapOut holds a value in cell 19, so populatePWM() afterwards has to bring back "0"
    // and blue from pwmMapIn.
    EXPECT_EQ(w.txtPWM->text(19), local("3.541"));
    EXPECT_EQ(w.txtPWM->foreColor(19), QColor(255, 0, 0));
    w.populatePWM();
    EXPECT_EQ(w.txtPWM->text(19), "0");
    EXPECT_EQ(w.txtPWM->foreColor(19), QColor(0, 0, 255));
    EXPECT_EQ(pumps(), 0) << "no repaint lets events run, so none can start inside another";

    EXPECT_EQ(w.CalcPower(2.5f, 40).toDouble(), 17.8);
    // A zero second argument gives an empty result instead of a number.
    EXPECT_TRUE(w.CalcPower(2.5f, 0).isEmpty());
}

// Without Form_Load the grid has just its one designed cell. The repaint fails with a ProgramError
// when it needs the others and does not create them, so the count stays 1.
TEST_P(LargeMapWindowTest, ARepaintBeforeTheCellsExistStopsWithASubscriptError) {
    frmMaps_Large w;
    EXPECT_THROW(w.populateFuel(), ProgramError);
    EXPECT_EQ(w.txtFuel->count(), 1);
}

// Registers every TEST_P above once for each decimal separator.
INSTANTIATE_FOR_BOTH_SEPARATORS(LargeMapWindowTest);

} // namespace
