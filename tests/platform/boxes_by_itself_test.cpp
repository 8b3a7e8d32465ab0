// Where the keyboard goes when a box opens, and whose box it is. What the user's own key or click
// asked for is the user's own however late it opens (a click taken in a received frame's pass of
// events, the boxes after the user's answer to its own question): modal, taking the keyboard once
// the typing it came into has paused. A message the program says by itself stands beside the
// windows, not over the one the user works in, without the keyboard, passing on every key typed
// meanwhile; it waits while a modal box runs, a click in its first moment does not move to it, and
// no key meant for it presses another window's button. A question nobody asked for now is not
// opened. Return presses a focused button; the click that brings a typed cell's window back only
// brings it back.
#include "platform/flexgrid.h"
#include "platform/pacer.h"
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
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

// A key going down or up as the window system hands it over, with the window system's stamp (and
// its scan code, when one is given).
void keyEvent(QWidget* target, QEvent::Type type, int key, qint64 at, bool autoRepeat = false,
              const QString& text = QString(), quint32 scanCode = 0,
              Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent event(type, key, mods, scanCode, 0, 0, text, autoRepeat);
    event.setTimestamp(quint64(at));
    QApplication::sendEvent(target, &event);
}

// A key pressed and let go at `at`, as the user types it.
void keyStroke(QWidget* target, int key, qint64 at, const QString& text = QString()) {
    keyEvent(target, QEvent::KeyPress, key, at, false, text);
    keyEvent(target, QEvent::KeyRelease, key, at + 40, false, text);
}

// A key pressed and let go now, handed to a window as the window system hands it over: the
// window gives it to its widget with the focus.
void keyStrokeToWindow(QWindow* window, int key, quint32 scanCode, const QString& text = QString()) {
    const qint64 at = UserInput::windowSystemNow();
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, Qt::NoModifier, scanCode, 0, 0, text);
        event.setTimestamp(quint64(type == QEvent::KeyPress ? at : at + 40));
        QCoreApplication::sendEvent(window, &event);
    }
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
        window.move(100, 100);
        window.show();
    }
    QWidget window;
    QLineEdit text{&window};
    QPushButton button{QStringLiteral("Save All"), &window};
};

// The visible message box, modal or beside, or nullptr.
QMessageBox* anyShownBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
}

// Waits until the box takes keys (its keyless moment over), then answers it with Return.
bool answerWithReturn(QMessageBox* box) {
    const QPointer<QMessageBox> alive(box);
    if (!waitForEvents([&] { return alive && Prompts::takesKeys(alive); }, 3000)) return false;
    keyStroke(keysOf(alive), Qt::Key_Return, UserInput::windowSystemNow());
    return waitForEvents([&] { return !alive || !alive->isVisible(); }, 2000);
}

// Lets a beside box's first moment pass, as a user who has seen it.
void afterItsFirstMoment() {
    runEventsFor(Prompts::keylessMs + 100);
}

// Handles what the event loop has queued inside a received frame's handling: a hold, and a pass
// of events in it, as the receive event ends.
void inAFramesPass(const std::function<void()>& queue) {
    QTimer::singleShot(0, [queue] {
        const PromptHold frame;
        queue();
        doEventsAfterReceive();
    });
}

// The user at the real boxes: from a timer that runs in whatever loop runs (a modal box's own
// included), each box expected in turn is answered as it shows, by Return once it takes keys or by
// a click on one of its buttons once its first moment has passed; what was seen of it is noted.
class BoxUser {
  public:
    struct Step {
        QString text;
        std::optional<QMessageBox::StandardButton> click; // none: Return
        std::function<void(QMessageBox*)> onSeen = {};
        bool modal = false;           // the modal box of the moment when it showed
        QWidget* parent = nullptr;    // its parent when it showed
        bool withoutKeyboard = false; // shown without taking the keyboard
        bool answered = false;
        qint64 seenAt = 0;
    };
    explicit BoxUser(std::vector<Step> steps) : steps(std::move(steps)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start(5);
    }
    bool done() const { return next_ == steps.size(); }
    std::vector<Step> steps;

