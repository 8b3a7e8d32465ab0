// The keyboard as every box sees it: what the program opens by itself waits until the keys have
// paused in all of its windows (text boxes included) and no cell editor holds typed text; a box
// takes no key until the keyboard has paused for its first moment, each key in that moment
// starting it again, and so does a dialog opened by a handler that waited to ask.
#include "platform/flexgrid.h"
#include "platform/prompts.h"
#include "support/events.h"
#include "support/program_state.h"
#include "support/prompt_texts.h"
#include "support/shown_boxes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

// A key pressed and released on target, as the keyboard delivers it; autoRepeat as a key held
// down repeats.
void keyOn(QWidget* target, int key, const QString& text = QString(), bool autoRepeat = false) {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, Qt::NoModifier, text, autoRepeat);
        QApplication::sendEvent(target, &event);
    }
}

// Keys the user types on without looking, one every everyMs for forMs, each to where() as it
// comes; runs the event loop meanwhile. `between` is looked at after each key. sinceLastKey is
// started at each key.
void typeOnFor(int forMs, int everyMs, const std::function<QWidget*()>& where, int key, const QString& text,
               bool autoRepeat, QElapsedTimer& sinceLastKey, const std::function<void()>& between = {}) {
    QElapsedTimer took;
    took.start();
    while (took.elapsed() < forMs) {
        if (QWidget* target = where()) keyOn(target, key, text, autoRepeat);
        sinceLastKey.start();
        if (between) between();
        runEventsFor(everyMs);
    }
}

class TypingPause : public ::testing::Test {
  protected:
    TypingPause() {
        textBox.resize(200, 30);
        textBox.show();
    }
    ProgramStateGuard state;
    // A text box of another window of the program.
    QLineEdit textBox;
};

// A message raised while a frame was handled waits while the user types into a text box, at a
// pace no fixed wait would outlast; it is shown once the keys have paused for typingPauseMs, and
// a handler that waited to ask runs after it.
TEST_F(TypingPause, WhatWaitsIsShownOnceTheKeysHavePaused) {
    ScriptedPrompts user;
    QObject asker;
    int asked = 0;
    {
        const PromptHold frame;
        Prompts::message(QStringLiteral("Error: ECU text message"));
        ASSERT_TRUE(Prompts::askWhenNotHeld(&asker, [&] { ++asked; }));
    }
    QElapsedTimer sinceLastKey;
    typeOnFor(
        1500, 150, [&] { return &textBox; }, Qt::Key_7, QStringLiteral("7"), false, sinceLastKey);
    EXPECT_TRUE(user.seen.empty()) << "shown while the user typed";
    EXPECT_EQ(asked, 0) << "a handler asked while the user typed";
    EXPECT_TRUE(Prompts::showIsQueued()) << "nothing looks again once the typing pauses";
    EXPECT_TRUE(waitForEvents([&] { return asked > 0; }, 5000));
    EXPECT_GE(sinceLastKey.elapsed(), Prompts::typingPauseMs - 20);
    EXPECT_EQ(promptTexts(user), QStringList{"Error: ECU text message"});
    EXPECT_EQ(asked, 1);
}

// sayHeldMessages is called at the user's own moment (the flasher the user has just closed,
// perhaps by a key) by a caller that goes on only once the user has read what waits: it does not
// wait for the typing's pause, which would let the caller go on unread.
TEST_F(TypingPause, WhatIsSaidAtTheUsersOwnMomentDoesNotWaitForThePause) {
    ScriptedPrompts user;
    {
        const PromptHold frame;
        Prompts::message(QStringLiteral("Error: DOT Timeout"));
    }
    QElapsedTimer sinceLastKey;
    typeOnFor(
        300, 150, [&] { return &textBox; }, Qt::Key_Escape, QString(), false, sinceLastKey);
    ASSERT_LT(sinceLastKey.elapsed(), Prompts::typingPauseMs);
    EXPECT_TRUE(Prompts::sayHeldMessages());
    EXPECT_EQ(promptTexts(user), QStringList{"Error: DOT Timeout"});
}

