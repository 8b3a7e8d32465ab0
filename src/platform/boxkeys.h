#pragma once
// What a box or dialog does with the keys and clicks that reach it. One the user's own key or
// click opened takes the keyboard as a desktop box does, but no key that was down when it showed,
// nor one typed before the keyboard has paused for Prompts::keylessMs since it showed: a Return
// meant for a map cell, typed on without looking, or a key held down, would answer it unread. One
// the program opened by itself was not asked for: it shows beside the windows without the focus,
// and every key typed meanwhile goes on to where the user types; it takes keys only once the user
// has moved to it by a click (the window system giving it the keyboard unasked is no such move,
// however late the program takes that in), and a click in its first moment, before the user could
// have seen it, is none either.
// All of it is timed by the events' own stamps, so a busy program that takes its input in late
// sees no pause the keyboard never had.
#include <QObject>
#include <QPointer>

class QWidget;

class BoxKeys : public QObject {
  public:
    BoxKeys(QWidget* box, bool byItself);
    ~BoxKeys() override;

    // The policy of window, nullptr when it is no box.
    static BoxKeys* of(const QWidget* window);
    // When the first box the program opened by itself that stands now, unvisited by the user,
    // showed (the program's monotonic clock); 0: none stands.
    static qint64 besideUnvisitedSince();
    // The active window is such a box (the window system gave it the keyboard as it showed).
    static bool besideUnvisitedIsActive();
    // The window the user works in: where the keys that reach a box standing beside go on.
    static QWidget* workWindow();

    // Whether a key pressed now would be taken.
    bool takesKeysNow() const;
    // A key event in the box's window: false when the box does not take it.
    bool takes(QEvent* event);
    // A box the program opened by itself that the user has not moved to: where its keys go on.
    QWidget* keysGoTo() const;
    // The user pressed a mouse button in the box at window-system time at: false when the press
    // came in its first moment, before the user could have seen it (the press does nothing).
    bool clicked(qint64 at);
    bool byItself() const { return byItself_; }
    bool movedTo() const { return movedAt_ > 0; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    qint64 shownAt() const;
    bool inFirstMoment(qint64 at) const;

    QWidget* const box_;
    const bool byItself_;
    bool shown_ = false;
    qint64 shownMonotonic_ = 0;
    qint64 movedAt_ = 0;
    bool taking_ = false;
    bool swallowing_ = false;
};
