#pragma once
// The user at a real desktop (tests/desktop/on_desktop.sh: an X server with a window manager):
// keys and clicks made by the X server's test extension through xdotool, as a keyboard and a
// mouse make them, at a human pace. Where they go (which window is active, which widget has the
// focus, whether a box takes a key) is the window system's and the program's own doing. The
// boxes the program opens are watched as the user sees them: when each showed and closed.
#include "platform/pacer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// Milliseconds on one clock for every moment a test compares.
inline qint64 desktopNow() {
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// xdotool's names of the keys that type text: "2.5" is 2 period 5.
inline QStringList keyNames(const QString& text) {
    QStringList keys;
    for (const QChar c : text) {
        if (c == '.')
            keys << QStringLiteral("period");
        else if (c == ',')
            keys << QStringLiteral("comma");
        else if (c == '-')
            keys << QStringLiteral("minus");
        else
            keys << QString(c);
    }
    return keys;
}

// A widget's middle on the screen.
inline QPoint screenMiddle(const QWidget* w) {
    return w->mapToGlobal(w->rect().center());
}

// The user's hands: xdotool commands run one after another, each a process of its own started
// from the event loop, so the program's events (live records every 10 ms, the boxes' own loops)
// run on while the keys come. Every command is asked for at once and returns at once; wait()
// waits for them.
class DesktopUser {
  public:
    DesktopUser() = default;
    ~DesktopUser() {
        queue_.clear();
        if (process_) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
    DesktopUser(const DesktopUser&) = delete;
    DesktopUser& operator=(const DesktopUser&) = delete;

    // Keys (xdotool names: "2", "period", "Return", "Down", "Tab", "space", "ctrl+a") pressed
    // and released one after another, msPerKey from one key's press to the next one's.
    void keys(const QStringList& names, int msPerKey = 100) { run(keyCommands(names, msPerKey), true); }
    // xdotool commands run as one, without a pause between them but those they hold (a user's
    // whole stretch of work: clicks, keys, pauses), counted as keys: see lastKeyAt.
    void script(const QStringList& commands) { run(commands, true); }
    // The commands of keys typed msPerKey apart, and of a pause, for script().
    static QStringList keyCommands(const QStringList& names, int msPerKey) {
        return QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QString::number(msPerKey)} +
               names;
    }
    static QStringList pauseCommands(int ms) {
        return {QStringLiteral("sleep"), QString::number(ms / 1000.0)};
    }
    // A left click at a point of the screen.
    void click(QPoint at) { run(clickCommands(at), false); }
    void click(const QWidget* w) { click(screenMiddle(w)); }
    // A key held down (the X server repeats it when asked to: setKeyRepeat): after downMs,
    // `meanwhile` (xdotool commands: a click, say) while it is still down, then afterMs more,
    // then let go.
    void hold(const QString& key, int downMs, const QStringList& meanwhile, int afterMs) {
        run(QStringList{QStringLiteral("keydown"), key, QStringLiteral("sleep"),
                        QString::number(downMs / 1000.0)} +
                meanwhile +
                QStringList{QStringLiteral("sleep"), QString::number(afterMs / 1000.0),
                            QStringLiteral("keyup"), key},
            true);
    }
    // The xdotool commands of a click at a point of the screen, for hold()'s meanwhile.
    static QStringList clickCommands(QPoint at) {
        return moveCommands(at) + QStringList{QStringLiteral("click"), QStringLiteral("1")};
    }
    // The pointer moved to a point of the screen (and left there), clicking nothing; and the
    // left button clicked where the pointer is.
    static QStringList moveCommands(QPoint at) {
        return {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())};
    }
    static QStringList clickHereCommands() { return {QStringLiteral("click"), QStringLiteral("1")}; }
    // The window made active by the window manager, as a click on its task bar entry does.
    void activate(const QWidget* window) {
        run({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
             QString::number(window->window()->winId())},
            false);
    }

    // A key held down repeats (as on a desktop: after delayMs, 30 times a second; the X
    // server's own default delay is 660 ms), or not: the keys typed at a pace are pressed and let
    // go, and a busy machine that lets one go late must not make more of it. Returns once the X
    // server has it.
    static bool setKeyRepeat(bool on, int delayMs = 250) {
        if (!on) return QProcess::execute(QStringLiteral("xset"), {"r", "off"}) == 0;
        return QProcess::execute(QStringLiteral("xset"), {"r", "on"}) == 0 &&
               QProcess::execute(QStringLiteral("xset"), {"r", "rate", QString::number(delayMs), "30"}) == 0;
    }

    bool idle() const { return !process_ && queue_.empty(); }
    // Runs events until every command asked for has ended; false when one failed or they took
    // longer than timeoutMs.
    bool wait(int timeoutMs = 30000) {
        return waitForEvents([this] { return idle(); }, timeoutMs) && failures_.isEmpty();
    }
    // When the last key of the keys or holds asked for so far was let go (desktopNow), or -1
    // while one of them still runs.
    qint64 lastKeyAt() const { return keysRunning_ > 0 ? -1 : lastKeyAt_; }
    // When the first key of the last keys or hold command went down, as near as can be seen.
    qint64 keysStartedAt() const { return keysStartedAt_; }
    QStringList failures() const { return failures_; }

  private:
    struct Command {
        QStringList args;
        bool keys;
    };
    void run(const QStringList& args, bool keys) {
        queue_.push_back({args, keys});
        if (keys) ++keysRunning_;
        if (!process_) startNext();
    }
    void startNext() {
        if (queue_.empty()) return;
        const Command c = queue_.front();
        queue_.pop_front();
        process_ = std::make_unique<QProcess>();
        process_->setProcessChannelMode(QProcess::MergedChannels);
        QProcess* p = process_.get();
        QObject::connect(p, &QProcess::finished, p, [this, c, p](int code, QProcess::ExitStatus status) {
            if (c.keys) {
                lastKeyAt_ = desktopNow();
                --keysRunning_;
            }
            if (code != 0 || status != QProcess::NormalExit)
                failures_ << ("xdotool " + c.args.join(' ') + ": " + QString::fromLocal8Bit(p->readAll()));
            // Deleted once this signal has returned.
            process_.release()->deleteLater();
            startNext();
        });
        QObject::connect(p, &QProcess::errorOccurred, p, [this, c](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart) failures_ << ("xdotool did not start: " + c.args.join(' '));
        });
        if (c.keys) keysStartedAt_ = desktopNow();
        p->start(QStringLiteral("xdotool"), c.args);
    }

    std::unique_ptr<QProcess> process_;
    std::deque<Command> queue_;
    int keysRunning_ = 0;
    qint64 lastKeyAt_ = -1;
    qint64 keysStartedAt_ = -1;
    QStringList failures_;
};

