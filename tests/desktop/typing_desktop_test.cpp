// The tuner's typing through a real window system, against the simulated ECU at the 10 ms poll:
// the program's windows on a desktop with a window manager, keys and clicks made by the X server
// at a human pace (100-150 ms a key, with the pauses a tuner makes). Whatever opens by itself,
// and whatever window the user visits in between, each value typed reaches the cell or parameter
// it was typed for, whole, and nothing else does; a box that opened by itself takes none of the
// keys, no box is answered by keys typed for something else (a key held down included), and
// what a box says is said at once without it too.
#include "data/datalog.h"
#include "data/globals.h"
#include "desktop/desktop.h"
#include "e2e/pty_bench.h"
#include "link/dispatcher.h"
#include "link/notices.h"
#include "link/protocol.h"
#include "link/sequence.h"
#include "maps/frmBaseMap2.h"
#include "maps/frmMaps_V4.h"
#include "params/frmVlk4GenPar.h"
#include "params/frmVlk4parameters.h"
#include "platform/flexgrid.h"
#include "platform/locale.h"
#include "platform/prompts.h"
#include "support/events.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace {

const std::string ecuText = "Knock on cylinder 3";

// Grid cell (row, col) of the fuel map: map cell (row - 1) x 32 + col - 1.
struct GridCell {
    int row, col;
    int16_t index() const { return int16_t((row - 1) * 32 + col - 1); }
    bool operator==(const GridCell&) const = default;
};
std::ostream& operator<<(std::ostream& os, const GridCell& c) {
    return os << "(" << c.row << ", " << c.col << ")";
}
using CellWrite = std::pair<GridCell, int>;

int original(int index) {
    return 1000 + index;
}
// The raw value of a fuel map cell typed as text with "." for its decimal point.
int typedRaw(const QString& text) {
    return int(std::lround(text.toDouble() * 1000));
}
QString local(QString text) {
    return text.replace('.', systemDecimalPoint());
}
// A column typed down from first, one value a row: what each cell is to hold (appended to typed)
// and the keys, each value with its Return and a Down between them.
QStringList columnKeys(const QStringList& values, GridCell first, std::vector<CellWrite>& typed) {
    QStringList keys;
    for (int k = 0; k < values.size(); ++k) {
        typed.push_back({{first.row + k, first.col}, typedRaw(values[k])});
        keys << keyNames(local(values[k])) << "Return";
        if (k + 1 < values.size()) keys << "Down";
    }
    return keys;
}

// Runs `tick` every few milliseconds from whatever event loop runs (a box's own included), for
// the moments a test acts on or notes while the keys come.
class Ticker {
  public:
    explicit Ticker(std::function<void()> tick) {
        QObject::connect(&timer_, &QTimer::timeout, std::move(tick));
        timer_.start(2);
    }

  private:
    QTimer timer_;
};

// Counts the presses of a key that the window system repeated while it was held down, and notes
// whether the program has taken in its first press.
class RepeatedPresses : public QObject {
  public:
    explicit RepeatedPresses(int key) : key_(key) { qApp->installEventFilter(this); }
    ~RepeatedPresses() override { qApp->removeEventFilter(this); }
    int count = 0;
    bool pressed = false;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // A key event goes on to the parents of a widget that leaves it: counted once, by the
        // moment the window system made it.
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != key_) return false;
        pressed = true;
        if (key->isAutoRepeat() && key->timestamp() != last_) {
            last_ = key->timestamp();
            ++count;
        }
        return false;
    }

  private:
    const int key_;
    quint64 last_ = 0;
};

// Runs `look` as each event comes, before it is handled, in whatever event loop runs.
class EachEvent : public QObject {
  public:
    explicit EachEvent(std::function<void()> look) : look_(std::move(look)) {
        qApp->installEventFilter(this);
    }
    ~EachEvent() override { qApp->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject*, QEvent*) override {
        look_();
        return false;
    }

  private:
    const std::function<void()> look_;
};

// A run the user starts with a click ("Write All ECU params") lasts until the test lets it end:
// its first pass of events waits there, every event running meanwhile (live records, the user's
// clicks and keys), as a long transfer's passes let them run. `held` runs as it begins to wait.
// It goes on at release(), or once `over` holds (the user is done: a run whose moment never came
// ends all the same).
class HeldRun {
  public:
    HeldRun(FastPacer& pacer, std::function<bool()> over, std::function<void()> held = {}) : pacer_(pacer) {
        pacer_.beforeEvents = [this, over = std::move(over), held = std::move(held)] {
            if (heldAt >= 0 || !SequenceRun::running()) return;
            heldAt = desktopNow();
            if (held) held();
            waitForEvents([&] { return releasedAt >= 0 || over(); }, 60000);
        };
    }
    ~HeldRun() { pacer_.beforeEvents = {}; }
    HeldRun(const HeldRun&) = delete;
    HeldRun& operator=(const HeldRun&) = delete;
    void release() {
        if (releasedAt < 0) releasedAt = desktopNow();
    }
    qint64 heldAt = -1, releasedAt = -1;

  private:
    FastPacer& pacer_;
};

// The next live record's pass of events (the one that ends its receive event, under its hold)
// lasts until `over` holds (at most 10 s), the events of that while running in it, as on a
// machine slow to draw. `held` runs as it begins to last (the user's click, made then, comes in
// the middle of it, and what it asks for waits for the pass to end).
class PassHeldUntil {
  public:
    PassHeldUntil(FastPacer& pacer, std::function<bool()> over, std::function<void()> held) : pacer_(pacer) {
        pacer_.beforeEvents = [this, over = std::move(over), held = std::move(held)] {
            if (held_ || !PromptHold::active() || SequenceRun::running()) return;
            held_ = true;
            held();
            waitForEvents(over, 10000);
        };
    }
    ~PassHeldUntil() { pacer_.beforeEvents = {}; }
    PassHeldUntil(const PassHeldUntil&) = delete;
    PassHeldUntil& operator=(const PassHeldUntil&) = delete;

  private:
    FastPacer& pacer_;
    bool held_ = false;
};

// The main window connected to the simulated ECU at the 10 ms poll, on the desktop, with the real
// boxes (no scripted answers).
class Desktop : public ::testing::Test {
  protected:
    Desktop() {
        Prompts::setResponder(nullptr);
        setPacketTap([this](uint8_t command, int32_t, const std::vector<uint8_t>&) {
            if (command != msgLiveData) return;
            ++liveRecords;
            lastRecordAt = desktopNow();
        });
        bench.window.move(0, 0);
        bench.window.show();
        bench.window.TimerRequestData->setInterval(10);
        bench.window.TimerRequestData->start();
        boxes.answerWith = [this](QMessageBox& box) { return holdAnswers ? nullptr : answer(box); };
    }
    ~Desktop() override {
        user.wait(10000);
        DesktopUser::setKeyRepeat(false);
        boxes.answerWith = nullptr;
        Prompts::closeOpenDialogs();
        runEventsFor(50);
        setPacketTap({});
        bench.window.TimerRequestData->stop();
        setDataLogNameSource({});
        if (logFolder) QDir(*logFolder).removeRecursively();
        delete fMaps.data();
        frmVlk4parameters::unload();
    }

