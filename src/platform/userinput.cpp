#include "userinput.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <set>
#include <vector>

namespace {

// One event being handled: the stack of them says what the program is doing at any moment.
struct Handled {
    bool usersAct = false;
    // The act it handles (its own, or the one a ResumedAct carries on): it is the user's own only
    // while that is still the user's latest.
    UserInput::Act act = 0;
    QPointer<QObject> target;
};

constexpr qint64 unknownOffset = std::numeric_limits<qint64>::min();
constexpr qint64 wrap32 = qint64(1) << 32;
// The window properties that tie a window to an act: a box the act opened (the keys and clicks
// that go into it are the act's), and a window of the act (the one it happened in, those it
// showed), whose becoming the active one is no going elsewhere.
constexpr const char* actBoxProperty = "velkoraActBox";
constexpr const char* actWindowProperty = "velkoraActWindow";

struct InputState {
    std::vector<Handled> handled;
    // The user's latest act elsewhere than in a box of an act: each new one ends the one before.
    UserInput::Act latestAct = 1;
    std::set<quint32> down; // keys down now, by scan code (or key code)
    qint64 lastKeyAt = 0;
    KeyMoment current;
    // The window system's clock less ours, as the least late event showed it: events come in
    // later than they happened, never earlier, so the largest difference seen is the truest.
    qint64 offset = unknownOffset;
    // The last stamp seen, unwrapped, and how often a 32-bit clock wrapped before it.
    qint64 lastStamp = 0;
    qint64 wraps = 0;
};

InputState& state() {
    static InputState s;
    return s;
}

qint64 localNow() {
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Never 0, which means "none" in the window system's stamps.
    return clock.elapsed() + 1;
}

// A window-system stamp as one count from the clock's start: a 32-bit clock (the X server's)
// starts again from 0 every 49.7 days; the stamp is taken in the wrap that puts it nearest to the
// last one seen.
qint64 unwrap(quint64 raw) {
    InputState& s = state();
    if (raw >= quint64(wrap32)) return qint64(raw);
    qint64 best = qint64(raw) + s.wraps * wrap32;
    qint64 bestWraps = s.wraps;
    if (s.lastStamp != 0)
        for (const qint64 k : {s.wraps - 1, s.wraps + 1}) {
            if (k < 0) continue;
            const qint64 candidate = qint64(raw) + k * wrap32;
            if (std::abs(candidate - s.lastStamp) < std::abs(best - s.lastStamp)) {
                best = candidate;
                bestWraps = k;
            }
        }
    if (best > s.lastStamp) {
        s.lastStamp = best;
        s.wraps = bestWraps;
    }
    return best;
}

// The stamp of an input event on the window system's clock, which it also teaches; 0: none.
qint64 stampOf(const QInputEvent* event) {
    if (event->timestamp() == 0) return 0;
    const qint64 stamp = unwrap(event->timestamp());
    InputState& s = state();
    s.offset = std::max(s.offset, stamp - localNow());
    return stamp;
}

bool isUsersAct(const QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Shortcut:
        return true;
    case QEvent::Close:
        // The window manager's close button; a close the program asks for itself is no act.
        return event->spontaneous();
    default:
        return false;
    }
}