// Every dialog the program shows while it lives, as the user sees it: its text, when it showed
// and when it closed, where it stood and how it took the keyboard. A box is answered only as the
// test says (answerByKey: the key its user presses once the box has taken the keyboard and been
// read; answerWith: the button its user clicks, with the mouse, once the box is there; nullptr:
// none yet), so that a box closed otherwise was answered by keys typed for something else.
class ShownBoxes : public QObject {
  public:
    struct Box {
        QPointer<QDialog> dialog;
        QString text;
        qint64 shownAt = -1;
        qint64 closedAt = -1;
        qint64 clickedAt = -1; // when the test's user began to click it
        qint64 lastClickAt = -1;
        qint64 keyedAt = -1;  // when the test's user pressed answerByKey's key
        qint64 activeAt = -1; // when it first became the active window (took the keyboard)
        // As it showed: its parent window, and whether it was kept from taking the keyboard
        // unasked (Qt::WindowDoesNotAcceptFocus).
        QPointer<QWidget> parent;
        bool hadParent = false;
        bool refusesFocus = false;
        // As it first took the keyboard: whether it was the modal widget, blocking the windows
        // under it.
        bool modalWhenActive = false;
        // Where it stood on the screen, its window manager's frame included, as last seen; and
        // where the widget that had the keyboard as it showed stood (none: empty).
        QRect frame;
        QRect typing;
        // Answered by the key the user pressed for it, not by a click (nor by a key meant for
        // something else).
        bool answeredByKey() const {
            return keyedAt >= 0 && closedAt >= keyedAt && (clickedAt < 0 || closedAt < clickedAt);
        }
    };

    explicit ShownBoxes(DesktopUser& user) : user_(user) {
        qApp->installEventFilter(this);
        QObject::connect(&look_, &QTimer::timeout, this, [this] { answer(); });
        look_.start(20);
    }
    ~ShownBoxes() override { qApp->removeEventFilter(this); }

    // Which button of an open box the user clicks (nullptr: leaves it open for now).
    std::function<QAbstractButton*(QMessageBox&)> answerWith;
    // The key the user answers an open box with (xdotool's name, "Return"; empty: none), pressed
    // once the box has taken the keyboard and the user has read it for readMs; answerWith's
    // click follows only when the key had not closed it keyFailsMs later (or the box never took
    // the keyboard within keyFailsMs of showing), so that a case whose box takes no key ends.
    std::function<QString(QMessageBox&)> answerByKey;
    int readMs = 800;
    int keyFailsMs = 8000;
    std::vector<Box> boxes;