    // The maps window beside the main window, the fuel map read from the ECU (every cell known),
    // shown and active.
    void openMaps() {
        fMaps = new frmMaps_V4;
        fMaps->move(bench.window.frameGeometry().right() + 40, 0);
        fMaps->show();
        resetFuel();
        fuel().setReadWhole(true);
        ASSERT_TRUE(activate(fMaps));
    }
    // The parameter window below the main window, its general page shown.
    frmVlk4GenPar& openParameters() {
        frmVlk4parameters& parameters = frmVlk4parameters::load();
        parameters.move(0, bench.window.frameGeometry().bottom() + 40);
        parameters.show();
        frmVlk4GenPar& page = *parameters.fGenPar();
        EXPECT_TRUE(bench.pumpUntil([&] { return page.btnWriteAllECUparams->isVisible(); }));
        return page;
    }
    // Runs events until done() holds. A box's loop, or a held run's, may have begun under this
    // wait before done() held and return only later: done() is looked at again once it has (the
    // user's click that closed the box may still be on its way then).
    bool settle(const std::function<bool()>& done) {
        QElapsedTimer took;
        took.start();
        while (!waitForEvents(done, int(std::max<qint64>(1, lineTimeoutMs - took.elapsed()))))
            if (took.elapsed() >= lineTimeoutMs) return false;
        return true;
    }
    // Calls `arrive` once the third value typed has reached its cell (the moment a box comes while
    // the typing goes on), noting that moment in arrivedAt.
    Ticker onceTheThirdHasLanded(const std::vector<CellWrite>& typed, qint64& arrivedAt,
                                 std::function<void()> arrive) {
        return Ticker([this, third = typed.at(2), &arrivedAt, arrive = std::move(arrive)] {
            if (arrivedAt >= 0 || fuel().Data(third.first.index()) != third.second) return;
            arrivedAt = desktopNow();
            arrive();
        });
    }
    // Runs events until the user is done, a box has shown and every box shown is closed.
    ::testing::AssertionResult boxesAnswered() {
        if (settle([&] { return user.idle() && !boxes.boxes.empty() && boxes.open() == 0; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "no box, or one left open: " << boxes.texts().join(" | ").toStdString() << "; "
               << windowsNow();
    }
    // The poll stopped, and every live record asked for taken in: a click comes now between two
    // records, not inside one's handling (which holds what the click opens until it returns).
    // pollAgain() starts it again.
    bool quietLine() {
        bench.window.TimerRequestData->stop();
        return bench.mark() &&
               bench.pumpUntil([&] { return liveRecords >= framesOf(bench.sim, reqLiveData); });
    }
    void pollAgain() { bench.window.TimerRequestData->start(); }
    // The maps window moved over the right part of the main window: the main window, raised,
    // leaves in view a strip of the maps window (of its caption and of its grid's cells), as on
    // a screen too small for both side by side. False when the window manager did not move it.
    bool overlapTheMainWindow() {
        const int mainRight = bench.window.frameGeometry().right();
        const QRect view(grid().viewport()->mapToGlobal(QPoint(0, 0)), grid().viewport()->size());
        const QPoint to = fMaps->pos() - QPoint(view.center().x() - mainRight, 0);
        fMaps->move(to);
        return bench.pumpUntil([&] { return fMaps->pos() == to; });
    }
    // A value a failed row left typed into a cell is dropped, as Escape drops it: the next row
    // starts with no typing.
    void dropLeftTyping() {
        if (!grid().isEditing()) return;
        ASSERT_TRUE(activate(fMaps));
        user.keys({"Escape"});
        ASSERT_TRUE(user.wait());
        ASSERT_TRUE(bench.pumpUntil([&] { return !grid().isEditing(); }));
    }
    // The fuel map as read, the maps window active, a cell clicked and "2" typed into it: its
    // editor holds the typing. `from`: the marker after which the ECU's writes are looked at.
    void typeTwoInto(GridCell cell, int& from) {
        resetFuel();
        ASSERT_TRUE(activate(fMaps));
        ASSERT_TRUE(clickCell(cell));
        boxes.boxes.clear();
        from = markNow();
        user.keys({"2"}, 120);
        ASSERT_TRUE(user.wait());
        ASSERT_TRUE(bench.pumpUntil([&] { return grid().isEditing(); }));
    }
    // Every fuel map cell back to its original value.
    void resetFuel() {
        for (int i = 0; i < 1024; ++i)
            fuel().setData(int16_t(i), original(i));
    }
    frmBaseMap2& fuel() { return *fMaps->fInjMap; }
    FlexGrid& grid() { return *fMaps->fInjMap->fg; }
    ecusim::EcuModel& model() { return bench.sim.model(); }

    // The window made active through the window manager; a failure, saying what was active and
    // which boxes stood, when it did not become so.
    // The window manager may hold a window active whose keyboard has gone (given to a box that
    // closed at once: the window manager was not asked, and asked to activate the window again
    // it sees nothing to do); then it is made active from another of the program's windows.
    ::testing::AssertionResult activate(QWidget* window) {
        const auto active = [window] { return QApplication::activeWindow() == window; };
        user.activate(window);
        if (user.wait() && waitForEvents(active, 3000)) return ::testing::AssertionSuccess();
        for (QWidget* other : QApplication::topLevelWidgets())
            if (other != window && other->isVisible() && !qobject_cast<QDialog*>(other) &&
                other->windowType() == Qt::Window) {
                user.activate(other);
                user.activate(window);
                if (user.wait() && bench.pumpUntil(active)) return ::testing::AssertionSuccess();
                break;
            }
        return ::testing::AssertionFailure()
               << "\"" << window->windowTitle().toStdString() << "\" not made active: " << windowsNow();
    }
    // What the window system and the program have open now, for a failure's message.
    std::string windowsNow() const {
        const auto name = [](const QWidget* w) {
            if (!w) return std::string("none");
            if (const auto* box = qobject_cast<const QMessageBox*>(w))
                return "box \"" + box->text().toStdString() + "\"";
            return std::string(w->metaObject()->className()) + " \"" + w->windowTitle().toStdString() + "\"";
        };
        std::string open;
        for (const ShownBoxes::Box& b : boxes.boxes)
            if (b.closedAt < 0) open += " \"" + b.text.toStdString() + "\"";
        QProcess x;
        x.start(QStringLiteral("xdotool"),
                {QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")});
        x.waitForFinished(5000);
        const std::string wm = QString::fromLocal8Bit(x.readAllStandardOutput()).trimmed().toStdString();
        std::string shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) shown += " [" + name(w) + "]";
        return "the window manager's active window \"" + wm + "\", the program's focus window " +
               (QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->title().toStdString()
                                               : std::string("none")) +
               ", shown:" + shown + ", active " + name(QApplication::activeWindow()) + ", modal " +
               name(QApplication::activeModalWidget()) +
               ", boxes open:" + (open.empty() ? std::string(" none") : open) +
               (user.failures().isEmpty() ? std::string() : ", " + user.failures().join("; ").toStdString());
    }
    QPoint cellOnScreen(GridCell c) {
        const QRect r = grid().visualRect(grid().model()->index(c.row - 1, c.col - 1));
        EXPECT_TRUE(grid().viewport()->rect().contains(r.center())) << c << " not in view";
        return grid().viewport()->mapToGlobal(r.center());
    }
    // A cell clicked, and the grid's current cell once the click has come.
    bool clickCell(GridCell c) {
        user.click(cellOnScreen(c));
        return user.wait() && bench.pumpUntil([&] { return grid().Row() == c.row && grid().Col() == c.col; });
    }
    // A point of the main window that is no control (nor under another window, `covered`):
    // clicking it only activates the window.
    QPoint bareSpotOfTheMainWindow(const QRect& covered = {}) {
        QWidget& w = bench.window;
        for (int y = w.height() - 12; y > 12; y -= 8)
            for (int x = 12; x < w.width() - 12; x += 8) {
                QWidget* under = w.childAt(x, y);
                if ((!under || (qobject_cast<QLabel*>(under) && under->focusPolicy() == Qt::NoFocus)) &&
                    !covered.contains(w.mapToGlobal(QPoint(x, y))))
                    return w.mapToGlobal(QPoint(x, y));
            }
        ADD_FAILURE() << "the main window has no bare spot";
        return w.mapToGlobal(QPoint(2, 2));
    }
    // The middle of a window's title bar, as the window manager draws it.
    static QPoint titleBarOf(const QWidget* window) {
        const QRect frame = window->frameGeometry(), inner = window->geometry();
        return {frame.center().x(), frame.top() + (inner.top() - frame.top()) / 2};
    }

    // The frames of command the ECU took after marker `from` and before the last marker.
    std::vector<Frame> framesSince(int from, uint8_t command) {
        std::vector<Frame> out;
        for (int m = from + 1; m < bench.markers; ++m)
            for (const Frame& f : bench.between(m, command))
                out.push_back(f);
        return out;
    }
    // Every fuel map cell write the ECU took after marker `from`, in order; a marker on the line
    // behind them first, so that every write sent so far is in.
    std::vector<CellWrite> cellWritesSince(int from) {
        EXPECT_TRUE(bench.mark());
        std::vector<CellWrite> out;
        for (const Frame& f : framesSince(from, reqMapCellWrite))
            if (f.data.at(0) == 0)
                out.push_back({{f.data.at(2) + 1, f.data.at(3) + 1}, f.data.at(4) * 256 + f.data.at(5)});
        return out;
    }
    // A marker on the line now: what the ECU takes after it is read by cellWritesSince.
    int markNow() {
        EXPECT_TRUE(bench.mark());
        return bench.markers - 1;
    }
    // Every fuel map cell holds its original value, but those typed.
    void expectCellsHold(const std::vector<CellWrite>& typed) {
        int wrong = 0;
        for (int i = 0; i < 1024; ++i) {
            const GridCell at{i / 32 + 1, i % 32 + 1};
            int expected = original(i);
            for (const auto& [cell, raw] : typed)
                if (cell == at) expected = raw;
            if (fuel().Data(int16_t(i)) != expected && ++wrong <= 8)
                ADD_FAILURE() << "cell " << at << " holds " << fuel().Data(int16_t(i))
                              << ", typed for it: " << expected;
        }
        EXPECT_EQ(wrong, 0) << "cells that do not hold what was typed for them";
    }

    // The cell writes the ECU took, with "Realtime changes", against the values typed: each
    // typed value once, as the last write of its cell; any other write only a cell's value as it
    // stood before (a key moving to a cell sends what the cell holds), never a value not typed
    // whole for its cell.
    static void expectWritesOf(const std::vector<CellWrite>& writes, const std::vector<CellWrite>& typed) {
        for (const auto& [cell, raw] : writes) {
            bool typedForIt = false;
            for (const auto& [at, value] : typed)
                typedForIt = typedForIt || (at == cell && value == raw);
            EXPECT_TRUE(typedForIt || raw == original(cell.index()))
                << raw << " went to cell " << cell << ", which was typed neither for it nor held by it";
        }
        for (const auto& [cell, raw] : typed) {
            int times = 0;
            std::optional<int> last;
            for (const auto& [at, value] : writes)
                if (at == cell) {
                    times += value == raw ? 1 : 0;
                    last = value;
                }
            EXPECT_EQ(times, 1) << raw << ", typed for cell " << cell << ", reached the ECU " << times
                                << " times";
            EXPECT_EQ(last, raw) << "the ECU's last write of cell " << cell
                                 << " is not what was typed for it";
        }
    }

    // Logging to a file ticked on, as the user ticks it.
    void startLogging() {
        bench.window.txtDatalogFile->setText(QStringLiteral("DATA_desk"));
        const QString path = dataLogFilePath();
        QDir(path).removeRecursively();
        QFile::remove(path);
        logFolder = path;
        if (!bench.window.chkDatalog->isChecked()) {
            ASSERT_TRUE(clickThroughEventLoop(bench.window.chkDatalog, lineTimeoutMs));
        }
        ASSERT_TRUE(bench.window.chkDatalog->isChecked());
    }
    // The log's file replaced by a folder, as a full disk refuses it, just before the next batch
    // of rows goes to it: the next live record's write fails.
    void failTheLog() {
        QFile::remove(*logFolder);
        QDir().mkpath(*logFolder);
        logCount = logBufferRows - 1;
    }
    // Whether the maps window's status line (its status bar, and the notices' line over it) says
    // text.
    bool mapsStatusSays(const QString& text) {
        if (fMaps->StatusBar1->currentMessage().contains(text)) return true;
        QList<QLabel*> lines = fMaps->StatusBar1->findChildren<QLabel*>();
        lines << fMaps->lblNotice;
        for (const QLabel* l : lines)
            if (l->isVisible() && l->text().contains(text)) return true;
        return false;
    }

    // How the user answers a box once the keys asked for have come: its OK (No to a question,
    // unless yesTo names it).
    QAbstractButton* answer(QMessageBox& box) {
        if (QAbstractButton* ok = box.button(QMessageBox::Ok)) return ok;
        if (!yesTo.isEmpty() && box.text().startsWith(yesTo)) return box.button(QMessageBox::Yes);
        return box.button(QMessageBox::No);
    }
    // One box shown, and answered by the user's click (none of the keys typed before answered it).
    void expectAnsweredByClick(const ShownBoxes::Box& b) {
        EXPECT_GE(b.clickedAt, 0) << "\"" << b.text.toStdString() << "\" closed before the user clicked it";
        EXPECT_GE(b.closedAt, b.clickedAt) << "\"" << b.text.toStdString() << "\" answered by a typed key";
    }
    // A box that opened by itself took the keyboard, if at all, only after the user's last key:
    // none of the keys typed for something else could reach it.
    void expectNoKeyboardTaken(const ShownBoxes::Box& b) {
        EXPECT_TRUE(b.activeAt < 0 || b.activeAt > user.lastKeyAt())
            << "\"" << b.text.toStdString() << "\" took the keyboard " << user.lastKeyAt() - b.activeAt
            << " ms before the last key";
    }
    // A box that opened by itself stood beside the windows, and took none of the keys.
    void expectSaidBeside(const ShownBoxes::Box& b) {
        expectBeside(b);
        expectNoKeyboardTaken(b);
    }
    // A box that opened by itself stood beside the windows: a window of its own (no parent),
    // never to be given the keyboard unasked, and not over what was being typed into as it
    // showed (the cell's editor, the grid, a text box).
    static void expectBeside(const ShownBoxes::Box& b) {
        const std::string what = "\"" + b.text.toStdString() + "\"";
        EXPECT_FALSE(b.hadParent) << what << " was a window's own box";
        EXPECT_TRUE(b.refusesFocus) << what << " could be given the keyboard unasked";
        EXPECT_FALSE(b.frame.intersects(b.typing)) << what << " stood at " << rectText(b.frame)
                                                   << ", over what was typed into at " << rectText(b.typing);
    }
    // A box that opened by itself stood clear of every window of the program (the screen has room
    // beside them).
    static void expectClearOfTheWindows(const ShownBoxes::Box& b) {
        const std::string what = "\"" + b.text.toStdString() + "\"";
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || qobject_cast<QDialog*>(w) || w->windowType() == Qt::ToolTip ||
                w->windowType() == Qt::Popup)
                continue;
            EXPECT_FALSE(b.frame.intersects(w->frameGeometry()))
                << what << " stood at " << rectText(b.frame) << ", over \"" << w->windowTitle().toStdString()
                << "\" at " << rectText(w->frameGeometry());
        }
    }
    // A box the user's own click opened: a modal box of the window clicked in, that took the
    // keyboard (the window system made it the active window, and it was the modal widget then).
    static void expectTheUsersOwn(const ShownBoxes::Box& b, const QWidget* window) {
        const std::string what = "\"" + b.text.toStdString() + "\"";
        EXPECT_EQ(b.parent.data(), window) << what << " was not a box of the window clicked in";
        EXPECT_FALSE(b.refusesFocus) << what << " was kept from the keyboard";
        EXPECT_GE(b.activeAt, 0) << what << " never took the keyboard";
        EXPECT_TRUE(b.modalWhenActive) << what << " was not the modal box as it took the keyboard";
    }
    static std::string rectText(const QRect& r) {
        return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) +
               "+" + std::to_string(r.y());
    }

    PtyBench bench;
    DesktopUser user;
    ShownBoxes boxes{user};
    QString yesTo;
    // The user does not answer a box yet (is busy elsewhere, between two stretches of work).
    bool holdAnswers = false;
    std::optional<QString> logFolder;
    int liveRecords = 0;
    qint64 lastRecordAt = -1; // when the last live record came (desktopNow)
};

class BoxesOpenedByThemselves : public Desktop {};

// "Realtime changes" on or off, the user types a column of values at 100 ms a key, "Return Down"
// after each, without looking. After the third value an ECU text arrives, or the data log fails.
// The box takes none of the keys typed on, and only the user's click answers it; every value is
// stored (and with "Realtime changes" sent) in the row it was typed for, once, and no other cell
// changes.
TEST_F(BoxesOpenedByThemselves, AColumnTypedOnWithoutLookingLandsInItsRowsAndTheBoxWaits) {
    ASSERT_NO_FATAL_FAILURE(openMaps());
    ASSERT_TRUE(bench.connected);
    enum class Arrival { EcuText, DataLogFails };
    struct Case {
        const char* name;
        bool realtime;
        Arrival arrival;
    };
    const Case cases[] = {
        {"an ECU text, Realtime changes", true, Arrival::EcuText},
        {"an ECU text", false, Arrival::EcuText},
        {"the data log fails, Realtime changes", true, Arrival::DataLogFails},
        {"the data log fails", false, Arrival::DataLogFails},
    };
    const QStringList values = {"2.5", "3.0", "3.5", "4.0", "4.5", "5.0"};
    const int column = 9, firstRow = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetFuel();
        fuel().chkOnlineChanges->setChecked(c.realtime);
        if (c.arrival == Arrival::DataLogFails) {
            ASSERT_NO_FATAL_FAILURE(startLogging());
        }
        ASSERT_TRUE(activate(fMaps));
        ASSERT_TRUE(clickCell({firstRow, column}));
        boxes.boxes.clear();

        std::vector<CellWrite> typed;
        const QStringList keys = columnKeys(values, {firstRow, column}, typed);
        const int from = markNow();
        qint64 arrivedAt = -1;
        const Ticker arrival = onceTheThirdHasLanded(typed, arrivedAt, [&] {
            if (c.arrival == Arrival::EcuText)
                bench.sim.sendText(ecuText);
            else
                failTheLog();
        });
        user.keys(keys, 100);
        ASSERT_TRUE(boxesAnswered());
        EXPECT_TRUE(user.failures().isEmpty()) << user.failures().join("\n").toStdString();
        ASSERT_GE(arrivedAt, 0) << "the third value never reached its cell";

        ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join(" | ").toStdString();
        const ShownBoxes::Box& box = boxes.boxes.front();
        EXPECT_TRUE(c.arrival == Arrival::EcuText ? box.text.startsWith(QString::fromStdString(ecuText))
                                                  : box.text.contains("logging stopped"))
            << box.text.toStdString();
        expectSaidBeside(box);
        expectAnsweredByClick(box);

        expectCellsHold(typed);
        const std::vector<CellWrite> writes = cellWritesSince(from);
        if (c.realtime)
            expectWritesOf(writes, typed);
        else
            EXPECT_TRUE(writes.empty()) << "a cell sent without \"Realtime changes\"";
        EXPECT_FALSE(grid().isEditing());
    }
}

