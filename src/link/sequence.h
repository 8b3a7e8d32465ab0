#pragma once
// One transfer at a time: read-alls, write-alls, map transfers and uploads are loops that sleep
// and let events run, so a click during one could start another whose requests and answers
// would interleave with it. A sequence runs under a SequenceRun; while one holds, no other
// starts and the buttons that start sequences are disabled.
#include "platform/prompts.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class QTabBar;

// The text a refused sequence shows.
inline const QString sequenceBusyText = QStringLiteral("Another transfer is running");

class SequenceRun {
  public:
    // What a run does to the ECU. One that writes and is stopped part-way leaves the ECU with
    // part of what it was to get (and without the restart that was to follow), so closing the
    // program during it asks first.
    enum class Kind { reads, writes };

    // Takes the program's one sequence slot when it is free.
    explicit SequenceRun(Kind kind = Kind::reads);
    // Frees the slot (when this run holds it) and gives the buttons back their earlier state.
    ~SequenceRun();
    SequenceRun(const SequenceRun&) = delete;
    SequenceRun& operator=(const SequenceRun&) = delete;

    // False when another sequence was running: the caller must not start.
    bool started() const { return held_; }
    explicit operator bool() const { return held_; }

    // True while any sequence runs.
    static bool running();
    // True while a sequence that writes to the ECU runs.
    static bool writing();

  private:
    bool held_ = false;
    std::optional<PromptHold> hold_;
};

// ---- Stopping a running transfer ---------------------------------------------------------------
// A transfer stops as soon as its line is gone: the main window's port was lost, or the user
// pressed "Disconnect" during it (that button stays pressable: it is how a long transfer is
// stopped). The main window reports both through stopTransfer. Every loop of a transfer asks
// transferStopped() after each request, sleep and event pump; once it holds the loop sends and
// queues nothing more, shows no "DONE" text, leaves the main window's caption as the stop left
// it ("Connection lost", transferStoppedByDisconnectText or transferStoppedByProgramEndText), may
// say in its own window where it stopped (transferStoppedText() gives why), and returns a result
// other than its success. The program's end stops a transfer as "Disconnect" does.
enum class TransferStop { none, lineLost, disconnect, programEnd };

// Why the running transfer stopped, in the captions.
inline const QString connectionLostText = QStringLiteral("Connection lost");
inline const QString transferStoppedByDisconnectText = QStringLiteral("Transfer stopped by Disconnect");
inline const QString transferStoppedByProgramEndText = QStringLiteral("Transfer stopped as the program ends");

// Records why the running transfer must stop; nothing while no SequenceRun holds, and the first
// reason stays until the run ends. A Disconnect or the program's end also puts its text in the
// main window's caption (a lost line's caption is the main window's own).
void stopTransfer(TransferStop why);
// True once the transfer must stop: a stop was reported while its SequenceRun holds, or the
// main window's port is not open (also when it closed itself and the main window has not been
// told yet).
bool transferStopped();
// Why: transferStoppedByDisconnectText after a Disconnect, transferStoppedByProgramEndText at the
// program's end, else connectionLostText. Ask while the transfer's SequenceRun still holds: the
// reason is forgotten when it ends.
QString transferStoppedText();
// "Transfer stopped at <where>: <why>" ("Transfer stopped: <why>" when where is empty), for a
// transfer's own window.
QString transferStoppedAtText(const QString& where);
// A caption that says how a transfer stopped is about the connection it ran on: once the user
// connects again and everything works, it would tell of a fault that is over. Windows put such a
// caption through showTransferStop (or note one they put themselves), and name their own caption
// (setOwnCaption); a new connection (connectionMade) gives each window whose caption still says
// how the last connection's transfer stopped its own caption back. A caption put since, which
// says something else, stays.
void setOwnCaption(QWidget* window, const QString& caption);
// Puts text in window's caption: text says how the running transfer stopped (it ends with
// transferStoppedText()).
void showTransferStop(QWidget* window, const QString& text);
// Notes that window's caption, put by the window itself, now ends with transferStoppedText().
void noteTransferStopShown(QWidget* window);
// A new connection is made ("Connect"): the stops of the last one are over.
void connectionMade();
// A map write the ECU acknowledged only in part: not stored.
QString unconfirmedCellsText(int confirmed, int sent);
// What the ECU is known to have of a map whose write stopped part-way: "ECU confirmed 287 of 1024
// cells", and "; 1 more sent, not confirmed" for cells that went without an acknowledgement
// (one on its way when the line went is lost with it), each counted once however often it went:
// the ECU holds at least the first count and at most both together.
QString cellsConfirmedText(int confirmed, int cells, int unconfirmed);
// Lets pending events run once in the middle of a transfer run by owner (its window or editor).
// True while owner still exists and the transfer goes on (not transferStopped).
bool pumpTransfer(QObject* owner);
// The same for a transfer whose own window says why it stopped: when it was stopped, window's
// caption then gives transferStoppedText().
bool pumpTransferOrSayWhy(QWidget* window);