  private:
    void look() {
        if (done()) return;
        Step& s = steps[next_];
        QMessageBox* box = shownMessageBox(s.text);
        if (!box) return;
        if (s.seenAt == 0) {
            s.seenAt = UserInput::monotonicNow();
            s.modal = QApplication::activeModalWidget() == box;
            s.parent = box->parentWidget();
            s.withoutKeyboard = box->testAttribute(Qt::WA_ShowWithoutActivating);
            if (s.onSeen) s.onSeen(box);
        }
        if (s.click) {
            if (UserInput::monotonicNow() - s.seenAt < Prompts::keylessMs + 100) return;
            ++next_;
            s.answered = true;
            postClick(box->button(*s.click));
        } else if (Prompts::takesKeys(box)) {
            ++next_;
            s.answered = true;
            keyStroke(keysOf(box), Qt::Key_Return, UserInput::windowSystemNow());
        }
    }
    size_t next_ = 0;
    QTimer timer_;
};

class BoxesByItself : public ::testing::Test {
  protected:
    ProgramStateGuard state;
};

// Whether a box is the user's own or the program's doing is told from the event being handled
// when it is asked for, and stays with a click that had to wait for a frame's handling to end,
// until the user does something elsewhere.
TEST_F(BoxesByItself, TheChoiceComesFromTheActThatAskedForIt) {
    QWidget other;
    other.resize(100, 100);
    other.show();
    UserWindow w;
    ASSERT_TRUE(activate(w.window));
    ScriptedPrompts user;
    const QString said = QStringLiteral("Backup EEPROM: 12 values saved");
    const auto say = [&] { Prompts::message(said); };
    // Where the message came from, once it was said.
    const auto saidBy = [&]() -> std::optional<bool> {
        for (auto it = user.seen.rbegin(); it != user.seen.rend(); ++it)
            if (it->text == said) return it->byItself;
        return std::nullopt;
    };
    struct Case {
        const char* name;
        std::function<void()> start;
        bool byItself;
    };
    std::function<void()> onClick;
    QObject::connect(&w.button, &QPushButton::clicked, [&] {
        if (!Prompts::askWhenNotHeld(&w.window, [&] { onClick(); })) onClick();
    });
    std::function<void()> onReturn;
    QObject::connect(&w.text, &QLineEdit::returnPressed, [&] { onReturn(); });
    const Case cases[] = {
        {"outside any event (the program's start)", say, false},
        {"a key's handler",
         [&] {
             onReturn = say;
             postKey(&w.text, Qt::Key_Return);
         },
         false},
        {"a click's handler",
         [&] {
             onClick = say;
             postClick(&w.button);
         },
         false},
        {"a click taken in a received frame's pass of events",
         [&] {
             onClick = say;
             inAFramesPass([&] { postClick(&w.button); });
         },
         false},
        {"a message a key's handler raised while a frame's handling held it",
         [&] {
             onReturn = [&] {
                 const PromptHold frame;
                 say();
             };
             postKey(&w.text, Qt::Key_Return);
         },
         false},
        {"a timer (a watchdog)", [&] { QTimer::singleShot(0, say); }, true},
        {"a queued call", [&] { QMetaObject::invokeMethod(&w.window, say, Qt::QueuedConnection); }, true},
        {"a timer inside the pump of a transfer a click started",
         [&] {
             onClick = [&] {
                 QTimer::singleShot(0, say);
                 runEventsFor(50);
             };
             postClick(&w.button);
         },
         true},
        {"the end of a run a click started, nothing typed meanwhile",
         [&] {
             onClick = [&] {
                 runEventsFor(50);
                 say();
             };
             postClick(&w.button);
         },
         false},
        {"the end of a run a click started, another window made the active one meanwhile",
         [&] {
             onClick = [&] {
                 other.activateWindow();
                 runEventsFor(50);
                 say();
             };
             postClick(&w.button);
         },
         true},
        {"the end of a run a click started, a window it showed made the active one",
         [&] {
             onClick = [&] {
                 QWidget shown;
                 shown.resize(120, 80);
                 shown.show();
                 shown.activateWindow();
                 runEventsFor(50);
                 say();
             };
             postClick(&w.button);
         },
         false},
        {"the end of a run a click started, the user typed meanwhile",
         [&] {
             onClick = [&] {
                 postKey(&w.text, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
                 runEventsFor(50);
                 say();
             };
             postClick(&w.button);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user.seen.clear();
        c.start();
        ASSERT_TRUE(waitForEvents([&] { return saidBy().has_value(); }, 5000)) << "never said";
        EXPECT_EQ(*saidBy(), c.byItself);
    }
}

// A click taken in a received frame's pass of events waits until that has returned; then it is
// still the user's: its question is a modal box of the user's window and takes Return once the
// keyboard has paused. The boxes that follow the user's own answer, by Return or by a click, are
// the user's too. A click that waited while the user went on elsewhere opens nothing: it says so.
TEST_F(BoxesByItself, WhatTheUsersClickAskedForIsTheUsersOwnHoweverLateItOpens) {
    const QString question = QStringLiteral("Oletko varma että haluat kirjoittaa kaikki parametrit ECUUN?");
    const QString no = QStringLiteral("Ei tallennettu mitään"), yes = QStringLiteral("Kaikki kirjoitettu");
    struct Case {
        const char* name;
        bool inAFramesPass;
        bool answerYes; // by a click; No by Return
    };
    const Case cases[] = {
        {"clicked in a frame's pass, No by Return", true, false},
        {"clicked in a frame's pass, Yes by a click", true, true},
        {"clicked plainly, No by Return", false, false},
        {"clicked plainly, Yes by a click", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserWindow w;
        ASSERT_TRUE(activate(w.window));
        int asked = 0;
        bool ended = false;
        QObject::connect(&w.button, &QPushButton::clicked, [&] {
            if (Prompts::askWhenNotHeld(&w.window, [&] { w.button.click(); })) return;
            ++asked;
            Prompts::message(Prompts::message(question, MsgButtons::YesNo) == MsgAnswer::Yes ? yes : no);
            ended = true;
        });
        BoxUser user({{question, c.answerYes ? std::optional(QMessageBox::Yes) : std::nullopt},
                      {c.answerYes ? yes : no, std::nullopt}});
        if (c.inAFramesPass)
            inAFramesPass([&] { postClick(&w.button); });
        else
            postClick(&w.button);
        ASSERT_TRUE(waitForEvents([&] { return user.done() && ended; }, 10000));
        for (const BoxUser::Step& step : user.steps) {
            SCOPED_TRACE(step.text.toStdString());
            EXPECT_TRUE(step.modal) << "not the user's own box";
            EXPECT_EQ(step.parent, &w.window);
            EXPECT_FALSE(step.withoutKeyboard);
        }
        EXPECT_EQ(asked, 1);
    }

    // Clicked in a frame's pass, then the user types elsewhere before the pass has returned: what
    // the click asked for does not open over the typing; that it was not done is said beside.
    UserWindow w;
    ASSERT_TRUE(activate(w.window));
    int asked = 0;
    QObject::connect(&w.button, &QPushButton::clicked, [&] {
        if (Prompts::askWhenNotHeld(&w.window, [&] { w.button.click(); })) return;
        ++asked;
        Prompts::message(question, MsgButtons::YesNo);
    });
    inAFramesPass([&] {
        postClick(&w.button);
        postKey(&w.text, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
    });
    ASSERT_TRUE(waitForEvents([] { return Prompts::besideBox() != nullptr; }, 5000));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(w.text.text(), QStringLiteral("7"));
    auto* said = qobject_cast<QMessageBox*>(Prompts::besideBox());
    ASSERT_NE(said, nullptr);
    EXPECT_TRUE(said->text().startsWith(QStringLiteral("\"Save All\" was not carried out")))
        << said->text().toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// "Save All" clicked twice while its first click waits for a frame's handling: one question, and
// the command runs once.
TEST_F(BoxesByItself, ASecondClickWhileItsFirstWaitsAsksNothingMore) {
    UserWindow w;
    ASSERT_TRUE(activate(w.window));
    ScriptedPrompts user;
    int runs = 0;
    QObject::connect(&w.button, &QPushButton::clicked, [&] {
        if (Prompts::askWhenNotHeld(&w.window, [&] { w.button.click(); })) return;
        if (Prompts::message(QStringLiteral("Write all?"), MsgButtons::YesNo) == MsgAnswer::Yes) ++runs;
    });
    inAFramesPass([&] {
        postClick(&w.button);
        postClick(&w.button);
    });
    runEventsFor(300);
    ASSERT_TRUE(runQueuedPrompts());
    EXPECT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(runs, 1);
}

// A question or dialog the program would ask by itself (its act overtaken, a watchdog) is not
// opened: it gets the answer of a box closed unanswered (No, Cancel, no file), and that it was
// not asked is said beside the windows.
TEST_F(BoxesByItself, AQuestionNobodyAskedForNowIsNotOpened) {
    UserWindow w;
    ASSERT_TRUE(activate(w.window));
    std::optional<MsgAnswer> answer;
    std::optional<QString> file;
    QTimer::singleShot(0, [&] {
        answer = Prompts::message(QStringLiteral("Stop the read?"), MsgButtons::YesNo);
        file = Prompts::saveFile(QStringLiteral("Save As"), QStringLiteral("Text (*.txt)"));
    });
    ASSERT_TRUE(waitForEvents([&] { return file.has_value(); }, 5000));
    EXPECT_EQ(answer, MsgAnswer::No);
    EXPECT_EQ(*file, QString());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(shownMessageBox(QStringLiteral("Stop the read?")), nullptr);
    ASSERT_TRUE(waitForEvents([] { return Prompts::besideBox() != nullptr; }, 5000));
    EXPECT_EQ(qobject_cast<QMessageBox*>(Prompts::besideBox())->text(),
              QStringLiteral("Not asked, as you had gone on elsewhere by then: \"Stop the read?\""));
}

// The real boxes: a message the program says by itself stands beside the windows, on top of them,
// in a window of its own that blocks none of them and takes no keyboard, clear of the window the
// user works in; the keys that reach it meanwhile go on into the text box the user types into. A
// click in its first moment does nothing to it. The next waits until the user has clicked it away,
// and the one who said it hears of the answer; the next passes its keys on too.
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
    // The same text again while it stands is said once.
    QTimer::singleShot(0, [] { Prompts::message(QStringLiteral("Error: ECU text message")); });
    runEventsFor(20);
    QPointer<QMessageBox> box = shownMessageBox(QStringLiteral("Error: ECU text message"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->parentWidget(), nullptr);
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(box->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(box->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(box->frameGeometry().intersects(w.window.frameGeometry()))
        << "it lies over the window the user works in";
    EXPECT_EQ(Prompts::heldMessages(), 1)
        << "the second shown before the first was answered, or one said twice";
    EXPECT_TRUE(waitForEvents([&] { return QApplication::activeWindow() == &w.window; }, 2000));
    EXPECT_FALSE(Prompts::takesKeys(box));
    const qint64 now = UserInput::windowSystemNow();
    for (const QString& c : {QStringLiteral("2"), QStringLiteral("."), QStringLiteral("5")})
        keyStroke(keysOf(box), c.at(0).unicode(), now, c);
    keyStroke(keysOf(box), Qt::Key_Return, now + 1000);
    EXPECT_EQ(w.text.text(), QStringLiteral("2.5")) << "keys typed meanwhile did not reach the text box";
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible()) << "a key answered the box";
    // A click aimed at what lay there as it showed, in its first moment, does nothing to it.
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    ASSERT_NE(ok, nullptr);
    windowSystemClick(ok, QPointF(ok->width() / 2.0, ok->height() / 2.0));
    QCoreApplication::processEvents();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible()) << "a click in its first moment answered it";
    EXPECT_FALSE(Prompts::takesKeys(box)) << "a click in its first moment moved the keyboard to it";
    EXPECT_EQ(answered, 0);
    // The user's click, once it has been seen, answers it.
    afterItsFirstMoment();
    ASSERT_TRUE(clickThroughEventLoop(ok, 2000));
    EXPECT_TRUE(waitForEvents([&] { return answered == 1; }, 2000));
    ASSERT_TRUE(waitForEvents([] { return shownMessageBox(QStringLiteral("logging stopped")); }, 5000));
    EXPECT_EQ(Prompts::heldMessages(), 0);
    // The second, too, passes the keys typed meanwhile on.
    QPointer<QMessageBox> second = shownMessageBox(QStringLiteral("logging stopped"));
    keyStroke(keysOf(second), Qt::Key_7, UserInput::windowSystemNow(), QStringLiteral("7"));
    EXPECT_EQ(w.text.text(), QStringLiteral("2.57"));
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->isVisible());
}

// A message beside the windows and a box of the user's at once: while the user's modal question
// runs, the message does not stand over it (blocked, unanswerable) but waits, said meanwhile to
// the caption; once the question is answered it stands beside again and a click answers it.
TEST_F(BoxesByItself, AMessageBesideStepsAsideForTheUsersOwnBox) {
    UserWindow w;
    ASSERT_TRUE(activate(w.window));
    QStringList waitingSaid;
    Prompts::setWaitingSaid([&](const QString& text) { waitingSaid << text; });
    QTimer::singleShot(0, [] { Prompts::message(QStringLiteral("COM error 1001")); });
    ASSERT_TRUE(waitForEvents([] { return shownMessageBox(QStringLiteral("COM error 1001")); }, 5000));
    std::optional<MsgAnswer> answer;
    QObject::connect(&w.button, &QPushButton::clicked,
                     [&] { answer = Prompts::message(QStringLiteral("Write all?"), MsgButtons::YesNo); });
    bool besideHidden = false;
    BoxUser user({{QStringLiteral("Write all?"), std::nullopt, [&](QMessageBox*) {
                       besideHidden = shownMessageBox(QStringLiteral("COM error 1001")) == nullptr;
                   }}});
    postClick(&w.button);
    ASSERT_TRUE(waitForEvents([&] { return answer.has_value(); }, 10000));
    EXPECT_TRUE(besideHidden) << "a message beside stands over the user's own box";
    ASSERT_GE(waitingSaid.size(), 1);
    EXPECT_TRUE(waitingSaid.first().endsWith(QStringLiteral("COM error 1001")))
        << waitingSaid.first().toStdString();
    EXPECT_EQ(answer, MsgAnswer::No);
    ASSERT_TRUE(waitForEvents([] { return shownMessageBox(QStringLiteral("COM error 1001")); }, 5000));
    EXPECT_EQ(waitingSaid.last(), QString());
    QPointer<QMessageBox> box = shownMessageBox(QStringLiteral("COM error 1001"));
    afterItsFirstMoment();
    ASSERT_TRUE(clickThroughEventLoop(box->button(QMessageBox::Ok), 2000));
    EXPECT_TRUE(waitForEvents([&] { return !box || !box->isVisible(); }, 2000));
    Prompts::setWaitingSaid({});
}

// A message said by itself while a modal window the user works in runs (the flasher) belongs to
// that window: it stands beside it as its own, where the window's modality does not block it,
// answerable by a click; one left unanswered as the window closes stands beside the windows again.
TEST_F(BoxesByItself, AMessageSaidWhileAModalWindowRunsIsThatWindowsOwn) {
    UserWindow w;
    ASSERT_TRUE(activate(w.window));
    for (const bool answerWhileOpen : {true, false}) {
        SCOPED_TRACE(answerWhileOpen ? "answered while the window is open" : "left as the window closes");
        QDialog flasher(&w.window);
        flasher.resize(300, 200);
        QPointer<QMessageBox> box;
        bool said = false, seen = false, parentIsTheWindow = false, clickedAway = false;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (!flasher.isVisible()) return;
            if (!std::exchange(said, true)) QTimer::singleShot(0, [] { Prompts::message("COM error 1001"); });
            if (!seen) {
                box = shownMessageBox(QStringLiteral("COM error 1001"));
                if (!box) return;
                seen = true;
                parentIsTheWindow = box->parentWidget() == &flasher;
                return;
            }
            if (answerWhileOpen) {
                if (clickedAway) return;
                clickedAway = true;
                QTimer::singleShot(Prompts::keylessMs + 100, [&] {
                    if (box) postClick(box->button(QMessageBox::Ok));
                    QTimer::singleShot(300, &flasher, &QDialog::accept);
                });
            } else {
                flasher.accept();
            }
        });
        look.start(5);
        Prompts::runModal(&flasher);
        look.stop();
        EXPECT_TRUE(parentIsTheWindow) << "not the modal window's own";
        if (answerWhileOpen) {
            EXPECT_FALSE(box && box->isVisible()) << "the click did not answer it";
            EXPECT_EQ(Prompts::heldMessages(), 0);
        } else {
            ASSERT_TRUE(waitForEvents([] { return shownMessageBox(QStringLiteral("COM error 1001")); }, 5000))
                << "it went with the window";
            EXPECT_EQ(shownMessageBox(QStringLiteral("COM error 1001"))->parentWidget(), nullptr);
            Prompts::resetHeld();
        }
    }
}

// A message beside the windows goes where the user's window is not: beside it where the screen has
// room, else in the screen's corner farthest from the widget being typed into, never over it.
TEST_F(BoxesByItself, AMessageBesideKeepsClearOfTheWork) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        QRect window;
    };
    const Case cases[] = {
        {"a window over the screen's middle", QRect(screen.center() - QPoint(200, 120), QSize(400, 240))},
        {"a window filling the screen", screen.adjusted(0, 30, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserWindow w;
        w.window.setGeometry(c.window);
        ASSERT_TRUE(activate(w.window));
        w.text.setFocus();
        QTimer::singleShot(0, [] { Prompts::message(QStringLiteral("logging stopped")); });
        ASSERT_TRUE(waitForEvents([] { return Prompts::besideBox() != nullptr; }, 5000));
        const QRect box = Prompts::besideBox()->frameGeometry();
        const QRect typing(w.text.mapToGlobal(QPoint(0, 0)), w.text.size());
        EXPECT_FALSE(box.intersects(typing)) << "it lies over the box being typed into";
        if (c.window.width() < screen.width() * 2 / 3)
            EXPECT_FALSE(box.intersects(w.window.frameGeometry())) << "it lies over the window";
        EXPECT_NE(box.center(), screen.center());
        Prompts::resetHeld();
    }
}

// While a message stands beside the windows unvisited, Return, Enter, Space or Escape pressed
// toward it presses no button of another window that had the focus as it showed; a button the
// user goes to since (Tab) is pressed as ever.
TEST_F(BoxesByItself, AKeyMeantForABoxBesidePressesNoButton) {
    UserWindow w;
    ASSERT_TRUE(activate(w.window));
    int clicks = 0;
    QObject::connect(&w.button, &QPushButton::clicked, [&] { ++clicks; });
    w.button.setFocus();
    QTimer::singleShot(0, [] { Prompts::message(QStringLiteral("Error: ECU text message")); });
    ASSERT_TRUE(waitForEvents([] { return Prompts::besideBox() != nullptr; }, 5000));
    ASSERT_TRUE(waitForEvents([&] { return w.button.hasFocus(); }, 2000));
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Escape})
        keyStroke(&w.button, key, UserInput::windowSystemNow());
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 0);
    // The user goes to the text box and back to the button: the button is the user's to press.
    w.text.setFocus(Qt::BacktabFocusReason);
    w.button.setFocus(Qt::TabFocusReason);
    keyStroke(&w.button, Qt::Key_Space, UserInput::windowSystemNow());
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 1) << "a button the user went to took no Space";
    ASSERT_TRUE(Prompts::besideBox() != nullptr);
}

