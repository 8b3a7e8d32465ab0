#include "boxkeys.h"

#include "prompts.h"
#include "userinput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {
constexpr const char* boxKeysName = "velkoraBoxKeys";

std::vector<BoxKeys*>& boxes() {
    static std::vector<BoxKeys*> all;
    return all;
}

// The window the user last worked in (typed into, clicked, went to), other than a box standing
// beside the windows that the user has not moved to.
QPointer<QWidget>& lastWorkWindow() {
    static QPointer<QWidget> window;
    return window;
}

QWidget* windowOf(QObject* watched) {
    auto* w = qobject_cast<QWidget*>(watched);
    return w ? w->window() : nullptr;
}

// A box standing beside the windows, not visited by the user: what it gets is not the user's work.
bool unvisitedBeside(const QWidget* window) {
    const BoxKeys* keys = BoxKeys::of(window);
    return keys && keys->byItself() && !keys->movedTo();
}

// A box is no place of work: its keys go to it while it stands, and it is gone once answered.
void noteWork(QWidget* window) {
    if (window && !BoxKeys::of(window) && window->windowType() != Qt::Popup) lastWorkWindow() = window;
}

// The keys a user presses to answer a box: toward a box standing beside the windows, they must
// not press a button of another window.
bool answersABox(const QKeyEvent* key) {
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Space:
        return true;
    default:
        return false;
    }
}

// Return and keypad Enter press a focused push or tool button, as Space does, in every window
// (the toolkit does so only in a dialog, for its default buttons).
bool pressedByReturn(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!button || !button->hasFocus() || !button->isEnabled()) return false;
    if (auto* push = qobject_cast<QPushButton*>(button)) {
        if (push->autoDefault() || push->isDefault()) return false; // the toolkit's own
    } else if (!qobject_cast<QToolButton*>(button)) {
        return false;
    }
    // A key held down presses it once.
    if (!key->isAutoRepeat()) button->click();
    return true;
}

// The keyboard and the mouse as the boxes see them: one filter on the application, which sees
// every key and click before any widget of any window takes it. It keeps from a box the keys it
// does not take (a box the program opened by itself passes them on to where the user types), and
// the clicks of its first moment; it lets Return press a focused button, but no key meant for a
// box beside the windows press a button of another window.
class BoxInput : public QObject {
  public:
    // Nothing without an application (no key can come then).
    static BoxInput* get() {
        static QPointer<BoxInput> filter;
        if (!filter && QCoreApplication::instance()) {
            filter = new BoxInput(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(filter);
        }
        return filter;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::WindowActivate:
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
                noteWork(static_cast<QWidget*>(watched));
            return false;
        case QEvent::FocusIn:
            // The user's own moves of the focus (not a window's activation giving it back).
            switch (static_cast<QFocusEvent*>(event)->reason()) {
            case Qt::MouseFocusReason:
            case Qt::TabFocusReason:
            case Qt::BacktabFocusReason:
            case Qt::ShortcutFocusReason:
                focusAt_ = UserInput::monotonicNow();
                break;
            default:
                break;
            }
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            return mouse(watched, event);
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::KeyRelease:
            return key(watched, event);
        default:
            return false;
        }
    }

  private:
    using QObject::QObject;

    bool mouse(QObject* watched, QEvent* event) {
        if (!watched->isWidgetType()) return false;
        QWidget* window = windowOf(watched);
        BoxKeys* keys = BoxKeys::of(window);
        if (event->type() == QEvent::MouseButtonRelease) {
            // The rest of a click its box kept.
            if (!keys || !std::exchange(swallowing_, false)) return false;
            return true;
        }
        swallowing_ = false;
        if (!keys) {
            noteWork(window);
            return false;
        }
        if (keys->clicked(UserInput::timeOf(static_cast<QInputEvent*>(event)))) return false;
        swallowing_ = true;
        return true;
    }

