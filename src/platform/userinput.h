#pragma once
// The user's own keys and clicks as the whole program sees them: which event is being handled now
// (so that a box knows whether the user's own key or click opens it, or the program does by
// itself), and the keyboard's state by the window system's own clock (which keys are down, when
// the last one went down or up), which a busy program that takes its keys in late cannot skew.
#include <QApplication>
#include <QtGlobal>

class QInputEvent;
class QKeyEvent;
class QWidget;

// The application object of the program (and of its tests): every event passes through it, so it
// knows which one is being handled at any moment, also inside a loop run within another event.
class ProgramApplication : public QApplication {
  public:
    ProgramApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// What the keyboard had done up to a key press, as the window system timed it: a box decides
// from it whether the key is meant for it.
struct KeyMoment {
    qint64 at = 0;           // when the key went down (window-system milliseconds)
    qint64 lastBefore = 0;   // the last key event before it, down or up, in any window; 0 if none
    bool otherDown = false;  // another key (or this one) was down when it went down
    bool autoRepeat = false; // a key held down repeating
};

namespace UserInput {
// One act of the user's (a key or click), for as long as no other act of the user's came
// elsewhere: what it asked for stays the user's own however late the program gets to it. 0: none
// (the program acting by itself).
using Act = qint64;

// True while the event handled now is a key or click of the user's (a key press or release, a
// mouse button, a shortcut, the window manager's close), or the late part of one (ResumedAct),
// and the user has done nothing elsewhere since it began: a key or click of the user's that went
// into a box this act opened (the answer to its own question) is part of it, any other one ends
// it. Also true outside any event (the program's start, a test's own call). Anything else (a
// timer, a queued call, a received frame, a transfer's pump, the late end of a run the user
// started while typing elsewhere) is the program acting by itself.
bool handlingUsersOwnAct();
// The act being handled now, or 0 when the program acts by itself.
Act currentAct();
// Whether act is still the user's latest: nothing of the user's came elsewhere since (a key or
// click in another window than the act's own or those it opened, another window made the active
// one).
bool actStands(Act act);
// A window a box of act's: the keys and clicks that go into it (or into a window it opened, as a
// file dialog's own question) are part of act.
void markActsWindow(QWidget* window, Act act);
// A window shown by the program by itself that the user has not gone to (a box standing beside
// the windows): its taking the keyboard is not the user going elsewhere. A bool window property.
inline constexpr const char* besideProperty = "velkoraBeside";
// What the act being handled now was aimed at (the button clicked), or nullptr.
QObject* actTarget();

// Handles what an act asked for later than the act (a click taken in the middle of a received
// frame's handling, asked once that is over): while this lives, the program acts as that act
// when it still stands, else by itself.
class ResumedAct {
  public:
    explicit ResumedAct(Act act);
    ~ResumedAct();
    ResumedAct(const ResumedAct&) = delete;
    ResumedAct& operator=(const ResumedAct&) = delete;
};

// Now, on the window system's clock (milliseconds), as near as the events seen tell: an input
// event's time stamp is when it happened, however late the program takes it in. Learnt from every
// stamped event (keys, clicks, pointer moves), and kept across the wrap of a 32-bit clock.
qint64 windowSystemNow();
// The program's own monotonic clock (milliseconds, never 0), and a moment on it on the window
// system's clock as now known: a moment taken before the window system's clock was known still
// compares rightly with the stamps of later keys.
qint64 monotonicNow();
qint64 windowSystemTimeOf(qint64 monotonic);
// When an input event happened on that clock: its own stamp, or now for one without (made by the
// program itself, or a test's).
qint64 timeOf(const QInputEvent* event);
// The key press being handled now (only meaningful inside a key press's handling).
KeyMoment currentKey();
// The window-system time of the last key event (down or up) in any window; 0 if none yet.
qint64 lastKeyAt();
// True while a key is down (held, or pressed and not yet let go). Keys down are forgotten when
// the program loses the keyboard: their release goes elsewhere.
bool keyDown();
// Start-up state (tests): no key down, none seen, no act, the window system's clock not known.
void reset();
} // namespace UserInput
