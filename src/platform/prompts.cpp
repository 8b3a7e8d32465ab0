#include "prompts.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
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

PromptAnswer realDialog(const PromptRequest& r) {
    QWidget* parent = QApplication::activeWindow();
    switch (r.kind) {
    case PromptKind::Message: {
        QMessageBox box(qtIcon(r.icon), r.title, r.text, qtButtons(r.buttons), parent);
        return {answerOf(box.exec()), {}};
    }
    case PromptKind::Input: {
        bool ok = false;
        QString t = QInputDialog::getText(parent, r.title, r.text, QLineEdit::Normal, r.defaultText, &ok);
        return ok ? PromptAnswer{MsgAnswer::OK, t} : PromptAnswer{MsgAnswer::Cancel, {}};
    }
    case PromptKind::OpenFile:
    case PromptKind::SaveFile: {
        const std::unique_ptr<QFileDialog> dlg = makeFileDialog(r, parent);
        if (dlg->exec() != QDialog::Accepted || dlg->selectedFiles().isEmpty())
            return {MsgAnswer::Cancel, {}};
        return {MsgAnswer::OK, dlg->selectedFiles().first()};
    }
    }
    return {};
}

struct HeldMessages {
    int holds = 0;
    // Boxes open, held ones and those shown at once alike: a held one waits until none is, so
    // that one box is open at a time and none opens inside another.
    int open = 0;
    bool scheduled = false; // a queued call to show them is on its way
    std::deque<PromptRequest> waiting;
    struct Asker {
        QPointer<QObject> context;
        std::function<void()> ask;
    };
    std::deque<Asker> askers; // askWhenNotHeld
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
    return responder() ? responder()->answer(r) : realDialog(r);
}

void scheduleHeldMessages() {
    HeldMessages& h = held();
    if (h.scheduled || (h.waiting.empty() && h.askers.empty()) || h.holds > 0 || h.open > 0) return;
    if (!QCoreApplication::instance()) return Prompts::showHeldMessages();
    h.scheduled = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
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
    // A message that only informs waits until nothing holds it and no other box is open, and one
    // asked for while such messages still wait to be shown comes after them, in the order they
    // were raised.
    if (r.kind == PromptKind::Message && r.buttons == MsgButtons::OK &&
        (h.holds > 0 || h.open > 0 || !h.waiting.empty())) {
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

void Prompts::showHeldMessages() {
    HeldMessages& h = held();
    // One box at a time, none in the middle of a hold: what waits is shown once the box open now
    // has closed, or the hold has ended.
    while (h.holds == 0 && h.open == 0 && !h.waiting.empty()) {
        const PromptRequest r = std::move(h.waiting.front());
        h.waiting.pop_front();
        ++h.open;
        answerNow(r);
        --h.open;
    }
    if (h.holds > 0 || h.open > 0 || h.askers.empty()) return;
    // A handler that asks runs outside every box: its question is a box like any other, and a
    // window it opens (the flasher) shows the boxes raised while it is open. The next handler
    // gets a queued call of its own, so it does not wait for that window to close either.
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

bool Prompts::showQueued() {
    return held().scheduled;
}

void Prompts::resetHeld() {
    held() = HeldMessages{};
}

void Prompts::askWithoutWaiting(const QString& text, MsgButtons buttons, MsgIcon icon, QObject* context,
                                std::function<void(MsgAnswer)> then) {
    PromptRequest r;
    r.kind = PromptKind::Message;
    r.text = text;
    r.title = programTitle;
    r.buttons = buttons;
    r.icon = icon;
    const QPointer<QObject> alive(context);
    if (responder()) {
        // A scripted answer comes as a user's would: in a later pass of events.
        QTimer::singleShot(0, QCoreApplication::instance(), [r, alive, then = std::move(then)] {
            const MsgAnswer a = showBox(r).button;
            if (alive) then(a);
        });
        return;
    }
    auto* box =
        new QMessageBox(qtIcon(icon), r.title, text, qtButtons(buttons), QApplication::activeWindow());
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Open until it is gone: no held box opens over it meanwhile.
    ++held().open;
    QObject::connect(box, &QObject::destroyed, [] { boxClosed(); });
    QObject::connect(box, &QMessageBox::finished, box, [box, alive, then = std::move(then)](int result) {
        QAbstractButton* clicked = box->clickedButton();
        if (alive) then(answerOf(clicked ? static_cast<int>(box->standardButton(clicked)) : result));
    });
    box->open();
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