    bool key(QObject* watched, QEvent* event) {
        QWidget* window = windowOf(watched);
        BoxKeys* keys = BoxKeys::of(window);
        if (keys && !keys->takes(event)) {
            if (QWidget* to = keys->keysGoTo(); to && event->type() != QEvent::Shortcut) {
                QWidget* target = to->focusWidget() ? to->focusWidget() : to;
                if (event->type() == QEvent::ShortcutOverride) {
                    event->ignore();
                    return true;
                }
                const std::unique_ptr<QEvent> copy(event->clone());
                QCoreApplication::sendEvent(target, copy.get());
            }
            // Taken here: no shortcut of the box or of a window under it acts on it either.
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress && !keys) noteWork(window);
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && !keys &&
            qobject_cast<QAbstractButton*>(watched) && answersABox(static_cast<QKeyEvent*>(event))) {
            // Meant for the box standing beside the windows (which a click answers), not for the
            // button that had the focus before it showed; one the user went to since (a click, Tab)
            // takes it.
            const qint64 since = BoxKeys::besideUnvisitedSince();
            if (since > 0 && focusAt_ <= since) {
                event->accept();
                return true;
            }
        }
        return pressedByReturn(watched, event);
    }

    bool swallowing_ = false;
    // When the user last moved the focus (the program's monotonic clock).
    qint64 focusAt_ = 0;
};

// The keyboard is watched from the application's start.
void watchKeyboard() {
    BoxInput::get();
}
Q_COREAPP_STARTUP_FUNCTION(watchKeyboard)

// Makes window the active one once the event being handled has returned, when it is still shown
// and stillWanted() holds then. A window manager still taking in the box's going may move the
// keyboard on once more after that, to no window of the program, while it still names this one
// the active window: should the program find itself holding no window's keyboard within
// giveBackWatchMs, the window is asked for again, a few times at most.
void activateOnceHandled(
    QWidget* window, std::function<bool()> stillWanted = [] { return true; }) {
    constexpr int giveBackWatchMs = 2000, askedAgainAtMost = 3;
    const auto ask = [window = QPointer<QWidget>(window), stillWanted = std::move(stillWanted)] {
        if (window && window->isVisible() && stillWanted()) window->activateWindow();
    };
    QTimer::singleShot(0, window, ask);
    auto* watch = new QObject(window);
    QTimer::singleShot(giveBackWatchMs, watch, &QObject::deleteLater);
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, watch,
                     [ask, watch, left = askedAgainAtMost](QWindow* now) mutable {
                         if (now || left-- <= 0) return;
                         QTimer::singleShot(0, watch, ask);
                     });
}
} // namespace

BoxKeys::BoxKeys(QWidget* box, bool byItself) : QObject(box), box_(box), byItself_(byItself) {
    setObjectName(boxKeysName);
    box->installEventFilter(this);
    boxes().push_back(this);
    if (byItself) {
        if (QWidget* active = QApplication::activeWindow(); active && active != box) noteWork(active);
        // Never given the keyboard unasked: where the window system would give it as the box
        // shows (a window manager that focuses new windows), it does not take it.
        box->setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
        box->setProperty(UserInput::besideProperty, true);
    }
}

