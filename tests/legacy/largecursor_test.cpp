// The live cursor of both large map windows: the red cell after each live record, the trail of
// "Trace map", and the 333 ms tick (status LEDs, "Lock focus", analyser colours).
#include "data/globals.h"
#include "legacy/frmMaps_Large.h"
#include "legacy/frmMaps_LargeV4.h"
#include "legacy/largecursor.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "platform/textboxgrid.h"
#include "platform/twips.h"
#include "support/program_state.h"
#include "support/separators.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QTabBar>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

namespace {

// The exact value matters: the cursor trail is recognised by this colour alone, so a near red such
// as 254, 0, 0 is not part of it.
const QColor red(255, 0, 0);
const QColor white(255, 255, 255);
const QColor yellow(255, 255, 0);

// The cells of a grid whose back colour is exactly red.
std::vector<int> redCells(const TextBoxGrid& grid) {
    // Filled in ascending order, so the result can be compared directly with a written list of
    // cells.
    std::vector<int> cells;
    for (int i = 0; i < grid.count(); ++i)
        if (grid.backColor(i) == red) cells.push_back(i);
    return cells;
}

// The ways the selected tab of a large window changes from the first to the second.
struct TabChange {
    const char* name;
    std::function<void(QTabBar*)> change;
};
// Four routes to the same change. Emitting tabBarClicked does not by itself move a QTabBar's
// current index, so for the click the window's handler has to do it. The key and the wheel go
// through the tab bar's own event handling, and the last route sets the index from code.
const TabChange tabChanges[] = {
    {"a click", [](QTabBar* tabs) { emit tabs->tabBarClicked(1); }},
    {"the right arrow key",
     [](QTabBar* tabs) {
         QKeyEvent key(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
         // sendEvent delivers at once, so the new tab can be checked right after the call.
         QApplication::sendEvent(tabs, &key);
     }},
    {"the mouse wheel",
     [](QTabBar* tabs) {
         const QPointF at(5, 5);
         // An angle delta of -120 is one notch towards the user, which moves a tab bar to the next
         // tab.
         QWheelEvent wheel(at, tabs->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                           Qt::NoScrollPhase, false);
         QApplication::sendEvent(tabs, &wheel);
     }},
    {"the program", [](QTabBar* tabs) { tabs->setCurrentIndex(1); }},
};

// However the tab changed, its page is the one shown, and "Lock focus" puts the focus on the
// live cell of that page's grid, not of a parked one.
template <class Window> void expectThePageToFollowTheTab(Window& w) {
    // A template because the two window classes share these member names. It needs cell 70 to be
    // able to take the focus in the ignition grid.
    w.chkFocusOnMAP->setEnabled(true);
    w.chkFocusOnMAP->setChecked(true);
    mapPlace = 70;
    for (const TabChange& c : tabChanges) {
        SCOPED_TRACE(c.name);
        // Starts each route from the first page. The handler is also called directly, because
        // setting the index a tab bar already has emits no change signal.
        w.TabStrip1->setCurrentIndex(0);
        w.TabStrip1_Click();
        // Puts the grid's focus somewhere other than 70, so that finding 70 later proves the tick
        // moved it in this round.
        w.txtIgn->setCellFocus(3);
        c.change(w.TabStrip1);
        ASSERT_EQ(w.TabStrip1->currentIndex(), 1);
        // The shown page sits at this position, given in twips. Pages that are not shown are
        // disabled, and a Qt child of a disabled parent is disabled too, which is what the check
        // on the grid after the tick relies on.
        EXPECT_EQ(w.picOptions[1]->pos(), QPoint(twipsToPixels(50), twipsToPixels(350)));
        EXPECT_TRUE(w.picOptions[1]->isEnabled());
        EXPECT_FALSE(w.picOptions[0]->isEnabled());
        w.Timer1_Timer();
        EXPECT_EQ(w.txtIgn->focusIndex(), 70);
        EXPECT_TRUE(w.txtIgn->isEnabled()) << "the focus is on the shown page";
    }
}

// Loads one older large window per test. The tests play the part of incoming records by setting
// mapPlace and calling the window's update, and call Timer1_Timer themselves instead of waiting
// 333 ms.
class LiveCursorTest : public SeparatorTest {
  protected:
    LiveCursorTest() {
        large = std::make_unique<frmMaps_Large>();
        large->Form_Load(15375);
    }
    // A test may have installed a function that refers to its own local variables. Clearing it
    // here, before the window member is destroyed, keeps it from being called after those
    // variables are gone.
    ~LiveCursorTest() override { largeMapLambdaFigures = nullptr; }

    // The three grids that carry the cursor; the analyser grid is left out because it has none.
    std::vector<TextBoxGrid*> maps() const { return {large->txtFuel, large->txtIgn, large->txtPWM}; }
    void record(int16_t place) {
        mapPlace = place;
        large->updateMapPlace();
    }
    void expectRed(const std::vector<int>& cells) {
        for (TextBoxGrid* grid : maps())
            EXPECT_EQ(redCells(*grid), cells) << grid->objectName().toStdString();
    }

    ProgramStateGuard programState;
    ScriptedPrompts prompts;
    RecordingPacer pacer;
    std::unique_ptr<frmMaps_Large> large;
};

// A repeated place must stay red, so restoring the previous cell may not wipe the new one when
// they are the same. Moving from 5 to 47 must turn 5 white again.
TEST_P(LiveCursorTest, EachRecordMovesTheRedCellInAllThreeMaps) {
    record(5);
    expectRed({5});
    record(5);
    expectRed({5});
    EXPECT_EQ(large->txtFuel->backColor(4), white);
    record(47);
    expectRed({47});
    EXPECT_EQ(large->txtIgn->backColor(5), white);
    EXPECT_EQ(prevMapPlace, 47);
    EXPECT_TRUE(redCells(*large->txtInjAnalys).empty()) << "the analyser has no cursor";
}

// The grid has cells 0 to 319. Place 400 still clears the red from 30 and is stored as the
// previous place, so the following record must cope with a previous place that has no cell. The
// same holds for -1.
TEST_P(LiveCursorTest, APlaceOutsideTheGridsPaintsNothingAndIsStillRemembered) {
    record(30);
    record(400);
    expectRed({});
    EXPECT_EQ(prevMapPlace, 400);
    record(12);
    expectRed({12});
    EXPECT_EQ(prevMapPlace, 12);
    record(-1);
    expectRed({});
    EXPECT_EQ(prevMapPlace, -1);
}

TEST_P(LiveCursorTest, TraceKeepsTheTrailAndUntickingClearsOnlyExactlyRedCells) {
    large->chkTrace->setChecked(true);
    // setChecked does not emit clicked, so the click handler is called by hand after the box has
    // its new state.
    large->chkTrace_Click();
    for (int16_t place : {3, 4, 24, 25, 45})
        record(place);
    expectRed({3, 4, 24, 25, 45});

    // Colours that merely look red, and a focused cell, are not the trail.
    large->txtFuel->setBackColor(100, QColor(254, 0, 0));
    large->txtIgn->setBackColor(101, yellow);
    large->chkTrace->setChecked(false);
    large->chkTrace_Click();
    expectRed({});
    EXPECT_EQ(large->txtFuel->backColor(3), white);
    EXPECT_EQ(large->txtFuel->backColor(100), QColor(254, 0, 0));
    EXPECT_EQ(large->txtIgn->backColor(101), yellow);
    // With tracing off again, the cursor returns to a single red cell.
    record(45);
    expectRed({45});

    // Ticking the box changes nothing.
    large->chkTrace->setChecked(true);
    large->chkTrace_Click();
    expectRed({45});
}

TEST_P(LiveCursorTest, AnalyserCellsAreShadedByTheirMeanAndProposal) {
    struct Case {
        float mean, proposal;
        const char* text;
        QColor back;
    };
    // The text is cut, not rounded, to two decimals: 14.719 gives 14.71. The figures fit a
    // proposal rounded half to even: 0.5 becomes 0 and gives green. Positive proposals take 10 per
    // unit off blue, so 1.5 becomes 2 and gives 255 - 20 = 235. Negative ones take 5 per unit off
    // green and blue, so -2.5 becomes -2 and gives 245. Results stop at 0, as for 26 and -60. A
    // mean that shows as 0 stays white whatever the proposal.
    const Case cases[] = {
        {14.719f, 0.5f, "14.71", QColor(0, 255, 0)},
        {14.719f, 1.5f, "14.71", QColor(255, 255, 235)},
        {14.719f, -2.5f, "14.71", QColor(255, 245, 245)},
        {14.719f, -60, "14.71", QColor(255, 0, 0)},
        {12.5f, -1, "12.5", QColor(255, 250, 250)},
        {12.5f, 1, "12.5", QColor(255, 255, 245)},
        {12.5f, 26, "12.5", QColor(255, 255, 0)},
        {12.5f, -51, "12.5", QColor(255, 0, 0)},
        {0.004f, 30, "0", white},
        {0, -10, "0", white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const AnalyserCellShade shade = analyserCellShade({c.mean, c.proposal});
        EXPECT_EQ(shade.text, local(c.text));
        EXPECT_EQ(shade.back, c.back)
            << shade.back.red() << " " << shade.back.green() << " " << shade.back.blue();
    }
}

TEST_P(LiveCursorTest, TheTickShadesTheAnalyserOnlyWhileItIsShown) {
    std::map<int, LambdaCellFigures> figures{{0, {14.719f, 0.5f}}, {319, {13.2f, -2.5f}}};
    // Captures the table by reference, so later edits to it reach the next tick. Cells without an
    // entry get empty figures, which show as 0 on white; count() avoids inserting them.
    largeMapLambdaFigures = [&](int cell) {
        return figures.count(cell) ? figures[cell] : LambdaCellFigures{};
    };
    TextBoxGrid& analyser = *large->txtInjAnalys;
    ASSERT_TRUE(large->chkInjAnal->isChecked());

    large->Timer1_Timer();
    EXPECT_EQ(analyser.text(0), local("14.71"));
    EXPECT_EQ(analyser.backColor(0), QColor(0, 255, 0));
    EXPECT_EQ(analyser.text(319), local("13.2"));
    EXPECT_EQ(analyser.backColor(319), QColor(255, 245, 245));
    EXPECT_EQ(analyser.text(100), "0");
    EXPECT_EQ(analyser.backColor(100), white);

    // Modifying setpoints shows each cell's setpoint (its tool tip) on white.
    analyser.setToolTip(319, local("12.8"));
    large->chkModifyInjSetpoint->setChecked(true);
    large->Timer1_Timer();
    EXPECT_EQ(analyser.text(319), local("12.8"));
    EXPECT_EQ(analyser.backColor(319), white);
    // Cell 0 still has its designed tooltip, which is written with a point whatever the separator,
    // so local() is not used here.
    EXPECT_EQ(analyser.text(0), "12.5");

    // Unticked, the next tick restores means and colours.
    large->chkModifyInjSetpoint->setChecked(false);
    large->Timer1_Timer();
    EXPECT_EQ(analyser.backColor(319), QColor(255, 245, 245));

    // Not shown: the tick leaves the page alone.
    large->chkInjAnal->setChecked(false);
    // Figures that would visibly change cell 0 if the tick still shaded it; the old 14.71 must
    // remain.
    figures[0] = {11.0f, 40};
    large->Timer1_Timer();
    EXPECT_EQ(analyser.text(0), local("14.71"));
}

TEST_P(LiveCursorTest, LockFocusMovesTheFocusToTheLiveCellOfTheShownMap) {
    large->chkFocusOnMAP->setEnabled(true);
    large->chkFocusOnMAP->setChecked(true);
    mapPlace = 70;
    struct Case {
        int tab;
        TextBoxGrid* grid;
    };
    for (const Case& c : {Case{0, large->txtFuel}, Case{1, large->txtIgn}, Case{2, large->txtPWM}}) {
        large->TabStrip1->setCurrentIndex(c.tab);
        large->TabStrip1_Click();
        large->Timer1_Timer();
        EXPECT_EQ(c.grid->focusIndex(), 70) << c.tab;
        // Yellow is the colour of a focused cell. It shows that the focus really arrived, beyond
        // the grid remembering an index.
        EXPECT_EQ(c.grid->backColor(70), yellow) << "the cell's own focus handler ran";
    }

    // The analyser tab moves nothing; a disabled PWM cell refuses the focus and the tick goes on
    // to the analyser.
    large->txtFuel->setCellFocus(3);
    large->TabStrip1->setCurrentIndex(3);
    large->Timer1_Timer();
    EXPECT_NE(large->txtFuel->focusIndex(), 70);
    largeMapLambdaFigures = [](int) { return LambdaCellFigures{14.0f, 0}; };
    // Place 10 is inside the grid but cannot take the focus, while 999 lies beyond its 320 cells.
    // Neither may cut the tick short.
    for (int16_t place : {10, 999}) {
        // A marker text: finding "14" afterwards proves that the same tick went on to write the
        // analyser cells.
        large->txtInjAnalys->setText(0, "x");
        mapPlace = place;
        large->TabStrip1->setCurrentIndex(2);
        large->Timer1_Timer();
        EXPECT_NE(large->txtPWM->focusIndex(), place);
        EXPECT_EQ(large->txtInjAnalys->text(0), "14") << place;
    }

    // Unticked, nothing moves.
    large->chkFocusOnMAP->setChecked(false);
    mapPlace = 71;
    large->Timer1_Timer();
    EXPECT_NE(large->txtPWM->focusIndex(), 71);
}

TEST_P(LiveCursorTest, ThePageFollowsTheTabHoweverItChanged) {
    expectThePageToFollowTheTab(*large);
}

INSTANTIATE_FOR_BOTH_SEPARATORS(LiveCursorTest);

// A plain fixture, as the V4 tests here compare no separator-dependent text. The window is
// declared last, so it is built after the guard, prompts and pacer and destroyed before them.
class LiveCursorV4Test : public ::testing::Test {
  protected:
    LiveCursorV4Test() { window.Form_Load(15375); }

    ProgramStateGuard programState;
    ScriptedPrompts prompts;
    RecordingPacer pacer;
    frmMaps_LargeV4 window;
};

// The expected image takes the same trip through a QPixmap as the one on the label, so both end up
// in the same pixel format before they are compared.
bool showsImage(const QLabel* led, const QImage& image) {
    return led->pixmap().toImage() == QPixmap::fromImage(image).toImage();
}

// Bit i of the whole-number value lights LED i. 32769 is 32768 + 1, so bits 15 and 0; 6.5 counts
// as 6, which is 4 + 2, so bits 1 and 2, whereas 7 would light LED 0 as well. The value 0 follows
// a lit case, so it also checks that LEDs go out again.
TEST_F(LiveCursorV4Test, TheTickLightsTheStatusLedsFromTheWarningWord) {
    struct Case {
        double raw;
        std::vector<int> lit;
    };
    const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    for (const Case& c : {Case{32769, {0, 15}}, Case{6.5, {1, 2}}, Case{0, {}}, Case{65535, all}}) {
        parameterTable[24].raw = c.raw;
        window.Timer1_Timer();
        std::vector<int> lit;
        for (int i = 0; i < 16; ++i) {
            if (showsImage(window.imgStatus2Led[size_t(i)], ledRed))
                lit.push_back(i);
            else
                EXPECT_TRUE(showsImage(window.imgStatus2Led[size_t(i)], ledGrey)) << i;
        }
        EXPECT_EQ(lit, c.lit) << c.raw;
    }
}

TEST_F(LiveCursorV4Test, ThePageFollowsTheTabHoweverItChanged) {
    expectThePageToFollowTheTab(window);
}

// 1000 would be outside the older window's 320 cells but is valid here, and 1024 is the first
// place past the end. It clears the cursor and is remembered all the same.
TEST_F(LiveCursorV4Test, TheCursorCoversAll1024CellsAndTheFocusLockFollowsIt) {
    mapPlace = 1000;
    window.updateMapPlace();
    for (TextBoxGrid* grid : {window.txtFuel, window.txtIgn, window.txtPWM})
        EXPECT_EQ(redCells(*grid), std::vector<int>{1000}) << grid->objectName().toStdString();
    mapPlace = 1024;
    window.updateMapPlace();
    EXPECT_TRUE(redCells(*window.txtFuel).empty());
    EXPECT_EQ(prevMapPlace, 1024);

    window.chkFocusOnMAP->setEnabled(true);
    window.chkFocusOnMAP->setChecked(true);
    mapPlace = 999;
    window.TabStrip1->setCurrentIndex(1);
    window.Timer1_Timer();
    EXPECT_EQ(window.txtIgn->focusIndex(), 999);

    window.chkTrace->setChecked(false);
    // No trail was recorded for this cell. It is cleared all the same, because unticking sweeps
    // the grid by colour and not from a list of visited places.
    window.txtFuel->setBackColor(7, red);
    window.chkTrace_Click();
    EXPECT_TRUE(redCells(*window.txtFuel).empty());
}

} // namespace