// The user's own question ("Save All"'s) takes the keyboard, but not the keys of the typing it
// came into: a key down when it showed, at any repeat delay, also while the program stalls; a
// key pressed before it showed and taken in late; keys typed on without looking; a key just after
// it showed with none before it. Once the keys have been let go and the keyboard has paused for
// its moment, a Return answers it (No).
TEST_F(BoxesByItself, AQuestionTheUserOpenedTakesNoKeyOfTheTypingItCameInto) {
    struct Case {
        const char* name;
        int repeatDelayMs;  // a key held down as it shows; 0: none held
        bool stall;         // the program stops for 0.7 s while the key is held
        bool pressedBefore; // a key pressed before it showed, taken in late
        bool typedOn;       // keys every 150 ms for a second after it showed
        bool justAfter;     // one key 100 ms after it showed, none for long before
    };
    const Case cases[] = {
        {"Return held, repeating after 250 ms", 250, false, false, false, false},
        {"Return held, repeating after 660 ms", 660, false, false, false, false},
        {"Return held while the program stalls", 660, true, false, false, false},
        {"Return pressed before it showed, taken in late", 0, false, true, false, false},
        {"Return typed on without looking", 0, false, false, true, false},
        {"Return 100 ms after it showed", 0, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserWindow w;
        ASSERT_TRUE(activate(w.window));
        if (c.justAfter) runEventsFor(Prompts::keylessMs + 200);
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
                keyStroke(keysOf(box), Qt::Key_Return, UserInput::windowSystemNow());
            }
        if (c.justAfter) keyStroke(keysOf(box), Qt::Key_Return, shown + 100);
        runEventsFor(50);
        EXPECT_FALSE(answer) << "a key of the typing answered it";
        ASSERT_TRUE(box);
        // Keys that came just now keep it from taking one yet (a key pressed before it showed
        // was long enough ago).
        if (!c.pressedBefore) EXPECT_FALSE(Prompts::takesKeys(box));
        ASSERT_TRUE(answerWithReturn(box)) << "took no key after the pause";
        EXPECT_EQ(answer, MsgAnswer::No);
    }
}

