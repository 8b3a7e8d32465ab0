#include "userinput.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>
#include <limits>
#include <set>
#include <vector>

namespace {

// One event being handled: the stack of them says what the program is doing at any moment.
struct Handled {
    bool usersAct = false;
    // Another act of the user's was handled since this one began: what this one's handler does
    // from now on (the end of a run it started) no longer follows the user's own key or click.
    bool overtaken = false;
};

struct Keyboard {
    std::vector<Handled> handled;
    std::set<quint32> down; // keys down now, by scan code (or key code)
    qint64 lastKeyAt = 0;
    KeyMoment current;
    // The window system's clock less ours, as the least late event showed it: events come in
    // later than they happened, never earlier, so the largest difference seen is the truest.
    qint64 offset = std::numeric_limits<qint64>::min();
};

Keyboard& keyboard() {
    static Keyboard k;
    return k;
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

// The window-system time of a key event: its own stamp where it has one (a key the program makes
// itself, or a test's, has none: then now). The keys' stamps also tell the window system's clock.
qint64 keyStamp(const QKeyEvent* event) {
    Keyboard& k = keyboard();
    if (const auto stamp = qint64(event->timestamp()); stamp != 0) {
        k.offset = std::max(k.offset, stamp - localNow());
        return stamp;
    }
    return UserInput::windowSystemNow();
}

quint32 keyOf(const QKeyEvent* event) {
    return event->nativeScanCode() != 0 ? event->nativeScanCode() : quint32(event->key()) | 0x80000000u;
}

// Notes a key going down or up. A key reaches its window first and then the widget it is
// delivered to: only the widget's delivery counts.
void noteKey(QObject* receiver, QEvent* event) {
    if (!receiver->isWidgetType()) return;
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return;
    auto* key = static_cast<QKeyEvent*>(event);
    Keyboard& k = keyboard();
    const qint64 at = keyStamp(key);
    if (event->type() == QEvent::KeyPress) {
        k.current = {at, k.lastKeyAt, !k.down.empty(), key->isAutoRepeat()};
        k.down.insert(keyOf(key));
    } else if (!key->isAutoRepeat()) {
        k.down.erase(keyOf(key));
    }
    k.lastKeyAt = std::max(k.lastKeyAt, at);
}

} // namespace

ProgramApplication::ProgramApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ProgramApplication::notify(QObject* receiver, QEvent* event) {
    Keyboard& k = keyboard();
    // Keys let go while another application had the keyboard never come here.
    if (event->type() == QEvent::ApplicationStateChange && applicationState() != Qt::ApplicationActive)
        k.down.clear();
    const bool usersAct = isUsersAct(event);
    if (usersAct) noteKey(receiver, event);
    k.handled.push_back({usersAct, false});
    struct Pop {
        Keyboard& k;
        bool usersAct;
        ~Pop() {
            k.handled.pop_back();
            // Every act still being handled below this one was overtaken by it.
            if (usersAct)
                for (Handled& h : k.handled)
                    h.overtaken = true;
        }
    } pop{k, usersAct};
    return QApplication::notify(receiver, event);
}

bool UserInput::handlingUsersOwnAct() {
    const Keyboard& k = keyboard();
    if (k.handled.empty()) return true;
    const Handled& now = k.handled.back();
    return now.usersAct && !now.overtaken;
}

qint64 UserInput::windowSystemNow() {
    const Keyboard& k = keyboard();
    const qint64 local = localNow();
    return k.offset == std::numeric_limits<qint64>::min() ? local : local + k.offset;
}

qint64 UserInput::timeOf(const QInputEvent* event) {
    if (const auto* key = dynamic_cast<const QKeyEvent*>(event)) return keyStamp(key);
    // A click's stamp is taken where it is plausible on the clock the keys tell (not ahead of
    // now, nor long past): a click made up by the program or a test may carry any number.
    const qint64 now = UserInput::windowSystemNow();
    const auto stamp = qint64(event->timestamp());
    return stamp != 0 && stamp <= now && now - stamp < 10000 ? stamp : now;
}

KeyMoment UserInput::currentKey() {
    return keyboard().current;
}

qint64 UserInput::lastKeyAt() {
    return keyboard().lastKeyAt;
}

bool UserInput::keyDown() {
    return !keyboard().down.empty();
}

void UserInput::reset() {
    Keyboard& k = keyboard();
    k.down.clear();
    k.lastKeyAt = 0;
    k.current = {};
}