// The user holds Return down in the maps grid, the X server repeating it, as a box opens: an ECU
// text arriving, or "Save All"'s question opened by a click meanwhile (which may come in the
// middle of a live record's pass of events: the question opens once that is over, while the key
// still repeats; a key held since before the click is nothing the user did elsewhere). Neither
// takes the held key: the ECU text takes no press of it, the question stays open until the user
// clicks it.
TEST_F(BoxesOpenedByThemselves, AKeyHeldDownAnswersNoBox) {
    ASSERT_NO_FATAL_FAILURE(openMaps());
    ASSERT_TRUE(bench.connected);
    fuel().chkOnlineChanges->setChecked(false);
    struct Case {
        const char* name;
        bool byClick; // "Save All" clicked while the key is down; else an ECU text arrives
        bool inAPass; // the click comes in the middle of a live record's pass of events
    };
    for (const Case& c : {Case{"an ECU text", false, false}, Case{"Save All's question", true, false},
                          Case{"Save All's question, clicked in a record's pass of events", true, true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(activate(fMaps));
        ASSERT_TRUE(clickCell({14, 12}));
        boxes.boxes.clear();
        const int from = markNow();
        const QStringList meanwhile =
            c.byClick ? DesktopUser::clickCommands(screenMiddle(bench.window.btnSaveAll)) : QStringList{};
        const RepeatedPresses repeated(Qt::Key_Return);
        ASSERT_TRUE(DesktopUser::setKeyRepeat(true));
        // In a pass, the pass lasts until the key has repeated twice after the click.
        bool clicked = false, clickedInPass = false;
        int repeatsAtClick = 0;
        QObject clickWatch;
        QObject::connect(bench.window.btnSaveAll, &QPushButton::clicked, &clickWatch, [&] {
            clicked = true;
            clickedInPass = PromptHold::active();
            repeatsAtClick = repeated.count;
        });
        // Long enough after the click for a box taking keys half a second after it showed.
        const auto hold = [&] { user.hold("Return", 1200, meanwhile, 2000); };
        std::optional<PassHeldUntil> pass;
        if (c.inAPass)
            pass.emplace(
                bench.pacer, [&] { return clicked && repeated.count >= repeatsAtClick + 2; }, hold);
        else
            hold();
        if (!c.byClick) {
            // Once the key repeats.
            QTimer::singleShot(700, &bench.window, [this] { bench.sim.sendText(ecuText); });
        }
        ASSERT_TRUE(settle([&] {
            return user.idle() && boxes.boxes.size() >= (c.byClick ? 2u : 1u) && boxes.open() == 0;
        })) << boxes.texts().join(" | ").toStdString();
        pass.reset();
        EXPECT_TRUE(DesktopUser::setKeyRepeat(false));
        EXPECT_TRUE(user.failures().isEmpty()) << user.failures().join("\n").toStdString();
        EXPECT_GE(repeated.count, 5) << "the held key was not repeated";
        EXPECT_TRUE(!c.inAPass || clickedInPass) << "the click came between two passes of events";
        const ShownBoxes::Box& box = boxes.boxes.front();
        if (c.byClick) {
            EXPECT_EQ(box.text,
                      QString::fromUtf8("Oletko varma että haluat kirjoittaa kaikki parametrit ECUUN?"));
        } else {
            EXPECT_TRUE(box.text.startsWith(QString::fromStdString(ecuText))) << box.text.toStdString();
            expectSaidBeside(box);
        }
        // The question, and what its No says, are the user's own.
        for (const ShownBoxes::Box& b : boxes.boxes) {
            if (c.byClick) expectTheUsersOwn(b, &bench.window);
            expectAnsweredByClick(b);
        }
        expectCellsHold({});
        EXPECT_TRUE(cellWritesSince(from).empty()) << "a cell went to the ECU";
    }
}

// "2.5 Tab": the value is taken and sent, and Tab opens the next cell's editor, which holds no
// typed text. The data log fails while it stays open: the main window's caption and the maps
// window's status line say so before anything else, and the box follows within about a second of
// the last key.
TEST_F(BoxesOpenedByThemselves, AnEditorNobodyTypedIntoHoldsNoMessage) {
    ASSERT_NO_FATAL_FAILURE(openMaps());
    ASSERT_TRUE(bench.connected);
    fuel().chkOnlineChanges->setChecked(true);
    ASSERT_NO_FATAL_FAILURE(startLogging());
    ASSERT_TRUE(activate(fMaps));
    const GridCell cell{9, 6}, next{9, 7};
    ASSERT_TRUE(clickCell(cell));
    boxes.boxes.clear();
    const int from = markNow();
    qint64 failedAt = -1, captionAt = -1, statusAt = -1;
    const Ticker watch([&] {
        if (failedAt >= 0 || !grid().isEditing() || grid().Col() != next.col ||
            fuel().Data(cell.index()) != 2500)
            return;
        failedAt = desktopNow();
        failTheLog();
    });
    // When the caption and the status line say it, noted as they come to (a look every few
    // milliseconds would note it late on a busy machine, after the box had shown): after the
    // windows' own handlers of the notices, so both say it by the time this looks.
    QObject said;
    const auto noteSaid = [&] {
        if (failedAt < 0) return;
        if (captionAt < 0 && bench.window.windowTitle().contains("logging stopped")) captionAt = desktopNow();
        if (statusAt < 0 && mapsStatusSays("logging stopped")) statusAt = desktopNow();
    };
    QObject::connect(&bench.window, &QWidget::windowTitleChanged, &said, noteSaid);
    QObject::connect(&NoticeBoard::get(), &NoticeBoard::changed, &said, noteSaid);
    QObject::connect(fMaps->StatusBar1, &QStatusBar::messageChanged, &said, noteSaid);
    user.keys(keyNames(local("2.5")) << "Tab", 100);
    ASSERT_TRUE(user.wait());
    // The box within about a second, however long the editor stays open.
    const bool boxed = waitForEvents([&] { return !boxes.boxes.empty() && boxes.open() == 0; }, 5000);
    ASSERT_GE(failedAt, 0) << "Tab did not take 2.5 and open the next cell's editor";
    EXPECT_TRUE(boxed) << "the data log's failure was not said in a box while the editor stayed open";
    ASSERT_GE(captionAt, 0) << "the main window's caption does not say that logging stopped: "
                            << bench.window.windowTitle().toStdString();
    ASSERT_GE(statusAt, 0) << "the maps window's status line does not say that logging stopped";
    if (boxed) {
        ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join(" | ").toStdString();
        const ShownBoxes::Box& box = boxes.boxes.front();
        EXPECT_TRUE(box.text.contains("logging stopped")) << box.text.toStdString();
        EXPECT_LE(box.shownAt - user.lastKeyAt(), 2000) << "the box came late";
        EXPECT_GE(box.shownAt, captionAt) << "the caption did not say it first";
        EXPECT_GE(box.shownAt, statusAt) << "the status line did not say it first";
        expectSaidBeside(box);
        expectAnsweredByClick(box);
    }
    expectWritesOf(cellWritesSince(from), {{cell, 2500}});
    EXPECT_FALSE(bench.window.chkDatalog->isChecked()) << "logging did not stop";
}

// The user works in the maps window (a cell clicked) as an ECU text arrives: its box stands
// beside the windows without the keyboard. A second later the user clicks the box (its text, not
// its button), and once it has taken the keyboard reads it and presses Return: the box the user
// moved to takes the key, and Return answers it.
TEST_F(BoxesOpenedByThemselves, ABoxBesideClickedIsThenAnsweredByReturn) {
    ASSERT_NO_FATAL_FAILURE(openMaps());
    ASSERT_TRUE(bench.connected);
    ASSERT_TRUE(clickCell({10, 10}));
    boxes.boxes.clear();
    // The user clicks the box's text once it has stood for a second; then Return, or, should the
    // box take no Return, its OK (so that the case ends).
    qint64 clickedAt = -1;
    boxes.answerByKey = [&](QMessageBox&) { return clickedAt >= 0 ? QStringLiteral("Return") : QString(); };
    boxes.answerWith = [&](QMessageBox& box) { return clickedAt >= 0 ? answer(box) : nullptr; };
    const Ticker visit([&] {
        if (clickedAt >= 0 || boxes.boxes.empty() || !user.idle()) return;
        const ShownBoxes::Box& b = boxes.boxes.front();
        if (!b.dialog || !b.dialog->isVisible() || desktopNow() - b.shownAt < 1000) return;
        const auto* text = b.dialog->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!text) return;
        clickedAt = desktopNow();
        user.click(text);
    });
    bench.sim.sendText(ecuText);
    ASSERT_TRUE(boxesAnswered());
    EXPECT_TRUE(user.failures().isEmpty()) << user.failures().join("\n").toStdString();

    ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join(" | ").toStdString();
    const ShownBoxes::Box& box = boxes.boxes.front();
    EXPECT_TRUE(box.text.startsWith(QString::fromStdString(ecuText))) << box.text.toStdString();
    expectBeside(box);
    expectClearOfTheWindows(box);
    ASSERT_GE(clickedAt, 0) << "the box was never clicked";
    EXPECT_TRUE(box.activeAt < 0 || box.activeAt >= clickedAt)
        << "the box took the keyboard before it was clicked";
    EXPECT_GE(box.activeAt, 0) << "the box clicked never took the keyboard";
    EXPECT_GE(box.keyedAt, 0) << "Return was never pressed: the box never took the keyboard";
    EXPECT_TRUE(box.answeredByKey()) << "Return did not answer the box the user had clicked";
    EXPECT_FALSE(noticeStands(NoticeCause::ecuText))
        << "the ECU text is still said after its box was answered";
    EXPECT_FALSE(grid().isEditing());
}

// The user types a column into the maps grid at 100 ms a key; after each value an ECU text's box
// stands beside the windows. The user reads it, clicks its OK (after its first moment) and types
// on, without a click back: the keyboard is where the user worked before, and each value reaches
// its own cell. Ten times.
TEST_F(BoxesOpenedByThemselves, TheTypingGoesOnOnceABoxBesideIsClickedAway) {
    ASSERT_NO_FATAL_FAILURE(openMaps());
    ASSERT_TRUE(bench.connected);
    fuel().chkOnlineChanges->setChecked(true);
    const int column = 12, firstRow = 4;
    ASSERT_TRUE(clickCell({firstRow, column}));
    const int from = markNow();
    std::vector<CellWrite> typed;
    // The box's OK clicked once it has stood for a second.
    boxes.answerWith = [this](QMessageBox& box) {
        for (const ShownBoxes::Box& b : boxes.boxes)
            if (b.dialog == &box && desktopNow() - b.shownAt >= 1000) return answer(box);
        return static_cast<QAbstractButton*>(nullptr);
    };
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE("box " + std::to_string(k + 1));
        boxes.boxes.clear();
        bench.sim.sendText(ecuText);
        ASSERT_TRUE(boxesAnswered());
        expectSaidBeside(boxes.boxes.front());
        expectAnsweredByClick(boxes.boxes.front());
        // The window the user worked in has the keyboard again.
        EXPECT_TRUE(bench.pumpUntil([&] { return QApplication::activeWindow() == fMaps.data(); }))
            << "the keyboard did not come back once the box was clicked away: " << windowsNow();
        const QString value = QString::number(2.5 + k * 0.5, 'f', 1);
        const GridCell cell{firstRow + k, column};
        typed.push_back({cell, typedRaw(value)});
        user.keys(keyNames(local(value)) << "Return"
                                         << "Down",
                  100);
        ASSERT_TRUE(user.wait());
        ASSERT_TRUE(waitForEvents([&] { return fuel().Data(cell.index()) == typed.back().second; }, 5000))
            << value.toStdString() << " did not reach cell " << cell << ": " << windowsNow();
    }
    expectCellsHold(typed);
    expectWritesOf(cellWritesSince(from), typed);
}

