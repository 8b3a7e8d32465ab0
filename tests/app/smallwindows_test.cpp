// The big-value window, the notice window and the two meter test windows.
#include "app/InfoDialog.h"
#include "app/ZorvMeter.h"
#include "app/frmBigText.h"
#include "app/frmMeter.h"
#include "app/frmZorv2.h"
#include "data/globals.h"
#include "legacy/frmMisc.h"
#include "maps/frm3Dmap.h"
#include "platform/registry.h"
#include "platform/twips.h"
#include "support/program_state.h"
#include "support/separators.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Closing a window that deletes itself only posts a DeferredDelete event, and no event loop runs
// in these tests to carry it out. Sending the posted deletes by hand lets a test check right
// afterwards that the window is gone.
void deleteClosedWindows() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QColor back(const QLabel* l) {
    return l->palette().color(QPalette::Window);
}
QColor digits(const QLabel* l) {
    return l->palette().color(QPalette::WindowText);
}

class BigText : public SeparatorTest {
  protected:
    // The item names are set before the window is built, because the window fills its list from
    // the table as it is created.
    void SetUp() override {
        for (int i = 0; i < parameterCount; ++i)
            parameterTable[size_t(i)].name = QString("item %1").arg(i);
        w = new frmBigText;
    }
    void TearDown() override {
        // The QPointer turns null if a test has already destroyed the window, and deleting null
        // does nothing.
        delete w.data();
        // values() returns a copy of the pointers, so a window that takes its own entry out of the
        // map while being deleted does not disturb the loop.
        for (frmBigText* b : bigTextForms.values())
            delete b;
    }
    ProgramStateGuard programState;
    QPointer<frmBigText> w;
};

TEST_P(BigText, LoadsTheLiveItemsAndKeepsItselfUnderItsHandle) {
    ASSERT_EQ(w->Combo1->count(), 51);
    EXPECT_EQ(w->Combo1->itemText(0), "item 0");
    EXPECT_EQ(w->Combo1->itemText(50), "item 50");
    EXPECT_EQ(w->Combo1->currentIndex(), 0);
    EXPECT_TRUE(w->Check1->isChecked());
    EXPECT_EQ(w->Check1->text(), "Alarms");
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(w->Timer1->interval(), 200);
    // The map key is the native window handle written as a decimal number, so each open window has
    // an entry of its own.
    EXPECT_EQ(bigTextForms.value(w->handleKey()), w.data());
    EXPECT_EQ(w->handleKey(), QString::number(qulonglong(w->winId())));

    auto* second = new frmBigText;
    EXPECT_EQ(bigTextForms.size(), 2);
    second->close();
    deleteClosedWindows();
    EXPECT_EQ(bigTextForms.size(), 1) << "each one leaves on its own";
}

