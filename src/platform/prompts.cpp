#include "prompts.h"

#include "boxkeys.h"
#include "pacer.h"
#include "promptqueue.h"
#include "userinput.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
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

// A question's No is what Return and Escape answer: only a click on Yes stops or overwrites
// what its Yes would. The focus starts on No too, as Return goes to the button with the focus.
void answerNoUnlessChosen(QMessageBox* box) {
    if (auto* no = qobject_cast<QPushButton*>(box->button(QMessageBox::No))) {
        box->setDefaultButton(no);
        box->setEscapeButton(no);
        no->setFocus();
    }
}

QStringList& askedWhileHeld() {
    static QStringList asked;
    return asked;
}

// Each dialog is made on the heap and watched: a dialog that its parent took with it while its
// loop ran (which RunningDialog is there to prevent) ends its exec() as cancelled, and is not
// destroyed a second time. Only the user's own key or click opens one: modal, taking the keyboard
// (an input box or file dialog at once, since the user asked for it to be typed into).
PromptAnswer realDialog(const PromptRequest& r) {
    QWidget* parent = prompts::userWindow();
    switch (r.kind) {
    case PromptKind::Message: {
        const QPointer<QMessageBox> box = prompts::newMessageBox(r, parent);
        const std::optional<int> result = prompts::runModalBox(box, [box] {
            if (box) prompts::clickCancelOf(box);
        });
        delete box.data();
        if (!result) return prompts::unshownAnswer(r);
        return {prompts::answerOf(*result), {}};
    }
    case PromptKind::Input: {
        const QPointer<QInputDialog> dialog = new QInputDialog(parent);
        dialog->setWindowTitle(r.title);
        dialog->setLabelText(r.text);
        dialog->setTextEchoMode(QLineEdit::Normal);
        dialog->setTextValue(r.defaultText);
        const std::optional<int> result = prompts::runModalBox(dialog);
        const QString text = dialog ? dialog->textValue() : QString();
        delete dialog.data();
        if (!result) return prompts::unshownAnswer(r);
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
        const std::optional<int> result = prompts::runModalBox(dialog);
        const QStringList chosen = dialog ? dialog->selectedFiles() : QStringList();
        delete dialog.data();
        if (!result) {
            // Accepted as the program ended: counted as cancelled, so that nothing is half
            // written, and said, since the user saw the Save go through.
            if (r.kind == PromptKind::SaveFile && !accepted.isEmpty() && Prompts::closing())
                Prompts::message(notSavedAtEndText(accepted));
            return prompts::unshownAnswer(r);
        }
        if (*result != QDialog::Accepted || chosen.isEmpty()) return {MsgAnswer::Cancel, {}};
        return {MsgAnswer::OK, chosen.first()};
    }
    }
    return {};
}

// A question or dialog nobody asked for now: the act that asked for it was overtaken (the user
// went on elsewhere while it ran). Opened now it would take the keyboard from the typing, or
// stand where its asker could be closed under it: it is not opened, and that is said.
QString notAskedText(const PromptRequest& r) {
    if (r.kind == PromptKind::Message)
        return QStringLiteral("Not asked, as you had gone on elsewhere by then: \"%1\"").arg(r.text);
    return QStringLiteral("\"%1\" not opened, as you had gone on elsewhere by then").arg(r.text);
}

// What a handler that waited to ask says when the user had gone on elsewhere before it could.
QString notCarriedOutText(const QString& what) {
    const QString tail = QStringLiteral(": you went on elsewhere before it could ask you. Click it again.");
    return what.isEmpty() ? QStringLiteral("What you clicked was not carried out") + tail
                          : QStringLiteral("\"%1\" was not carried out").arg(what) + tail;
}

// The caption of what the user clicked or pressed, for the texts that name it.
QString captionOf(const QObject* target) {
    QString text;
    if (const auto* button = qobject_cast<const QAbstractButton*>(target))
        text = button->text();
    else if (const auto* action = qobject_cast<const QAction*>(target))
        text = action->text();
    return text.remove(QLatin1Char('&')).trimmed();
}