// A button (or any control) that starts a sequence: disabled while one runs. Forgotten by
// itself when it is destroyed.
void registerSequenceStarter(QWidget* control);
void unregisterSequenceStarter(QWidget* control);

// Start-up state (tests): nothing running, no registered controls, no stop captions noted.
void resetSequences();

// ---- Page descriptions ----------------------------------------------------------------------
// A window that reads and writes EEPROM parameters declares them once as a table, and per
// button the ordered steps that button runs; the runner below runs such step lists, also
// several pages' lists joined into one (read-all, write-all).

// The index of a control that is not an element of a control array.
inline constexpr int outsideArray = -1;

// One parameter of a page as its table gives it: where it lives, how it is read and written,
// the control that shows it (by name and index) and that control's scale tag ("" unscaled).
struct PageParameter {
    int16_t offset = 0;
    int16_t readType = 0;
    int16_t writeType = 0;
    const char* control = "";
    int index = outsideArray;
    const char* tag = "";
};

// A parameter bound to its control.
struct BoundParameter {
    int16_t offset = 0;
    int16_t readType = 0;
    int16_t writeType = 0;
    QPointer<QWidget> control;
};

enum class StepKind {
    Read,    // readParam of parameter `value` (which sleeps 5 ms after it)
    Write,   // the write of parameter `value`
    Sleep,   // sleep `value` ms
    Pump,    // let pending events run once
    Group,   // reqApplyGroup with code `value` when a write of the group went out
    Restart, // reqApplyGroup with code `value`, once after the run's last step, when a write of
             // its group went out (the restart of the device)
    Caption, // `text` and the time of day on the page's window (in a PageStep only)
    Answers, // the bounded wait for the answers to the run's reads, then its caption
             // (Sequence::readsAnswered; in a PageStep: readsDoneStep)
    Written, // the caption of how many of the run's writes went out (Sequence::writesDone)
};

// One step of a button's list as a page's table writes it.
struct PageStep {
    StepKind kind = StepKind::Pump;
    int value = 0;
    const char* text = nullptr; // Caption
};
constexpr PageStep readStep(int parameter) {
    return {StepKind::Read, parameter};
}
constexpr PageStep writeStep(int parameter) {
    return {StepKind::Write, parameter};
}
constexpr PageStep sleepStep(int ms) {
    return {StepKind::Sleep, ms};
}
constexpr PageStep pumpStep() {
    return {StepKind::Pump, 0};
}
constexpr PageStep groupStep(int code) {
    return {StepKind::Group, code};
}
constexpr PageStep restartStep(int code) {
    return {StepKind::Restart, code};
}
// A progress or "DONE. " caption in the middle of a button's list.
constexpr PageStep captionStep(const char* text) {
    return {StepKind::Caption, 0, text};
}
// The end of a list of reads: text when every value arrived, else how many did not
// (Sequence::readsAnswered with readsNotArrivedText).
constexpr PageStep readsDoneStep(const char* text) {
    return {StepKind::Answers, 0, text};
}

// The caption of a run of reads whose values did not all arrive (%1: how many), followed by the
// time of day.
inline const QString readsNotArrivedText =
    QStringLiteral("Parameters read, but %1 value(s) did not arrive. ");