// The user works in the maps window (a cell clicked) as a message is said by itself: an ECU
// text, or the data log's failure (a long text, which its box wraps as it shows). Its box stands
// beside the windows, clear of every window of the program: the screen has room for it there.
TEST_F(BoxesOpenedByThemselves, AMessageSaidByItselfStandsClearOfEveryWindowOfTheProgram) {
    ASSERT_NO_FATAL_FAILURE(openMaps());
    ASSERT_TRUE(bench.connected);
    fuel().chkOnlineChanges->setChecked(false);
    for (const bool ecuTextSaid : {true, false}) {
        SCOPED_TRACE(ecuTextSaid ? "an ECU text" : "the data log fails");
        if (!ecuTextSaid) {
            ASSERT_NO_FATAL_FAILURE(startLogging());
        }
        ASSERT_TRUE(activate(fMaps));
        ASSERT_TRUE(clickCell({10, 10}));
        boxes.boxes.clear();
        if (ecuTextSaid)
            bench.sim.sendText(ecuText);
        else
            failTheLog();
        ASSERT_TRUE(boxesAnswered());
        ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join(" | ").toStdString();
        const ShownBoxes::Box& box = boxes.boxes.front();
        EXPECT_TRUE(ecuTextSaid ? box.text.startsWith(QString::fromStdString(ecuText))
                                : box.text.contains("logging stopped"))
            << box.text.toStdString();
        expectSaidBeside(box);
        expectClearOfTheWindows(box);
        expectAnsweredByClick(box);
    }
}

// What arrives in a pause of the typing, by itself.
enum class InAPause { runEnds, ecuText, logFails };

// A column typed with pauses between its values, as a tuner reads each next value off a sheet,
// and what arrives in the first three pauses, in order.
struct Pauses {
    int ms;
    std::array<InAPause, 3> arrivals;
};

void PrintTo(const Pauses& pauses, std::ostream* os) {
    *os << pauses.ms << " ms pauses";
    for (const InAPause a : pauses.arrivals)
        *os << (a == InAPause::runEnds   ? ", the run ends"
                : a == InAPause::ecuText ? ", an ECU text"
                                         : ", the log fails");
}

class PausesInTheTyping : public Desktop, public ::testing::WithParamInterface<Pauses> {};

// The user starts "Write All ECU params" on the general page (nothing read, so it ends counting
// the parameters it did not write), then types a column of values into the fuel map at 100 ms a
// key: the value, "Return", a pause, "Down", the next value. In the first three pauses the run
// ends, an ECU text arrives and the data log fails, each first in one of the rows. Each box shows
// by itself beside the windows, one at a time in the order the program raised them (on a busy
// machine the run may end after the text that arrived a pause later), and takes none of the keys
// typed on; only the user's clicks after the typing answer them. "Realtime changes" on or off, every value is
// stored (and sent, once) in the row it was typed for, and no other cell changes.
TEST_P(PausesInTheTyping, AColumnTypedOnLandsInItsRowsWhateverOpensInAPause) {
    const Pauses& pauses = GetParam();
    ASSERT_NO_FATAL_FAILURE(openMaps());
    ASSERT_TRUE(bench.connected);
    frmVlk4GenPar& page = openParameters();
    const QStringList values = {"2.5", "3.0", "3.5", "4.0", "4.5"};
    const int column = 9, firstRow = 5;
    for (const bool realtime : {true, false}) {
        SCOPED_TRACE(realtime ? "Realtime changes" : "no Realtime changes");
        ASSERT_NO_FATAL_FAILURE(dropLeftTyping());
        resetFuel();
        fuel().chkOnlineChanges->setChecked(realtime);
        ASSERT_NO_FATAL_FAILURE(startLogging());
        ASSERT_TRUE(activate(fMaps));
        boxes.boxes.clear();

        // Write All clicked, the first cell clicked, then the column.
        std::vector<CellWrite> typed;
        QStringList script = DesktopUser::clickCommands(screenMiddle(page.btnWriteAllECUparams)) +
                             DesktopUser::pauseCommands(600) +
                             DesktopUser::clickCommands(cellOnScreen({firstRow, column})) +
                             DesktopUser::pauseCommands(600);
        for (int k = 0; k < values.size(); ++k) {
            typed.push_back({{firstRow + k, column}, typedRaw(values[k])});
            QStringList keys = keyNames(local(values[k])) << "Return";
            if (k > 0) keys.prepend("Down");
            script << DesktopUser::keyCommands(keys, 100);
            if (k + 1 < values.size()) script << DesktopUser::pauseCommands(pauses.ms);
        }
        const int from = markNow();
        // Write All clicked between two live records: it raises its count outside their handling.
        ASSERT_TRUE(quietLine());
        HeldRun run(
            bench.pacer, [&] { return user.idle(); }, [&] { pollAgain(); });
        // Each arrival once the value before its pause is in its cell.
        std::vector<qint64> arrivedAt(pauses.arrivals.size(), -1);
        const Ticker arrivals([&] {
            for (size_t k = 0; k < arrivedAt.size(); ++k) {
                if (arrivedAt[k] >= 0) continue;
                if (fuel().Data(typed[k].first.index()) != typed[k].second) return;
                arrivedAt[k] = desktopNow();
                switch (pauses.arrivals[k]) {
                case InAPause::runEnds:
                    run.release();
                    break;
                case InAPause::ecuText:
                    bench.sim.sendText(ecuText);
                    break;
                case InAPause::logFails:
                    failTheLog();
                    break;
                }
                return;
            }
        });
        // The order the program raised their messages in, as it raised them: an ECU text's and
        // the log's failure are raised as their notices are said, the run's count right as the run
        // ends (which the next event or notice finds, before anything else could be raised).
        std::vector<InAPause> raised;
        const auto noteRaised = [&] {
            const auto note = [&](InAPause what, bool now) {
                if (now && std::find(raised.begin(), raised.end(), what) == raised.end())
                    raised.push_back(what);
            };
            note(InAPause::runEnds, run.heldAt >= 0 && !SequenceRun::running());
            note(InAPause::ecuText, noticeStands(NoticeCause::ecuText));
            note(InAPause::logFails, noticeStands(NoticeCause::dataLogStopped));
        };
        ASSERT_TRUE(raised.empty() && !noticeStands(NoticeCause::ecuText) &&
                    !noticeStands(NoticeCause::dataLogStopped))
            << standingNotices().join(" | ").toStdString();
        const EachEvent raising(noteRaised);
        QObject noticesWatched;
        QObject::connect(&NoticeBoard::get(), &NoticeBoard::changed, &noticesWatched, noteRaised);
        user.script(script);
        // A box for each arrival, answered (an arrival whose value never reached its cell never
        // came).
        ASSERT_TRUE(settle([&] {
            return user.idle() && !SequenceRun::running() && boxes.open() == 0 &&
                   boxes.boxes.size() >= size_t(std::count_if(arrivedAt.begin(), arrivedAt.end(),
                                                              [](qint64 at) { return at >= 0; }));
        })) << "boxes missing, or left open: "
            << boxes.texts().join(" | ").toStdString();
        pollAgain();
        EXPECT_TRUE(user.failures().isEmpty()) << user.failures().join("\n").toStdString();
        ASSERT_GE(run.heldAt, 0) << "Write All ended without a pass of events: it was over before the typing";
        for (size_t k = 0; k < arrivedAt.size(); ++k)
            EXPECT_GE(arrivedAt[k], 0) << "value " << k + 1 << " never reached its cell";

        // One box for each, in the order the program raised them (what the user typed is looked
        // at all the same when one is missing).
        EXPECT_EQ(raised.size(), pauses.arrivals.size()) << "not all of them were raised";
        EXPECT_EQ(boxes.boxes.size(), pauses.arrivals.size()) << boxes.texts().join(" | ").toStdString();
        for (size_t k = 0; k < std::min(boxes.boxes.size(), raised.size()); ++k) {
            const QString& text = boxes.boxes[k].text;
            switch (raised[k]) {
            case InAPause::runEnds:
                EXPECT_TRUE(text.contains("parameter(s) not written")) << text.toStdString();
                break;
            case InAPause::ecuText:
                EXPECT_TRUE(text.startsWith(QString::fromStdString(ecuText))) << text.toStdString();
                break;
            case InAPause::logFails:
                EXPECT_TRUE(text.contains("logging stopped")) << text.toStdString();
                break;
            }
        }
        for (const ShownBoxes::Box& b : boxes.boxes) {
            expectSaidBeside(b);
            expectAnsweredByClick(b);
        }

        expectCellsHold(typed);
        const std::vector<CellWrite> writes = cellWritesSince(from);
        if (realtime)
            expectWritesOf(writes, typed);
        else
            EXPECT_TRUE(writes.empty()) << "a cell sent without \"Realtime changes\"";
        EXPECT_FALSE(grid().isEditing());
    }
}