BoxKeys::~BoxKeys() {
    std::vector<BoxKeys*>& all = boxes();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

BoxKeys* BoxKeys::of(const QWidget* window) {
    return window ? window->findChild<BoxKeys*>(boxKeysName, Qt::FindDirectChildrenOnly) : nullptr;
}

qint64 BoxKeys::besideUnvisitedSince() {
    qint64 since = 0;
    for (const BoxKeys* k : boxes())
        if (k->byItself_ && k->movedAt_ == 0 && k->shown_ && k->box_->isVisible() &&
            (since == 0 || k->shownMonotonic_ < since))
            since = k->shownMonotonic_;
    return since;
}

bool BoxKeys::besideUnvisitedIsActive() {
    return unvisitedBeside(QApplication::activeWindow());
}

QWidget* BoxKeys::workWindow() {
    QWidget* w = lastWorkWindow();
    if (w && w->isVisible()) return w;
    QWidget* active = QApplication::activeWindow();
    return active && !unvisitedBeside(active) ? active : nullptr;
}

qint64 BoxKeys::shownAt() const {
    return UserInput::windowSystemTimeOf(shownMonotonic_);
}

bool BoxKeys::inFirstMoment(qint64 at) const {
    return at - shownAt() < Prompts::keylessMs;
}

bool BoxKeys::takesKeysNow() const {
    if (taking_) return true;
    if (!shown_ || UserInput::keyDown()) return false;
    const qint64 now = UserInput::windowSystemNow();
    return byItself_ ? movedAt_ > 0 && (now - UserInput::lastKeyAt() >= Prompts::keylessMs ||
                                        UserInput::lastKeyAt() <= movedAt_)
                     : now - std::max(shownAt(), UserInput::lastKeyAt()) >= Prompts::keylessMs;
}

bool BoxKeys::takes(QEvent* event) {
    if (taking_) return true;
    if (event->type() != QEvent::KeyPress) return false;
    const KeyMoment key = UserInput::currentKey();
    if (!shown_ || key.autoRepeat || key.otherDown) return false;
    taking_ = byItself_ ? movedAt_ > 0 && key.at >= movedAt_ &&
                              (key.lastBefore <= movedAt_ || key.at - key.lastBefore >= Prompts::keylessMs)
                        : key.at - std::max(shownAt(), key.lastBefore) >= Prompts::keylessMs;
    return taking_;
}

QWidget* BoxKeys::keysGoTo() const {
    if (!byItself_ || movedAt_ > 0) return nullptr;
    QWidget* to = workWindow();
    return to != box_ ? to : nullptr;
}

bool BoxKeys::clicked(qint64 at) {
    if (!byItself_ || movedAt_ > 0) return true;
    // Before the user could have seen it: a click aimed at what lay there.
    if (!shown_ || inFirstMoment(at)) return false;
    movedAt_ = std::max<qint64>(at, 1);
    box_->setProperty(UserInput::besideProperty, false);
    // The user moved to it: from now on it takes the keyboard as any window does.
    if (QWindow* handle = box_->windowHandle()) {
        handle->setFlag(Qt::WindowDoesNotAcceptFocus, false);
        handle->requestActivate();
    }
    return true;
}

bool BoxKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched != box_) return false;
    if (event->type() == QEvent::Show && !shown_) {
        shown_ = true;
        shownMonotonic_ = UserInput::monotonicNow();
    } else if (event->type() == QEvent::Hide && byItself_ && movedAt_ > 0) {
        // Answered, the keyboard goes back to where the user worked. The window manager would
        // move it there too, but one that had not yet taken in that the box held the keyboard
        // (it took it as it was clicked) leaves it nowhere; and the program may not have taken
        // in either that its window lost it, so it is asked for even when that window seems to
        // hold it still. Not when the user has gone to another window of the program meanwhile,
        // nor over a modal box that has opened since.
        if (QWidget* to = workWindow(); to && to != box_)
            activateOnceHandled(to, [to, box = QPointer<QWidget>(box_)] {
                const QWidget* active = QApplication::activeWindow();
                return !QApplication::activeModalWidget() &&
                       (!active || !active->isVisible() || active == to || active == box);
            });
    } else if (event->type() == QEvent::WindowActivate && byItself_ && movedAt_ == 0 && shown_) {
        // It takes no keyboard unasked (Qt::WindowDoesNotAcceptFocus): the window system gave it
        // the keyboard anyway, as it showed, however late a busy program takes that in. The user
        // moves to it by a click. Given back to where the user was, once this activation has been
        // handled.
        if (QWidget* from = workWindow(); from && from != box_) activateOnceHandled(from);
    }
    return false;
}
