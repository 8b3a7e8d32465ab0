#pragma once
// Message boxes, input boxes and file dialogs. Production shows Qt dialogs; tests install a
// scripted responder that records every prompt and answers it, so no test blocks on a modal window.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

enum class MsgButtons { OK, OKCancel, YesNo, YesNoCancel, RetryCancel };
enum class MsgIcon { None, Information, Question, Exclamation, Critical };
enum class MsgAnswer { OK, Cancel, Yes, No, Retry };

enum class PromptKind { Message, Input, OpenFile, SaveFile };

struct PromptRequest {
    PromptKind kind = PromptKind::Message;
    QString text;  // message or input prompt; dialog title for file dialogs
    QString title; // window title of message and input boxes
    MsgButtons buttons = MsgButtons::OK;
    MsgIcon icon = MsgIcon::None;
    QString defaultText; // input box default; file dialogs: initial folder or file
    QString filter;      // file dialogs: "Text files (*.txt)|*.txt|All files (*.*)|*.*" style or Qt style
    // Asked while a PromptHold held: a box that waited on the user in the middle of a received
    // frame's handling or a transfer (set by Prompts; tests assert that none is).
    bool whileHeld = false;
    // The act of the user's that asked for it (a key or click, and what it started), or 0 when
    // the program asks by itself (set by Prompts). A box kept to be shown later is the user's own
    // for as long as the user has done nothing elsewhere since.
    qint64 act = 0;
    // Shown as the program's doing, not as the user's own key or click asked for it (a timer, a
    // received frame, a queued call, the end of a run the user started and then acted elsewhere
    // during): a message shows beside the windows without taking the keyboard (set by Prompts).
    bool byItself = false;
    // Run once the user has closed the message's box (messageThen); not run when the box was never
    // shown (the program's end took it).
    std::function<void()> answered;
};

struct PromptAnswer {
    MsgAnswer button = MsgAnswer::OK;
    QString text; // input box text or chosen file; empty means cancelled
};

class QDialog;
class QFileDialog;
class QObject;
class QWidget;

class PromptResponder {
  public:
    virtual ~PromptResponder() = default;
    virtual PromptAnswer answer(const PromptRequest& request) = 0;
};

// The program's title, on every message box.
inline const QString programTitle = QStringLiteral("Velkora Tuner");

// What the program's end says of a Save dialog the user accepted (Return, or Yes to replacing
// the file) as the program ended: the answer came too late to be acted on, and nothing of the
// file was written.
inline QString notSavedAtEndText(const QString& file) {
    return file + QStringLiteral(" not saved: the program ended");
}

class Prompts {
  public:
    // A question with Yes and No (the program asks none other) answers No to Return and Escape:
    // its Yes stops or overwrites something, and only an explicit Yes may do that.
    // A box the user's own key or click opens takes the keyboard, but no key that was down when it
    // showed nor one typed before the keyboard has paused for keylessMs since it showed (each key
    // in that moment, an auto-repeat too, starts it again), timed by the keys' own stamps: a key
    // typed before the user could have seen the box (a Return meant for a map cell, typed on
    // without looking, or a key held down) answers nothing. What the user's own act asked for
    // stays the user's own however late it opens (held by a frame's handling, a transfer, the
    // user's answer to its own question), until the user does something elsewhere.
    // A message the program says by itself (PromptRequest::byItself) shows beside the windows, not
    // over the window the user works in, without the keyboard, blocking none of them, and takes
    // keys only once the user has moved to it (clicked it after its first moment): the keys typed
    // meanwhile go on to where the user types. It waits while a modal box or dialog runs
    // (setWaitingSaid tells the caption); while a modal window runs (the flasher) it stands beside
    // that window as its own. A question or dialog nobody asked for now (its act was
    // overtaken) is not opened: it gets the answer of a box closed unanswered, and that is said.
    static constexpr int keylessMs = 500;
    static MsgAnswer message(const QString& text, MsgButtons buttons = MsgButtons::OK,
                             MsgIcon icon = MsgIcon::None, const QString& title = programTitle);
    // Says text with an OK button as message() does, and runs `answered` once the user has closed its
    // box, unless context is gone by then: what the message says stands elsewhere (a notice) until
    // the user has read it.
    static void messageThen(const QString& text, MsgIcon icon, QObject* context,
                            std::function<void()> answered);
    // Empty text when cancelled, as an input box answers.
    static QString input(const QString& prompt, const QString& title = programTitle,
                         const QString& defaultText = QString());
    // The chosen path, or empty when cancelled. filter is a Qt name filter ("Text (*.txt);;All (*)").
    static QString openFile(const QString& title, const QString& filter, const QString& initial = QString());
    static QString saveFile(const QString& title, const QString& filter, const QString& initial = QString());
    // Whether a key pressed now would reach the box (keylessMs; a box the program opened by itself
    // that the user has not moved to takes none).
    static bool takesKeys(const QWidget* box);
    // The message the program said by itself that stands beside the windows unanswered, if any.
    static QWidget* besideBox();

