#include "prompts.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QThread>
#include <QTimer>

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

// Set on a box or dialog while it takes no key.
const char* const keylessProperty = "velkoraKeyless";

void scheduleHeldMessages();
// Runs call once the events queued by now have been delivered. A program that was busy (or a
// loaded machine) gets the keys typed meanwhile only after it: a timer that ran out meanwhile
// looks at the keyboard again once they have come, not before, and so finds that no pause came.
void afterQueuedEvents(std::function<void()> call);

// The keyboard as the whole program sees it: one filter on the application, which sees every key
// before any widget of any window takes it (a box, a text box, a cell editor alike). It notes when
// a key was last pressed, so that what the program opens by itself waits for a pause in the
// typing, and it keeps every key from a box in its keyless moment; so the keys a keyless box keeps
// still count as typing.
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

    // Milliseconds since the last key press in any of the program's windows; a long time when
    // none came since the start (or resetHeld).
    static qint64 quietMs() {
        const Keyboard* k = get();
        return k && k->lastKey_.isValid() ? k->lastKey_.elapsed() : std::numeric_limits<qint64>::max();
    }
    // How long the typing has yet to pause before what waits for it may be shown; 0 once it has.
    static int pauseLeftMs() {
        const qint64 quiet = quietMs();
        return quiet >= Prompts::typingPauseMs ? 0 : int(Prompts::typingPauseMs - quiet);
    }

    // What waits for the typing's pause is looked at again in ms (a key meanwhile makes it wait
    // on); a timer, not a poll.
    void lookAgainIn(int ms) { pause_.start(ms); }
    bool looksAgain() const { return pause_.isActive() || looking_; }

    void forget() {
        lastKey_.invalidate();
        pause_.stop();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
            // Each press counts, an auto-repeat too: a key held down is typing.
            lastKey_.start();
            [[fallthrough]];
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::KeyRelease:
            if (auto* w = qobject_cast<QWidget*>(watched);
                w && w->window()->property(keylessProperty).toBool()) {
                // Taken here: no shortcut of the box or of a window under it acts on it either.
                event->accept();
                return true;
            }
            return false;
        default:
            return false;
        }
    }

  private:
    explicit Keyboard(QObject* parent) : QObject(parent) {
        pause_.setSingleShot(true);
        pause_.setTimerType(Qt::PreciseTimer);
        connect(&pause_, &QTimer::timeout, this, [this] {
            looking_ = true;
            afterQueuedEvents([this] {
                looking_ = false;
                scheduleHeldMessages();
            });
        });
    }

    QElapsedTimer lastKey_;
    QTimer pause_;
    bool looking_ = false; // the pause ran out: looked at once the events queued have come
};

// The keyboard is watched from the application's start: a key typed before the first box is
// asked for counts.
void watchKeyboard() {
    Keyboard::get();
}
Q_COREAPP_STARTUP_FUNCTION(watchKeyboard)

// Keeps every key from a box (or a dialog that opens later than its click) until the keyboard
// has paused for Prompts::keylessMs since the box showed: a key typed before the user could have
// seen it (typed on without looking, at any pace, or a key held down) would answer it unread, or
// type into it. Each key press in that moment, to any window, starts it again. Its buttons, its
// mnemonics and Escape all wait alike.
class KeysAfterSight : public QObject {
  public:
    explicit KeysAfterSight(QWidget* box) : QObject(box), box_(box) {
        Keyboard::get();
        box->setProperty(keylessProperty, true);
        box->installEventFilter(this);
        moment_.setSingleShot(true);
        moment_.setTimerType(Qt::PreciseTimer);
        connect(&moment_, &QTimer::timeout, this, [this] { lookAgain(); });
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == box_ && event->type() == QEvent::Show && !shown_.isValid()) {
            shown_.start();
            moment_.start(Prompts::keylessMs);
        }
        return false;
    }

  private:
    // The moment ends once no key has come for keylessMs since the box showed; a key in it
    // starts it again.
    void lookAgain() {
        afterQueuedEvents([alive = QPointer<QObject>(this), this] {
            if (!alive) return;
            const qint64 quiet = std::min(shown_.elapsed(), Keyboard::quietMs());
            if (quiet < Prompts::keylessMs) {
                moment_.start(int(Prompts::keylessMs - quiet));
                return;
            }
            box_->removeEventFilter(this);
            box_->setProperty(keylessProperty, false);
        });
    }

    QWidget* const box_;
    QElapsedTimer shown_;
    QTimer moment_;
};