// An act that begins something new: a key or button going down, the window manager's close. Its
// release, and the shortcut it makes, belong to it.
bool beginsAnAct(const QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        // The repeats of a key held down are the press that began it, nothing new the user did:
        // a key held since before a click does not overtake what the click asked for.
        return !static_cast<const QKeyEvent*>(event)->isAutoRepeat();
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

// Whether receiver lies in a box the act still standing opened, or in a window such a box opened
// (a file dialog's own question, a list's popup).
bool inActsBox(QObject* receiver) {
    const UserInput::Act act = state().latestAct;
    auto* widget = qobject_cast<QWidget*>(receiver);
    for (QWidget* w = widget ? widget->window() : nullptr; w;
         w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        if (w->property(actBoxProperty).toLongLong() == act) return true;
    return false;
}

// Whether window is one of the act standing: its own, one it showed, or a box it opened.
bool actsWindow(QWidget* window) {
    return window->property(actWindowProperty).toLongLong() == state().latestAct || inActsBox(window);
}

void markWindowOfAct(QWidget* window, UserInput::Act act) {
    if (window && act != 0) window->setProperty(actWindowProperty, act);
}

// A window of the act standing becomes the active one, or one the act's handling shows is its
// own; another window made the active one (the user clicked its title bar, went there with the
// window manager's keys, the pointer entered it with the focus following the mouse) is the user
// going elsewhere.
void noteWindow(QWidget* window, const QEvent* event) {
    InputState& s = state();
    if (event->type() == QEvent::Show && !s.handled.empty() && UserInput::handlingUsersOwnAct())
        markWindowOfAct(window, s.latestAct);
    else if (event->type() == QEvent::WindowActivate &&
             !window->property(UserInput::besideProperty).toBool() && !actsWindow(window))
        ++s.latestAct;
}

quint32 keyOf(const QKeyEvent* event) {
    return event->nativeScanCode() != 0 ? event->nativeScanCode() : quint32(event->key()) | 0x80000000u;
}

// Notes a key going down or up. A key reaches its window first and then the widget it is
// delivered to: only the widget's delivery counts.
void noteKey(QEvent* event) {
    auto* key = static_cast<QKeyEvent*>(event);
    InputState& s = state();
    qint64 at = stampOf(key);
    if (at == 0) at = UserInput::windowSystemNow();
    if (event->type() == QEvent::KeyPress) {
        s.current = {at, s.lastKeyAt, !s.down.empty(), key->isAutoRepeat()};
        s.down.insert(keyOf(key));
    } else if (!key->isAutoRepeat()) {
        s.down.erase(keyOf(key));
    }
    s.lastKeyAt = std::max(s.lastKeyAt, at);
}

// The program no longer has the keyboard: the keys held now are let go elsewhere.
bool keyboardLeaves(const QEvent* event) {
    switch (event->type()) {
    case QEvent::ApplicationStateChange:
        return static_cast<const QApplicationStateChangeEvent*>(event)->applicationState() !=
               Qt::ApplicationActive;
    case QEvent::ApplicationDeactivate:
        return true;
    case QEvent::WindowDeactivate:
        return QApplication::activeWindow() == nullptr;
    default:
        return false;
    }
}

} // namespace

ProgramApplication::ProgramApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ProgramApplication::notify(QObject* receiver, QEvent* event) {
    InputState& s = state();
    if (keyboardLeaves(event)) s.down.clear();
    if (event->isInputEvent()) stampOf(static_cast<QInputEvent*>(event));
    // A key or click reaches its window first and then the widget it is delivered to: only the
    // widget's delivery counts.
    const bool usersAct = isUsersAct(event) && receiver->isWidgetType();
    if (usersAct) {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) noteKey(event);
        if (beginsAnAct(event) && !inActsBox(receiver)) {
            ++s.latestAct;
            markWindowOfAct(static_cast<QWidget*>(receiver)->window(), s.latestAct);
        }
    } else if (receiver->isWidgetType() && static_cast<QWidget*>(receiver)->isWindow()) {
        noteWindow(static_cast<QWidget*>(receiver), event);
    }
    s.handled.push_back({usersAct, usersAct ? s.latestAct : 0, usersAct ? receiver : nullptr});
    struct Pop {
        InputState& s;
        ~Pop() { s.handled.pop_back(); }
    } pop{s};
    return QApplication::notify(receiver, event);
}

bool UserInput::handlingUsersOwnAct() {
    const InputState& s = state();
    if (s.handled.empty()) return true;
    const Handled& now = s.handled.back();
    return now.usersAct && now.act == s.latestAct;
}

UserInput::Act UserInput::currentAct() {
    return handlingUsersOwnAct() ? state().latestAct : 0;
}

bool UserInput::actStands(Act act) {
    return act != 0 && act == state().latestAct;
}

void UserInput::markActsWindow(QWidget* window, Act act) {
    if (window && act != 0) window->setProperty(actBoxProperty, act);
}

QObject* UserInput::actTarget() {
    const InputState& s = state();
    for (auto it = s.handled.rbegin(); it != s.handled.rend(); ++it)
        if (it->usersAct) return it->target;
    return nullptr;
}

UserInput::ResumedAct::ResumedAct(Act act) {
    InputState& s = state();
    s.handled.push_back({actStands(act), act, nullptr});
}

UserInput::ResumedAct::~ResumedAct() {
    state().handled.pop_back();
}

qint64 UserInput::monotonicNow() {
    return localNow();
}

qint64 UserInput::windowSystemTimeOf(qint64 monotonic) {
    const InputState& s = state();
    return s.offset == unknownOffset ? monotonic : monotonic + s.offset;
}

qint64 UserInput::windowSystemNow() {
    return windowSystemTimeOf(localNow());
}

qint64 UserInput::timeOf(const QInputEvent* event) {
    const qint64 stamp = stampOf(event);
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        return stamp != 0 ? stamp : windowSystemNow();
    // A click's stamp is taken where it is plausible on the clock the events tell (not long
    // past): a click made up by the program or a test may carry any number.
    const qint64 now = windowSystemNow();
    return stamp != 0 && stamp <= now && now - stamp < 10000 ? stamp : now;
}

KeyMoment UserInput::currentKey() {
    return state().current;
}

qint64 UserInput::lastKeyAt() {
    return state().lastKeyAt;
}

bool UserInput::keyDown() {
    return !state().down.empty();
}

void UserInput::reset() {
    InputState& s = state();
    s.down.clear();
    s.lastKeyAt = 0;
    s.current = {};
    s.offset = unknownOffset;
    s.lastStamp = 0;
    s.wraps = 0;
    ++s.latestAct;
}
