#pragma once
// What the files of the prompts share (not for the rest of the program): the queue of what waits
// to be said or asked, the count of boxes open, and the call that shows what waits once nothing
// holds it.
#include "prompts.h"
#include "userinput.h"

#include <QPointer>
#include <deque>
#include <functional>

class QMessageBox;
class QWidget;

namespace prompts {

// A handler that waited to ask (Prompts::askWhenNotHeld).
struct Asker {
    QPointer<QObject> context;
    // What the user clicked to ask for it (a button), when the user did: a second click on it
    // while it waits asks nothing more.
    QPointer<QObject> origin;
    QString originText;
    UserInput::Act act = 0;
    std::function<void()> ask;
    // The context is a widget that was on the screen as it asked: hidden since, its window was
    // closed, and nothing is left to ask for.
    bool contextShown = false;
};

struct Queue {
    int holds = 0;
    // Modal boxes and dialogs open, and questions asked without waiting that are unanswered: no
    // box opens inside another, so what waits waits for them.
    int open = 0;
    bool closing = false;   // the program closes: nothing is shown any more
    bool scheduled = false; // a queued call to show what waits is on its way
    std::deque<PromptRequest> waiting;
    std::deque<Asker> askers;
    // The message the program said by itself that stands beside the windows now, unanswered:
    // those raised after it wait for it, one such box at a time, in the order raised.
    QPointer<QMessageBox> beside;
    PromptRequest besideRequest;
    // What the caption was last told of the messages waiting behind a modal window.
    QString waitingSaid;
    std::function<void(const QString&)> sayWaiting;
};

Queue& queue();

// No modal box may open now: a hold holds, a box is open, or a loop is in the middle of a pass of
// events (a transfer's pump; a modal loop there would stall it).
bool modalMustWait();
// A modal box or dialog the user asked for runs (a question, a file dialog, the toolkit's own box):
// nothing may stand beside it (it would lie over it, blocked); what the program says by itself
// waits until it has closed.
bool modalBoxOpen();
// The innermost modal window the user works in (the flasher), when no modal box is open over it:
// what the program says by itself meanwhile belongs to it (shown beside it, as its own, so that
// its modality does not block it).
QWidget* modalWindow();
// Runs a box's or dialog's modal loop as Prompts::runModal does, known as a box (not a window the
// user works in).
std::optional<int> runModalBox(QDialog* dialog, std::function<void()> closeForShutDown = {});

// Posts the call that shows what waits, unless one is on its way or nothing waits.
void scheduleHeldMessages();
// A modal box or dialog opens: a message standing beside the windows steps aside (hidden, to be
// shown again first once the modal has closed), so that it never lies over it unanswerable.
void modalOpens();
// One box fewer is open.
void boxClosed();
// Tells the caption what waits behind a modal window, when that changed.
void updateWaitingSaid();

// Answers r: through the scripted responder, or a real box or dialog.
PromptAnswer answerNow(const PromptRequest& r);
// The same, counted as an open box for as long as it shows.
PromptAnswer showBox(const PromptRequest& r);

// Runs call from an event of its own, posted ahead of every event of normal priority: a receive
// event's closing pass may already have queued the next receive event (its record came during
// the pass), and a call queued behind it would run inside that receive's hold, for as long as
// records keep coming. Calls posted so run in the order they were posted.
void postCall(std::function<void()> call);

// The answer of a box closed without the user: its Cancel, else its No, else its only button.
MsgAnswer cancelAnswer(MsgButtons b);
// The answer a request gets without being shown.
PromptAnswer unshownAnswer(const PromptRequest& r);
// Closes box as its Cancel, No or OK would.
void clickCancelOf(QMessageBox* box);
// The button a QMessageBox result stands for.
MsgAnswer answerOf(int button);
// A real message box for r (answered No to Return and Escape when it asks Yes or No), with the
// keyboard's policy for the box; parent: the window the user works in, none when said by itself.
QMessageBox* newMessageBox(const PromptRequest& r, QWidget* parent);
// The window the user works in (a box's parent), or nullptr.
QWidget* userWindow();

// Shows a box the program opens by itself beside the windows: above the program's windows but
// not over the window the user works in (nor the widget being typed into), without the keyboard,
// blocking none of them; a window of its own, so that it never hides with another.
void showBeside(QWidget* box);
// Shows r beside the windows, as the one message standing there.
void showBesideMessage(PromptRequest r);
// The message standing beside the windows goes unanswered: back to the front of what waits
// (keepAnswered: its asker still hears of its answer; else the program's end says it).
void takeBackBesideMessage(bool keepAnswered);

} // namespace prompts

namespace prompts {
// Whether a scripted responder answers (tests) instead of real boxes.
bool hasResponder();
// A message box's request.
PromptRequest messageRequest(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title);
// A loop's pass of events has ended and none runs any more: what waited for it may go on.
void eventPassEnded();
} // namespace prompts