INSTANTIATE_TEST_SUITE_P(
    , PausesInTheTyping,
    ::testing::Values(Pauses{800, {InAPause::runEnds, InAPause::ecuText, InAPause::logFails}},
                      Pauses{1200, {InAPause::ecuText, InAPause::logFails, InAPause::runEnds}},
                      Pauses{2000, {InAPause::logFails, InAPause::runEnds, InAPause::ecuText}}),
    [](const ::testing::TestParamInfo<Pauses>& info) { return std::to_string(info.param.ms) + "ms"; });

// A box the user's own click opens takes the keyboard, but no key pressed before it showed.
class BoxesTheUserOpens : public Desktop {};

// The user holds Return down in the maps grid and at once clicks "Save All" in the main window:
// its question shows just after the key went down, while the X server repeats the key, after
// 250 ms or after its own default of 660 ms. Also with the program stopped for 0.7 s as the key
// goes down (the click and the repeats come in late, all at once, the question showing after
// them), or as the question shows (the repeats come in late, after it). No press of the held key
// answers the question: it stays open until the user clicks it once the key is let go.
TEST_F(BoxesTheUserOpens, AReturnHeldAsSaveAllsQuestionShowsAnswersNothing) {
    ASSERT_NO_FATAL_FAILURE(openMaps());
    ASSERT_TRUE(bench.connected);
    fuel().chkOnlineChanges->setChecked(false);
    enum class Stall { none, asTheKeyGoesDown, asTheQuestionShows };
    struct Case {
        int repeatDelayMs;
        Stall stall; // the program stopped for 0.7 s
        const char* name;
    };
    const Case cases[] = {
        {250, Stall::none, "repeats after 250 ms"},
        {660, Stall::none, "repeats after 660 ms"},
        {250, Stall::asTheKeyGoesDown, "repeats after 250 ms, the program stopped as the key goes down"},
        {660, Stall::asTheKeyGoesDown, "repeats after 660 ms, the program stopped as the key goes down"},
        {250, Stall::asTheQuestionShows, "repeats after 250 ms, the program stopped as the question shows"},
        {660, Stall::asTheQuestionShows, "repeats after 660 ms, the program stopped as the question shows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(activate(fMaps));
        ASSERT_TRUE(clickCell({14, 12}));
        boxes.boxes.clear();
        const int from = markNow();
        const RepeatedPresses repeated(Qt::Key_Return);
        // "Save All" clicked between two live records: it asks at once, in the click's handling.
        ASSERT_TRUE(quietLine());
        bool stalled = false, polling = false;
        const Ticker moments([&] {
            if (!polling && !boxes.boxes.empty()) {
                polling = true;
                pollAgain();
            }
            const bool now = c.stall == Stall::asTheKeyGoesDown     ? repeated.pressed
                             : c.stall == Stall::asTheQuestionShows ? !boxes.boxes.empty()
                                                                    : false;
            if (stalled || !now) return;
            stalled = true;
            QThread::msleep(700);
        });
        ASSERT_TRUE(DesktopUser::setKeyRepeat(true, c.repeatDelayMs));
        // The click right after the key goes down: the question shows a few milliseconds after it.
        user.hold("Return", 0, DesktopUser::clickCommands(screenMiddle(bench.window.btnSaveAll)), 2000);
        // The question, answered No, and what that says.
        ASSERT_TRUE(settle([&] { return user.idle() && boxes.boxes.size() >= 2 && boxes.open() == 0; }))
            << boxes.texts().join(" | ").toStdString();
        pollAgain();
        EXPECT_TRUE(DesktopUser::setKeyRepeat(false));
        EXPECT_TRUE(user.failures().isEmpty()) << user.failures().join("\n").toStdString();
        EXPECT_GE(repeated.count, 5) << "the held key was not repeated";

        const ShownBoxes::Box& question = boxes.boxes.front();
        ASSERT_EQ(question.text,
                  QString::fromUtf8("Oletko varma että haluat kirjoittaa kaikki parametrit ECUUN?"));
        EXPECT_LT(question.shownAt, user.lastKeyAt()) << "the question showed after the key was let go";
        // The question, and what its No says, are the user's own.
        for (const ShownBoxes::Box& b : boxes.boxes) {
            expectTheUsersOwn(b, &bench.window);
            expectAnsweredByClick(b);
        }
        expectCellsHold({});
        EXPECT_TRUE(cellWritesSince(from).empty()) << "a cell went to the ECU";
    }
}

// Live records flow at 100 a second. The user clicks "Save All" in the main window, 20 times:
// each time reads its question and answers it with Return (its No) after a pause, then reads what
// that says ("Ei tallennettu mitään") and closes it with Return after a pause. However the click
// came (also in the middle of a record's pass of events, when the question opens once that is
// over: every other click comes so, the pass lasting until it has come), the question
// is the user's own: a modal box of the main window that takes the keyboard, asked once for the
// click; what follows the user's answer is the user's own the same way. Return answers each;
// nothing is written.
TEST_F(BoxesTheUserOpens, SaveAllClickedAsRecordsFlowAsksOnceEachTimeAsTheUsersOwnBox) {
    ASSERT_TRUE(bench.connected);
    ASSERT_TRUE(activate(&bench.window));
    const QString question =
        QString::fromUtf8("Oletko varma että haluat kirjoittaa kaikki parametrit ECUUN?");
    const QString nothingSaved = QString::fromUtf8("Ei tallennettu mitään");
    // Return, after a pause: should a box take no Return, its button is clicked, so that the case
    // ends (and fails).
    boxes.answerByKey = [](QMessageBox&) { return QStringLiteral("Return"); };
    const int from = markNow();
    for (int k = 1; k <= 20; ++k) {
        SCOPED_TRACE("click " + std::to_string(k));
        boxes.boxes.clear();
        const int records = liveRecords;
        bool clicked = false, clickedInPass = false;
        QObject clickWatch;
        QObject::connect(bench.window.btnSaveAll, &QPushButton::clicked, &clickWatch, [&] {
            clicked = true;
            clickedInPass = PromptHold::active();
        });
        std::optional<PassHeldUntil> pass;
        const auto click = [&] { user.click(bench.window.btnSaveAll); };
        if (k % 2 == 0)
            pass.emplace(
                bench.pacer, [&] { return clicked; }, click);
        else
            click();
        const bool answered =
            settle([&] { return user.idle() && boxes.boxes.size() >= 2 && boxes.open() == 0; });
        pass.reset();
        ASSERT_TRUE(answered) << boxes.texts().join(" | ").toStdString() << "; " << windowsNow();
        EXPECT_TRUE(k % 2 != 0 || clickedInPass) << "the click came between two passes of events";
        // Nothing more comes of the click.
        waitForEvents([&] { return boxes.boxes.size() > 2 || Prompts::heldMessages() > 0; }, 300);
        EXPECT_TRUE(user.failures().isEmpty()) << user.failures().join("\n").toStdString();
        EXPECT_GT(liveRecords, records + 10) << "the live records did not flow meanwhile";
        ASSERT_EQ(boxes.texts(), QStringList({question, nothingSaved}));
        for (const ShownBoxes::Box& b : boxes.boxes) {
            expectTheUsersOwn(b, &bench.window);
            ASSERT_TRUE(b.answeredByKey())
                << "\"" << b.text.toStdString() << "\" was not answered by the Return "
                << (b.keyedAt < 0 ? "(never pressed: the box never took the keyboard)" : "pressed for it");
        }
        EXPECT_EQ(Prompts::heldMessages(), 0);
    }
    const std::vector<CellWrite> cells = cellWritesSince(from);
    EXPECT_TRUE(framesSince(from, reqParamWrite).empty()) << "a parameter was written";
    EXPECT_TRUE(cells.empty()) << "a map cell was written";
}

class TypingAcrossWindows : public Desktop {};

// "2" typed into a cell; a click on the main window to watch the live values; a click on the maps
// window's title bar back; ",5 Return" (".5" under the dot): the cell holds and the ECU gets 2.5,
// and nothing else.
TEST_F(TypingAcrossWindows, AValueTypedInTwoPartsAroundAVisitToTheMainWindowIsOneValue) {
    ASSERT_NO_FATAL_FAILURE(openMaps());
    ASSERT_TRUE(bench.connected);
    fuel().chkOnlineChanges->setChecked(true);
    const GridCell cell{7, 11};
    for (const QLocale& locale :
         {QLocale(QLocale::Finnish, QLocale::Finland), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        const ScopedSystemLocale separator(locale);
        SCOPED_TRACE("decimal separator " + QString(systemDecimalPoint()).toStdString());
        int from = 0;
        ASSERT_NO_FATAL_FAILURE(typeTwoInto(cell, from));
        user.click(bareSpotOfTheMainWindow());
        ASSERT_TRUE(user.wait());
        ASSERT_TRUE(bench.pumpUntil([&] { return QApplication::activeWindow() == &bench.window; }));
        // A few live records while the user looks at the main window.
        const int records = liveRecords;
        ASSERT_TRUE(bench.pumpUntil([&] { return liveRecords >= records + 20; }));
        if (fMaps->geometry().top() - fMaps->frameGeometry().top() >= 8) {
            user.click(titleBarOf(fMaps));
            ASSERT_TRUE(user.wait());
            ASSERT_TRUE(bench.pumpUntil([&] { return QApplication::activeWindow() == fMaps.data(); }));
        } else {
            ASSERT_TRUE(activate(fMaps)); // no title bar to click: the window manager's activation
        }
        user.keys(keyNames(local(".5")) << "Return", 120);
        ASSERT_TRUE(user.wait());
        ASSERT_TRUE(bench.pumpUntil([&] { return !grid().isEditing(); }));
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join(" | ").toStdString();
        expectCellsHold({{cell, 2500}});
        EXPECT_EQ(grid().TextMatrix(cell.row, cell.col), local("2.5"));
        expectWritesOf(cellWritesSince(from), {{cell, 2500}});
    }
}

// The maps window over the right part of the main window. "2" typed into a cell; a click on the
// main window, which comes over all of the maps window but a strip (of its caption and its grid's
// cells), to watch the live values for 2.5 s, while an ECU text arrives (or nothing); a click back
// on the strip of the maps window's title bar, or on a cell of its grid's strip; ",5 Return"
// (".5" under the dot). The click back only brings the window back: the cell typed into holds and
// the ECU gets 2.5, once, and no other cell changes; the box that opened by itself took none of
// the keys and waits for the user's click after them.
TEST_F(TypingAcrossWindows, AValueTypedAroundAWatchOfTheMainWindowIsOneValueHoweverTheUserComesBack) {
    ASSERT_NO_FATAL_FAILURE(openMaps());
    ASSERT_TRUE(bench.connected);
    ASSERT_TRUE(overlapTheMainWindow());
    fuel().chkOnlineChanges->setChecked(true);
    const GridCell cell{7, 3};
    // The strip the raised main window leaves of the maps window, and the points of it the user
    // clicks: its title bar clear of the window manager's buttons, and a cell rows below the one
    // typed into.
    const int stripLeft = bench.window.frameGeometry().right() + 1;
    ASSERT_GT(fMaps->frameGeometry().right() - stripLeft, 200) << "no strip of the maps window in view";
    const QPoint titleBar(stripLeft + 40, titleBarOf(fMaps).y());
    std::optional<GridCell> stripCell;
    for (int col = cell.col + 1; col <= 32 && !stripCell; ++col) {
        const GridCell there{cell.row + 8, col};
        const QRect r = grid().visualRect(grid().model()->index(there.row - 1, there.col - 1));
        if (grid().viewport()->rect().contains(r.center()) &&
            grid().viewport()->mapToGlobal(r.center()).x() > stripLeft + 20)
            stripCell = there;
    }
    ASSERT_TRUE(stripCell) << "no cell of the grid in view beside the main window";
    enum class Back { titleBar, gridStrip };
    struct Case {
        const char* name;
        Back back;
        bool ecuText;
    };
    const Case cases[] = {
        {"the title bar, an ECU text", Back::titleBar, true},
        {"the grid's strip, an ECU text", Back::gridStrip, true},
        {"the grid's strip", Back::gridStrip, false},
    };
    for (const QLocale& locale :
         {QLocale(QLocale::Finnish, QLocale::Finland), QLocale(QLocale::English, QLocale::UnitedStates)})
        for (const Case& c : cases) {
            const ScopedSystemLocale separator(locale);
            SCOPED_TRACE(std::string(c.name) + ", decimal separator " +
                         QString(systemDecimalPoint()).toStdString());
            ASSERT_NO_FATAL_FAILURE(dropLeftTyping());
            int from = 0;
            ASSERT_NO_FATAL_FAILURE(typeTwoInto(cell, from));

            // From here on a box may run its own loop under every wait of this test: what the
            // user does comes as it is due, and what happens is noted as it happens. The user
            // watches the main window for 2.5 s, and until the ECU text's box has shown (a busy
            // machine may take long to say it; a box that had not shown by the time the user came
            // back would be no box of the visit), but never more than 10 s after the text went
            // out; the user answers the box only once back.
            const QPoint backTo = c.back == Back::titleBar ? titleBar : cellOnScreen(*stripCell);
            qint64 watchedAt = -1, backAt = -1, sentAt = -1;
            int recordsThen = 0;
            bool sent = false, comingBack = false;
            holdAnswers = true;
            const Ticker watch([&] {
                const qint64 now = desktopNow();
                QWidget* active = QApplication::activeWindow();
                if (watchedAt < 0) {
                    if (active != &bench.window) return;
                    watchedAt = now;
                    recordsThen = liveRecords;
                }
                // The text comes after a few live records.
                if (c.ecuText && !sent && liveRecords >= recordsThen + 20) {
                    sent = true;
                    sentAt = now;
                    bench.sim.sendText(ecuText);
                }
                if (!comingBack && user.idle() && now - watchedAt >= 2500 &&
                    (!c.ecuText || (sent && (!boxes.boxes.empty() || now - sentAt >= 10000)))) {
                    comingBack = true;
                    holdAnswers = false;
                    user.script(DesktopUser::clickCommands(backTo) + DesktopUser::pauseCommands(400) +
                                DesktopUser::keyCommands(keyNames(local(".5")) << "Return", 120));
                }
                if (backAt < 0 && active == fMaps.data()) backAt = now;
            });
            user.click(bareSpotOfTheMainWindow(fMaps->frameGeometry()));
            const bool settled = settle([&] {
                return comingBack && user.idle() && boxes.open() == 0 &&
                       boxes.boxes.size() >= (sent ? 1u : 0u);
            });
            holdAnswers = false;
            ASSERT_TRUE(settled) << boxes.texts().join(" | ").toStdString() << "; " << windowsNow();
            EXPECT_TRUE(user.failures().isEmpty()) << user.failures().join("\n").toStdString();
            ASSERT_GE(watchedAt, 0) << "the click did not make the main window the active one";
            EXPECT_GE(backAt, 0) << "the click did not bring the maps window back";
            EXPECT_EQ(sent, c.ecuText);
            EXPECT_FALSE(grid().isEditing()) << "Return did not end the typing";

            ASSERT_EQ(boxes.boxes.size(), c.ecuText ? 1u : 0u) << boxes.texts().join(" | ").toStdString();
            for (const ShownBoxes::Box& b : boxes.boxes) {
                EXPECT_TRUE(b.text.startsWith(QString::fromStdString(ecuText))) << b.text.toStdString();
                EXPECT_TRUE(backAt < 0 || b.shownAt < backAt)
                    << "the ECU text showed only once the user was back";
                expectSaidBeside(b);
                expectAnsweredByClick(b);
            }
            expectCellsHold({{cell, 2500}});
            EXPECT_EQ(grid().TextMatrix(cell.row, cell.col), local("2.5"));
            expectWritesOf(cellWritesSince(from), {{cell, 2500}});
        }
}

// The user starts "Write All ECU params" on the general page (nothing read: it ends counting the
// parameters it did not write), then types a new log name into the main window's box at 100 ms a
// key. The run ends half-way through the name, its count opening by itself: every character goes
// into the box, in order, and only the user's click after the typing answers the count.
TEST_F(TypingAcrossWindows, ALogNameTypedAcrossTheEndOfAWriteAllIsTypedWhole) {
    ASSERT_TRUE(bench.connected);
    frmVlk4GenPar& page = openParameters();
    ASSERT_TRUE(activate(&bench.window));
    QLineEdit* name = bench.window.txtDatalogFile;
    const QString typed = QStringLiteral("kiihdytysajo20240615");
    // Write All clicked between two live records: it raises its count outside their handling.
    ASSERT_TRUE(quietLine());
    HeldRun run(
        bench.pacer, [&] { return user.idle(); }, [&] { pollAgain(); });
    const QMetaObject::Connection halfWay =
        QObject::connect(name, &QLineEdit::textChanged, [&](const QString& text) {
            if (text == typed.left(8)) run.release();
        });
    boxes.boxes.clear();
    user.script(DesktopUser::clickCommands(screenMiddle(page.btnWriteAllECUparams)) +
                DesktopUser::pauseCommands(600) + DesktopUser::clickCommands(screenMiddle(name)) +
                DesktopUser::pauseCommands(600) +
                DesktopUser::keyCommands(QStringList{"ctrl+a"} + keyNames(typed), 100));
    ASSERT_TRUE(settle([&] {
        return user.idle() && !SequenceRun::running() && !boxes.boxes.empty() && boxes.open() == 0;
    })) << "no box, or one left open: "
        << boxes.texts().join(" | ").toStdString();
    QObject::disconnect(halfWay);
    pollAgain();
    EXPECT_TRUE(user.failures().isEmpty()) << user.failures().join("\n").toStdString();
    ASSERT_GE(run.heldAt, 0) << "Write All ended without a pass of events: it was over before the typing";
    ASSERT_GE(run.releasedAt, 0) << "the box never held the name's first 8 characters";

    ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join(" | ").toStdString();
    const ShownBoxes::Box& count = boxes.boxes.front();
    EXPECT_TRUE(count.text.contains("parameter(s) not written")) << count.text.toStdString();
    expectSaidBeside(count);
    expectAnsweredByClick(count);
    EXPECT_EQ(name->text(), typed);
}

// "2.5" typed into a cell without "Realtime changes", then "Save All" clicked in the main window
// and its question answered Yes: the map the ECU gets has 2.5 in that cell.
TEST_F(TypingAcrossWindows, SaveAllClickedInTheMainWindowTakesTheValueBeingTyped) {
    ASSERT_NO_FATAL_FAILURE(openMaps());
    ASSERT_TRUE(bench.connected);
    fuel().chkOnlineChanges->setChecked(false);
    const GridCell cell{6, 14};
    ASSERT_TRUE(clickCell(cell));
    const int from = markNow();
    user.keys(keyNames(local("2.5")), 120);
    ASSERT_TRUE(user.wait());
    ASSERT_TRUE(bench.pumpUntil([&] { return grid().isEditing(); }));
    boxes.boxes.clear();
    yesTo = QString::fromUtf8("Oletko varma");
    bool ended = false;
    const QMetaObject::Connection done =
        QObject::connect(bench.window.btnSaveAll, &QPushButton::clicked, [&] { ended = true; });
    user.click(bench.window.btnSaveAll);
    // Its question comes, however the click came (also while a live record was handled, when
    // "Save All" asks once that has returned), and its boxes are answered, up to the last one,
    // its outcome (the parameter window was never opened), and the user's click on it. Between
    // two of its boxes nothing is open or waits, while the maps still go out.
    const QString outcome = QString::fromUtf8("Parameters not written: Asetuksia ei avattu");
    ASSERT_TRUE(settle([&] {
        const bool answered =
            std::any_of(boxes.boxes.begin(), boxes.boxes.end(), [&](const ShownBoxes::Box& b) {
                return b.text.startsWith(outcome) && b.closedAt >= 0;
            });
        return answered && ended && user.idle() && boxes.open() == 0 && Prompts::heldMessages() == 0 &&
               !Prompts::showIsQueued();
    })) << "\"Save All\" did not ask, did not end, or its boxes stayed: "
        << boxes.texts().join(" | ").toStdString();
    QObject::disconnect(done);
    EXPECT_TRUE(user.failures().isEmpty()) << user.failures().join("\n").toStdString();
    EXPECT_EQ(boxes.boxes.front().text,
              QString::fromUtf8("Oletko varma että haluat kirjoittaa kaikki parametrit ECUUN?"));
    // The question, and every box of the command after the user's Yes, are the user's own.
    for (const ShownBoxes::Box& b : boxes.boxes) {
        expectTheUsersOwn(b, &bench.window);
        expectAnsweredByClick(b);
    }

    expectCellsHold({{cell, 2500}});
    const std::vector<CellWrite> writes = cellWritesSince(from);
    ASSERT_EQ(writes.size(), 1024u) << "the fuel map was not sent whole";
    for (const auto& [at, raw] : writes)
        EXPECT_EQ(raw, at == cell ? 2500 : original(at.index())) << "cell " << at;
    EXPECT_EQ(model().mapCell(0, ecusim::mapKind::wordCells, cell.row - 1, cell.col - 1), 2500);
}

// "Rpm limit (ign)" on the general parameter page: the user types "7000" over it at 150 ms a key;
// an ECU text arrives after "70"; then Tab on to the page's Write and Space. The ECU gets 7000,
// the box takes none of the keys, and only the user's click answers it.
TEST_F(TypingAcrossWindows, AParameterTypedOnAsAnEcuTextArrivesIsWrittenWhole) {
    ASSERT_TRUE(bench.connected);
    frmVlk4parameters& parameters = frmVlk4parameters::load();
    parameters.move(bench.window.frameGeometry().right() + 40, 0);
    parameters.show();
    ASSERT_TRUE(activate(&parameters));
    frmVlk4GenPar& page = *parameters.fGenPar();
    ASSERT_TRUE(bench.pumpUntil([&] { return page.isVisible(); }));
    // The page read from the ECU first, as the tuner does.
    ASSERT_TRUE(clickThroughEventLoop(page.btnGenRead, lineTimeoutMs));
    ASSERT_TRUE(runQueuedPrompts());
    const std::vector<uint8_t> held = model().eeprom(200, 20);
    QLineEdit* box = page.txtGen.at(0);

    // The Tabs from the box to Write, as the page's focus chain has them (a list's own text field
    // passes its focus on to the list).
    QStringList tabs;
    for (QWidget* w = box->nextInFocusChain(); w != box && tabs.size() < 30; w = w->nextInFocusChain()) {
        if (w->window() != &parameters || !w->isVisible() || !w->isEnabled() ||
            !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
            continue;
        tabs << "Tab";
        if (w == page.btnGenWrite) break;
    }
    ASSERT_LT(tabs.size(), 30) << "Write is not in the page's focus chain";

    user.click(box);
    ASSERT_TRUE(user.wait());
    ASSERT_TRUE(bench.pumpUntil([&] { return QApplication::focusWidget() == box; }));
    boxes.boxes.clear();
    const int from = markNow();
    // The ECU's text goes out as the box comes to hold "70", at the key that makes it so.
    bool sent = false;
    const QMetaObject::Connection arrival =
        QObject::connect(box, &QLineEdit::textChanged, [&](const QString& text) {
            if (sent || text != "70") return;
            sent = true;
            bench.sim.sendText(ecuText);
        });
    user.keys(QStringList{"ctrl+a", "7", "0", "0", "0"} + tabs + QStringList{"space"}, 150);
    ASSERT_TRUE(boxesAnswered());
    EXPECT_TRUE(user.failures().isEmpty()) << user.failures().join("\n").toStdString();
    QObject::disconnect(arrival);
    EXPECT_TRUE(sent) << "the box never held \"70\"";
    // The page's writes, once they have all come (a write that never came fails below).
    waitForEvents([&] { return framesOf(bench.sim, reqParamWrite) >= 5; }, 5000);
    ASSERT_TRUE(bench.mark());

    ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join(" | ").toStdString();
    const ShownBoxes::Box& shown = boxes.boxes.front();
    EXPECT_TRUE(shown.text.startsWith(QString::fromStdString(ecuText))) << shown.text.toStdString();
    expectSaidBeside(shown);
    expectAnsweredByClick(shown);
    EXPECT_EQ(box->text(), "7000");

    int rpmLimitWrites = 0;
    for (const Frame& f : framesSince(from, reqParamWrite)) {
        const int offset = f.data.at(0) | f.data.at(1) << 8;
        const std::vector<uint8_t> value(f.data.begin() + 4, f.data.end());
        if (offset == 200) {
            ++rpmLimitWrites;
            EXPECT_EQ(value, (std::vector<uint8_t>{0x1B, 0x58})) << "Rpm limit (ign) written other than 7000";
        } else if (offset > 200 && offset + value.size() <= 220) {
            EXPECT_EQ(value,
                      std::vector<uint8_t>(held.begin() + (offset - 200),
                                           held.begin() + (offset - 200) + std::ptrdiff_t(value.size())))
                << "a parameter at " << offset << " written other than the ECU held it";
        } else {
            ADD_FAILURE() << "a write at " << offset << ", which is not on the page";
        }
    }
    EXPECT_EQ(rpmLimitWrites, 1) << "7000 was not written once";
    EXPECT_EQ(model().eeprom(200, 2), (std::vector<uint8_t>{0x1B, 0x58}));
}

// The window manager gives the keyboard to the window the pointer enters (after its own short
// delay), and raises a window only when it is clicked: tests/desktop/on_desktop.sh sets it so for
// this suite. The maps window beside the main window, the fuel map read.
class FocusFollowingTheMouse : public Desktop {
  protected:
    void SetUp() override {
        ASSERT_EQ(qEnvironmentVariable("VELKORA_DESKTOP_FOCUS"), "mouse")
            << "not under the focus following the mouse: run by tests/desktop/on_desktop.sh with a "
               "--gtest_filter of this suite alone, or with VELKORA_DESKTOP_FOCUS=mouse";
        ASSERT_NO_FATAL_FAILURE(openMaps());
        ASSERT_TRUE(bench.connected);
        // The pointer moved onto a window, no click, makes it the active one.
        for (QWidget* window : {static_cast<QWidget*>(&bench.window), static_cast<QWidget*>(fMaps.data())}) {
            ASSERT_NO_FATAL_FAILURE(pointTo(window == fMaps.data()
                                                ? screenMiddle(&grid())
                                                : bareSpotOfTheMainWindow(fMaps->frameGeometry()),
                                            window));
        }
    }
    // The pointer moved to `at`, which makes window the active one.
    void pointTo(QPoint at, QWidget* window) {
        user.script(DesktopUser::moveCommands(at));
        ASSERT_TRUE(user.wait());
        ASSERT_TRUE(bench.pumpUntil([&] { return QApplication::activeWindow() == window; }))
            << "the pointer in \"" << window->windowTitle().toStdString()
            << "\" did not make it active: " << windowsNow();
    }
};

// "Realtime changes" on, the user clicks a cell, leaves the pointer resting beside the windows
// where a box the program says by itself shows (the maps window keeps the keyboard), and types a
// column of values at 100 ms a key, "Return Down" after each, without looking. After the third
// value an ECU text arrives: its box shows under the pointer. It takes none of the keys; every
// value is stored and sent in the row it was typed for, once, no other cell changes, and only the
// user's click after the typing answers the box.
TEST_F(FocusFollowingTheMouse, AColumnTypedAsAnEcuTextShowsUnderThePointerLandsInItsRows) {
    fuel().chkOnlineChanges->setChecked(true);
    const QStringList values = {"2.5", "3.0", "3.5", "4.0", "4.5", "5.0"};
    const int column = 9, firstRow = 5;
    // Where the ECU text's box shows while the user works in that cell: seen once, clicked away.
    ASSERT_TRUE(clickCell({firstRow, column}));
    boxes.boxes.clear();
    bench.sim.sendText(ecuText);
    ASSERT_TRUE(boxesAnswered());
    const QPoint rest = boxes.boxes.front().frame.center();
    for (const QWidget* w : {static_cast<QWidget*>(&bench.window), static_cast<QWidget*>(fMaps.data())})
        ASSERT_FALSE(w->frameGeometry().contains(rest))
            << "the box shows over \"" << w->windowTitle().toStdString()
            << "\": its middle is no spot beside";

    resetFuel();
    ASSERT_NO_FATAL_FAILURE(pointTo(screenMiddle(&grid()), fMaps));
    ASSERT_TRUE(clickCell({firstRow, column}));
    user.script(DesktopUser::moveCommands(rest));
    ASSERT_TRUE(user.wait());
    // Resting beside the windows, the pointer takes the keyboard from none of them.
    waitForEvents([] { return false; }, 600);
    ASSERT_EQ(QApplication::activeWindow(), fMaps.data()) << windowsNow();
    boxes.boxes.clear();

    std::vector<CellWrite> typed;
    const QStringList keys = columnKeys(values, {firstRow, column}, typed);
    const int from = markNow();
    qint64 arrivedAt = -1;
    const Ticker arrival = onceTheThirdHasLanded(typed, arrivedAt, [&] { bench.sim.sendText(ecuText); });
    user.keys(keys, 100);
    ASSERT_TRUE(boxesAnswered());
    EXPECT_TRUE(user.failures().isEmpty()) << user.failures().join("\n").toStdString();
    ASSERT_GE(arrivedAt, 0) << "the third value never reached its cell";

    ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join(" | ").toStdString();
    const ShownBoxes::Box& box = boxes.boxes.front();
    EXPECT_TRUE(box.text.startsWith(QString::fromStdString(ecuText))) << box.text.toStdString();
    EXPECT_TRUE(box.frame.contains(rest)) << "the box showed at " << rectText(box.frame)
                                          << ", not under the pointer resting where it showed before";
    expectSaidBeside(box);
    expectAnsweredByClick(box);
    expectCellsHold(typed);
    expectWritesOf(cellWritesSince(from), typed);
    EXPECT_FALSE(grid().isEditing());
}

// The maps window over the right part of the main window, beside more busy loops than the
// machine has cores. "2" typed into a cell; the pointer moves onto the main window, which the
// window manager makes active as the pointer enters it, and a second later the user clicks there,
// raising it over all of the maps window but a strip, and watches the live values for 2.5 s while
// an ECU text arrives (or nothing); the pointer moves back onto a cell of the grid's strip, which
// makes the maps window active, and a second later the user clicks there to raise it; ",5
// Return". The click only brings the window back: the cell typed into holds 2.5 and the ECU gets
// it once, no other cell changes; the box said meanwhile took none of the keys and waits for the
// user's click after them.
TEST_F(FocusFollowingTheMouse, AValueTypedAroundAVisitComesBackByTheGridsStripBesideBusyLoops) {
    ASSERT_TRUE(overlapTheMainWindow());
    fuel().chkOnlineChanges->setChecked(true);
    const GridCell cell{7, 3};
    const int stripLeft = bench.window.frameGeometry().right() + 1;
    ASSERT_GT(fMaps->frameGeometry().right() - stripLeft, 200) << "no strip of the maps window in view";
    std::optional<GridCell> stripCell;
    for (int col = cell.col + 1; col <= 32 && !stripCell; ++col) {
        const GridCell there{cell.row + 8, col};
        const QRect r = grid().visualRect(grid().model()->index(there.row - 1, there.col - 1));
        if (grid().viewport()->rect().contains(r.center()) &&
            grid().viewport()->mapToGlobal(r.center()).x() > stripLeft + 20)
            stripCell = there;
    }
    ASSERT_TRUE(stripCell) << "no cell of the grid in view beside the main window";
    const QPoint mainSpot = bareSpotOfTheMainWindow(fMaps->frameGeometry());
    const QPoint back = cellOnScreen(*stripCell);
    const ScopedSystemLocale separator(QLocale(QLocale::Finnish, QLocale::Finland));
    BusyLoops busy;
    ASSERT_EQ(busy.running(), QThread::idealThreadCount() + 1) << "the busy loops did not start";
    for (const bool withText : {true, false}) {
        SCOPED_TRACE(withText ? "an ECU text" : "no ECU text");
        ASSERT_NO_FATAL_FAILURE(dropLeftTyping());
        ASSERT_NO_FATAL_FAILURE(pointTo(back, fMaps));
        int from = 0;
        ASSERT_NO_FATAL_FAILURE(typeTwoInto(cell, from));

        // What the user does comes as it is due, and what happens is noted as it happens: the
        // pointer onto the main window; once that is active, the raising click a second later;
        // the watch, 2.5 s and until the text's box has shown (never more than 10 s after the
        // text went out); the pointer back onto the strip; once the maps window is active, the
        // click a second later, and the typing. The box is answered only once the user is back.
        enum class Step { toMain, watching, toStrip, typing };
        Step step = Step::toMain;
        qint64 mainActiveAt = -1, watchedAt = -1, sentAt = -1, backActiveAt = -1;
        int recordsThen = 0;
        holdAnswers = true;
        const Ticker due([&] {
            const qint64 now = desktopNow();
            QWidget* active = QApplication::activeWindow();
            switch (step) {
            case Step::toMain:
                if (active != &bench.window || mainActiveAt >= 0) return;
                mainActiveAt = now;
                user.script(DesktopUser::pauseCommands(1000) + DesktopUser::clickHereCommands());
                step = Step::watching;
                return;
            case Step::watching:
                if (!user.idle()) return;
                if (watchedAt < 0) {
                    watchedAt = now;
                    recordsThen = liveRecords;
                }
                if (withText && sentAt < 0 && liveRecords >= recordsThen + 20) {
                    sentAt = now;
                    bench.sim.sendText(ecuText);
                }
                if (now - watchedAt < 2500 ||
                    (withText && (sentAt < 0 || (boxes.boxes.empty() && now - sentAt < 10000))))
                    return;
                user.script(DesktopUser::moveCommands(back));
                step = Step::toStrip;
                return;
            case Step::toStrip:
                if (active != fMaps.data()) return;
                backActiveAt = now;
                holdAnswers = false;
                user.script(DesktopUser::pauseCommands(1000) + DesktopUser::clickHereCommands() +
                            DesktopUser::pauseCommands(400) +
                            DesktopUser::keyCommands(keyNames(local(".5")) << "Return", 120));
                step = Step::typing;
                return;
            case Step::typing:
                return;
            }
        });
        user.script(DesktopUser::moveCommands(mainSpot));
        const bool settled = settle([&] {
            return step == Step::typing && user.idle() && boxes.open() == 0 &&
                   boxes.boxes.size() >= (sentAt >= 0 ? 1u : 0u);
        });
        holdAnswers = false;
        ASSERT_TRUE(settled) << "the visit did not end: " << boxes.texts().join(" | ").toStdString() << "; "
                             << windowsNow();
        EXPECT_TRUE(user.failures().isEmpty()) << user.failures().join("\n").toStdString();
        ASSERT_GE(mainActiveAt, 0);
        ASSERT_GE(backActiveAt, 0);
        EXPECT_EQ(sentAt >= 0, withText);
        EXPECT_FALSE(grid().isEditing()) << "Return did not end the typing";

        ASSERT_EQ(boxes.boxes.size(), withText ? 1u : 0u) << boxes.texts().join(" | ").toStdString();
        for (const ShownBoxes::Box& b : boxes.boxes) {
            EXPECT_TRUE(b.text.startsWith(QString::fromStdString(ecuText))) << b.text.toStdString();
            EXPECT_LT(b.shownAt, backActiveAt) << "the ECU text showed only once the user was back";
            expectSaidBeside(b);
            expectAnsweredByClick(b);
        }
        expectCellsHold({{cell, 2500}});
        EXPECT_EQ(grid().TextMatrix(cell.row, cell.col), local("2.5"));
        expectWritesOf(cellWritesSince(from), {{cell, 2500}});
    }
}

// The ECU falls silent while the poll asks for a record every 10 ms, and sends a text: what each
// says stands in the main window's caption and on the maps window's status line until its own
// cause ends, records coming again or the user clicking the text's box away.
class NoticesOfTheEcu : public Desktop {
  protected:
    void SetUp() override {
        // The bench opened the port itself and held the window's timers still: connected as
        // Connect leaves it, the watch for a silent ECU running.
        bench.window.Connected = true;
        bench.window.TimerEcuSilence->start();
        boxes.answerWith = [this](QMessageBox& box) { return textRead ? answer(box) : nullptr; };
        ASSERT_NO_FATAL_FAILURE(openMaps());
        ASSERT_TRUE(bench.connected);
        // After the windows' own: both say the notices by the time this looks.
        noticesChanged = QObject::connect(&NoticeBoard::get(), &NoticeBoard::changed, [this] {
            if (silentSaidAt < 0 && said(silentSaid)) silentSaidAt = desktopNow();
        });
        ASSERT_TRUE(packetsCount());
    }
    void TearDown() override {
        QObject::disconnect(noticesChanged);
        bench.sim.setSilent(false);
        bench.window.TimerEcuSilence->stop();
        bench.window.Connected = false;
    }

    // Whether a notice says text in the caption and on the maps window's status line.
    bool said(const QString& text) const {
        return bench.window.windowTitle().contains(text) && fMaps->lblNotice->text().contains(text);
    }
    bool saidNowhere(const QString& text) const {
        return !bench.window.windowTitle().contains(text) && !fMaps->lblNotice->text().contains(text);
    }
    std::string caption() const { return bench.window.windowTitle().toStdString(); }
    // "Packets / s" counts the records (it shows the count of the second before).
    bool packetsCount() {
        return bench.pumpUntil([&] { return bench.window.lblPackets->text().toInt() > 0; });
    }
    void fallSilent() {
        silentSaidAt = -1;
        bench.sim.setSilent(true);
        ASSERT_TRUE(bench.pumpUntil([&] { return said(silentSaid); })) << caption();
        EXPECT_EQ(bench.window.lblPackets->text(), "0");
    }
    void answerAgain() {
        const int recordsBefore = liveRecords;
        bench.sim.setSilent(false);
        ASSERT_TRUE(bench.pumpUntil([&] { return saidNowhere(silentSaid); })) << caption();
        EXPECT_GT(liveRecords, recordsBefore);
        EXPECT_TRUE(packetsCount()) << "\"Packets / s\" does not count again";
    }

    const QString silentSaid = QStringLiteral("the ECU has not answered since ");
    const QString textSaid = QString::fromStdString(ecuText);
    // Whether the user clicks the ECU text's box away once it stands.
    bool textRead = false;
    qint64 silentSaidAt = -1;
    QMetaObject::Connection noticesChanged;
};

// The ECU stops answering: within 2 s of its last record "Packets / s" shows 0 and the notice
// says since when; once it answers again the notice goes and the packets count again.
TEST_F(NoticesOfTheEcu, ASilentEcuIsSaidWithinTwoSecondsUntilRecordsComeAgain) {
    ASSERT_NO_FATAL_FAILURE(fallSilent());
    ASSERT_GE(lastRecordAt, 0);
    ASSERT_GE(silentSaidAt, lastRecordAt);
    EXPECT_LE(silentSaidAt - lastRecordAt, 2000) << "said so long after the last record";
    EXPECT_TRUE(noticeStands(NoticeCause::ecuSilent));
    ASSERT_NO_FATAL_FAILURE(answerAgain());
    EXPECT_FALSE(noticeStands(NoticeCause::ecuSilent));
    EXPECT_FALSE(fMaps->lblNotice->isVisible());
}

// The ECU falls silent and sends a text, in either order; the user clicks the text's box away
// before the ECU answers again, or after. Neither end takes the other notice away.
TEST_F(NoticesOfTheEcu, TheSilenceAndAnEcuTextEachStandUntilTheirOwnCauseEnds) {
    for (const bool silenceFirst : {true, false}) {
        SCOPED_TRACE(silenceFirst ? "silent, then the text" : "the text, then silent");
        const size_t box = boxes.boxes.size();
        textRead = false;
        const auto sendText = [&] {
            bench.sim.sendText(ecuText);
            ASSERT_TRUE(bench.pumpUntil([&] { return said(textSaid) && boxes.boxes.size() > box; }))
                << caption();
        };
        const auto readText = [&] {
            textRead = true;
            ASSERT_TRUE(settle([&] { return boxes.open() == 0 && !noticeStands(NoticeCause::ecuText); }))
                << "the ECU text's box was not clicked away: " << boxes.texts().join(" | ").toStdString();
            textRead = false;
            ASSERT_EQ(boxes.boxes.size(), box + 1) << boxes.texts().join(" | ").toStdString();
            EXPECT_TRUE(boxes.boxes[box].text.startsWith(textSaid)) << boxes.boxes[box].text.toStdString();
            expectBeside(boxes.boxes[box]);
            expectAnsweredByClick(boxes.boxes[box]);
            EXPECT_TRUE(saidNowhere(textSaid)) << caption();
        };
        if (silenceFirst) {
            ASSERT_NO_FATAL_FAILURE(fallSilent());
            ASSERT_NO_FATAL_FAILURE(sendText());
        } else {
            ASSERT_NO_FATAL_FAILURE(sendText());
            ASSERT_NO_FATAL_FAILURE(fallSilent());
        }
        EXPECT_TRUE(said(silentSaid)) << caption();
        EXPECT_TRUE(said(textSaid)) << caption();
        EXPECT_EQ(boxes.open(), 1) << "the ECU text's box closed before the user clicked it";
        if (silenceFirst) {
            ASSERT_NO_FATAL_FAILURE(answerAgain());
            EXPECT_TRUE(said(textSaid)) << "the records took the text's notice away: " << caption();
            ASSERT_NO_FATAL_FAILURE(readText());
        } else {
            ASSERT_NO_FATAL_FAILURE(readText());
            EXPECT_TRUE(said(silentSaid))
                << "the text clicked away took the silence's notice away: " << caption();
            ASSERT_NO_FATAL_FAILURE(answerAgain());
        }
        EXPECT_EQ(fMaps->lblNotice->text(), "");
        EXPECT_TRUE(standingNotices().isEmpty()) << standingNotices().join(" | ").toStdString();
    }
}

} // namespace