// Keeps a message to be said, unless the same is said already: waiting, or standing beside the
// windows unread.
void keep(PromptRequest r) {
    prompts::Queue& q = prompts::queue();
    const auto same = [&](const PromptRequest& w) { return w.text == r.text && w.title == r.title; };
    if (std::any_of(q.waiting.begin(), q.waiting.end(), same) || (q.beside && same(q.besideRequest))) return;
    q.waiting.push_back(std::move(r));
}

// A message the user's own act raised that waits (behind a hold, a pass of events, an open box):
// the user's own messages keep their order.
bool ownMessageWaits() {
    const prompts::Queue& q = prompts::queue();
    return std::any_of(q.waiting.begin(), q.waiting.end(),
                       [](const PromptRequest& w) { return UserInput::actStands(w.act); });
}

// A message the program says by itself waits: for a hold to end, for the modal boxes open to
// close, for the one standing beside to be answered.
bool besideMustWait() {
    const prompts::Queue& q = prompts::queue();
    return q.holds > 0 || prompts::modalBoxOpen() || q.beside;
}

// Whether anything that waits could be shown or run now.
bool mayProgress() {
    const prompts::Queue& q = prompts::queue();
    if (q.closing || q.holds > 0) return false;
    if (!q.waiting.empty() &&
        (UserInput::actStands(q.waiting.front().act) ? !prompts::modalMustWait() : !besideMustWait()))
        return true;
    return !q.askers.empty() && !prompts::modalMustWait();
}

PromptAnswer ask(PromptRequest r) {
    prompts::Queue& q = prompts::queue();
    if (q.closing) {
        // Nothing opens any more: a message is kept for the program's end to say, anything else
        // gets the answer of a box closed unanswered.
        if (r.kind != PromptKind::Message || r.buttons != MsgButtons::OK) return prompts::unshownAnswer(r);
        keep(std::move(r));
        return {MsgAnswer::OK, {}};
    }
    // Whether the user's own key or click asks for it now, or the program does by itself.
    r.act = UserInput::currentAct();
    r.byItself = r.act == 0;
    // A message that only informs and that the program says by itself stands beside the windows,
    // after those said before it. One the user's own act asks for opens at once, unless no modal
    // box may open now or messages of the user's raised before it still wait: it is then said
    // after them, still as the user's own while the user has done nothing elsewhere.
    if (r.kind == PromptKind::Message && r.buttons == MsgButtons::OK &&
        (r.byItself || prompts::modalMustWait() || ownMessageWaits())) {
        keep(std::move(r));
        prompts::scheduleHeldMessages();
        prompts::updateWaitingSaid();
        return {MsgAnswer::OK, {}};
    }
    if (r.byItself) {
        keep(prompts::messageRequest(notAskedText(r), MsgButtons::OK, MsgIcon::Exclamation, programTitle));
        prompts::scheduleHeldMessages();
        return prompts::unshownAnswer(r);
    }
    if (q.holds > 0) {
        // A question cannot wait, since its asker needs the answer now: it is marked so that
        // tests find it.
        r.whileHeld = true;
        if (responder()) askedWhileHeld() << r.text;
    }
    return prompts::showBox(r);
}

// A box open for as long as this lives.
class OpenBox {
  public:
    OpenBox() { ++prompts::queue().open; }
    ~OpenBox() { prompts::boxClosed(); }
    OpenBox(const OpenBox&) = delete;
    OpenBox& operator=(const OpenBox&) = delete;
};

