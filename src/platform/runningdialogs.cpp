// The dialogs whose modal loop runs, and the popups and boxes of the toolkit: what a shut-down
// closes, innermost first, before it deletes any window.
#include "promptqueue.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QThread>
#include <algorithm>
#include <vector>

namespace {
std::vector<RunningDialog*>& runningDialogs() {
    static std::vector<RunningDialog*> running;
    return running;
}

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
            prompts::clickCancelOf(box);
        else if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
}
} // namespace

namespace {
// The window property of a dialog that is a box of the prompts (not a window the user works in).
constexpr const char* promptBoxProperty = "velkoraPromptBox";
} // namespace

namespace prompts {
bool modalBoxOpen() {
    if (queue().open > 0) return true;
    if (std::any_of(runningDialogs().begin(), runningDialogs().end(), [](const RunningDialog* d) {
            return d->dialog() && d->dialog()->property(promptBoxProperty).toBool();
        }))
        return true;
    // The toolkit's own modal boxes (a file dialog's question) and windows run outside ours.
    QWidget* modal = QApplication::activeModalWidget();
    return modal && !isRunningDialog(modal);
}

QWidget* modalWindow() {
    if (modalBoxOpen()) return nullptr;
    for (auto it = runningDialogs().rbegin(); it != runningDialogs().rend(); ++it)
        if ((*it)->dialog() && (*it)->dialog()->isVisible()) return (*it)->dialog();
    return nullptr;
}

std::optional<int> runModalBox(QDialog* dialog, std::function<void()> closeForShutDown) {
    dialog->setProperty(promptBoxProperty, true);
    return Prompts::runModal(dialog, std::move(closeForShutDown));
}
} // namespace prompts

RunningDialog::RunningDialog(QDialog* dialog, std::function<void()> cancel)
    : dialog_(dialog), cancel_(std::move(cancel)) {
    runningDialogs().push_back(this);
    // A message standing beside the windows steps aside: it waits for a box, and comes back as a
    // window's own beside a window.
    prompts::modalOpens();
}

QDialog* RunningDialog::dialog() const {
    return dialog_;
}

RunningDialog::~RunningDialog() {
    std::vector<RunningDialog*>& running = runningDialogs();
    running.erase(std::remove(running.begin(), running.end(), this), running.end());
    // A message standing beside this window as its own, unanswered, would go with it: it stands
    // beside the windows again instead.
    if (QWidget* beside = prompts::queue().beside; beside && dialog_ && beside->parentWidget() == dialog_)
        prompts::takeBackBesideMessage(true);
    // What waited beside for this window to close is shown now.
    prompts::scheduleHeldMessages();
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
    // The keys and clicks that go into it are part of the act that opened it.
    UserInput::markActsWindow(dialog, UserInput::currentAct());
    int result = 0;
    {
        const RunningDialog running(dialog, std::move(closeForShutDown));
        result = dialog->exec();
    }
    if (!alive || Prompts::closing()) return std::nullopt;
    return result;
}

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