TEST_P(BigText, ShowsTheValueAndTurnsRedAboveTheWarningLimit) {
    // 14.25 has an exact binary form, so the expected text depends on the separator alone and not
    // on rounding.
    parameterTable[3].value = 14.25;
    parameterTable[3].warning = 14;
    w->Combo1->setCurrentIndex(3);
    // The tick is called directly, so the test need not wait for the 200 ms timer.
    w->Timer1_Timer();
    EXPECT_EQ(w->Label1->text(), local("14.25"));
    EXPECT_EQ(w->windowTitle(), "item 3  " + local("14.25"));
    EXPECT_EQ(back(w->Label1), QColor(255, 0, 0));
    EXPECT_EQ(digits(w->Label1), QColor(255, 255, 0));

    // With the alarm box off, the same value of 14.25 over the limit of 14 must show in the normal
    // colours again: the button colour behind red digits.
    w->Check1->setChecked(false);
    w->Timer1_Timer();
    EXPECT_EQ(back(w->Label1), QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(digits(w->Label1), QColor(255, 0, 0));

    w->Check1->setChecked(true);
    parameterTable[3].value = 14;
    w->Timer1_Timer();
    EXPECT_EQ(digits(w->Label1), QColor(255, 0, 0)) << "at the limit is not above it";
}

TEST_P(BigText, TypedTextShows999AndLeavesTheCaption) {
    // A first tick gives the caption a real item and value, so that there is something to keep
    // when the typed text matches no item.
    w->Timer1_Timer();
    const QString caption = w->windowTitle();
    w->Combo1->setEditText("RPM?");
    w->Timer1_Timer();
    EXPECT_EQ(w->Label1->text(), "999");
    EXPECT_EQ(w->windowTitle(), caption);
}
INSTANTIATE_FOR_BOTH_SEPARATORS(BigText);

// Keeps the label three times as wide as high, within a pixel of rounding.
void expectThreeToOne(const frmBigText& w) {
    // One pixel of rounding in the height counts three times in the width, hence the tolerance of
    // 3.
    EXPECT_NEAR(w.Label1->width(), 3 * w.Label1->height(), 3)
        << w.Label1->width() << " x " << w.Label1->height();
    EXPECT_EQ(w.Label1->pos(), QPoint(twipsToPixels(120), twipsToPixels(720)));
    // W and H are the outer size, frame included.
    EXPECT_EQ(w.frameGeometry().width(), w.Label1->width() + twipsToPixels(350));
}

TEST(BigTextResize, KeepsTheLabelThreeTimesAsWideAsHigh) {
    ProgramStateGuard programState;
    auto w = std::make_unique<frmBigText>();
    w->show();
    expectThreeToOne(*w);

    // Taller: the window becomes wider.
    const int wide = w->width();
    // Only the height changes here, so the window has to follow the height. Without a frame, 4000
    // twips less the 1250 around the label leave it 2750 high; three times that is 8250, and 350
    // more make the window 8600 twips wide.
    w->resize(w->width(), twipsToPixels(4000));
    EXPECT_GT(w->width(), wide);
    expectThreeToOne(*w);
    EXPECT_EQ(w->frameGeometry().height(), w->Label1->height() + twipsToPixels(1250));
    const QFont f = w->Label1->font();
    // Sizes are turned into twips at 15 to the pixel. At exactly three to one both terms agree, as
    // 8250 / 60 and 2750 / 20 are both 137.5; the smaller one counts when pixel rounding makes
    // them differ.
    EXPECT_NEAR(f.pointSizeF(), std::min(w->Label1->width() * 15 / 60.0, w->Label1->height() * 15 / 20.0),
                0.01);
    // After a resize the caption holds the label's size in twips, with a blank at the end.
    EXPECT_EQ(w->windowTitle(),
              QString("%1  %2 ").arg(w->Label1->width() * 15).arg(w->Label1->height() * 15));

    // Wider, and dragged on: the window becomes taller.
    const int high = w->height();
    // Both calls ask for the height from before the drag, so the window must take its new height
    // from the width each time and not fall back to the old one.
    w->resize(w->width() + 300, high);
    w->resize(w->width() + 1, high);
    EXPECT_GT(w->height(), high);
    EXPECT_NEAR(w->Label1->width(), 3 * w->Label1->height(), 3);
}

TEST(InfoDialogTest, ShowsTheNoticeAndClosesItselfAfterItsTime) {
    // The dialog deletes itself, and the QPointer shows this by turning null.
    QPointer<InfoDialog> d = new InfoDialog;
    // The text has to be set before show(), since the label and the timer are filled in when the
    // dialog appears.
    d->infotext = "Knock!";
    d->show();
    EXPECT_EQ(d->duration, 3000) << "0 means three seconds";
    EXPECT_EQ(d->Timer1->interval(), 3000);
    EXPECT_TRUE(d->Timer1->isActive());
    EXPECT_EQ(d->lblInfo->text(), "Knock!");
    EXPECT_EQ(d->lblInfo->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(d->windowTitle(), "Dialog Caption");
    d->Timer1_Timer();
    deleteClosedWindows();
    EXPECT_TRUE(d.isNull());

    QPointer<InfoDialog> e = new InfoDialog;
    e->duration = 500;
    e->show();
    EXPECT_EQ(e->Timer1->interval(), 500);
    // The button ends the dialog before its time is up, and the deletion is again deferred.
    e->OKButton->click();
    deleteClosedWindows();
    EXPECT_TRUE(e.isNull());
}

TEST(MeterTestWindows, SweepTakesAHundredTicksAndStartsAgain) {
    frmMeter w;
    ASSERT_EQ(w.Combo1->count(), 3);
    EXPECT_EQ(w.Combo1->itemText(2), "Throttle");
    EXPECT_EQ(w.windowTitle(), "Form1");
    EXPECT_EQ(w.ZorvMeter1->ViisariLength(), 0.7);
    EXPECT_EQ(w.ZorvMeter1->pos(), QPoint(twipsToPixels(100), twipsToPixels(300)));
    EXPECT_EQ(w.Timer1->interval(), 100);
    // With the timer stopped, only the direct calls below move the needle, so the ticks can be
    // counted.
    w.Timer1->stop();
    w.Timer1_Timer();
    EXPECT_DOUBLE_EQ(w.ZorvMeter1->value(), 0.03);
    int ticks = 1;
    // The limit of 200 ends the loop even if the value never returns to zero.
    while (w.ZorvMeter1->value() > 0 && ticks < 200) {
        w.Timer1_Timer();
        ++ticks;
    }
    // A hundred steps of 0.03 add up to about 3, and the rounding of that sum decides whether the
    // return to zero comes on tick 100 or 101.
    EXPECT_GE(ticks, 100);
    EXPECT_LE(ticks, 101);
    EXPECT_EQ(w.valu, 0);

    w.Combo1->setCurrentIndex(1);
    w.Combo1_Click();
    EXPECT_EQ(w.ZorvMeter1->Max(), 9000);
    w.Combo1->setCurrentIndex(2);
    // Entry 2 changes the meter type but brings no range of its own, so the 9000 set by entry 1
    // stays.
    w.Combo1_Click();
    EXPECT_EQ(w.ZorvMeter1->Max(), 9000) << "Throttle keeps the preset chosen before";
    EXPECT_EQ(w.ZorvMeter1->MeterType(), 2);
}

TEST(MeterTestWindows, SweepWindowIsFiveHundredTwipsHigherThanWide) {
    frmMeter w;
    w.show();
    EXPECT_EQ(w.height(), twipsToPixels(w.width() * 15 + 500));
    EXPECT_EQ(w.ZorvMeter1->width(), twipsToPixels(w.width() * 15 - 400));
    // The height leads when it is the side that changed: 9000 twips less 500 give a width of 8500.
    w.resize(w.width(), twipsToPixels(9000));
    EXPECT_EQ(w.width(), twipsToPixels(8500)) << "taller makes it wider";
}

TEST(MeterTestWindows, CountWindowCountsUpByOne) {
    frmTestform w;
    w.Timer1->stop();
    EXPECT_EQ(w.Timer1->interval(), 33);
    EXPECT_EQ(w.ZorvMeter1->size(), QSize(twipsToPixels(2655), twipsToPixels(2655)));
    // Three ticks of one reach the top of 3, which is still shown; the fourth starts again at 0.
    for (int i = 0; i < 3; ++i)
        w.Timer1_Timer();
    EXPECT_EQ(w.ZorvMeter1->value(), 3) << "the boost preset's top";
    w.Timer1_Timer();
    EXPECT_EQ(w.ZorvMeter1->value(), 0);
}

TEST(MainWindowOpens, DispOpensOneMoreBigValueWindowEachPress) {
    ProgramStateGuard programState;
    {
        frmZorv2 main;
        main.Command6->click();
        main.Command6->click();
        main.Command6_Click();
        EXPECT_EQ(bigTextForms.size(), 3);
        main.Command8_Click();
        auto meterWindows = [] {
            // topLevelWidgets() lists hidden windows too, so a second meter window would be
            // counted even if it were not visible.
            const QWidgetList all = QApplication::topLevelWidgets();
            return std::count_if(all.begin(), all.end(),
                                 [](QWidget* w) { return w->objectName() == "frmMeter"; });
        };
        EXPECT_EQ(meterWindows(), 1);
        main.Command8_Click();
        EXPECT_EQ(meterWindows(), 1) << "shown again, not a second one";
        bool cancel = false;
        // No posted deletes are sent after this call, so the windows must be gone by the time it
        // returns.
        main.Form_Unload(cancel);
        EXPECT_TRUE(bigTextForms.isEmpty()) << "closed with the main window";
        EXPECT_EQ(meterWindows(), 0);
    }
    frm3Dmap::unload();
    frmMisc::unload();
}

} // namespace