// Runs calls posted by postCall.
class PostedCall : public QObject {
  public:
    static void post(std::function<void()> call) {
        static QPointer<PostedCall> receiver;
        if (!receiver) receiver = new PostedCall(QCoreApplication::instance());
        QCoreApplication::postEvent(receiver, new Event(std::move(call)), Qt::HighEventPriority);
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

// Shows what waits, as far as nothing holds it. A message of an act of the user's that still
// stands (or any, at the user's own moment: usersMoment) is a modal box of the user's, each
// answered before the next, opened only where no modal box may not; one the program says by
// itself stands beside the windows without the keyboard, one at a time, and waits while a hold
// holds, a box or modal window is open, or the one before it still stands. A box shown from here
// may see the program close: what is kept from then on is the program's end's to say.
bool sayWaiting(bool usersMoment) {
    prompts::Queue& q = prompts::queue();
    while (!q.closing && !q.waiting.empty()) {
        const bool own = usersMoment || UserInput::actStands(q.waiting.front().act);
        if (own ? prompts::modalMustWait() : besideMustWait()) break;
        PromptRequest r = std::move(q.waiting.front());
        q.waiting.pop_front();
        // What the caption said of it waiting is over once it shows.
        prompts::updateWaitingSaid();
        r.byItself = !own;
        if (!own && !responder()) {
            prompts::showBesideMessage(std::move(r));
            break;
        }
        const UserInput::ResumedAct resumed(usersMoment ? UserInput::currentAct() : r.act);
        prompts::showBox(r);
    }
    // Those left wait for what holds them to end.
    if (!q.waiting.empty()) prompts::scheduleHeldMessages();
    prompts::updateWaitingSaid();
    return q.waiting.empty();
}
} // namespace

namespace prompts {

Queue& queue() {
    static Queue q;
    return q;
}

bool hasResponder() {
    return responder() != nullptr;
}

bool modalMustWait() {
    const Queue& q = queue();
    return q.holds > 0 || q.open > 0 || inEventPass();
}

void postCall(std::function<void()> call) {
    PostedCall::post(std::move(call));
}

void scheduleHeldMessages() {
    Queue& q = queue();
    if (q.scheduled || !mayProgress()) return;
    if (!QCoreApplication::instance()) return Prompts::showHeldMessages();
    q.scheduled = true;
    postCall([] {
        queue().scheduled = false;
        Prompts::showHeldMessages();
    });
}

void eventPassEnded() {
    scheduleHeldMessages();
}

void boxClosed() {
    Queue& q = queue();
    if (q.open > 0 && --q.open == 0) scheduleHeldMessages();
}

void updateWaitingSaid() {
    Queue& q = queue();
    QString text;
    if (!q.closing && !q.waiting.empty() && modalBoxOpen()) {
        const QString first = q.waiting.front().text.section(QLatin1Char('\n'), 0, 0).trimmed();
        text = q.waiting.size() == 1
                   ? QStringLiteral("a message waits until the open box is closed: %1").arg(first)
                   : QStringLiteral("%1 messages wait until the open box is closed; the first: %2")
                         .arg(q.waiting.size())
                         .arg(first);
    }
    if (text == q.waitingSaid) return;
    q.waitingSaid = text;
    if (q.sayWaiting) q.sayWaiting(text);
}

PromptAnswer answerNow(const PromptRequest& r) {
    PromptAnswer a = responder() ? responder()->answer(r) : realDialog(r);
    if (r.answered) r.answered();
    return a;
}

PromptAnswer showBox(const PromptRequest& r) {
    const OpenBox open;
    return answerNow(r);
}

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

QMessageBox* newMessageBox(const PromptRequest& r, QWidget* parent) {
    auto* box = new QMessageBox(qtIcon(r.icon), r.title, r.text, qtButtons(r.buttons), parent);
    answerNoUnlessChosen(box);
    new BoxKeys(box, r.byItself);
    UserInput::markActsWindow(box, r.byItself ? 0 : UserInput::currentAct());
    return box;
}

QWidget* userWindow() {
    QWidget* active = QApplication::activeWindow();
    const BoxKeys* keys = BoxKeys::of(active);
    return active && !(keys && keys->byItself() && !keys->movedTo()) ? active : BoxKeys::workWindow();
}

PromptRequest messageRequest(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title) {
    PromptRequest r;
    r.kind = PromptKind::Message;
    r.text = text;
    r.title = title;
    r.buttons = buttons;
    r.icon = icon;
    return r;
}

} // namespace prompts

PromptHold::PromptHold() {
    ++prompts::queue().holds;
}

PromptHold::~PromptHold() {
    if (--prompts::queue().holds == 0) prompts::scheduleHeldMessages();
}

bool PromptHold::active() {
    return prompts::queue().holds > 0;
}

bool Prompts::takesKeys(const QWidget* box) {
    const BoxKeys* keys = BoxKeys::of(box);
    return !keys || keys->takesKeysNow();
}

bool Prompts::sayHeldMessages() {
    return sayWaiting(true);
}

void Prompts::showHeldMessages() {
    prompts::Queue& q = prompts::queue();
    if (q.closing) return; // the program's end takes them
    sayWaiting(false);
    if (q.closing || q.askers.empty() || prompts::modalMustWait()) return;
    // A handler that asks runs outside every modal box and pass of events: its question is a box
    // like any other, and a window it opens (the flasher) shows the boxes raised while it is open.
    // The next handler gets a queued call of its own, so it does not wait for that window to
    // close either. What it opens is the user's own as long as the user has done nothing
    // elsewhere since the click that asked for it; else it is not carried out, and said.
    const prompts::Asker a = std::move(q.askers.front());
    q.askers.pop_front();
    prompts::scheduleHeldMessages();
    if (!a.context) return;
    // Its window was closed meanwhile (and waits to be deleted): nothing is left to ask for.
    if (const auto* window = qobject_cast<const QWidget*>(a.context.data());
        window && a.contextShown && !window->isVisible())
        return;
    if (a.act != 0 && !UserInput::actStands(a.act)) {
        keep(prompts::messageRequest(notCarriedOutText(a.originText), MsgButtons::OK, MsgIcon::Exclamation,
                                     programTitle));
        prompts::scheduleHeldMessages();
        return;
    }
    const UserInput::ResumedAct resumed(a.act);
    a.ask();
}

bool Prompts::askWhenNotHeld(QObject* context, std::function<void()> ask) {
    prompts::Queue& q = prompts::queue();
    if (!prompts::modalMustWait()) return false;
    const UserInput::Act act = UserInput::currentAct();
    QObject* origin = act != 0 ? UserInput::actTarget() : nullptr;
    // Clicked again while it waits: it asks once, as the latest click's.
    const auto same = std::find_if(q.askers.begin(), q.askers.end(), [&](const prompts::Asker& a) {
        return origin && a.context == context && a.origin == origin;
    });
    if (same != q.askers.end()) {
        same->act = act;
        return true;
    }
    const auto* window = qobject_cast<const QWidget*>(context);
    q.askers.push_back({QPointer<QObject>(context), QPointer<QObject>(origin), captionOf(origin), act,
                        std::move(ask), window && window->isVisible()});
    prompts::scheduleHeldMessages();
    return true;
}

QStringList Prompts::takeAskedWhileHeld() {
    return std::exchange(askedWhileHeld(), QStringList());
}

int Prompts::heldMessages() {
    return static_cast<int>(prompts::queue().waiting.size());
}

bool Prompts::showIsQueued() {
    return prompts::queue().scheduled;
}

void Prompts::resetHeld() {
    prompts::takeBackBesideMessage(false);
    prompts::Queue& q = prompts::queue();
    auto say = std::move(q.sayWaiting);
    q = prompts::Queue{};
    q.sayWaiting = std::move(say);
    UserInput::reset();
}

void Prompts::setWaitingSaid(std::function<void(const QString&)> say) {
    prompts::Queue& q = prompts::queue();
    q.sayWaiting = std::move(say);
    q.waitingSaid.clear();
}

void Prompts::beginClosing() {
    prompts::queue().closing = true;
    // What stands beside the windows unanswered is the program's end's to say, with what waits.
    prompts::takeBackBesideMessage(false);
    prompts::updateWaitingSaid();
}

bool Prompts::closing() {
    return prompts::queue().closing;
}

void Prompts::endClosing() {
    prompts::queue().closing = false;
    prompts::scheduleHeldMessages();
}

std::vector<PromptRequest> Prompts::takeHeldMessages() {
    std::deque<PromptRequest> waiting = std::exchange(prompts::queue().waiting, {});
    prompts::updateWaitingSaid();
    return {std::make_move_iterator(waiting.begin()), std::make_move_iterator(waiting.end())};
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
    return ask(prompts::messageRequest(text, buttons, icon, title)).button;
}

void Prompts::messageThen(const QString& text, MsgIcon icon, QObject* context,
                          std::function<void()> answered) {
    PromptRequest r = prompts::messageRequest(text, MsgButtons::OK, icon, programTitle);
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