// How many of a run's parameter writes went out, of all the run holds.
struct WritesSent {
    int sent = 0;
    int of = 0;
    bool all() const { return sent == of; }
};
// How many went out: "Parameters written: 12 of 57".
QString writesSentText(const WritesSent& writes);
// The same where nothing shows that the ECU got them: it acknowledges no parameter write, so
// only a later acknowledgement (of a map cell sent after them) proves that they arrived.
// "Parameters sent: 838 of 838, none confirmed (the ECU acknowledges no parameter write)"; with
// lineLost, "sent: up to 101 of 838": the last ones handed to the port may never have left it.
QString writesUnconfirmedText(const WritesSent& writes, bool lineLost);
// The caption of a run of writes that ended with some not sent (skipped): writesSentText and
// ". ", followed by the time of day.
QString writesNotAllText(const WritesSent& writes);

// Where a caption step writes: the main window's caption (the status line), or a window's
// title or a button's text.
struct CaptionStep {
    QString text;
    bool withTime = false;    // followed by timeOfDayText()
    QPointer<QWidget> target; // null: the main window's caption
    // The step was given no target. One whose target is gone by the time the run reaches it
    // shows nothing: its text was about that window, not about the whole program.
    bool onMainWindow = true;
};

// One step of a runnable sequence.
struct SequenceStep {
    StepKind kind = StepKind::Pump;
    BoundParameter parameter; // Read, Write
    int value = 0;            // Sleep: ms; Group, Restart: code
    bool isCaption = false;
    CaptionStep caption;
    // A message box with caption.text and this icon, shown when the run reaches it.
    bool isMessage = false;
    MsgIcon messageIcon = MsgIcon::None;
    // The button list the step belongs to: a group code counts the writes of its own list.
    int operation = 0;
    // Answers: the caption instead of caption.text when values did not arrive (%1: how many).
    QString notArrivedText;
};

class Sequence {
  public:
    // Appends one button's list over the page's bound parameters, as a new operation. Its
    // caption steps go to captionTarget, followed by the time.
    void append(std::span<const BoundParameter> parameters, std::span<const PageStep> steps,
                QWidget* captionTarget = nullptr);
    // Appends steps to the last list (a new one when there is none): a group code at its end
    // counts their writes too. Lets a page put caption steps between the steps of one list.
    void extend(std::span<const BoundParameter> parameters, std::span<const PageStep> steps,
                QWidget* captionTarget = nullptr);
    // Appends a caption step.
    void caption(const QString& text, QWidget* target = nullptr, bool withTime = false);
    // Appends a message box (OK button) shown when the run reaches it.
    void message(const QString& text, MsgIcon icon = MsgIcon::None);
    // Appends the end of a run of reads, which do not wait for their answers: a bounded wait
    // (awaitAnswers, readAnswersWaitMs) until no read of the run waits for its answer any more,
    // then `done` on target followed by the time, or, when controls the run read still wait for
    // their value (painted waitingColor) or were destroyed during the run (their window
    // unloaded), notArrived with %1 their number, followed by the time.
    // Only a run's last such step waits and counts (all the reads of the run before it); one
    // that more reads follow shows `done` at once, as a progress caption. An empty `done` shows
    // nothing when every value arrived.
    void readsAnswered(const QString& done, const QString& notArrived, QWidget* target);
    // Appends the end of a run of writes: `done` on target followed by the time when every
    // write of the run went out, else writesNotAllText with the time.
    void writesDone(const QString& done, QWidget* target);
    // Appends readsAnswered with no `done` text when reads are not followed by such a step yet:
    // a run of reads never ends without saying whether their values arrived.
    void endWithReadsAnswered(const QString& notArrived, QWidget* target);
    // Appends another sequence, its lists staying lists of their own.
    void append(const Sequence& other);
    // Counts writes that the page holds but leaves out of this run (a list it refuses as a
    // whole): they are none of the run's steps, yet of the writes it was asked for
    // (WritesSent::of), so that a count of what went out is over all that the pages hold.
    void leaveOut(int writes) { leftOut_ += writes; }
    int leftOut() const { return leftOut_; }

    const std::vector<SequenceStep>& steps() const { return steps_; }

  private:
    std::vector<SequenceStep> steps_;
    int operations_ = 0;
    int leftOut_ = 0;
};

// Finds the controls a page's table names among the widgets inside the page (by objectName and
// "index" property), gives each its scale tag and tracks the user's edits of it. Raises
// error 9 for a control the page lacks, error 10 for a table naming one control twice or one
// offset twice.
std::vector<BoundParameter> bindParameters(QWidget* page, std::span<const PageParameter> table);

