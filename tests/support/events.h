#pragma once
// The event loop as the user drives it: a stretch of time with its events, and clicks that it
// delivers.
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "platform/userinput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

QT_BEGIN_NAMESPACE
// QtGui's entry for a mouse event handed over by the window system (Qt's own test library clicks
// through it): the event goes through the application's window-system handling, as a real click.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);
QT_END_NAMESPACE

// Lets the event loop run for a while, sleeping between events (timers, the serial line,
// repaints), for tests that watch what happens over a stretch of time.
inline void runEventsFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs events until done(), for as long as a transfer's pace, the machine's, keeps it going:
// false once `moved` (a count of what the transfer did: frames, answers) has not changed for
// idleMs, or done() never came.
template <class Done, class Moved> bool waitWhileMoving(Done done, Moved moved, int idleMs) {
    for (auto last = moved();;) {
        if (!waitForEvents([&] { return done() || moved() != last; }, idleMs)) return false;
        if (done()) return true;
        last = moved();
    }
}

// Runs the event loop until the boxes queued for it have been shown, as they are by the time a
// user looks at the screen: the messages held back while a received frame was handled or a
// transfer ran, and the handlers that waited to ask (the next ones they queue too). Only events
// run, so a box that nothing queued stays unshown. False when that took longer than timeoutMs.
inline bool runQueuedPrompts(int timeoutMs = 20000) {
    QElapsedTimer took;
    took.start();
    while (Prompts::showIsQueued()) {
        if (took.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents();
    }
    return true;
}

// Posts a left click (press and release) at `at` on target: the event loop delivers it, also from
// inside a receive event's closing pass while live records flow. With Qt::HighEventPriority it
// comes before the calls already queued, as a click the window system hands over comes before
// the calls queued in the same turn of the event loop.
inline void postClick(QWidget* target, QPointF at, int priority = Qt::NormalEventPriority) {
    const QPointF global = target->mapToGlobal(at);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(
            target,
            new QMouseEvent(type, at, global, Qt::LeftButton,
                            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier),
            priority);
}

// The same on target's middle.
inline void postClick(QWidget* target, int priority = Qt::NormalEventPriority) {
    postClick(target, QPointF(target->width() / 2.0, target->height() / 2.0), priority);
}

// Posts the request for a context menu that a right click at target's middle makes (the window
// system sends it with the press): the event loop delivers it, and a menu it opens with exec()
// runs its own loop inside that event.
inline void postRightClick(QWidget* target) {
    const QPoint at(target->width() / 2, target->height() / 2);
    QCoreApplication::postEvent(target,
                                new QContextMenuEvent(QContextMenuEvent::Mouse, at, target->mapToGlobal(at)));
}

// Clicks button as the user does: postClick on its middle. Returns once its clicked handlers
// have returned; false when that took longer than timeoutMs.
inline bool clickThroughEventLoop(QAbstractButton* button, int timeoutMs,
                                  int priority = Qt::NormalEventPriority) {
    bool ended = false;
    const QPointer<QAbstractButton> target(button);
    // Connected after the button's own handlers: runs when they have returned.
    const QMetaObject::Connection done =
        QObject::connect(button, &QAbstractButton::clicked, button, [&ended] { ended = true; });
    postClick(button, priority);
    const bool finished = waitForEvents([&] { return ended || !target; }, timeoutMs);
    QObject::disconnect(done);
    return finished && ended;
}

// Clicks button as the user does, handled at once: a press and a release delivered to it through
// the application, so that what its handler asks for is the user's own (a file dialog opens), as
// from a real click, also when the test runs it from a timer.
inline void userClick(QAbstractButton* button) {
    const QPointF at(button->width() / 2.0, button->height() / 2.0);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, button->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(button, &event);
    }
}

// A left click (press and release) at `at` on target, as the window system hands it over: into
// target's window, which gives the focus to the widget clicked first (a cell editor elsewhere
// loses it, and closes), then delivers the press to the widget under it. Returns once both were
// handled. Stamped on the window system's clock as the program knows it (pressedAt: when the
// press happened, if earlier than now); each click comes well after the last, so that none makes
// a double click.
inline void windowSystemClick(QWidget* target, QPointF at, qint64 pressedAt = 0) {
    static qint64 last = 0;
    qint64 stamp = pressedAt != 0 ? pressedAt : UserInput::windowSystemNow();
    const qint64 apart = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100;
    // (A clock started anew since the last click, a test's start, is no click nearby.)
    if (stamp - last < apart && last - stamp < 10000) stamp = last + apart;
    QWindow* window = target->window()->windowHandle();
    const QPointF global = target->mapToGlobal(at);
    const QPointF local = window->mapFromGlobal(global);
    for (const bool press : {true, false}) {
        qt_handleMouseEvent(window, local, global, press ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton,
                            press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, Qt::NoModifier,
                            int(stamp + (press ? 0 : 60)));
    }
    last = stamp + 60;
}

// Posts a key press or release to window, as the window system hands a key to the window that
// has the keyboard: the window gives it to the widget that has the focus when it comes (none
// while a modal box blocks the window).
inline void postKeyToWindow(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                            const QString& text) {
    QCoreApplication::postEvent(window, new QKeyEvent(type, key, modifiers, text));
}

// Posts a key press and release to target: the event loop delivers them as the keyboard's.
inline void postKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    const QString& text = QString()) {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        QCoreApplication::postEvent(target, new QKeyEvent(type, key, modifiers, text));
}

// Posts text to target a character at a time, as the keyboard types it.
inline void postText(QWidget* target, const QString& text) {
    for (const QChar c : text)
        postKey(target, 0, Qt::NoModifier, QString(c));
}

// Types text over what box holds, as the user does: a click into it, Ctrl+A, then the text, all
// delivered by the event loop. Returns once box holds text; false when that took longer than
// timeoutMs.
inline bool typeOverThroughEventLoop(QLineEdit* box, const QString& text, int timeoutMs) {
    postClick(box);
    postKey(box, Qt::Key_A, Qt::ControlModifier);
    postText(box, text);
    return waitForEvents([&] { return box->text() == text; }, timeoutMs);
}
