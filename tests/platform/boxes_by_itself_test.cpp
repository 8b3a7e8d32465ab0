// Where the keyboard goes when a box opens. A box the program opens by itself (a timer, a queued
// call, a received frame, a transfer's pump, the end of a run the user typed elsewhere during)
// shows beside the windows without the keyboard and passes on every key typed meanwhile; one the
// user's own key or click opens takes no key that was down when it showed, nor one typed on
// before the keyboard paused, by the keys' own stamps. Return presses a focused button; the click
// that brings a typed cell's window back only brings it back.
#include "platform/flexgrid.h"
#include "platform/prompts.h"
#include "platform/userinput.h"
#include "support/events.h"
#include "support/program_state.h"
#include "support/shown_boxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

// A key going down or up as the window system hands it over, with the window system's stamp.
void keyEvent(QWidget* target, QEvent::Type type, int key, qint64 at, bool autoRepeat = false,
              const QString& text = QString()) {
    QKeyEvent event(type, key, Qt::NoModifier, text, autoRepeat);
    event.setTimestamp(quint64(at));
    QApplication::sendEvent(target, &event);
}

QWidget* keysOf(QWidget* box) {
    return box->focusWidget() ? box->focusWidget() : box;
}

bool activate(QWidget& window) {
    window.activateWindow();
    return waitForEvents([&] { return QApplication::activeWindow() == &window; }, 2000);
}

// A window of the program with a text box the user types into and a button.
struct UserWindow {
    UserWindow() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(&text);
        layout->addWidget(&button);
        window.resize(300, 120);
        window.show();
    }
    QWidget window;
    QLineEdit text{&window};
    QPushButton button{QStringLiteral("Save All"), &window};
};

class BoxesByItself : public ::testing::Test {
  protected:
    ProgramStateGuard state;
};

