#pragma once
// The user's own keys and clicks as the whole program sees them: which event is being handled now
// (so that a box knows whether the user's own key or click opens it, or the program does by
// itself), and the keyboard's state by the window system's own clock (which keys are down, when
// the last one went down or up), which a busy program that takes its keys in late cannot skew.
#include <QApplication>
#include <QtGlobal>

class QInputEvent;
class QKeyEvent;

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
// True while the event handled now is a key or click of the user's (a key press or release, a
// mouse button, a shortcut, the window manager's close) and no other key or click of the user's
// came and was handled since it began (inside a loop it ran, say); also outside any event (the
// program's start, a test's own call). Anything else (a timer, a queued call, a received frame, a
// transfer's pump, the late end of a run the user started while typing elsewhere) is the program
// acting by itself.
bool handlingUsersOwnAct();
// Now, on the window system's clock (milliseconds), as near as the events seen tell: a key's or
// click's time stamp is when it happened, however late the program takes it in.
qint64 windowSystemNow();
// When an input event happened on that clock: its own stamp, or now for one without (made by the
// program itself, or a test's).
qint64 timeOf(const QInputEvent* event);
// The key press being handled now (only meaningful inside a key press's handling).
KeyMoment currentKey();
// The window-system time of the last key event (down or up) in any window; 0 if none yet.
qint64 lastKeyAt();
// True while a key is down (held, or pressed and not yet let go).
bool keyDown();
// Start-up state (tests): no key down, none seen.
void reset();
} // namespace UserInput
