// What text boxes and number labels paint, read back from their pixels: each reads as its whole
// value or as its start and an ellipsis, never as another number. The parameter window's pages
// with every parameter at its widest, without the focus and with it; the older windows' and the
// main window's boxes and live values with wide numbers.
#include "layout_support.h"

#include "app/frmZorv2.h"
#include "legacy/frmMisc.h"
#include "legacy/frmVlk4MeasPar.h"
#include "params/frmVlk4Ign2.h"
#include "params/frmVlk4parameters.h"
#include "support/user_input.h"

#include <QScopeGuard>

namespace {

using namespace layouttest;

// The parameter window's tabs, in order.
const char* const parameterPages[] = {"General", "Ignition", "Ign2", "Injection", "Measurements", "Outputs",
                                      "Inputs",  "ALS",      "xMap", "Idle",      "Settings"};

// One page of the parameter window (by its tab's index), after "Read All ECU params" from an ECU
// whose every parameter of that page holds the value its box shows widest. A page at a time, so
// that the pages are judged side by side.
class ParameterBoxLayout : public Layout, public ::testing::WithParamInterface<int> {
  protected:
    ~ParameterBoxLayout() override { pacer.beforeEvents = nullptr; }

    frmVlk4parameters& readAtWidest() {
        host.port.setPortOpen(true);
        pacer.beforeEvents = [this] { ecu_.answer(host.port); };
        frmVlk4parameters& w = frmVlk4parameters::load();
        ecu_.onlyOn(w.parColl.at(size_t(GetParam())));
        EXPECT_EQ(w.ReadAll(), 100);
        pacer.beforeEvents = nullptr;
        EXPECT_EQ(w.TabStrip1->tabText(GetParam()), QLatin1String(parameterPages[GetParam()]));
        return w;
    }

  private:
    WidestParameters ecu_;
};

// Every box of the page with each parameter at its widest, and every box no read fills with wide
// numbers, on the page and each of its inner tabs. The window is as wide on screens of 1024, 1280
// and 1366 pixels.
TEST_P(ParameterBoxLayout, EveryBoxShowsItsWidestValueAsNoOtherNumber) {
    frmVlk4parameters& w = readAtWidest();
    EXPECT_LE(screenFrame + w.width() + screenFrame, 1024) << "laid out alike on every screen";
    Misreadings misread;
    pageAndInnerTabs(w, w.TabStrip1, GetParam(), [&](const QString& page) {
        misread.judge(w, QStringLiteral("parameters, ") + page);
        for (const QString& text : wideNumbers) {
            fillUnboundBoxes(w, text);
            misread.judge(w, QStringLiteral("parameters, ") + page);
        }
    });
    if (w.fIgnPar2()->isVisible()) keepScreenshot(*w.fIgnPar2(), QStringLiteral("ign2_widest"));
    misread.expectNone();
}

// Tab from control to control through the page as read, as the user does: each box Tab selects
// shows its widest value as no other number while it has the focus; and the box with the focus
// shows it so again when the user has gone to another window and comes back.
TEST_P(ParameterBoxLayout, EveryBoxSelectedByTabShowsItsWidestValueAsNoOtherNumber) {
    frmVlk4parameters& w = readAtWidest();
    Misreadings misread;
    QLineEdit* firstBox = nullptr;
    pageAndInnerTabs(w, w.TabStrip1, GetParam(), [&](const QString& page) {
        const QString where = QStringLiteral("parameters, ") + page;
        w.activateWindow();
        w.TabStrip1->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        int boxes = 0;
        for (QLineEdit* box : w.findChildren<QLineEdit*>())
            boxes += box->isVisible() && box->isEnabled() && !box->isReadOnly() && !ownEditField(box);
        QSet<QWidget*> visited;
        int judged = 0;
        while (QWidget* focus = QApplication::focusWidget()) {
            pressKey(focus, Qt::Key_Tab);
            QWidget* next = QApplication::focusWidget();
            if (!next || visited.contains(next)) break;
            visited.insert(next);
            auto* box = qobject_cast<QLineEdit*>(next);
            if (!box || ownEditField(box)) continue;
            misread.judgeFocused(where);
            ++judged;
            if (!firstBox) firstBox = box;
        }
        EXPECT_EQ(judged, boxes) << where.toStdString() << ": Tab selects every box";
    });
    if (firstBox) {
        firstBox->setFocus(Qt::TabFocusReason);
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QApplication::processEvents();
        ASSERT_FALSE(firstBox->hasFocus());
        w.activateWindow();
        QApplication::processEvents();
        ASSERT_TRUE(firstBox->hasFocus());
        misread.judgeFocused(QStringLiteral("parameters, back in the window"));
    }
    misread.expectNone();
}

// The pages in four groups of about the same time; the injection page's parameters take longest
// to find the widest values of.
const auto pageName = [](const ::testing::TestParamInfo<int>& page) {
    return std::string(parameterPages[page.param]);
};
INSTANTIATE_TEST_SUITE_P(FirstPages, ParameterBoxLayout, ::testing::Range(0, 3), pageName);
INSTANTIATE_TEST_SUITE_P(InjectionPage, ParameterBoxLayout, ::testing::Range(3, 4), pageName);
INSTANTIATE_TEST_SUITE_P(MiddlePages, ParameterBoxLayout, ::testing::Range(4, 7), pageName);
INSTANTIATE_TEST_SUITE_P(LastPages, ParameterBoxLayout, ::testing::Range(7, 11), pageName);

class OlderWindowBoxLayout : public Layout {};
class MainWindowBoxLayout : public Layout {};

TEST_F(OlderWindowBoxLayout, OlderWindowsBoxesShowWideNumbersAsNoOtherNumber) {
    Misreadings misread;
    frmMisc& settings = frmMisc::load();
    everyPageAndInnerTab(settings, settings.tbsOptions, [&](const QString& page) {
        for (const QString& text : wideNumbers) {
            fillUnboundBoxes(settings, text);
            misread.judge(settings, QStringLiteral("older settings, ") + page);
        }
    });
    frmVlk4MeasPar page;
    page.show();
    for (const QString& text : wideNumbers) {
        fillUnboundBoxes(page, text);
        misread.judge(page, QStringLiteral("older measurement page"));
    }
    misread.expectNone();
}

// The main window's live values and its boxes, at their widest.
TEST_F(MainWindowBoxLayout, MainWindowsLiveValuesShowAsNoOtherNumber) {
    frmZorv2 w;
    w.show();
    Misreadings misread;
    for (const QString& text : wideNumbers) {
        for (QLabel* value : w.lblValue)
            value->setText(local(text));
        for (QLabel* value : w.lblValueMux)
            value->setText(local(text));
        w.lblPackets->setText(local(text));
        fillUnboundBoxes(w, text);
        misread.judge(w, QStringLiteral("main window"));
    }
    misread.expectNone();
}

} // namespace