// Whether a box is the program's own doing is told from the event being handled when it is asked
// for, wherever the asking code is.
TEST_F(BoxesByItself, TheChoiceComesFromTheEventBeingHandled) {
    UserWindow w;
    ASSERT_TRUE(activate(w.window));
    ScriptedPrompts user;
    const QString question = QStringLiteral("Write all parameters?");
    const auto ask = [&] { Prompts::message(question, MsgButtons::YesNo); };
    // Where the last question came from, once it was asked.
    const auto asked = [&]() -> std::optional<bool> {
        for (auto it = user.seen.rbegin(); it != user.seen.rend(); ++it)
            if (it->text == question) return it->byItself;
        return std::nullopt;
    };
    struct Case {
        const char* name;
        std::function<void()> start;
        bool byItself;
    };
    std::function<void()> onClick;
    QObject::connect(&w.button, &QPushButton::clicked, [&] { onClick(); });
    std::function<void()> onReturn;
    QObject::connect(&w.text, &QLineEdit::returnPressed, [&] { onReturn(); });
    const Case cases[] = {
        {"outside any event (the program's start)", ask, false},
        {"a key's handler",
         [&] {
             onReturn = ask;
             postKey(&w.text, Qt::Key_Return);
         },
         false},
        {"a click's handler",
         [&] {
             onClick = ask;
             postClick(&w.button);
         },
         false},
        {"a timer (a watchdog)", [&] { QTimer::singleShot(0, ask); }, true},
        {"a queued call", [&] { QMetaObject::invokeMethod(&w.window, ask, Qt::QueuedConnection); }, true},
        {"a timer inside the pump of a transfer a click started",
         [&] {
             onClick = [&] {
                 QTimer::singleShot(0, ask);
                 runEventsFor(50);
             };
             postClick(&w.button);
         },
         true},
        {"the end of a run a click started, nothing typed meanwhile",
         [&] {
             onClick = [&] {
                 runEventsFor(50);
                 ask();
             };
             postClick(&w.button);
         },
         false},
        {"the end of a run a click started, the user typed meanwhile",
         [&] {
             onClick = [&] {
                 postKey(&w.text, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
                 runEventsFor(50);
                 ask();
             };
             postClick(&w.button);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user.seen.clear();
        c.start();
        ASSERT_TRUE(waitForEvents([&] { return asked().has_value(); }, 5000)) << "never asked";
        EXPECT_EQ(*asked(), c.byItself);
    }

    // A message held while a frame was handled is said once the frame's handling is over: later
    // than what raised it, by itself, even when a key's handler raised it.
    user.seen.clear();
    onReturn = [] {
        const PromptHold frame;
        Prompts::message(QStringLiteral("Error: ECU text message"));
    };
    postKey(&w.text, Qt::Key_Return);
    ASSERT_TRUE(waitForEvents([&] { return !user.seen.empty(); }, 5000));
    EXPECT_TRUE(user.seen.front().byItself);
}

// The real boxes: a message the program says by itself stands beside the windows, on top of them,
// in a window of its own that blocks none of them; the keys that reach it meanwhile go on into the
// text box the user types into. The next waits until the user has clicked it away, and the one
// who said it hears of the answer.
TEST_F(BoxesByItself, AMessageSaidByItselfStandsBesideAndPassesTheKeysOn) {
    UserWindow w;
    ASSERT_TRUE(activate(w.window));
    w.text.setFocus();
    int answered = 0;
    QTimer::singleShot(0, [&] {
        Prompts::messageThen(QStringLiteral("Error: ECU text message"), MsgIcon::None, &w.window,
                             [&] { ++answered; });
        Prompts::message(QStringLiteral("logging stopped"));
    });
    ASSERT_TRUE(
        waitForEvents([] { return Prompts::besideBox() && Prompts::besideBox()->isVisible(); }, 5000));
    QPointer<QMessageBox> box = shownMessageBox(QStringLiteral("Error: ECU text message"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->parentWidget(), nullptr);
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(box->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(Prompts::heldMessages(), 1) << "the second shown before the first was answered";
    // Where the user was keeps the keyboard (given back, where the window system gave it away).
    EXPECT_TRUE(waitForEvents([&] { return QApplication::activeWindow() == &w.window; }, 2000));
    EXPECT_FALSE(Prompts::takesKeys(box));
    const qint64 now = UserInput::windowSystemNow();
    for (const QString& c : {QStringLiteral("2"), QStringLiteral("."), QStringLiteral("5")}) {
        keyEvent(keysOf(box), QEvent::KeyPress, c.at(0).unicode(), now, false, c);
        keyEvent(keysOf(box), QEvent::KeyRelease, c.at(0).unicode(), now, false, c);
    }
    keyEvent(keysOf(box), QEvent::KeyPress, Qt::Key_Return, now + 1000);
    keyEvent(keysOf(box), QEvent::KeyRelease, Qt::Key_Return, now + 1050);
    EXPECT_EQ(w.text.text(), QStringLiteral("2.5")) << "keys typed meanwhile did not reach the text box";
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible()) << "a key answered the box";
    EXPECT_EQ(answered, 0);
    // The user's click answers it.
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    ASSERT_NE(ok, nullptr);
    ASSERT_TRUE(clickThroughEventLoop(ok, 2000));
    EXPECT_TRUE(waitForEvents([&] { return answered == 1; }, 2000));
    ASSERT_TRUE(waitForEvents([] { return shownMessageBox(QStringLiteral("logging stopped")); }, 5000));
    EXPECT_EQ(Prompts::heldMessages(), 0);
}

// A question or dialog the program asks by itself (a handler that waited until a read ended, a
// watchdog) runs its loop beside the windows: the window the user works in takes clicks and keys
// meanwhile, and a key reaches the question only once the user has clicked into it.
TEST_F(BoxesByItself, AQuestionAskedByItselfBlocksNoWindow) {
    UserWindow w;
    ASSERT_TRUE(activate(w.window));
    int clicked = 0;
    QObject::connect(&w.button, &QPushButton::clicked, [&] { ++clicked; });
    std::optional<MsgAnswer> answer;
    bool userDone = false;
    QTimer::singleShot(
        0, [&] { answer = Prompts::message(QStringLiteral("Stop the read?"), MsgButtons::YesNo); });
    // The user, while the question's loop runs.
    QTimer::singleShot(50, [&] {
        const auto user = [&] {
            ASSERT_TRUE(
                waitForEvents([] { return shownMessageBox(QStringLiteral("Stop the read?")); }, 5000));
            QPointer<QMessageBox> box = shownMessageBox(QStringLiteral("Stop the read?"));
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
            EXPECT_EQ(box->parentWidget(), nullptr);
            ASSERT_TRUE(clickThroughEventLoop(&w.button, 2000))
                << "the window under the question took no click";
            EXPECT_EQ(clicked, 1);
            const qint64 now = UserInput::windowSystemNow();
            keyEvent(keysOf(box), QEvent::KeyPress, Qt::Key_Y, now + 2000, false, QStringLiteral("y"));
            keyEvent(keysOf(box), QEvent::KeyRelease, Qt::Key_Y, now + 2050, false, QStringLiteral("y"));
            runEventsFor(50);
            ASSERT_TRUE(box);
            EXPECT_TRUE(box->isVisible()) << "a key answered a question the user had not moved to";
            ASSERT_TRUE(clickThroughEventLoop(box->button(QMessageBox::Yes), 2000));
        };
        user();
        userDone = true;
    });
    EXPECT_TRUE(waitForEvents([&] { return answer.has_value() && userDone; }, 10000));
    EXPECT_EQ(answer, MsgAnswer::Yes);
}

// The user's own question ("Save All"'s) takes the keyboard, but not the keys of the typing it
// came into: a key down when it showed, at any repeat delay, also while the program stalls; a
// key pressed before it showed and taken in late; keys typed on without looking. Once the keys
// have been let go and the keyboard has paused for its moment, a Return answers it (No).
TEST_F(BoxesByItself, AQuestionTheUserOpenedTakesNoKeyOfTheTypingItCameInto) {
    struct Case {
        const char* name;
        int repeatDelayMs;  // a key held down as it shows; 0: none held
        bool stall;         // the program stops for 0.7 s while the key is held
        bool pressedBefore; // a key pressed before it showed, taken in late
        bool typedOn;       // keys every 150 ms for a second after it showed
    };
    const Case cases[] = {
        {"Return held, repeating after 250 ms", 250, false, false, false},
        {"Return held, repeating after 660 ms", 660, false, false, false},
        {"Return held while the program stalls", 660, true, false, false},
        {"Return pressed before it showed, taken in late", 0, false, true, false},
        {"Return typed on without looking", 0, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserWindow w;
        ASSERT_TRUE(activate(w.window));
        const qint64 down = UserInput::windowSystemNow();
        if (c.repeatDelayMs > 0) keyEvent(&w.text, QEvent::KeyPress, Qt::Key_Return, down);
        QObject asker;
        std::optional<MsgAnswer> answer;
        Prompts::askWithoutWaiting(QStringLiteral("Save all?"), MsgButtons::YesNo, MsgIcon::Question, &asker,
                                   [&](MsgAnswer a) { answer = a; });
        QPointer<QMessageBox> box = shownMessageBox(QStringLiteral("Save all?"));
        ASSERT_TRUE(box);
        const qint64 shown = UserInput::windowSystemNow();
        if (c.repeatDelayMs > 0) {
            if (c.stall) QThread::msleep(700);
            // The repeats, 30 a second from the delay on, for a second and a half.
            for (qint64 at = down + c.repeatDelayMs; at < down + 1500; at += 33) {
                if (!c.stall) runEventsFor(int(std::max<qint64>(0, at - UserInput::windowSystemNow())));
                ASSERT_TRUE(box);
                keyEvent(keysOf(box), QEvent::KeyPress, Qt::Key_Return, at, true);
            }
            runEventsFor(600);
            EXPECT_FALSE(answer) << "a held key answered it";
            keyEvent(keysOf(box), QEvent::KeyRelease, Qt::Key_Return, UserInput::windowSystemNow());
        }
        if (c.pressedBefore) {
            runEventsFor(700);
            ASSERT_TRUE(box);
            keyEvent(keysOf(box), QEvent::KeyPress, Qt::Key_Return, shown - 100);
            keyEvent(keysOf(box), QEvent::KeyRelease, Qt::Key_Return, shown - 60);
        }
        if (c.typedOn)
            for (int i = 0; i < 7; ++i) {
                runEventsFor(150);
                ASSERT_TRUE(box);
                const qint64 at = UserInput::windowSystemNow();
                keyEvent(keysOf(box), QEvent::KeyPress, Qt::Key_Return, at);
                keyEvent(keysOf(box), QEvent::KeyRelease, Qt::Key_Return, at + 30);
            }
        runEventsFor(50);
        EXPECT_FALSE(answer) << "a key of the typing answered it";
        ASSERT_TRUE(box);
        // Keys that came just now keep it from taking one yet (a key pressed before it showed
        // was long enough ago).
        if (!c.pressedBefore) EXPECT_FALSE(Prompts::takesKeys(box));
        ASSERT_TRUE(waitForEvents([&] { return Prompts::takesKeys(box); }, 3000));
        const qint64 at = UserInput::windowSystemNow();
        keyEvent(keysOf(box), QEvent::KeyPress, Qt::Key_Return, at);
        keyEvent(keysOf(box), QEvent::KeyRelease, Qt::Key_Return, at + 30);
        EXPECT_TRUE(waitForEvents([&] { return answer.has_value(); }, 2000)) << "took no key after the pause";
        EXPECT_EQ(answer, MsgAnswer::No);
    }
}

// Return and keypad Enter press a focused push or tool button once, as Space does, in every
// window; one in a dialog as the toolkit does (once); a key held down presses it once; a check
// box is no button to press.
TEST_F(BoxesByItself, ReturnPressesAFocusedButton) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* push = new QPushButton(QStringLiteral("Write"), &window);
    auto* tool = new QToolButton(&window);
    auto* check = new QCheckBox(QStringLiteral("Realtime changes"), &window);
    for (QWidget* b : std::initializer_list<QWidget*>{push, tool, check})
        layout->addWidget(b);
    window.show();
    QDialog dialog;
    auto* inDialog = new QPushButton(QStringLiteral("OK"), &dialog);
    dialog.show();
    ASSERT_TRUE(activate(window));
    struct Case {
        const char* name;
        QAbstractButton* button;
        int key;
        bool repeat;
        int clicks;
    };
    const Case cases[] = {
        {"Return on a push button", push, Qt::Key_Return, false, 1},
        {"keypad Enter on a push button", push, Qt::Key_Enter, false, 1},
        {"Return on a tool button", tool, Qt::Key_Return, false, 1},
        {"Return held down", push, Qt::Key_Return, true, 1},
        {"Return on a dialog's button", inDialog, Qt::Key_Return, false, 1},
        {"Return on a check box", check, Qt::Key_Return, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(activate(*c.button->window()));
        c.button->setFocus();
        ASSERT_TRUE(c.button->hasFocus());
        int clicks = 0;
        const QMetaObject::Connection counted =
            QObject::connect(c.button, &QAbstractButton::clicked, [&] { ++clicks; });
        const qint64 at = UserInput::windowSystemNow();
        keyEvent(c.button, QEvent::KeyPress, c.key, at);
        for (int i = 1; c.repeat && i < 5; ++i)
            keyEvent(c.button, QEvent::KeyPress, c.key, at + 500 + i * 33, true);
        keyEvent(c.button, QEvent::KeyRelease, c.key, at + 700);
        QCoreApplication::processEvents();
        EXPECT_EQ(clicks, c.clicks);
        QObject::disconnect(counted);
    }
    EXPECT_FALSE(check->isChecked());
}

// A cell holds "2" typed into it; the user looks at another window, then clicks back into the
// grid's window: on another cell while it is not the active one yet, or just as it became the
// active one again. That click brings the window back and nothing else: the typing goes on, and
// ",5 Return" finishes it in its own cell. A click once the user is back ends the typing and
// moves, as ever.
TEST_F(BoxesByItself, TheClickThatBringsATypedCellsWindowBackEndsNoTyping) {
    struct Case {
        const char* name;
        bool activateFirst;
    };
    const Case cases[] = {{"a click on the inactive window", false},
                          {"a click as the window became active again", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlexGrid grid;
        grid.setShape(6, 6);
        grid.resize(500, 250);
        grid.show();
        QWidget other;
        other.resize(100, 100);
        other.show();
        ASSERT_TRUE(activate(grid));
        grid.setCurrentCell(2, 2);
        grid.setFocus();
        const qint64 at = UserInput::windowSystemNow();
        keyEvent(&grid, QEvent::KeyPress, Qt::Key_2, at, false, QStringLiteral("2"));
        QWidget* editor = grid.indexWidget(grid.currentIndex());
        ASSERT_NE(editor, nullptr);
        keyEvent(editor, QEvent::KeyRelease, Qt::Key_2, at + 40, false, QStringLiteral("2"));
        ASSERT_TRUE(grid.isEditing());

        ASSERT_TRUE(activate(other));
        if (c.activateFirst) ASSERT_TRUE(activate(grid));
        const QRect cell = grid.visualRect(grid.model()->index(3, 3));
        windowSystemClick(grid.viewport(), cell.center());
        QCoreApplication::processEvents();
        ASSERT_TRUE(grid.isEditing()) << "the click that brought the window back ended the typing";
        EXPECT_EQ(grid.Row(), 2);
        EXPECT_EQ(grid.Col(), 2);
        if (!c.activateFirst) ASSERT_TRUE(activate(grid));
        editor = grid.indexWidget(grid.currentIndex());
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(waitForEvents([&] { return editor->hasFocus(); }, 2000));
        const qint64 then = UserInput::windowSystemNow();
        keyEvent(editor, QEvent::KeyPress, Qt::Key_Comma, then, false, QStringLiteral(","));
        keyEvent(editor, QEvent::KeyPress, Qt::Key_5, then + 100, false, QStringLiteral("5"));
        keyEvent(editor, QEvent::KeyPress, Qt::Key_Return, then + 200);
        EXPECT_EQ(grid.TextMatrix(2, 2), QStringLiteral("2,5"));
        EXPECT_EQ(grid.TextMatrix(4, 4), QString());

        // Back in the window, a click on another cell is the user's: it moves there.
        grid.setCurrentCell(2, 2);
        keyEvent(&grid, QEvent::KeyPress, Qt::Key_7, UserInput::windowSystemNow(), false,
                 QStringLiteral("7"));
        ASSERT_TRUE(grid.isEditing());
        // Longer than a click that brings the window back comes after its activation.
        runEventsFor(500);
        windowSystemClick(grid.viewport(), cell.center());
        QCoreApplication::processEvents();
        EXPECT_FALSE(grid.isEditing());
        EXPECT_EQ(grid.TextMatrix(2, 2), QStringLiteral("7"));
    }
}

} // namespace