    // The dialogs still open.
    int open() const {
        int n = 0;
        for (const Box& b : boxes)
            n += b.closedAt < 0 ? 1 : 0;
        return n;
    }
    QStringList texts() const {
        QStringList out;
        for (const Box& b : boxes)
            out << b.text;
        return out;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate)
            for (Box& b : boxes)
                if (b.dialog == watched && b.closedAt < 0 && b.activeAt < 0) {
                    b.activeAt = desktopNow();
                    b.modalWhenActive = QApplication::activeModalWidget() == b.dialog;
                }
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow()) {
                for (const Box& b : boxes)
                    if (b.dialog == dialog && b.closedAt < 0) return false;
                Box b;
                b.dialog = dialog;
                if (auto* box = qobject_cast<QMessageBox*>(dialog)) b.text = box->text();
                b.shownAt = desktopNow();
                b.parent = dialog->parentWidget();
                b.hadParent = dialog->parentWidget() != nullptr;
                b.refusesFocus = dialog->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
                b.frame = dialog->frameGeometry();
                if (const QWidget* focus = QApplication::focusWidget(); focus && focus->window() != dialog)
                    b.typing = QRect(focus->mapToGlobal(QPoint(0, 0)), focus->size());
                const size_t at = boxes.size();
                boxes.push_back(b);
                QObject::connect(dialog, &QDialog::finished, this, [this, at] {
                    if (boxes[at].closedAt < 0) boxes[at].closedAt = desktopNow();
                });
                QObject::connect(dialog, &QObject::destroyed, this, [this, at] {
                    if (boxes[at].closedAt < 0) boxes[at].closedAt = desktopNow();
                });
            }
        return false;
    }

  private:
    // Presses the box's key once it has taken the keyboard and been read. Clicks once the window
    // manager has placed the box: it has given it the keyboard, or it is on the screen (a box
    // that opened by itself takes no keyboard), or it has shown for a while; and again should a
    // click not have reached it.
    void answer() {
        const qint64 now = desktopNow();
        for (Box& b : boxes)
            if (b.closedAt < 0 && b.dialog && b.dialog->isVisible()) b.frame = b.dialog->frameGeometry();
        if (!user_.idle()) return;
        for (Box& b : boxes) {
            if (b.closedAt >= 0 || !b.dialog || !b.dialog->isVisible()) continue;
            auto* box = qobject_cast<QMessageBox*>(b.dialog.data());
            if (!box) continue;
            if (answerByKey && !answerByKey(*box).isEmpty()) {
                if (b.keyedAt < 0) {
                    if (b.activeAt >= 0 && b.dialog->isActiveWindow() && now - b.activeAt >= readMs) {
                        b.keyedAt = now;
                        user_.keys({answerByKey(*box)});
                        return;
                    }
                    if (now - b.shownAt < keyFailsMs) continue;
                } else if (now - b.keyedAt < keyFailsMs) {
                    continue;
                }
            }
            if (!answerWith) continue;
            if (b.lastClickAt >= 0 && now - b.lastClickAt < 2000) continue;
            const QWindow* window = b.dialog->windowHandle();
            const int placedAfter = b.dialog->isActiveWindow()      ? 200
                                    : window && window->isExposed() ? 300
                                                                    : 1500;
            if (now - b.shownAt < placedAfter) continue;
            QAbstractButton* target = answerWith(*box);
            if (!target) continue;
            if (b.clickedAt < 0) b.clickedAt = now;
            b.lastClickAt = now;
            user_.click(target);
            return;
        }
    }

    DesktopUser& user_;
    QTimer look_;
};

// A machine busier than it has cores: one process more than there are cores, each turning in an
// endless loop of the shell's, for as long as this lives (ended by their own ids).
class BusyLoops {
  public:
    BusyLoops() {
        const int n = QThread::idealThreadCount() + 1;
        for (int i = 0; i < n; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            loops_.push_back(std::move(p));
        }
    }
    ~BusyLoops() {
        for (const auto& p : loops_)
            p->kill();
        for (const auto& p : loops_)
            p->waitForFinished(5000);
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;
    // How many turn, once each has started.
    int running() {
        int n = 0;
        for (const auto& p : loops_)
            n += p->waitForStarted(5000) ? 1 : 0;
        return n;
    }

  private:
    std::vector<std::unique_ptr<QProcess>> loops_;
};
