// The text-box map windows, the one-map editor and the older settings window go away safely with
// the keyboard focus in any of their controls: closed and destroyed, or destroyed at once as the
// main window's unload does.
#include "data/globals.h"
#include "legacy/frmMaps_Large.h"
#include "legacy/frmMaps_LargeV4.h"
#include "legacy/frmMisc.h"
#include "maps/frmBaseMap.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "platform/textboxgrid.h"
#include "support/program_state.h"

#include <QApplication>
#include <QPointer>
#include <QTabBar>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

struct WindowKind {
    const char* name;
    std::function<QWidget*()> make; // made and loaded as the program does
};

const WindowKind windowKinds[] = {
    {"frmMaps_Large",
     [] {
         auto* w = new frmMaps_Large;
         fMapsLarge = w;
         w->Form_Load(15375);
         return w;
     }},
    {"frmMaps_LargeV4",
     [] {
         auto* w = new frmMaps_LargeV4;
         w->Form_Load(15375);
         return w;
     }},
    {"frmBaseMap",
     [] {
         auto* w = new frmBaseMap;
         w->setMapParameters(QStringLiteral("Fuel1 map"), 0, 2, 32, 32, 0.001);
         return w;
     }},
    {"frmMisc", [] { return static_cast<QWidget*>(&frmMisc::load()); }},
};

// How the window goes away.
struct WindowEnd {
    const char* name;
    std::function<void(QWidget*)> end;
};
const WindowEnd windowEnds[] = {
    {"destroyed", [](QWidget* w) { delete w; }},
    {"closed, then destroyed",
     [](QWidget* w) {
         w->close();
         delete w;
     }},
};

// A kind of control: its class and, for control arrays and named controls, its name, since each
// has handlers of its own.
std::string controlKind(const QWidget* control) {
    return std::string(control->metaObject()->className()) + " " + control->objectName().toStdString();
}

// The window's own controls, named by its design; the parts of a composite control have no name.
bool canTakeFocus(const QWidget* control, const QWidget* window) {
    return !control->objectName().isEmpty() && control->focusPolicy() != Qt::NoFocus &&
           control->isVisibleTo(window);
}

// Selects the tab whose page holds the control, so that the page is shown and enabled.
void showPageOf(QWidget* window, QWidget* control) {
    auto* tabs = window->findChild<QTabBar*>();
    for (QWidget* w = control; tabs && w && w != window; w = w->parentWidget())
        if (w->objectName() == QLatin1String("picOptions"))
            tabs->setCurrentIndex(w->property("index").toInt());
}

// Gives the control the keyboard focus: a grid on its first cell that takes it.
bool giveFocus(QWidget* control) {
    if (auto* grid = qobject_cast<TextBoxGrid*>(control)) {
        for (int i = 0; i < grid->count(); ++i)
            if (grid->setCellFocus(i)) break;
    } else {
        control->setFocus(Qt::OtherFocusReason);
    }
    return QApplication::focusWidget() == control;
}

QWidget* shownWindow(const WindowKind& kind) {
    QWidget* w = kind.make();
    for (QTimer* t : w->findChildren<QTimer*>())
        t->stop();
    w->show();
    QApplication::setActiveWindow(w);
    return w;
}

class CloseWithFocusTest : public ::testing::Test {
  protected:
    ProgramStateGuard programState;
    ScriptedPrompts prompts;
    RecordingPacer pacer;
};

TEST_F(CloseWithFocusTest, AWindowGoesAwayWithTheFocusInAnyKindOfItsControls) {
    for (const WindowKind& kind : windowKinds) {
        SCOPED_TRACE(kind.name);
        std::set<std::string> kinds;
        {
            QWidget* w = shownWindow(kind);
            for (QWidget* c : w->findChildren<QWidget*>())
                if (canTakeFocus(c, w)) kinds.insert(controlKind(c));
            delete w;
        }
        ASSERT_FALSE(kinds.empty());
        std::set<std::string> focused;
        for (const std::string& controlName : kinds) {
            for (const WindowEnd& end : windowEnds) {
                SCOPED_TRACE(controlName + ", " + end.name);
                QPointer<QWidget> w = shownWindow(kind);
                QWidget* control = nullptr;
                for (QWidget* c : w->findChildren<QWidget*>())
                    if (!control && canTakeFocus(c, w) && controlKind(c) == controlName) control = c;
                ASSERT_NE(control, nullptr);
                showPageOf(w, control);
                if (giveFocus(control)) focused.insert(controlName);
                end.end(w);
                EXPECT_TRUE(w.isNull());
            }
        }
        // Every grid and every text box took the focus before its window went.
        for (const std::string& controlName : kinds)
            if (controlName.starts_with("TextBoxGrid") || controlName.starts_with("QLineEdit"))
                EXPECT_TRUE(focused.count(controlName)) << controlName;
    }
    EXPECT_EQ(frmMisc::loaded(), nullptr);
    EXPECT_TRUE(fMapsLarge.isNull());
}

} // namespace
