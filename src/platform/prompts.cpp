#include "prompts.h"

#include "userinput.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QToolButton>

namespace {
PromptResponder*& responder() {
    static PromptResponder* r = nullptr;
    return r;
}

QMessageBox::StandardButtons qtButtons(MsgButtons b) {
    switch (b) {
    case MsgButtons::OK:
        return QMessageBox::Ok;
    case MsgButtons::OKCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MsgButtons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon qtIcon(MsgIcon i) {
    switch (i) {
    case MsgIcon::None:
        return QMessageBox::NoIcon;
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::Exclamation:
        return QMessageBox::Warning;
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

MsgAnswer answerOf(int button) {
    switch (button) {
    case QMessageBox::Cancel:
        return MsgAnswer::Cancel;
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    case QMessageBox::Retry:
        return MsgAnswer::Retry;
    default:
        return MsgAnswer::OK;
    }
}

std::vector<RunningDialog*>& runningDialogs() {
    static std::vector<RunningDialog*> running;
    return running;
}

// The answer of a box closed without the user: its Cancel, else its No, else its only button.
MsgAnswer cancelAnswer(MsgButtons b) {
    switch (b) {
    case MsgButtons::OK:
        return MsgAnswer::OK;
    case MsgButtons::YesNo:
        return MsgAnswer::No;
    case MsgButtons::OKCancel:
    case MsgButtons::YesNoCancel:
    case MsgButtons::RetryCancel:
        return MsgAnswer::Cancel;
    }
    return MsgAnswer::Cancel;
}

// The answer a request gets without being shown.
PromptAnswer unshownAnswer(const PromptRequest& r) {
    return {r.kind == PromptKind::Message ? cancelAnswer(r.buttons) : MsgAnswer::Cancel, {}};
}

void clickCancelOf(QMessageBox* box) {
    for (QMessageBox::StandardButton b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
        if (QAbstractButton* button = box->button(b)) {
            button->click();
            return;
        }
    box->reject();
}

// A question's No is what Return and Escape answer: only a click on Yes stops or overwrites
// what its Yes would. The focus starts on No too, as Return goes to the button with the focus.
void answerNoUnlessChosen(QMessageBox* box) {
    if (auto* no = qobject_cast<QPushButton*>(box->button(QMessageBox::No))) {
        box->setDefaultButton(no);
        box->setEscapeButton(no);
        no->setFocus();
    }
}

void scheduleHeldMessages();
void besideClosed();

// What a box or dialog does with the keys that reach it. One the user's own key or click opened
// takes the keyboard as a desktop box does, but no key that was down when it showed, nor one typed
// before the keyboard has paused for Prompts::keylessMs since it showed: a Return meant for a map
// cell, typed on without looking, or a key held down, would answer it unread. One the program
// opened by itself was not asked for: it shows beside the windows without the focus, and every key
// typed meanwhile goes on to where the user types; it takes keys only once the user has moved to
// it (a click on it, or the window system giving it the keyboard later than its showing). All of
// it is timed by the keys' own stamps, so a busy program that takes its keys in late sees no pause
// the keyboard never had.
class BoxKeys : public QObject {
  public:
    BoxKeys(QWidget* box, bool byItself) : QObject(box), box_(box), byItself_(byItself) {
        setObjectName(name);
        box->installEventFilter(this);
        if (byItself) from_ = QApplication::activeWindow();
    }
    static constexpr const char* name = "velkoraBoxKeys";

    static BoxKeys* of(const QWidget* window) {
        return window ? window->findChild<BoxKeys*>(name, Qt::FindDirectChildrenOnly) : nullptr;
    }

    // Whether a key pressed now would be taken.
    bool takesKeysNow() const {
        if (taking_) return true;
        if (!shown_ || UserInput::keyDown()) return false;
        const qint64 now = UserInput::windowSystemNow();
        return byItself_ ? movedAt_ > 0 && (now - UserInput::lastKeyAt() >= Prompts::keylessMs ||
                                            UserInput::lastKeyAt() <= movedAt_)
                         : now - std::max(shownAt_, UserInput::lastKeyAt()) >= Prompts::keylessMs;
    }

    // A key event in the box's window: false when the box does not take it.
    bool takes(QEvent* event) {
        if (taking_) return true;
        if (event->type() != QEvent::KeyPress) return false;
        const KeyMoment key = UserInput::currentKey();
        if (!shown_ || key.autoRepeat || key.otherDown) return false;
        taking_ = byItself_
                      ? movedAt_ > 0 && key.at >= movedAt_ &&
                            (key.lastBefore <= movedAt_ || key.at - key.lastBefore >= Prompts::keylessMs)
                      : key.at - std::max(shownAt_, key.lastBefore) >= Prompts::keylessMs;
        return taking_;
    }

    // A box the program opened by itself that the user has not moved to: the window that had the
    // keyboard when it showed, where the keys go on.
    QWidget* keysGoTo() const { return byItself_ && movedAt_ == 0 ? from_.data() : nullptr; }

    // The user clicked into the box: its keys are the user's from then on.
    void clicked(qint64 at) {
        if (byItself_ && movedAt_ == 0) movedAt_ = std::max<qint64>(at, 1);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != box_) return false;
        if (event->type() == QEvent::Show && !shown_) {
            shown_ = true;
            shownAt_ = UserInput::windowSystemNow();
        } else if (event->type() == QEvent::WindowActivate && byItself_ && movedAt_ == 0 && shown_) {
            if (UserInput::windowSystemNow() - shownAt_ >= Prompts::keylessMs) {
                // The user moved to it (the window manager's keys, a task bar).
                movedAt_ = UserInput::windowSystemNow();
            } else if (from_ && from_->isVisible()) {
                // The window system gave it the keyboard as it showed: given back to where the
                // user was, once this activation has been handled.
                QTimer::singleShot(0, from_, [from = from_] {
                    if (from && from->isVisible()) from->activateWindow();
                });
            }
        }
        return false;
    }

  private:
    QWidget* const box_;
    const bool byItself_;
    QPointer<QWidget> from_;
    bool shown_ = false;
    qint64 shownAt_ = 0;
    qint64 movedAt_ = 0;
    bool taking_ = false;
};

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

// The keyboard as the whole program sees it: one filter on the application, which sees every key
// and click before any widget of any window takes it. It keeps from a box the keys it does not
// take (a box the program opened by itself passes them on to where the user types) and lets
// Return press a focused button.
class Keyboard : public QObject {
  public:
    // Nothing without an application (no key can come then).
    static Keyboard* get() {
        static QPointer<Keyboard> keyboard;
        if (!keyboard && QCoreApplication::instance()) {
            keyboard = new Keyboard(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(keyboard);
        }
        return keyboard;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (BoxKeys* keys = BoxKeys::of(windowOf(watched)))
                keys->clicked(UserInput::timeOf(static_cast<QInputEvent*>(event)));
            return false;
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::KeyRelease:
            if (BoxKeys* keys = BoxKeys::of(windowOf(watched)); keys && !keys->takes(event)) {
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
            return pressedByReturn(watched, event);
        default:
            return false;
        }
    }

  private:
    using QObject::QObject;
    static QWidget* windowOf(QObject* watched) {
        auto* w = qobject_cast<QWidget*>(watched);
        return w ? w->window() : nullptr;
    }
};

// The keyboard is watched from the application's start.
void watchKeyboard() {
    Keyboard::get();
}
Q_COREAPP_STARTUP_FUNCTION(watchKeyboard)

// Shows a box or dialog the program opens by itself: above the program's windows, without the
// keyboard, blocking none of them; a window of its own, so that it never hides with another.
void showBeside(QWidget* box) {
    box->setWindowModality(Qt::NonModal);
    box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box->setAttribute(Qt::WA_ShowWithoutActivating, true);
    box->show();
    box->raise();
}

// A box's parent: none for one the program opens by itself (a window of its own), else the window
// the user works in.
QWidget* parentFor(const PromptRequest& r) {
    return r.byItself ? nullptr : QApplication::activeWindow();
}

QMessageBox* newMessageBox(const PromptRequest& r, QWidget* parent) {
    auto* box = new QMessageBox(qtIcon(r.icon), r.title, r.text, qtButtons(r.buttons), parent);
    answerNoUnlessChosen(box);
    new BoxKeys(box, r.byItself);
    return box;
}

// A dialog's loop: modal as the user's own, or beside the windows when the program opened it by
// itself. An input box or file dialog the user opened takes the keys typed into it at once (the
// user's own click asked for it to be typed into); one the program opened by itself takes them
// only once the user has moved to it.
std::optional<int> runDialog(const PromptRequest& r, QDialog* dialog, std::function<void()> close = {}) {
    if (!r.byItself) return Prompts::runModal(dialog, std::move(close));
    if (!BoxKeys::of(dialog)) new BoxKeys(dialog, true);
    return Prompts::runBeside(dialog, std::move(close));
}

// Each dialog is made on the heap and watched: a dialog that its parent took with it while its
// loop ran (which RunningDialog is there to prevent) ends its exec() as cancelled, and is not
// destroyed a second time.
PromptAnswer realDialog(const PromptRequest& r) {
    QWidget* parent = parentFor(r);
    switch (r.kind) {
    case PromptKind::Message: {
        const QPointer<QMessageBox> box = newMessageBox(r, parent);
        const std::optional<int> result = runDialog(r, box, [box] {
            if (box) clickCancelOf(box);
        });
        delete box.data();
        if (!result) return unshownAnswer(r);
        return {answerOf(*result), {}};
    }
    case PromptKind::Input: {
        const QPointer<QInputDialog> dialog = new QInputDialog(parent);
        dialog->setWindowTitle(r.title);
        dialog->setLabelText(r.text);
        dialog->setTextEchoMode(QLineEdit::Normal);
        dialog->setTextValue(r.defaultText);
        const std::optional<int> result = runDialog(r, dialog);
        const QString text = dialog ? dialog->textValue() : QString();
        delete dialog.data();
        if (!result) return unshownAnswer(r);
        return *result == QDialog::Accepted ? PromptAnswer{MsgAnswer::OK, text}
                                            : PromptAnswer{MsgAnswer::Cancel, {}};
    }
    case PromptKind::OpenFile:
    case PromptKind::SaveFile: {
        const QPointer<QFileDialog> dialog = makeFileDialog(r, parent).release();
        // The file the user had chosen, once the dialog took it (a Return, or Yes to replacing
        // it); the shut-down's close that may follow in the same pass leaves it rejected.
        QString accepted;
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                         [&accepted](const QString& file) { accepted = file; });
        const std::optional<int> result = runDialog(r, dialog);
        const QStringList chosen = dialog ? dialog->selectedFiles() : QStringList();
        delete dialog.data();
        if (!result) {
            // Accepted as the program ended: counted as cancelled, so that nothing is half
            // written, and said, since the user saw the Save go through.
            if (r.kind == PromptKind::SaveFile && !accepted.isEmpty() && Prompts::closing())
                Prompts::message(notSavedAtEndText(accepted));
            return unshownAnswer(r);
        }
        if (*result != QDialog::Accepted || chosen.isEmpty()) return {MsgAnswer::Cancel, {}};
        return {MsgAnswer::OK, chosen.first()};
    }
    }
    return {};
}

struct HeldMessages {
    int holds = 0;
    // Modal boxes open, held ones and those shown at once alike: a held one waits until none is,
    // so that none opens inside another.
    int open = 0;
    bool closing = false;   // the program closes: nothing is shown any more
    bool scheduled = false; // a queued call to show them is on its way
    std::deque<PromptRequest> waiting;
    // The message the program said by itself that stands beside the windows now, unanswered:
    // those raised after it wait for it, one such box at a time, in the order raised.
    QPointer<QMessageBox> beside;
    PromptRequest besideRequest;
    struct Asker {
        QPointer<QObject> context;
        std::function<void()> ask;
    };
    std::deque<Asker> askers; // askWhenNotHeld

    // No box may open now: a hold holds, or a modal box is open.
    bool boxesWait() const { return holds > 0 || open > 0; }
    // No held message may be shown now: as boxesWait, or the one before it still stands.
    bool mustWait() const { return boxesWait() || beside; }
};

HeldMessages& held() {
    static HeldMessages h;
    return h;
}

QStringList& askedWhileHeld() {
    static QStringList asked;
    return asked;
}

PromptAnswer answerNow(const PromptRequest& r) {
    PromptAnswer a = responder() ? responder()->answer(r) : realDialog(r);
    if (r.answered) r.answered();
    return a;
}

// Runs call from an event of its own, posted ahead of every event of normal priority: a receive
// event's closing pass may already have queued the next receive event (its record came during
// the pass), and a call queued behind it would run inside that receive's hold, for as long as
// records keep coming. Calls posted so run in the order they were posted.
class PostedCall : public QObject {
  public:
    static void post(std::function<void()> call, int priority = Qt::HighEventPriority) {
        static QPointer<PostedCall> receiver;
        if (!receiver) receiver = new PostedCall(QCoreApplication::instance());
        QCoreApplication::postEvent(receiver, new Event(std::move(call)), priority);
    }
    bool event(QEvent* e) override {
        if (e->type() != type()) return QObject::event(e);
        static_cast<Event*>(e)->call();
        return true;
    }

  private:
    using QObject::QObject;
    static QEvent::Type type() {
        static const auto t = static_cast<QEvent::Type>(QEvent::registerEventType());
        return t;
    }
    struct Event : QEvent {
        explicit Event(std::function<void()> c) : QEvent(PostedCall::type()), call(std::move(c)) {}
        std::function<void()> call;
    };
};

void scheduleHeldMessages() {
    HeldMessages& h = held();
    if (h.scheduled || (h.waiting.empty() && h.askers.empty())) return;
    if (h.closing) return; // the program's end takes them
    // The end of a hold, of a box or of the message standing beside schedules again.
    if (h.boxesWait() || (h.beside && h.askers.empty())) return;
    if (!QCoreApplication::instance()) return Prompts::showHeldMessages();
    h.scheduled = true;
    PostedCall::post([] {
        held().scheduled = false;
        Prompts::showHeldMessages();
    });
}

// Once the last box open has closed, what was held meanwhile is shown.
void boxClosed() {
    HeldMessages& h = held();
    if (h.open > 0 && --h.open == 0) scheduleHeldMessages();
}

// A box open for as long as this lives.
class OpenBox {
  public:
    OpenBox() { ++held().open; }
    ~OpenBox() { boxClosed(); }
    OpenBox(const OpenBox&) = delete;
    OpenBox& operator=(const OpenBox&) = delete;
};

PromptAnswer showBox(const PromptRequest& r) {
    const OpenBox open;
    return answerNow(r);
}

// Keeps a message to be said, unless the same is said already: waiting, or standing beside the
// windows unread.
void keep(PromptRequest r) {
    HeldMessages& h = held();
    const auto same = [&](const PromptRequest& w) { return w.text == r.text && w.title == r.title; };
    if (std::any_of(h.waiting.begin(), h.waiting.end(), same) || (h.beside && same(h.besideRequest))) return;
    h.waiting.push_back(std::move(r));
}

PromptAnswer ask(PromptRequest r) {
    HeldMessages& h = held();
    if (h.closing) {
        // Nothing opens any more: a message is kept for the program's end to say, anything else
        // gets the answer of a box closed unanswered.
        if (r.kind != PromptKind::Message || r.buttons != MsgButtons::OK) return unshownAnswer(r);
        keep(std::move(r));
        return {MsgAnswer::OK, {}};
    }
    // Whether the user's own key or click asks for it now, or the program does by itself.
    r.byItself = !UserInput::handlingUsersOwnAct();
    // A message that only informs and that the program says by itself stands beside the windows,
    // after those said before it. One the user's own key or click asks for opens at once, unless
    // a hold holds, a modal box is open or messages raised before it still wait: it is then said
    // after them, as one said by itself.
    if (r.kind == PromptKind::Message && r.buttons == MsgButtons::OK &&
        (r.byItself || h.boxesWait() || !h.waiting.empty())) {
        keep(std::move(r));
        scheduleHeldMessages();
        return {MsgAnswer::OK, {}};
    }
    if (h.holds > 0) {
        // A question cannot wait, since its asker needs the answer now: it is marked so that
        // tests find it.
        r.whileHeld = true;
        if (responder()) askedWhileHeld() << r.text;
    }
    return showBox(r);
}
} // namespace

PromptHold::PromptHold() {
    ++held().holds;
}

PromptHold::~PromptHold() {
    if (--held().holds == 0) scheduleHeldMessages();
}

bool PromptHold::active() {
    return held().holds > 0;
}

bool Prompts::takesKeys(const QWidget* box) {
    const BoxKeys* keys = BoxKeys::of(box);
    return !keys || keys->takesKeysNow();
}

namespace {
// Shows a message the program says by itself beside the windows, without the keyboard; what
// waits behind it is shown once the user has answered it.
void showBesideMessage(PromptRequest r) {
    HeldMessages& h = held();
    QMessageBox* box = newMessageBox(r, nullptr);
    h.beside = box;
    h.besideRequest = std::move(r);
    QObject::connect(box, &QDialog::finished, box, [box] {
        HeldMessages& h = held();
        box->deleteLater();
        if (h.beside != box) return;
        const std::function<void()> answered = std::move(h.besideRequest.answered);
        h.beside = nullptr;
        h.besideRequest = {};
        if (answered) answered();
        scheduleHeldMessages();
    });
    showBeside(box);
}

// The message standing beside the windows goes unanswered (the program closes, or a test starts
// anew); kept, when keep holds, for the program's end to say.
void takeBackBesideMessage(bool keep) {
    HeldMessages& h = held();
    QMessageBox* box = h.beside;
    if (!box) return;
    h.beside = nullptr;
    PromptRequest r = std::exchange(h.besideRequest, {});
    if (keep) {
        r.answered = {};
        h.waiting.push_front(std::move(r));
    }
    box->disconnect();
    box->hide();
    box->deleteLater();
}

// Shows what waits, unless something holds it: none in the middle of a hold or under a modal box
// (what waits is shown once it has closed, or the hold has ended). Said by itself (nowait false),
// each stands beside the windows without the keyboard, one at a time; said at the user's own
// moment (sayHeldMessages), each is a modal box, answered before the next. A box shown from here
// may see the program close: what is kept from then on is the program's end's to say.
bool sayWaiting(bool byItself) {
    HeldMessages& h = held();
    while (!(byItself ? h.mustWait() : h.boxesWait()) && !h.closing && !h.waiting.empty()) {
        PromptRequest r = std::move(h.waiting.front());
        h.waiting.pop_front();
        r.byItself = byItself;
        if (byItself && !responder()) {
            showBesideMessage(std::move(r));
            break;
        }
        ++h.open;
        answerNow(r);
        --h.open;
    }
    // Those left wait for what holds them to end.
    if (!h.waiting.empty()) scheduleHeldMessages();
    return h.waiting.empty();
}
} // namespace

bool Prompts::sayHeldMessages() {
    return sayWaiting(false);
}

void Prompts::showHeldMessages() {
    HeldMessages& h = held();
    if (h.closing) return; // the program's end takes them
    sayWaiting(true);
    if (h.closing || h.askers.empty()) return;
    if (h.boxesWait()) return scheduleHeldMessages();
    // A handler that asks runs outside every modal box: its question is a box like any other,
    // and a window it opens (the flasher) shows the boxes raised while it is open. The next
    // handler gets a queued call of its own, so it does not wait for that window to close
    // either. What it opens comes later than the click that asked for it: by itself.
    const HeldMessages::Asker a = std::move(h.askers.front());
    h.askers.pop_front();
    scheduleHeldMessages();
    if (a.context) a.ask();
}

bool Prompts::askWhenNotHeld(QObject* context, std::function<void()> ask) {
    HeldMessages& h = held();
    if (h.holds == 0) return false;
    h.askers.push_back({QPointer<QObject>(context), std::move(ask)});
    return true;
}

QStringList Prompts::takeAskedWhileHeld() {
    return std::exchange(askedWhileHeld(), QStringList());
}

int Prompts::heldMessages() {
    return static_cast<int>(held().waiting.size());
}

bool Prompts::showIsQueued() {
    return held().scheduled;
}

QWidget* Prompts::besideBox() {
    return held().beside;
}

void Prompts::resetHeld() {
    takeBackBesideMessage(false);
    held() = HeldMessages{};
    UserInput::reset();
}

int Prompts::openDialogs() {
    return static_cast<int>(runningDialogs().size());
}

bool Prompts::loopsOpen() {
    // The outermost loop is the program's own (QApplication::exec), or whichever one runs the
    // events of the moment when that one is not running.
    return !runningDialogs().empty() || QApplication::activePopupWidget() != nullptr ||
           QThread::currentThread()->loopLevel() > 1;
}

std::optional<int> Prompts::runModal(QDialog* dialog, std::function<void()> closeForShutDown) {
    const QPointer<QDialog> alive(dialog);
    int result = 0;
    {
        const RunningDialog running(dialog, std::move(closeForShutDown));
        result = dialog->exec();
    }
    if (!alive || held().closing) return std::nullopt;
    return result;
}

std::optional<int> Prompts::runBeside(QDialog* dialog, std::function<void()> closeForShutDown) {
    const QPointer<QDialog> alive(dialog);
    int result = QDialog::Rejected;
    {
        const RunningDialog running(dialog, std::move(closeForShutDown));
        QEventLoop loop;
        QObject::connect(dialog, &QDialog::finished, &loop, [&](int r) {
            result = r;
            loop.quit();
        });
        QObject::connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
        showBeside(dialog);
        loop.exec(QEventLoop::DialogExec);
    }
    if (!alive || held().closing) return std::nullopt;
    return result;
}

namespace {
bool isRunningDialog(const QWidget* window) {
    return std::any_of(runningDialogs().begin(), runningDialogs().end(),
                       [window](const RunningDialog* d) { return d->dialog() == window; });
}

// The popups open (a context menu exec'd by the toolkit: a scrollbar's, a file dialog's file
// list's), innermost first: each hides, and a menu's loop returns with nothing chosen.
void closePopups() {
    std::vector<QWidget*> closed;
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (std::find(closed.begin(), closed.end(), popup) != closed.end()) break;
        closed.push_back(popup);
        popup->close();
    }
}

// The toolkit's own modal boxes, those no RunningDialog knows (a file dialog asks through them),
// innermost first: each is answered as its Cancel or No, so that the dialog that asked goes on
// as after that answer and its own loop can return.
void closeToolkitBoxes() {
    std::vector<QWidget*> closed;
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (isRunningDialog(modal) || std::find(closed.begin(), closed.end(), modal) != closed.end()) break;
        closed.push_back(modal);
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            clickCancelOf(box);
        else if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
}
} // namespace

void Prompts::closeOpenDialogs() {
    closePopups();
    closeToolkitBoxes();
    // Innermost first; a cancel may run code that opens or ends dialogs, so a copy is walked.
    std::vector<QPointer<QDialog>> dialogs;
    std::vector<std::function<void()>> cancels;
    for (auto it = runningDialogs().rbegin(); it != runningDialogs().rend(); ++it) {
        dialogs.push_back((*it)->dialog_);
        cancels.push_back((*it)->cancel_);
    }
    for (size_t i = 0; i < dialogs.size(); ++i) {
        if (!dialogs[i]) continue;
        if (cancels[i])
            cancels[i]();
        else
            dialogs[i]->reject();
    }
}

void Prompts::beginClosing() {
    held().closing = true;
    // What stands beside the windows unanswered is the program's end's to say, with what waits.
    takeBackBesideMessage(true);
}

bool Prompts::closing() {
    return held().closing;
}

void Prompts::endClosing() {
    held().closing = false;
    scheduleHeldMessages();
}

std::vector<PromptRequest> Prompts::takeHeldMessages() {
    std::deque<PromptRequest> waiting = std::exchange(held().waiting, {});
    return {std::make_move_iterator(waiting.begin()), std::make_move_iterator(waiting.end())};
}

RunningDialog::RunningDialog(QDialog* dialog, std::function<void()> cancel)
    : dialog_(dialog), cancel_(std::move(cancel)) {
    runningDialogs().push_back(this);
}

QDialog* RunningDialog::dialog() const {
    return dialog_;
}

RunningDialog::~RunningDialog() {
    std::vector<RunningDialog*>& running = runningDialogs();
    running.erase(std::remove(running.begin(), running.end(), this), running.end());
}

namespace {
// How often a question asked without waiting looks whether what it asks about still holds.
constexpr int questionCheckMs = 10;

// One question asked without waiting, from its asking until it is answered or taken back: what
// askWithoutWaiting returns and withdraw takes. Its box counts as open until then, not until the
// box is gone, so that what waits behind it is said at once.
class QuestionWithoutWaiting : public QObject {
  public:
    QuestionWithoutWaiting(PromptRequest request, QObject* context, std::function<void(MsgAnswer)> then,
                           std::function<bool()> stillAsked, std::function<void()> withdrawn)
        : QObject(QCoreApplication::instance()), request_(std::move(request)), context_(context),
          then_(std::move(then)), stillAsked_(std::move(stillAsked)), withdrawn_(std::move(withdrawn)) {
        // Nobody is left to answer for: the question goes with its asker.
        if (context) QObject::connect(context, &QObject::destroyed, this, [this] { end(); });
        if (stillAsked_) {
            auto* check = new QTimer(this);
            check->setInterval(questionCheckMs);
            QObject::connect(check, &QTimer::timeout, this, [this] {
                if (!stillHolds()) takeBack(true);
            });
            check->start();
        }
    }

    // A scripted answer comes as a user's would: in a later pass of events, unless the question
    // was taken back by then.
    void askScripted() {
        QTimer::singleShot(0, this, [this] {
            if (ended_) return;
            if (!stillHolds()) return takeBack(true);
            // The scripted user may run events while it answers, and the question be taken back
            // and deleted meanwhile: the user is shown a copy.
            const QPointer<QuestionWithoutWaiting> alive(this);
            const PromptRequest request = request_;
            const MsgAnswer a = showBox(request).button;
            if (alive) answered(a);
        });
    }

    void openBox(QMessageBox* box, bool byItself) {
        box_ = box;
        box->setAttribute(Qt::WA_DeleteOnClose);
        // Open until it is answered or taken back: no held box opens over it meanwhile.
        ++held().open;
        countedOpen_ = true;
        QObject::connect(box, &QObject::destroyed, this, [this] {
            box_ = nullptr;
            end();
        });
        QObject::connect(box, &QMessageBox::finished, this, [this, box](int result) {
            QAbstractButton* clicked = box->clickedButton();
            answered(answerOf(clicked ? static_cast<int>(box->standardButton(clicked)) : result));
        });
        if (byItself)
            showBeside(box);
        else
            box->open();
    }

    void answered(MsgAnswer a) {
        if (ended_) return;
        // What it asked about passed before the answer came: as if it had been taken back then.
        if (!stillHolds()) return takeBack(true);
        const bool askerLives = context_;
        std::function<void(MsgAnswer)> then = std::move(then_);
        end();
        if (askerLives) then(a);
    }

    // Unanswered: its box closes, its `then` never runs; the asker is told when tell holds, from
    // an event of its own, never inside what ended it (the asker's own call, the box's click,
    // where the asker could delete the box under itself). Posted before the box's end lets what
    // waited behind it be shown, so the asker still goes on first.
    void takeBack(bool tell) {
        if (ended_) return;
        if (tell && context_ && withdrawn_)
            PostedCall::post([context = context_, withdrawn = std::move(withdrawn_)] {
                if (context) withdrawn();
            });
        end();
    }

  private:
    // False once what it asks about has passed; a question whose asker is gone holds nothing.
    bool stillHolds() const { return context_ && (!stillAsked_ || stillAsked_()); }

    void end() {
        if (ended_) return;
        ended_ = true;
        if (box_) {
            box_->disconnect(this);
            box_->hide();
            box_->deleteLater();
        }
        if (std::exchange(countedOpen_, false)) boxClosed();
        // Deleted later: the scripted answer or the box's signal that ended it may still run.
        deleteLater();
    }

    const PromptRequest request_;
    const QPointer<QObject> context_;
    std::function<void(MsgAnswer)> then_;
    const std::function<bool()> stillAsked_;
    std::function<void()> withdrawn_;
    QPointer<QMessageBox> box_;
    bool countedOpen_ = false;
    bool ended_ = false;
};
} // namespace

namespace {
PromptRequest messageRequest(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title) {
    PromptRequest r;
    r.kind = PromptKind::Message;
    r.text = text;
    r.title = title;
    r.buttons = buttons;
    r.icon = icon;
    return r;
}
} // namespace

QPointer<QObject> Prompts::askWithoutWaiting(const QString& text, MsgButtons buttons, MsgIcon icon,
                                             QObject* context, std::function<void(MsgAnswer)> then,
                                             std::function<bool()> stillAsked,
                                             std::function<void()> withdrawn) {
    PromptRequest r = messageRequest(text, buttons, icon, programTitle);
    if (held().closing) {
        // Nothing opens any more: the question gets the answer of a box closed unanswered.
        const QPointer<QObject> alive(context);
        QTimer::singleShot(0, QCoreApplication::instance(), [alive, buttons, then = std::move(then)] {
            if (alive) then(cancelAnswer(buttons));
        });
        return nullptr;
    }
    r.byItself = !UserInput::handlingUsersOwnAct();
    auto* question =
        new QuestionWithoutWaiting(r, context, std::move(then), std::move(stillAsked), std::move(withdrawn));
    if (responder())
        question->askScripted();
    else
        question->openBox(newMessageBox(r, parentFor(r)), r.byItself);
    return question;
}

void Prompts::withdraw(QObject* question) {
    if (auto* q = dynamic_cast<QuestionWithoutWaiting*>(question)) q->takeBack(false);
}

std::unique_ptr<QFileDialog> makeFileDialog(const PromptRequest& request, QWidget* parent) {
    auto dlg = std::make_unique<QFileDialog>(parent, request.text, request.defaultText, request.filter);
    // Qt's own dialog matches name filters without regard to case, so "*.TXT" also lists
    // "EcuMap.txt" on a case-sensitive file system; a native one might not.
    dlg->setOption(QFileDialog::DontUseNativeDialog, true);
    if (request.kind == PromptKind::SaveFile) {
        dlg->setAcceptMode(QFileDialog::AcceptSave);
        dlg->setFileMode(QFileDialog::AnyFile);
        // Choosing an existing file asks before it is replaced: nothing is overwritten unasked.
        dlg->setOption(QFileDialog::DontConfirmOverwrite, false);
    } else {
        dlg->setAcceptMode(QFileDialog::AcceptOpen);
        dlg->setFileMode(QFileDialog::ExistingFile);
    }
    return dlg;
}

MsgAnswer Prompts::message(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title) {
    return ask(messageRequest(text, buttons, icon, title)).button;
}

void Prompts::messageThen(const QString& text, MsgIcon icon, QObject* context,
                          std::function<void()> answered) {
    PromptRequest r = messageRequest(text, MsgButtons::OK, icon, programTitle);
    r.answered = [alive = QPointer<QObject>(context), answered = std::move(answered)] {
        if (alive) answered();
    };
    ask(r);
}

QString Prompts::input(const QString& prompt, const QString& title, const QString& defaultText) {
    PromptRequest r;
    r.kind = PromptKind::Input;
    r.text = prompt;
    r.title = title;
    r.defaultText = defaultText;
    PromptAnswer a = ask(r);
    return a.button == MsgAnswer::Cancel ? QString() : a.text;
}

QString Prompts::openFile(const QString& title, const QString& filter, const QString& initial) {
    PromptRequest r;
    r.kind = PromptKind::OpenFile;
    r.text = title;
    r.filter = filter;
    r.defaultText = initial;
    return ask(r).text;
}

QString Prompts::saveFile(const QString& title, const QString& filter, const QString& initial) {
    PromptRequest r;
    r.kind = PromptKind::SaveFile;
    r.text = title;
    r.filter = filter;
    r.defaultText = initial;
    return ask(r).text;
}

void Prompts::setResponder(PromptResponder* r) {
    responder() = r;
}

QStringList ScriptedPrompts::takeMessages() {
    QStringList out;
    for (const PromptRequest& r : seen)
        if (r.kind == PromptKind::Message) out << r.text;
    seen.clear();
    return out;
}

PromptAnswer ScriptedPrompts::answer(const PromptRequest& request) {
    seen.push_back(request);
    if (!queue.empty()) {
        PromptAnswer a = queue.front();
        queue.pop_front();
        return a;
    }
    switch (request.kind) {
    case PromptKind::Message:
        switch (request.buttons) {
        case MsgButtons::YesNo:
        case MsgButtons::YesNoCancel:
            return {MsgAnswer::Yes, {}};
        case MsgButtons::RetryCancel:
            return {MsgAnswer::Retry, {}};
        default:
            return {MsgAnswer::OK, {}};
        }
    case PromptKind::Input:
        return {MsgAnswer::OK, request.defaultText};
    default:
        return {MsgAnswer::Cancel, {}};
    }
}