// "txtGen(0)", or "ComboSerial2Mode" outside an array: how messages name a control.
QString controlDisplayName(const QWidget* control);

// What the user knows a binding window by in messages: its caption (a page shown under a tab
// carries the tab's caption as its title), or its name when it has none.
QString bindingWindowCaption(const QWidget* window);
// What the user knows a control by in messages, from the captions around it on the screen: the
// caption of the tab it is shown under (showsUnderTab) and the title of the frame holding it,
// the outer of the two first, the captions left of it on its row (up to the nearest other
// control between them) and the caption heading its column, joined by " / "; a check box's own
// text counts as the caption of its row. A control without any is named by controlDisplayName.
QString controlCaption(const QWidget* control);
// Marks frame as the one of a page's frames shown while tab `tab` of strip (a tab strip of the
// same page) is selected, so that messages name the controls in it by that tab's caption too;
// a frame beyond the strip's tabs, never shown, is named "no tab, block n" (n = tab + 1).
void showsUnderTab(QWidget* frame, const QTabBar* strip, int tab);

// Holds back the restart codes of the runs made during its lifetime: such a run leaves its
// codes here instead of sending them after its last step, so that whoever writes more after it
// ("Save All" writes the maps after the parameters) can restart the device once, at the very
// end. A run its line stopped leaves the codes it had collected too (pending() tells that the
// ECU holds writes that wait for a restart), for nobody to send. send() sends each code held
// once; codes never sent are dropped with the holder.
class DeferredRestarts {
  public:
    DeferredRestarts();
    ~DeferredRestarts();
    DeferredRestarts(const DeferredRestarts&) = delete;
    DeferredRestarts& operator=(const DeferredRestarts&) = delete;

    void send();
    // True while a code is held that was not sent yet.
    bool pending() const { return !codes_.empty(); }
    // Called by the runner: keeps a code that is due (each code once).
    void add(int code);
    // The innermost holder alive, or nullptr.
    static DeferredRestarts* current();

  private:
    std::vector<int> codes_;
    DeferredRestarts* outer_ = nullptr;
};

// Result of a sequence that ran to its end.
inline constexpr int16_t sequenceDone = 100;

// Result of a run that stopped part-way because its line went (transferStopped).
inline constexpr int16_t sequenceStopped = 0;

// How long a run of reads waits at its end for the answers still missing: long enough for one
// retry of the pending reads (every 400 ms) to be answered.
inline constexpr int readAnswersWaitMs = 500;

// Runs a sequence, one step after the other, under a SequenceRun:
//  - another sequence running: the caption says so (sequenceBusyText), nothing runs, result 0;
//  - the port closed: the main window's caption says notConnectedText, nothing runs, result 0;
//  - every write is converted before anything is sent; one that does not convert, lies between
//    two steps of its parameter (notAWholeStepError) or would not read back the same refuses the
//    whole run: nothing is sent, one message names page, control, text and why, result 0;
//  - a write of a control that is not known (controlKnown) or holds nothing to send is
//    skipped; after the run one message says how many were skipped and names the selectors
//    the user typed text over that is none of their entries;
//  - a write that went out is filed in eeImage as the ECU now holds it (sendParamWriteOf);
//  - a group code goes out only when a write of its list went out;
//  - the line gone part-way (transferStopped): the run ends before its next step, so no
//    frame, caption or message of a later step comes; the window of the page it reached says
//    where it stopped (transferStoppedAtText with the last progress caption and the page),
//    the main window's caption stays as the stop left it, result sequenceStopped. The restart
//    codes it had collected go to the DeferredRestarts holder, if any, unsent.
// The writes of the run are its write steps and those it leaves out (Sequence::leaveOut).
// Controls destroyed while the run lets events run are skipped. Result sequenceDone.
// notArrived, when given, receives how many values its readsAnswered step found missing (0 when
// it has none or did not reach it); writes, how many of its writes went out (also of a run that
// stopped; none of a run that did not start or was refused).
int16_t runSequence(const Sequence& sequence, int* notArrived = nullptr, WritesSent* writes = nullptr);

// The message after a run that skipped writes; typedOver names the skipped selectors whose
// text is none of their entries, as "ComboIgnMode(0) \"garbage\"".
QString skippedWritesText(int skipped, const QStringList& typedOver = {});
