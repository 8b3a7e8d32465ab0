// The boxes as the program closes. A real box, input box or file dialog whose modal loop runs is
// known as open; a shut-down closes each as its Cancel (or No, or its only button) would, and its
// asker gets that answer once the loop has returned. A window that takes an open box with it
// ends the box's loop without destroying it twice. From the close on no box opens at all: a
// message is kept for the program's end, a question gets its No or Cancel at once.
#include "platform/prompts.h"
#include "support/events.h"
#include "support/program_state.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Each case asks through Prompts with no scripted user: the real dialog opens.
struct OpenDialogCase {
    std::string name;
    std::function<PromptAnswer()> ask;
    PromptAnswer closedAnswer;
};

PromptAnswer messageAnswer(MsgButtons buttons) {
    return {Prompts::message("Fuel1 map not sent", buttons), {}};
}

class RealDialogs : public ::testing::TestWithParam<OpenDialogCase> {
  protected:
    // Runs `whileOpen` once the dialog's loop runs; a dialog still open after 20 s is closed
    // and the test fails, so that no test ever waits on a box.
    PromptAnswer askWhile(const std::function<PromptAnswer()>& ask, const std::function<void()>& whileOpen) {
        QTimer look;
        look.setInterval(5);
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (Prompts::openDialogs() == 0 || !QApplication::activeModalWidget()) return;
            look.stop();
            whileOpen();
        });
        look.start();
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            ADD_FAILURE() << "the dialog was still open after 20 s";
            if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget())) open->reject();
        });
        watchdog.start(20000);
        return ask();
    }
    ProgramStateGuard state;
};