    // A question that must not wait for its answer, as one asked while a transfer runs: the box
    // opens without a modal loop of its own (the transfer goes on under it) and `then` gets the
    // answer once the user gives it, unless context is gone by then (the question goes with it).
    // Returns the question, for withdraw(). Once the program closes, `then` gets the No or Cancel
    // at once (queued).
    // stillAsked, when given, says whether what the question asks about still holds (a write or
    // a programming that still runs): it is looked at every few milliseconds from the event loop,
    // and before an answer is taken. Once it no longer holds, the question is taken back
    // unanswered, `then` never runs, and `withdrawn` runs instead (from an event of its own, never
    // inside the asker's call that ended what it asked about, nor inside the box's own click): the
    // asker goes on as it wishes. An answer given once it no longer holds counts as taken back.
    // It opens at once: asked at the user's own close it takes the keyboard after its keyless
    // moment; asked by the program by itself it stands beside the windows without the keyboard
    // (it has no loop of its own, so nothing runs on under it).
    static QPointer<QObject> askWithoutWaiting(const QString& text, MsgButtons buttons, MsgIcon icon,
                                               QObject* context, std::function<void(MsgAnswer)> then,
                                               std::function<bool()> stillAsked = {},
                                               std::function<void()> withdrawn = {});
    // Takes back a question askWithoutWaiting asked and that was not answered yet (what it asked
    // about is over): its box closes, and neither its `then` nor its `withdrawn` runs. The
    // question is deleted later, so a scripted answer still on its way finds it taken back.
    // Nothing when it is gone.
    static void withdraw(QObject* question);

    // A handler that must ask the user (a question, a file dialog, a modal window) run where no
    // modal box may open: while a PromptHold holds or a box is open, or inside a loop's pass of
    // events (a click taken in a received frame's handling, a transfer's pump, or between the
    // transfers of a command): its box would stall what runs until the user answered. Returns
    // true and runs `ask` once none of that holds and the event that held it has returned (after
    // the messages held back), unless context is gone by then; false when nothing holds: the
    // caller asks now. Run so, it is still the user's own act that asked, unless the user did
    // something elsewhere meanwhile: then it is not run, and that is said. A second click on the
    // same button while it waits asks nothing more.
    static bool askWhenNotHeld(QObject* context, std::function<void()> ask);

    // Shows the messages held back, in order: the user's own as modal boxes where one may open,
    // those said by the program by itself each beside the windows without the keyboard, the next
    // once the user has answered it; then runs the first handler askWhenNotHeld kept, outside
    // every modal box and pass of events (the next one in a queued call of its own). A queued call
    // does this when the last hold has ended, the last box or modal window has closed, a loop's
    // pass of events has ended or the message beside the windows was answered.
    static void showHeldMessages();
    // Shows now the messages that wait, in the order they were raised, each answered before the
    // next, and returns once they are: for a caller that must not go on before the user has read
    // them (the main window taking its port back after the flasher). Runs no handler that
    // askWhenNotHeld kept. It is called at the user's own moment (the flasher the user closed),
    // so each is a modal box, which still takes no key before the keyboard has paused. False,
    // showing nothing, while a hold holds, a modal box is open or the program closes: they stay
    // held, and are shown once that is over.
    static bool sayHeldMessages();
    // How many messages wait to be shown.
    static int heldMessages();
    // True while that queued call is on its way (tests run events until it has run).
    static bool showIsQueued();
    // The texts of the prompts (questions, input boxes, file dialogs) a scripted responder was
    // asked while a hold held (PromptRequest::whileHeld) since the last call: tests take them to
    // assert that no box waits on the user in the middle of a frame's handling or a transfer.
    static QStringList takeAskedWhileHeld();
    // Start-up state (tests): nothing held back, no hold, not closing, no key typed.
    static void resetHeld();

    // Runs a dialog's modal loop (exec), registered as a RunningDialog for as long as it runs.
    // closeForShutDown is how a shut-down closes it (none: as its Cancel, reject()). The
    // dialog's result, or nothing when it was destroyed meanwhile or the program began closing
    // while it ran (whatever it was left with then was not the user's answer, or came as the
    // program ended: a Save dialog accepted then says that its file was not saved).
    static std::optional<int> runModal(QDialog* dialog, std::function<void()> closeForShutDown = {});