// A cell editor holds what waits from the first key typed into it until its Return, however long
// the keys pause; one opened by F2, or by Tab from a typed cell, and not typed into holds nothing.
TEST_F(TypingPause, ACellEditorHoldsWhatWaitsOnlyWhileItHoldsTypedText) {
    FlexGrid grid;
    grid.setShape(5, 5);
    grid.resize(400, 200);
    grid.show();
    ScriptedPrompts user;
    struct Case {
        const char* name;
        std::vector<int> keys; // to the grid, then to the open editor
        bool holds;
    };
    const Case cases[] = {
        {"a key typed into the cell", {Qt::Key_2}, true},
        {"F2", {Qt::Key_F2}, false},
        {"a key typed, then Tab", {Qt::Key_2, Qt::Key_Tab}, false},
        {"F2, then a key typed", {Qt::Key_F2, Qt::Key_2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid.setCurrentCell(2, 2);
        grid.setFocus();
        for (const int key : c.keys) {
            QWidget* editor = grid.indexWidget(grid.currentIndex());
            keyOn(editor && editor->isVisible() ? editor : &grid, key,
                  key == Qt::Key_2 ? QStringLiteral("2") : QString());
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(grid.isEditing());
        {
            const PromptHold frame;
            Prompts::message(QStringLiteral("Error saveLogData: disk full"));
        }
        if (c.holds) {
            runEventsFor(Prompts::typingPauseMs + 300);
            EXPECT_TRUE(user.seen.empty()) << "shown over the typing";
            QWidget* editor = grid.indexWidget(grid.currentIndex());
            ASSERT_NE(editor, nullptr);
            keyOn(editor, Qt::Key_Return);
        }
        EXPECT_TRUE(waitForEvents([&] { return !user.seen.empty(); }, 5000)) << "held by an untouched editor";
        EXPECT_EQ(promptTexts(user), QStringList{"Error saveLogData: disk full"});
        user.seen.clear();
        if (grid.isEditing()) keyOn(grid.indexWidget(grid.currentIndex()), Qt::Key_Escape);
        QCoreApplication::processEvents();
    }
}

// The user leaves the window of an editor holding typed text: closes (hides) it, or makes another
// window the active one (a click on a command in the main window). The editor keeps its text but
// holds back nothing meanwhile: no box can open over typing nobody sees, and a handler kept while
// a frame was handled (the command clicked there) runs once the keys have paused, not only after
// the user went back to the cell. Back in its window, it holds again until its Return.
TEST_F(TypingPause, ACellEditorHoldsNothingWhileTheUserIsAwayFromItsWindow) {
    struct Case {
        const char* name;
        std::function<void(FlexGrid&)> leave;
        std::function<void(FlexGrid&)> back;
    };
    auto activate = [](QWidget& window) {
        window.activateWindow();
        return waitForEvents([&] { return QApplication::activeWindow() == &window; }, 2000);
    };
    const Case cases[] = {
        {"its window hidden", [](FlexGrid& grid) { grid.hide(); }, [](FlexGrid& grid) { grid.show(); }},
        {"another window active", [&](FlexGrid&) { ASSERT_TRUE(activate(textBox)); },
         [&](FlexGrid& grid) { ASSERT_TRUE(activate(grid)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlexGrid grid;
        grid.setShape(5, 5);
        grid.resize(400, 200);
        grid.show();
        ASSERT_TRUE(activate(grid));
        ScriptedPrompts user;
        grid.setCurrentCell(2, 2);
        grid.setFocus();
        keyOn(&grid, Qt::Key_2, QStringLiteral("2"));
        ASSERT_TRUE(grid.isEditing());
        auto* editor = qobject_cast<QLineEdit*>(grid.indexWidget(grid.currentIndex()));
        ASSERT_NE(editor, nullptr);

        c.leave(grid);
        QObject asker;
        int asked = 0;
        {
            const PromptHold frame;
            Prompts::message(QStringLiteral("Error saveLogData: disk full"));
            ASSERT_TRUE(Prompts::askWhenNotHeld(&asker, [&] { ++asked; }));
        }
        EXPECT_TRUE(waitForEvents([&] { return asked > 0; }, 5000)) << "held by an editor the user left";
        EXPECT_EQ(promptTexts(user), QStringList{"Error saveLogData: disk full"});
        EXPECT_EQ(editor->text(), QStringLiteral("2"));
        EXPECT_TRUE(grid.isEditing());

        c.back(grid);
        user.seen.clear();
        {
            const PromptHold frame;
            Prompts::message(QStringLiteral("Error: ECU text message"));
        }
        runEventsFor(Prompts::typingPauseMs + 300);
        EXPECT_TRUE(user.seen.empty()) << "shown over the typing once the user was back";
        keyOn(editor, Qt::Key_Return);
        EXPECT_TRUE(waitForEvents([&] { return !user.seen.empty(); }, 5000));
        EXPECT_EQ(grid.TextMatrix(2, 2), QStringLiteral("2"));
    }
}

// The box of a question asked at once while the user types on without looking: no key answers it
// while keys come, a key every 150 ms for a second, typed or held down, into the box or another
// window; it still takes none a little after the last, and takes them once no key has come for
// keylessMs.
TEST_F(TypingPause, ABoxTakesKeysOnlyOnceTheKeyboardHasPausedForItsFirstMoment) {
    struct Case {
        const char* name;
        int everyMs;
        bool autoRepeat;
        bool intoTheBox;
    };
    const Case cases[] = {
        {"Return typed into the box", 150, false, true},
        {"Return held down over the box", 35, true, true},
        {"keys typed into another window", 150, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QObject asker;
        std::optional<MsgAnswer> answer;
        Prompts::askWithoutWaiting(QStringLiteral("Close anyway?"), MsgButtons::YesNo, MsgIcon::Exclamation,
                                   &asker, [&](MsgAnswer a) { answer = a; });
        const QPointer<QMessageBox> box = shownMessageBox(QStringLiteral("Close anyway?"));
        ASSERT_TRUE(box);
        QElapsedTimer sinceLastKey;
        bool tookAKey = false;
        typeOnFor(
            1000, c.everyMs,
            [&]() -> QWidget* {
                if (!c.intoTheBox) return &textBox;
                return box ? box->focusWidget() ? box->focusWidget() : box.data() : nullptr;
            },
            Qt::Key_Return, QString(), c.autoRepeat, sinceLastKey,
            [&] { tookAKey = tookAKey || (box && Prompts::takesKeys(box)); });
        EXPECT_FALSE(tookAKey) << "the box took keys while they came";
        EXPECT_FALSE(answer) << "a key typed on answered the box";
        ASSERT_TRUE(box);
        runEventsFor(300);
        EXPECT_FALSE(Prompts::takesKeys(box)) << "the moment is shorter than keylessMs";
        ASSERT_TRUE(waitForEvents([&] { return Prompts::takesKeys(box); }, 5000));
        EXPECT_GE(sinceLastKey.elapsed(), Prompts::keylessMs - 20);
        keyOn(box->focusWidget() ? box->focusWidget() : box.data(), Qt::Key_Return);
        EXPECT_TRUE(waitForEvents([&] { return answer.has_value(); }, 2000)) << "the box took no key after";
        EXPECT_EQ(answer, MsgAnswer::No);
    }
}

// The program is busy as the box's first moment would end, and the user types Return meanwhile:
// the key comes only once the program is done, with the moment's own timer. It still starts the
// moment again, and answers nothing.
TEST_F(TypingPause, AKeyTypedWhileTheProgramWasBusyStillStartsTheMomentAgain) {
    QObject asker;
    std::optional<MsgAnswer> answer;
    Prompts::askWithoutWaiting(QStringLiteral("Close anyway?"), MsgButtons::YesNo, MsgIcon::Exclamation,
                               &asker, [&](MsgAnswer a) { answer = a; });
    const QPointer<QMessageBox> box = shownMessageBox(QStringLiteral("Close anyway?"));
    ASSERT_TRUE(box);
    QWidget* keys = box->focusWidget() ? box->focusWidget() : box.data();
    // Busy from before the key is typed until after the moment would have ended: the key's
    // event is queued as the timers that ran out meanwhile run.
    QTimer::singleShot(Prompts::keylessMs - 100, Qt::PreciseTimer, box, [] { QThread::msleep(300); });
    QTimer::singleShot(Prompts::keylessMs - 50, Qt::PreciseTimer, box,
                       [keys] { postKey(keys, Qt::Key_Return); });
    runEventsFor(Prompts::keylessMs + 300);
    EXPECT_FALSE(answer) << "the key typed while the program was busy answered the box";
    ASSERT_TRUE(box);
    EXPECT_TRUE(waitForEvents([&] { return Prompts::takesKeys(box); }, 5000));
    keyOn(box->focusWidget() ? box->focusWidget() : box.data(), Qt::Key_Return);
    EXPECT_TRUE(waitForEvents([&] { return answer.has_value(); }, 2000));
    EXPECT_EQ(answer, MsgAnswer::No);
}

// A handler that waited to ask (a file dialog clicked during a read) opens its dialog later than
// its click, while the user may type elsewhere: the dialog takes no key in its first moment, as a
// box does. One opened by the click at once takes keys at once.
TEST_F(TypingPause, ADialogOpenedByAHandlerThatWaitedTakesNoKeyInItsFirstMoment) {
    struct Case {
        const char* name;
        std::function<QString()> ask;
    };
    const Case cases[] = {
        {"an input box",
         [] { return Prompts::input(QStringLiteral("Name?"), programTitle, QStringLiteral("x")); }},
        {"a save dialog",
         [] { return Prompts::saveFile(QStringLiteral("Save map file"), QStringLiteral("Text (*.txt)")); }},
    };
    for (const Case& c : cases)
        for (const bool late : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (late ? ", asked once the hold ended" : ", asked at once"));
            std::optional<bool> keylessAtSight;
            bool closedByTheFirstKey = false;
            QTimer look;
            QPointer<QDialog> seen;
            QObject::connect(&look, &QTimer::timeout, [&] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!dialog || !dialog->isVisible()) return;
                if (!seen) {
                    seen = dialog;
                    keylessAtSight = !Prompts::takesKeys(dialog);
                    QWidget* focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
                    keyOn(focus, Qt::Key_Escape);
                    QCoreApplication::processEvents();
                    closedByTheFirstKey = !dialog->isVisible();
                    return;
                }
                if (Prompts::takesKeys(dialog)) dialog->reject();
            });
            look.start(5);
            QObject context;
            bool asked = false;
            const auto ask = [&] {
                asked = true;
                c.ask();
            };
            if (late) {
                {
                    const PromptHold read;
                    ASSERT_TRUE(Prompts::askWhenNotHeld(&context, ask));
                }
                EXPECT_TRUE(waitForEvents([&] { return asked; }, 5000));
            } else {
                ask();
            }
            EXPECT_TRUE(waitForEvents([&] { return !QApplication::activeModalWidget(); }, 5000));
            ASSERT_TRUE(keylessAtSight.has_value()) << "no dialog opened";
            EXPECT_EQ(*keylessAtSight, late);
            EXPECT_EQ(closedByTheFirstKey, !late);
        }
}

} // namespace