// True while a handler that waited to ask runs (askWhenNotHeld): a dialog it opens comes later
// than the click that asked for it, when the user may be typing elsewhere.
bool& askingLate() {
    static bool late = false;
    return late;
}

QMessageBox* newMessageBox(const PromptRequest& r, QWidget* parent) {
    auto* box = new QMessageBox(qtIcon(r.icon), r.title, r.text, qtButtons(r.buttons), parent);
    answerNoUnlessChosen(box);
    new KeysAfterSight(box);
    return box;
}

// Each dialog is made on the heap and watched: a dialog that its parent took with it while its
// loop ran (which RunningDialog is there to prevent) ends its exec() as cancelled, and is not
// destroyed a second time.
PromptAnswer realDialog(const PromptRequest& r) {
    QWidget* parent = QApplication::activeWindow();
    switch (r.kind) {
    case PromptKind::Message: {
        const QPointer<QMessageBox> box = newMessageBox(r, parent);
        const std::optional<int> result = Prompts::runModal(box, [box] {
            if (box) clickCancelOf(box);
        });
        delete box.data();
        if (!result) return unshownAnswer(r);
        return {answerOf(*result), {}};
    }
    case PromptKind::Input: {
        const QPointer<QInputDialog> dialog = new QInputDialog(parent);
        if (askingLate()) new KeysAfterSight(dialog);
        dialog->setWindowTitle(r.title);
        dialog->setLabelText(r.text);
        dialog->setTextEchoMode(QLineEdit::Normal);
        dialog->setTextValue(r.defaultText);
        const std::optional<int> result = Prompts::runModal(dialog);
        const QString text = dialog ? dialog->textValue() : QString();
        delete dialog.data();
        if (!result) return unshownAnswer(r);
        return *result == QDialog::Accepted ? PromptAnswer{MsgAnswer::OK, text}
                                            : PromptAnswer{MsgAnswer::Cancel, {}};
    }
    case PromptKind::OpenFile:
    case PromptKind::SaveFile: {
        const QPointer<QFileDialog> dialog = makeFileDialog(r, parent).release();
        if (askingLate()) new KeysAfterSight(dialog);
        // The file the user had chosen, once the dialog took it (a Return, or Yes to replacing
        // it); the shut-down's close that may follow in the same pass leaves it rejected.
        QString accepted;
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                         [&accepted](const QString& file) { accepted = file; });
        const std::optional<int> result = Prompts::runModal(dialog);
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
    int typing = 0; // TypingHold
    // Boxes open, held ones and those shown at once alike: a held one waits until none is, so
    // that one box is open at a time and none opens inside another.
    int open = 0;
    bool closing = false;   // the program closes: nothing is shown any more
    bool scheduled = false; // a queued call to show them is on its way
    std::deque<PromptRequest> waiting;
    struct Asker {
        QPointer<QObject> context;
        std::function<void()> ask;
    };
    std::deque<Asker> askers; // askWhenNotHeld

    // No box may open now: a hold holds, a box is open or a cell editor holds typing.
    bool boxesWait() const { return holds > 0 || open > 0 || typing > 0; }
    // Nothing held may be shown now: as boxesWait, or a key was pressed in the last
    // Prompts::typingPauseMs. What is held opens by itself, at no click or key of the user's of
    // that moment, so it waits for a pause in the typing too; a box the user's own click or key
    // raises at once does not.
    bool mustWait() const { return boxesWait() || Keyboard::pauseLeftMs() > 0; }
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

// Posted behind every event of normal priority queued by then.
void afterQueuedEvents(std::function<void()> call) {
    PostedCall::post(std::move(call), Qt::LowEventPriority);
}

void scheduleHeldMessages() {
    HeldMessages& h = held();
    if (h.scheduled || (h.waiting.empty() && h.askers.empty())) return;
    if (h.closing) return; // the program's end takes them
    // The end of a hold, of a box or of an editor's typing schedules again.
    if (h.boxesWait()) return;
    if (!QCoreApplication::instance()) return Prompts::showHeldMessages();
    // The user is typing: looked at again once the keyboard may have paused.
    if (const int left = Keyboard::pauseLeftMs(); left > 0) return Keyboard::get()->lookAgainIn(left);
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

PromptAnswer ask(PromptRequest r) {
    HeldMessages& h = held();
    if (h.closing) {
        // Nothing opens any more: a message is kept for the program's end to say, anything else
        // gets the answer of a box closed unanswered.
        if (r.kind != PromptKind::Message || r.buttons != MsgButtons::OK) return unshownAnswer(r);
        const bool known = std::any_of(h.waiting.begin(), h.waiting.end(), [&](const PromptRequest& w) {
            return w.text == r.text && w.title == r.title;
        });
        if (!known) h.waiting.push_back(std::move(r));
        return {MsgAnswer::OK, {}};
    }
    // A message that only informs waits until nothing holds it, no other box is open and no cell
    // editor holds typing, and one asked for while such messages still wait to be shown comes
    // after them, in the order they were raised.
    if (r.kind == PromptKind::Message && r.buttons == MsgButtons::OK &&
        (h.boxesWait() || !h.waiting.empty())) {
        const bool known = std::any_of(h.waiting.begin(), h.waiting.end(), [&](const PromptRequest& w) {
            return w.text == r.text && w.title == r.title;
        });
        if (!known) h.waiting.push_back(std::move(r));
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

TypingHold::TypingHold() {
    ++held().typing;
}

TypingHold::~TypingHold() {
    // resetHeld() may have forgotten it already.
    if (HeldMessages& h = held(); h.typing > 0 && --h.typing == 0) scheduleHeldMessages();
}

bool Prompts::takesKeys(const QWidget* box) {
    return !box->property(keylessProperty).toBool();
}

namespace {
// Shows what waits, unless something holds it: one box at a time, none in the middle of a hold
// (what waits is shown once the box open now has closed, or the hold has ended), and, for what
// opens by itself, none before the typing has paused. A box shown from here may see the program
// close: what is kept from then on is the program's end's to say.
bool sayWaiting(bool afterTypingPause) {
    HeldMessages& h = held();
    while (!(afterTypingPause ? h.mustWait() : h.boxesWait()) && !h.closing && !h.waiting.empty()) {
        const PromptRequest r = std::move(h.waiting.front());
        h.waiting.pop_front();
        ++h.open;
        answerNow(r);
        --h.open;
    }
    // Those left wait for what holds them to end; for the typing's pause, a timer.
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
    if (h.mustWait()) return scheduleHeldMessages();
    // A handler that asks runs outside every box: its question is a box like any other, and a
    // window it opens (the flasher) shows the boxes raised while it is open. The next handler
    // gets a queued call of its own, so it does not wait for that window to close either.
    const HeldMessages::Asker a = std::move(h.askers.front());
    h.askers.pop_front();
    scheduleHeldMessages();
    const QScopedValueRollback late(askingLate(), true);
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
    const HeldMessages& h = held();
    const Keyboard* keyboard = Keyboard::get();
    return h.scheduled ||
           (keyboard && keyboard->looksAgain() && !h.closing && (!h.waiting.empty() || !h.askers.empty()));
}

void Prompts::resetHeld() {
    held() = HeldMessages{};
    if (Keyboard* keyboard = Keyboard::get()) keyboard->forget();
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

    void openBox(QMessageBox* box) {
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

QPointer<QObject> Prompts::askWithoutWaiting(const QString& text, MsgButtons buttons, MsgIcon icon,
                                             QObject* context, std::function<void(MsgAnswer)> then,
                                             std::function<bool()> stillAsked,
                                             std::function<void()> withdrawn) {
    PromptRequest r;
    r.kind = PromptKind::Message;
    r.text = text;
    r.title = programTitle;
    r.buttons = buttons;
    r.icon = icon;
    if (held().closing) {
        // Nothing opens any more: the question gets the answer of a box closed unanswered.
        const QPointer<QObject> alive(context);
        QTimer::singleShot(0, QCoreApplication::instance(), [alive, buttons, then = std::move(then)] {
            if (alive) then(cancelAnswer(buttons));
        });
        return nullptr;
    }
    auto* question =
        new QuestionWithoutWaiting(r, context, std::move(then), std::move(stillAsked), std::move(withdrawn));
    if (responder())
        question->askScripted();
    else
        question->openBox(newMessageBox(r, QApplication::activeWindow()));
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
    PromptRequest r;
    r.kind = PromptKind::Message;
    r.text = text;
    r.title = title;
    r.buttons = buttons;
    r.icon = icon;
    return ask(r).button;
}

void Prompts::messageThen(const QString& text, MsgIcon icon, QObject* context,
                          std::function<void()> answered) {
    PromptRequest r;
    r.kind = PromptKind::Message;
    r.text = text;
    r.title = programTitle;
    r.icon = icon;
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