    // How many real dialogs run their modal loop now (RunningDialog).
    static int openDialogs();
    // True while a loop runs that a window deleted now could be inside of: a real dialog's
    // (RunningDialog), a popup's (a context menu's own loop, the toolkit's, as a scrollbar's or
    // a file dialog's file list's), or any event loop entered inside the outermost one (the
    // program's own). A shut-down deletes windows only once this is false.
    static bool loopsOpen();
    // Closes every modal window and popup open, innermost first: first the popups (a context
    // menu: its loop returns with nothing chosen); then the toolkit's own boxes that no
    // RunningDialog knows (the "File not found" box or the replace question of a file dialog),
    // with their Cancel or No; then every real dialog whose modal loop runs, as its shut-down
    // closes it (as its Cancel, or No, or its only button would: its asker gets that answer).
    // The loops return once the event that called this has returned.
    static void closeOpenDialogs();

    // The program is closing: from now on no box or dialog opens, whoever asks, since nobody may
    // be there to answer it (the program ended by a signal) and a box's modal loop would run
    // under the shut-down. A message is kept as a held one is (takeHeldMessages), a question
    // gets its No or Cancel at once, an input box or file dialog is cancelled.
    static void beginClosing();
    static bool closing();
    // Boxes open again (the program's end says what is left; a new main window).
    static void endClosing();
    // The messages held back and not shown yet, in the order they were raised; they are
    // forgotten here, so the caller says them (the program's end).
    static std::vector<PromptRequest> takeHeldMessages();

    // Tells say what waits behind a modal box or dialog (a message the program said by itself,
    // which stands beside the windows only once no modal box runs), so that the caption says it
    // meanwhile; an empty text once nothing does.
    static void setWaitingSaid(std::function<void(const QString&)> say);

    // Installs a responder (nullptr: back to real dialogs). Not owned.
    static void setResponder(PromptResponder* responder);
};

// While a received frame is handled or a transfer runs, no box may open: its modal loop would
// take the next frames (and open the next box inside itself, one more with every record), or
// stall the transfer until the user answers. A PromptHold marks such a stretch. A message with
// only an OK button asked for meanwhile is kept (a text already waiting is not kept twice) and
// shown once the last hold has ended and the event that held it has returned (a queued call).
// One asked for while another box is open waits for that box to close the same way.
class PromptHold {
  public:
    PromptHold();
    ~PromptHold();
    PromptHold(const PromptHold&) = delete;
    PromptHold& operator=(const PromptHold&) = delete;
    // True while any hold lives.
    static bool active();
};

// Marks a real dialog whose modal loop (exec) runs while this lives. A window deleted while
// such a loop runs would destroy a dialog it parents in the middle of its exec(): a shut-down
// that finds dialogs open closes them (Prompts::closeOpenDialogs) and deletes windows only once
// Prompts::openDialogs() is 0 again.
class RunningDialog {
  public:
    // cancel closes the dialog as its Cancel button does; none: reject().
    explicit RunningDialog(QDialog* dialog, std::function<void()> cancel = {});
    ~RunningDialog();
    RunningDialog(const RunningDialog&) = delete;
    RunningDialog& operator=(const RunningDialog&) = delete;

    QDialog* dialog() const;

  private:
    friend class Prompts;
    QPointer<QDialog> dialog_;
    std::function<void()> cancel_;
};

// The real dialog an open-file or save-file request shows (Qt's own dialog, so name filters
// match without regard to case; a save asks before it replaces an existing file).
std::unique_ptr<QFileDialog> makeFileDialog(const PromptRequest& request, QWidget* parent = nullptr);

// Records every prompt and answers from a queue; when the queue is empty, message boxes get
// their first button (OK / Yes / Retry), input boxes their default text and file dialogs "cancel".
class ScriptedPrompts : public PromptResponder {
  public:
    ScriptedPrompts() { Prompts::setResponder(this); }
    ~ScriptedPrompts() override { Prompts::setResponder(nullptr); }
    ScriptedPrompts(const ScriptedPrompts&) = delete;
    ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;

    void push(PromptAnswer answer) { queue.push_back(std::move(answer)); }
    void pushButton(MsgAnswer b) { push({b, {}}); }
    void pushText(const QString& t) { push({MsgAnswer::OK, t}); }

    PromptAnswer answer(const PromptRequest& request) override;
    // The texts of the message boxes seen since the last call; every prompt seen is forgotten.
    QStringList takeMessages();

    // The prompts seen, in order: a plain record, so looking at it shows nothing. A message held
    // back is in it only once the event loop has shown it.
    std::vector<PromptRequest> seen;
    std::deque<PromptAnswer> queue;
};