// The keyboard's state follows the window system: a key down as the program loses the keyboard is
// forgotten (its release goes elsewhere), a key let go under another key code than it went down
// with (Shift+2 let go after Shift) is let go by its scan code, a key handed over by the window
// system reaches its window and then its widget and counts once, and the window system's clock
// goes on across the wrap of its 32 bits. After each, the user's own box still takes Return once
// the keyboard has paused.
TEST_F(BoxesByItself, TheKeyboardsStateFollowsTheWindowSystem) {
    struct Case {
        const char* name;
        std::function<void(UserWindow&)> before;
        bool wrapped = false;       // the window system's stamps wrapped past 32 bits
        bool throughWindow = false; // the box's Return handed to its window, as the window system does
    };
    const Case cases[] = {
        {"a key down as the program lost the keyboard",
         [](UserWindow& w) {
             keyEvent(&w.text, QEvent::KeyPress, Qt::Key_A, UserInput::windowSystemNow(), false, "a", 38);
             QApplicationStateChangeEvent inactive(Qt::ApplicationInactive);
             QCoreApplication::sendEvent(qApp, &inactive);
             QApplicationStateChangeEvent active(Qt::ApplicationActive);
             QCoreApplication::sendEvent(qApp, &active);
         }},
        {"Shift+2 let go after Shift",
         [](UserWindow& w) {
             const qint64 at = UserInput::windowSystemNow();
             keyEvent(&w.text, QEvent::KeyPress, Qt::Key_Shift, at, false, {}, 50);
             keyEvent(&w.text, QEvent::KeyPress, Qt::Key_At, at + 50, false, "@", 11, Qt::ShiftModifier);
             keyEvent(&w.text, QEvent::KeyRelease, Qt::Key_Shift, at + 100, false, {}, 50, Qt::ShiftModifier);
             keyEvent(&w.text, QEvent::KeyRelease, Qt::Key_2, at + 150, false, "2", 11);
         }},
        {"keys handed over by the window system, to its window, the box's Return too",
         [](UserWindow& w) {
             w.text.setFocus();
             keyStrokeToWindow(w.window.windowHandle(), Qt::Key_B, 56, "b");
         },
         false, true},
        {"the window system's clock wrapped",
         [](UserWindow& w) {
             // A 32-bit clock just before its wrap, then just after it: from here on every stamp
             // is the clock's count less its 32 bits.
             const qint64 before = (qint64(1) << 32) - 300;
             keyEvent(&w.text, QEvent::KeyPress, Qt::Key_C, before, false, "c", 54);
             keyEvent(&w.text, QEvent::KeyRelease, Qt::Key_C, before + 40, false, "c", 54);
             runEventsFor(400);
             keyEvent(&w.text, QEvent::KeyPress, Qt::Key_D, 100, false, "d", 40);
             keyEvent(&w.text, QEvent::KeyRelease, Qt::Key_D, 140, false, "d", 40);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserInput::reset();
        UserWindow w;
        ASSERT_TRUE(activate(w.window));
        c.before(w);
        EXPECT_FALSE(UserInput::keyDown()) << "a key let go is still down";
        QObject asker;
        std::optional<MsgAnswer> answer;
        Prompts::askWithoutWaiting(QStringLiteral("Save all?"), MsgButtons::YesNo, MsgIcon::Question, &asker,
                                   [&](MsgAnswer a) { answer = a; });
        QPointer<QMessageBox> box = shownMessageBox(QStringLiteral("Save all?"));
        ASSERT_TRUE(box);
        if (c.wrapped) {
            // The user's Return, stamped as the wrapped clock stamps it.
            runEventsFor(Prompts::keylessMs + 200);
            const qint64 at = UserInput::windowSystemNow() & ((qint64(1) << 32) - 1);
            keyEvent(keysOf(box), QEvent::KeyPress, Qt::Key_Return, at, false, {}, 36);
            keyEvent(keysOf(box), QEvent::KeyRelease, Qt::Key_Return, at + 40, false, {}, 36);
            EXPECT_TRUE(waitForEvents([&] { return answer.has_value(); }, 2000)) << "the box refused a key";
        } else if (c.throughWindow) {
            ASSERT_TRUE(waitForEvents([&] { return box && Prompts::takesKeys(box); }, 3000));
            keyStrokeToWindow(box->windowHandle(), Qt::Key_Return, 36);
            EXPECT_TRUE(waitForEvents([&] { return answer.has_value(); }, 2000)) << "the box refused a key";
        } else {
            ASSERT_TRUE(answerWithReturn(box)) << "the box took no Return after the pause";
        }
        EXPECT_EQ(answer, MsgAnswer::No);
    }
}

// The window system's clock, as the events tell it, never goes back: a key taken in late carries
// an early stamp, but the clock stays where the least late event showed it.
TEST_F(BoxesByItself, TheWindowSystemsClockIsTakenFromTheLeastLateEvent) {
    UserWindow w;
    ASSERT_TRUE(activate(w.window));
    keyStroke(&w.text, Qt::Key_A, UserInput::windowSystemNow() + 5000, "a");
    const qint64 before = UserInput::windowSystemNow();
    keyStroke(&w.text, Qt::Key_B, before - 800, "b");
    EXPECT_GE(UserInput::windowSystemNow(), before) << "a late key set the clock back";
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
// grid's window: on another cell while it is not the active one yet, just as it became the
// active one again, or long after the pointer's entering made it the active one (focus following
// the mouse), the click taken in late by a busy program; with one press or a double click. That
// click brings the window back and nothing else: the typing goes on, and ",5 Return" finishes it
// in its own cell. A box that took the keyboard as it showed is no leaving. A click once the user
// is back ends the typing and moves, as ever.
TEST_F(BoxesByItself, TheClickThatBringsATypedCellsWindowBackEndsNoTyping) {
    struct Case {
        const char* name;
        bool activateFirst;
        int takenInLateMs; // the click handled so long after the activation, stamped at it
        bool doubleClick;
    };
    const Case cases[] = {{"a click on the inactive window", false, 0, false},
                          {"a click as the window became active again", true, 0, false},
                          {"a click taken in 450 ms late", true, 450, false},
                          {"a click taken in 900 ms late", true, 900, false},
                          {"a click a second after the pointer made it active", true, 1000, false},
                          {"a double click on the inactive window", false, 0, true}};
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
        const qint64 back = UserInput::windowSystemNow();
        if (c.takenInLateMs == 1000)
            runEventsFor(c.takenInLateMs);
        else if (c.takenInLateMs > 0)
            QThread::msleep(c.takenInLateMs);
        const QRect cell = grid.visualRect(grid.model()->index(3, 3));
        windowSystemClick(grid.viewport(), cell.center(), c.takenInLateMs == 1000 ? 0 : back);
        if (c.doubleClick) {
            QWindow* window = grid.windowHandle();
            const QPointF global = grid.viewport()->mapToGlobal(QPointF(cell.center()));
            const int stamp = int(UserInput::windowSystemNow() + 1);
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                qt_handleMouseEvent(window, window->mapFromGlobal(global), global,
                                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                    Qt::LeftButton, type, Qt::NoModifier, stamp);
        }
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
        windowSystemClick(grid.viewport(), cell.center());
        QCoreApplication::processEvents();
        EXPECT_FALSE(grid.isEditing());
        EXPECT_EQ(grid.TextMatrix(2, 2), QStringLiteral("7"));
    }

    // A message shown by itself that the window system gave the keyboard to as it showed (and
    // that gave it back) is no leaving: the user's next click on another cell moves there.
    FlexGrid grid;
    grid.setShape(6, 6);
    grid.resize(500, 250);
    grid.show();
    ASSERT_TRUE(activate(grid));
    grid.setCurrentCell(2, 2);
    grid.setFocus();
    keyEvent(&grid, QEvent::KeyPress, Qt::Key_7, UserInput::windowSystemNow(), false, QStringLiteral("7"));
    ASSERT_TRUE(grid.isEditing());
    QTimer::singleShot(0, [] { Prompts::message(QStringLiteral("logging stopped")); });
    ASSERT_TRUE(waitForEvents([] { return Prompts::besideBox() != nullptr; }, 5000));
    ASSERT_TRUE(waitForEvents([&] { return QApplication::activeWindow() == &grid; }, 2000));
    const QRect cell = grid.visualRect(grid.model()->index(3, 3));
    windowSystemClick(grid.viewport(), cell.center());
    QCoreApplication::processEvents();
    EXPECT_FALSE(grid.isEditing());
    EXPECT_EQ(grid.Row(), 4);
}

} // namespace