TEST_P(RealDialogs, ClosedByTheShutDownGiveTheirCancelOnceTheirLoopHasReturned) {
    int openWhileClosing = -1;
    const PromptAnswer answer = askWhile(GetParam().ask, [&] {
        openWhileClosing = Prompts::openDialogs();
        Prompts::closeOpenDialogs();
        // The loop returns only once this event has returned: the dialog still counts as open.
        EXPECT_EQ(Prompts::openDialogs(), 1);
    });
    EXPECT_EQ(openWhileClosing, 1);
    EXPECT_EQ(Prompts::openDialogs(), 0);
    EXPECT_EQ(answer.button, GetParam().closedAnswer.button);
    EXPECT_EQ(answer.text, GetParam().closedAnswer.text);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_P(RealDialogs, AWindowThatTakesAnOpenDialogWithItEndsItsLoopAsCancelled) {
    auto* window = new QWidget;
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(waitForEvents([&] { return QApplication::activeWindow() == window; }, 5000));
    bool parented = false;
    const PromptAnswer answer = askWhile(GetParam().ask, [&] {
        parented = QApplication::activeModalWidget()->parentWidget() == window;
        delete window; // the dialog goes with its parent, in the middle of its exec()
    });
    EXPECT_TRUE(parented) << "the dialog is not the window's";
    EXPECT_EQ(Prompts::openDialogs(), 0);
    EXPECT_EQ(answer.button, GetParam().closedAnswer.button);
    EXPECT_EQ(answer.text, QString());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RealDialogs,
    ::testing::Values(
        OpenDialogCase{"OK", [] { return messageAnswer(MsgButtons::OK); }, {MsgAnswer::OK, {}}},
        OpenDialogCase{"YesNo", [] { return messageAnswer(MsgButtons::YesNo); }, {MsgAnswer::No, {}}},
        OpenDialogCase{
            "YesNoCancel", [] { return messageAnswer(MsgButtons::YesNoCancel); }, {MsgAnswer::Cancel, {}}},
        OpenDialogCase{
            "RetryCancel", [] { return messageAnswer(MsgButtons::RetryCancel); }, {MsgAnswer::Cancel, {}}},
        OpenDialogCase{"Input",
                       [] {
                           const QString text = Prompts::input("Map name", programTitle, "Fuel1");
                           return PromptAnswer{text.isEmpty() ? MsgAnswer::Cancel : MsgAnswer::OK, text};
                       },
                       {MsgAnswer::Cancel, {}}},
        OpenDialogCase{"OpenFile",
                       [] {
                           const QString path = Prompts::openFile("Open", "Text Files (*.TXT)");
                           return PromptAnswer{path.isEmpty() ? MsgAnswer::Cancel : MsgAnswer::OK, path};
                       },
                       {MsgAnswer::Cancel, {}}},
        OpenDialogCase{"SaveFile",
                       [] {
                           const QString path = Prompts::saveFile("Save", "Text Files (*.txt)", "EcuMap.txt");
                           return PromptAnswer{path.isEmpty() ? MsgAnswer::Cancel : MsgAnswer::OK, path};
                       },
                       {MsgAnswer::Cancel, {}}}),
    [](const auto& info) { return info.param.name; });

class ClosingPrompts : public ::testing::Test {
  protected:
    ProgramStateGuard state;
};

TEST_F(ClosingPrompts, NoBoxOpensAMessageIsKeptAndAQuestionGetsItsNoOrCancel) {
    ScriptedPrompts user;
    {
        const PromptHold record;
        Prompts::message("Check engine lamp!!"); // held back before the close
        Prompts::beginClosing();
    }
    EXPECT_TRUE(Prompts::closing());
    EXPECT_EQ(Prompts::message("Error saveLogData: disk full"), MsgAnswer::OK);
    Prompts::message("Error saveLogData: disk full"); // the same again: kept once
    EXPECT_EQ(Prompts::message("Write anyway?", MsgButtons::YesNo), MsgAnswer::No);
    EXPECT_EQ(Prompts::message("Save first?", MsgButtons::YesNoCancel), MsgAnswer::Cancel);
    EXPECT_EQ(Prompts::message("Retry?", MsgButtons::RetryCancel), MsgAnswer::Cancel);
    EXPECT_EQ(Prompts::openFile("Open", "Text Files (*.TXT)"), QString());
    EXPECT_EQ(Prompts::input("Map name", programTitle, "Fuel1"), QString());
    EXPECT_FALSE(Prompts::askWhenNotHeld(nullptr, [] {}));
    runEventsFor(20);
    Prompts::showHeldMessages(); // neither the event loop nor a call shows anything now
    EXPECT_TRUE(user.seen.empty()) << user.seen.front().text.toStdString();

    QStringList kept;
    for (const PromptRequest& r : Prompts::takeHeldMessages())
        kept << r.text;
    EXPECT_EQ(kept, (QStringList{"Check engine lamp!!", "Error saveLogData: disk full"}));
    EXPECT_TRUE(Prompts::takeHeldMessages().empty());

    // Boxes open again.
    Prompts::endClosing();
    EXPECT_FALSE(Prompts::closing());
    EXPECT_EQ(Prompts::message("Write anyway?", MsgButtons::YesNo), MsgAnswer::Yes);
    Prompts::message("back");
    runEventsFor(10);
    EXPECT_EQ(user.takeMessages(), (QStringList{"Write anyway?", "back"}));
}

// A context menu runs a loop of its own (QMenu::exec) that no RunningDialog knows, and so does any
// loop entered inside the outermost one: a window deleted then would go in the middle of it, so
// each counts as open. The shut-down closes the menus, innermost first, and each loop returns
// with nothing chosen.
TEST_F(ClosingPrompts, AMenuOrALoopInsideTheOutermostCountsAsOpenAndTheMenusClose) {
    QWidget window;
    window.show();
    QMenu menu(&window);
    menu.addAction("Scroll here");
    QMenu* more = menu.addMenu("More");
    more->addAction("Top");
    QStringList hidden;
    QObject::connect(&menu, &QMenu::aboutToHide, [&] { hidden << "menu"; });
    QObject::connect(more, &QMenu::aboutToHide, [&] { hidden << "more"; });
    bool openUnderMenus = false, openAfterClose = true;
    QTimer::singleShot(0, &menu, [&] {
        more->popup(window.mapToGlobal(QPoint(40, 40))); // its submenu, open over it
        openUnderMenus = Prompts::loopsOpen();
        Prompts::closeOpenDialogs();
        openAfterClose = QApplication::activePopupWidget() != nullptr;
    });
    // A menu the close missed fails the test instead of hanging it.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        ADD_FAILURE() << "the menu was still open after 5 s";
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->hide();
    });
    watchdog.start(5000);
    EXPECT_EQ(menu.exec(window.mapToGlobal(QPoint(10, 10))), nullptr);
    EXPECT_TRUE(openUnderMenus);
    EXPECT_FALSE(openAfterClose);
    EXPECT_EQ(hidden, (QStringList{"more", "menu"}));
    EXPECT_FALSE(Prompts::loopsOpen());

    // Loops with no window: the outermost is the program's own, one inside it is open.
    std::vector<bool> openAtLevel;
    QEventLoop outer, inner;
    QTimer::singleShot(0, &outer, [&] {
        openAtLevel.push_back(Prompts::loopsOpen());
        QTimer::singleShot(0, &inner, [&] {
            openAtLevel.push_back(Prompts::loopsOpen());
            inner.quit();
        });
        inner.exec();
        outer.quit();
    });
    outer.exec();
    EXPECT_EQ(openAtLevel, (std::vector<bool>{false, true}));
}

// A click taken during a record's handling runs once the hold has ended, from the showing of
// what was held back; when it closes the program, what it says from then on is kept too.
TEST_F(ClosingPrompts, AHandlerThatWaitedForAHoldAndClosesTheProgramOpensNothingAfter) {
    ScriptedPrompts user;
    {
        const PromptHold record;
        Prompts::message("Check engine lamp!!");
        EXPECT_TRUE(Prompts::askWhenNotHeld(qApp, [] {
            Prompts::beginClosing();
            Prompts::message("Transfer stopped by Disconnect");
            Prompts::message("Maps written: none");
        }));
    }
    runEventsFor(20);
    EXPECT_EQ(user.takeMessages(), QStringList{"Check engine lamp!!"});
    QStringList kept;
    for (const PromptRequest& r : Prompts::takeHeldMessages())
        kept << r.text;
    EXPECT_EQ(kept, (QStringList{"Transfer stopped by Disconnect", "Maps written: none"}));
}

} // namespace
