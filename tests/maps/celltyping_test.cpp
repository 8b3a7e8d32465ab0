// Typing into the map grid as the user does, with keys and clicks delivered by the event loop to
// the widget that has the focus in the shown maps window. A text that is no number is refused
// without a box: the maps window's caption says why and the cell keeps its number, while the key
// or click that ended the typing moves the user as it always does, so that what is typed next,
// however far ahead of the screen, lands in the cell the user meant.
#include "data/datalog.h"
#include "data/globals.h"
#include "link/protocol.h"
#include "maps/frmBaseMap2.h"
#include "maps/frmMaps_V4.h"
#include "maps/mapcoll.h"
#include "maps/mapfile.h"
#include "partial_reads.h"
#include "platform/flexgrid.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "sim/map_store.h"
#include "support/events.h"
#include "support/fake_host.h"
#include "support/memory_line.h"
#include "support/program_state.h"
#include "support/separators.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>

namespace {

// Grid cell (row, col): map cell (row - 1) x 32 + col - 1.
struct GridCell {
    int row, col;
    int16_t index() const { return int16_t((row - 1) * 32 + col - 1); }
    bool operator==(const GridCell&) const = default;
    auto operator<=>(const GridCell&) const = default;
};

std::ostream& operator<<(std::ostream& os, const GridCell& c) {
    return os << "(" << c.row << ", " << c.col << ")";
}

// A key as the keyboard gives it: its code, the modifiers held and the text it types.
struct TypedKey {
    int key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text;
};

const TypedKey keypadPlus{Qt::Key_Plus, Qt::KeypadModifier, QStringLiteral("+")};
const TypedKey downKey{Qt::Key_Down, Qt::NoModifier, {}}, upKey{Qt::Key_Up, Qt::NoModifier, {}};
const TypedKey tabKey{Qt::Key_Tab, Qt::NoModifier, {}};
const TypedKey leftKey{Qt::Key_Left, Qt::NoModifier, {}}, rightKey{Qt::Key_Right, Qt::NoModifier, {}};
const TypedKey returnKey{Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")};

// The keys that type text, a character each.
std::vector<TypedKey> keysOf(const QString& text) {
    std::vector<TypedKey> keys;
    for (const QChar ch : text)
        keys.push_back({ch.unicode(), Qt::NoModifier, QString(ch)});
    return keys;
}

// The raw value of a fuel map cell typed as text (with "." for its decimal point).
int typedRaw(const QString& text) {
    return int(std::lround(text.toDouble() * 1000));
}

// How keys typed ahead come: all of them queued before the event loop runs (typed ahead of a busy
// program), or a press or release every 15 ms (40 ms), each to the window that has the keyboard as
// it comes (typed on without looking, a few tens of milliseconds a key; 80 ms a key, a fast typist's
// pace, for longer than a box's first moment).
enum class Pace { AllQueued, FifteenMsApart, FortyMsApart };

const char* paceName(Pace pace) {
    switch (pace) {
    case Pace::AllQueued:
        return "all queued";
    case Pace::FifteenMsApart:
        return "15 ms apart";
    case Pace::FortyMsApart:
        return "40 ms apart";
    }
    return "";
}

// The real boxes opened while it lives (no scripted user answers them): their texts. A box still
// open once over() holds is closed as its OK, so that a box nobody typed into ends the test
// instead of hanging it.
class BoxWatch {
  public:
    explicit BoxWatch(std::function<bool()> over) : over_(std::move(over)) {
        QObject::connect(&look_, &QTimer::timeout, [this] {
            // Modal, or standing beside the windows.
            QMessageBox* box = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
            if (!box) return;
            if (box != seen_) {
                seen_ = box;
                texts << box->text();
            }
            if (!over_()) return;
            ++leftOpen;
            box->reject();
        });
        look_.start(5);
    }
    QStringList texts;

    // Boxes still open when over() came to hold: none of the keys typed before answered them.
    int leftOpen = 0;

  private:
    std::function<bool()> over_;
    QTimer look_;
    QPointer<QMessageBox> seen_;
};

class CellTypingTest : public SeparatorTest {
  public:
    CellTypingTest() {
        host.port.setPortOpen(true);
        fMaps = new frmMaps_V4;
        markMapsLoadedWhole();
        fMaps->show();
        fMaps->activateWindow();
        resetCells();
    }
    ~CellTypingTest() override {
        delete fMaps.data();
        mapColl.clear();
    }

    frmBaseMap2& fuel() { return *fMaps->fInjMap; }
    FlexGrid& grid() { return *fuel().fg; }

    // Every cell holds a number of its own.
    void resetCells() {
        for (int i = 0; i < 1024; ++i)
            fuel().setData(int16_t(i), original(i));
    }
    static int original(int index) { return 1000 + index; }

    // A key pressed and released by the user, each delivered by the event loop to the widget that
    // has the focus as it comes; the events it leaves queued (a box among them) run before the
    // user's next key, as they do while the user's fingers move.
    static void key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString()) {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QWidget* target = QApplication::focusWidget();
            ASSERT_NE(target, nullptr) << "no widget has the focus";
            QCoreApplication::postEvent(target, new QKeyEvent(type, key, mods, text));
            QCoreApplication::sendPostedEvents();
        }
        settle();
    }
    // The keys that put each of texts into a cell of its own down a column: the main keyboard's plus
    // (the step key) for "+", else the text in the locale's decimal separator and Return; Down between
    // them.
    static std::vector<TypedKey> keysDownTheColumn(const std::vector<QString>& texts) {
        std::vector<TypedKey> keys;
        for (const QString& text : texts) {
            if (!keys.empty()) keys.push_back(downKey);
            if (text == "+") {
                keys.push_back({Qt::Key_Plus, Qt::NoModifier, text});
                continue;
            }
            const std::vector<TypedKey> typed = keysOf(local(text));
            keys.insert(keys.end(), typed.begin(), typed.end());
            keys.push_back(returnKey);
        }
        return keys;
    }
    static void typeText(const QString& text) {
        for (QChar ch : text)
            key(ch.unicode(), Qt::NoModifier, QString(ch));
    }
    QPointF centreOf(GridCell c) {
        return QPointF(grid().visualRect(grid().model()->index(c.row - 1, c.col - 1)).center());
    }
    void click(GridCell c) {
        postClick(grid().viewport(), centreOf(c));
        settle();
    }
    static void settle() {
        QCoreApplication::processEvents();
        ASSERT_TRUE(runQueuedPrompts());
        QCoreApplication::processEvents();
    }
    // The cell the user is in.
    GridCell current() { return {grid().Row(), grid().Col()}; }
    // The value the map holds in cell c, as its grid shows it.
    QString shown(GridCell c) { return grid().TextMatrix(c.row, c.col); }
    // The maps window's caption refusing text typed into cell c.
    QString refusedCaption(GridCell c, const QString& typed = QStringLiteral("+")) {
        return "Fuel1 map not changed at load " + grid().TextMatrix(c.row, 0).trimmed() + ", " +
               grid().TextMatrix(0, c.col).trimmed() + " rpm: \"" + typed + "\" is not a number";
    }

    // The maps window's caption once cell c went out with "Realtime changes".
    QString sentCaption(GridCell c) {
        return mapCellSentText("Fuel1 map", grid().TextMatrix(c.row, 0), grid().TextMatrix(0, c.col));
    }

    // Keys the user types on without looking at the screen, handed over as the window system
    // does: each press and each release to the window that has the keyboard, which gives it to
    // the widget with the focus as it comes. With no scripted user, a box the program opened
    // meanwhile is a real one (boxes notes it). True once every key has come and what they
    // queued has run; false when that took longer than 20 s.
    bool typeAhead(const std::vector<TypedKey>& keys, Pace pace) {
        keysGiven = false;
        QObject context;
        handOver(keys, pace, context);
        return waitForEvents([this] { return keysGiven; }, 20000) && runQueuedPrompts();
    }
    // The keys handed over from now on, as typeAhead does, while context lives; keysGiven holds
    // once every key has come.
    void handOver(const std::vector<TypedKey>& keys, Pace pace, QObject& context) {
        QWindow* window = fMaps->windowHandle();
        std::vector<std::pair<QEvent::Type, TypedKey>> steps;
        for (const TypedKey& k : keys)
            for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                steps.push_back({type, k});
        const auto given = [this, &context] {
            QMetaObject::invokeMethod(
                &context, [this] { keysGiven = true; }, Qt::QueuedConnection);
        };
        if (pace == Pace::AllQueued) {
            for (const auto& [type, k] : steps)
                postKeyToWindow(window, type, k.key, k.modifiers, k.text);
            given();
        } else {
            const int apart = pace == Pace::FortyMsApart ? 40 : 15;
            int at = 0;
            for (const auto& [type, k] : steps)
                QTimer::singleShot(at += apart, &context, [window, type, k] {
                    QWindow* keyboard = QGuiApplication::focusWindow();
                    postKeyToWindow(keyboard ? keyboard : window, type, k.key, k.modifiers, k.text);
                });
            QTimer::singleShot(at + apart, &context, given);
        }
    }
    // The user clicks a transfer's picture (the map's read or send), then, as it runs, cell, and
    // types on without looking: `during`, then `after`. Queued, `during` comes with the clicks
    // and `after` as the transfer's last caption (the one `last` holds for) is shown, so that
    // it comes just after the transfer's end; 15 ms apart, all of them one after the other from
    // the clicks on. True once every key has come, the transfer has ended and what they queued
    // has run.
    bool typeThroughTransfer(QPushButton* picture, GridCell cell, std::vector<TypedKey> during,
                             const std::vector<TypedKey>& after, Pace pace,
                             const std::function<bool(const QString&)>& last) {
        keysGiven = false;
        QObject context;
        postClick(picture);
        postClick(grid().viewport(), centreOf(cell));
        if (pace != Pace::AllQueued) during.insert(during.end(), after.begin(), after.end());
        handOver(during, pace, context);
        if (pace == Pace::AllQueued)
            QObject::connect(fMaps, &QWidget::windowTitleChanged, &context, [&](const QString& caption) {
                if (!last(caption)) return;
                keysGiven = false;
                handOver(after, pace, context);
            });
        return waitForEvents([this] { return keysGiven && !fuel().transferRunning(); }, 60000) &&
               runQueuedPrompts();
    }
    // The status line's text, when it can be read there whole.
    QString statusLine() {
        const QLabel* line = fMaps->lblRefused;
        EXPECT_TRUE(line->isVisible());
        // On as many lines as it takes at the label's width, all of them inside it.
        const QRect room = line->contentsRect();
        const QRect needed = line->fontMetrics().boundingRect(
            room, int(line->alignment()) | (line->wordWrap() ? Qt::TextWordWrap : 0), line->text());
        EXPECT_TRUE(room.contains(needed))
            << "the line is cut: it needs " << needed.width() << " x " << needed.height() << ", it has "
            << room.width() << " x " << room.height();
        return line->text();
    }

    // The cell writes sent since the last call: each cell with the raw value it carried.
    std::vector<std::pair<GridCell, int>> cellWrites() {
        std::vector<std::pair<GridCell, int>> writes;
        for (const ecusim::Frame& f : takeSentFrames(host.port))
            if (f.command == reqMapCellWrite && f.data.size() == 6)
                writes.push_back({{f.data[2] + 1, f.data[3] + 1}, f.data[4] * 256 + f.data[5]});
        return writes;
    }

    // What typing left: each cell meant holds the value typed into it, which the ECU got last;
    // every other cell, the refused one among them, holds its own number. The ECU got nothing for
    // a cell no key was typed into, and for the refused one nothing but its own number (the cell
    // the user is in when a key is released goes out as it stands).
    void expectOnlyMeantCellsChanged(GridCell refused, const std::map<GridCell, int>& meant) {
        const auto writes = cellWrites();
        for (int i = 0; i < 1024; ++i) {
            const GridCell c{i / 32 + 1, i % 32 + 1};
            const auto typed = meant.find(c);
            EXPECT_EQ(fuel().Data(int16_t(i)), typed == meant.end() ? original(i) : typed->second)
                << "cell " << c;
        }
        for (const auto& [c, raw] : writes) {
            const auto typed = meant.find(c);
            if (typed == meant.end()) {
                EXPECT_EQ(c, refused) << "cell " << c << " was written, and no key was typed into it";
                EXPECT_EQ(raw, original(c.index())) << raw << " written into the refused cell " << c;
            } else {
                EXPECT_TRUE(raw == typed->second || raw == original(c.index()))
                    << raw << " written into cell " << c << ", which was typed " << typed->second;
            }
        }
        for (const auto& [c, raw] : meant) {
            std::optional<int> last;
            for (const auto& write : writes)
                if (write.first == c) last = write.second;
            EXPECT_EQ(last, raw) << "the value typed into cell " << c << " did not reach the ECU";
        }
    }

    // A column typed on without looking after "2" in columnTypedFrom: ".5 Return", then "Down 3.0
    // Return", "Down 3.5 Return", "Down 4.0 Return"; and what the column then holds.
    static constexpr GridCell columnTypedFrom{11, 9};
    static std::vector<TypedKey> keysOnDownTheColumn() {
        std::vector<TypedKey> keys = keysOf(local(".5"));
        keys.push_back(returnKey);
        for (const char* value : {"3.0", "3.5", "4.0"}) {
            keys.push_back(downKey);
            for (const TypedKey& k : keysOf(local(value)))
                keys.push_back(k);
            keys.push_back(returnKey);
        }
        return keys;
    }
    static std::map<GridCell, int> typedDownTheColumn() {
        return {{columnTypedFrom, 2500}, {{12, 9}, 3000}, {{13, 9}, 3500}, {{14, 9}, 4000}};
    }

    ProgramStateGuard programState;
    FakeHost host;
    ScriptedPrompts user;
    bool keysGiven = false;
};
INSTANTIATE_FOR_BOTH_SEPARATORS(CellTypingTest);

// The ways the user ends typing into a cell and moves on to the next: cell, the next cell, and
// the keys or click that end the typing and move on.
struct Leaving {
    const char* name;
    GridCell cell;
    GridCell next;
    std::function<void(CellTypingTest&)> leave;
};

std::vector<Leaving> leavings() {
    return {
        {"Tab", {3, 4}, {3, 5}, [](CellTypingTest&) { CellTypingTest::key(Qt::Key_Tab); }},
        {"the arrow down", {5, 6}, {6, 6}, [](CellTypingTest&) { CellTypingTest::key(Qt::Key_Down); }},
        {"a click on the next cell",
         {8, 9},
         {8, 10},
         [](CellTypingTest& t) {
             t.click({8, 10});
         }},
        {"the arrow up", {12, 7}, {11, 7}, [](CellTypingTest&) { CellTypingTest::key(Qt::Key_Up); }},
    };
}

// The user means to step a cell up with the keypad's plus (which is no step key: it opens the
// cell's editor with "+") and leaves the cell as usual. The text is refused without a box: the
// maps window's caption says why and the cell keeps its number. The key or click moves the user
// on as it does after a number (Tab into the next cell's editor), and the value typed next is
// what the next cell gets.
TEST_P(CellTypingTest, TextThatIsNoNumberIsRefusedInTheCaptionAndTheUserMovesOnAsUsual) {
    ASSERT_TRUE(waitForEvents([] { return QApplication::activeWindow() == fMaps.data(); }, 20000));
    for (const Leaving& c : leavings()) {
        SCOPED_TRACE(c.name);
        click(c.cell);
        ASSERT_EQ(current(), c.cell);
        const QString before = shown(c.cell);
        fMaps->setWindowTitle(QString());
        user.takeMessages();

        key(Qt::Key_Plus, Qt::KeypadModifier, "+");
        ASSERT_TRUE(grid().isEditing()) << "the keypad's plus opens the cell's editor";
        c.leave(*this);

        EXPECT_EQ(fMaps->windowTitle().toStdString(), refusedCaption(c.cell).toStdString());
        EXPECT_TRUE(user.takeMessages().isEmpty()) << "a box said the refusal";
        EXPECT_EQ(shown(c.cell), before);
        EXPECT_EQ(current(), c.next) << "the user is not where the moves lead";
        EXPECT_EQ(grid().isEditing(), std::string(c.name) == "Tab");
        EXPECT_EQ(QApplication::focusWidget() == &grid(), !grid().isEditing());
        if (current() != c.next) continue;
        typeText(local("2.5"));
        key(Qt::Key_Return);
        EXPECT_EQ(fuel().Data(c.next.index()), 2500) << "the value typed next is lost";
        EXPECT_EQ(shown(c.next), local("2.5"));
        EXPECT_EQ(shown(c.cell), before);
        EXPECT_TRUE(user.takeMessages().isEmpty());
    }
}

// A number typed and left the same ways is taken into its cell, and the user is in the next cell
// (Tab opening its editor) without a box.
TEST_P(CellTypingTest, ANumberTypedIsTakenAndTheUserMovesOn) {
    ASSERT_TRUE(waitForEvents([] { return QApplication::activeWindow() == fMaps.data(); }, 20000));
    for (const Leaving& c : leavings()) {
        SCOPED_TRACE(c.name);
        click(c.cell);
        ASSERT_EQ(current(), c.cell);
        typeText(local("3.25"));
        ASSERT_TRUE(grid().isEditing());
        c.leave(*this);
        EXPECT_EQ(fuel().Data(c.cell.index()), 3250);
        EXPECT_EQ(current(), c.next);
        EXPECT_EQ(grid().isEditing(), std::string(c.name) == "Tab");
        if (grid().isEditing()) key(Qt::Key_Escape);
        EXPECT_TRUE(user.takeMessages().isEmpty());
    }
}

// With "Realtime changes" ticked, a cell editor closed by Return, the keypad's Enter or Tab
// writes its cell once when typed into and not at all when not: the release of the key that
// closed it sends nothing more (Tab's comes to the next cell's editor).
TEST_P(CellTypingTest, ACommittedCellIsWrittenOnce) {
    ASSERT_TRUE(waitForEvents([] { return QApplication::activeWindow() == fMaps.data(); }, 20000));
    fuel().chkOnlineChanges->setChecked(true);
    const GridCell cell{6, 9};
    const struct {
        const char* name;
        TypedKey key;
    } closings[] = {{"Return", returnKey},
                    {"the keypad's Enter", {Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r")}},
                    {"Tab", tabKey}};
    for (const auto& [name, closing] : closings)
        for (const bool typed : {true, false}) {
            SCOPED_TRACE(std::string(name) + (typed ? ", typed into" : ", not typed into"));
            resetCells();
            click(cell);
            if (typed)
                typeText(local("3.25"));
            else
                key(Qt::Key_F2);
            ASSERT_TRUE(grid().isEditing());
            cellWrites();
            key(closing.key, closing.modifiers, closing.text);
            std::vector<std::pair<GridCell, int>> expected;
            if (typed) expected.push_back({cell, 3250});
            EXPECT_EQ(cellWrites(), expected);
            if (grid().isEditing()) key(Qt::Key_Escape);
        }
}

// With "Realtime changes" ticked the user types the keypad's plus (or minus) into a cell and types
// on without looking, every key pressed before the program has handled the first, or a few tens
// of milliseconds apart: the values typed after the refused text land in the cells the keys lead
// to, the refused cell keeps its number unless a value is typed into it again, no cell the keys
// were not typed into is written, and no box takes a key. The caption says a value sent after
// the refusal, the status line the refusal for as long as it holds.
TEST_P(CellTypingTest, KeysTypedAheadOfARefusalLandInTheCellsTheyLeadTo) {
    ASSERT_TRUE(waitForEvents([] { return QApplication::activeWindow() == fMaps.data(); }, 20000));
    fuel().chkOnlineChanges->setChecked(true);
    Prompts::setResponder(nullptr); // the program's own boxes, if it opened any
    BoxWatch boxes([this] { return keysGiven; });
    const GridCell refused{21, 6};
    const TypedKey keypadMinus{Qt::Key_Minus, Qt::KeypadModifier, QStringLiteral("-")};
    struct Case {
        const char* name;
        std::vector<std::vector<TypedKey>> keys; // in runs
        std::map<GridCell, int> meant;
        GridCell last; // where the user is at the end
    };
    const auto text = [this](const char* t) { return keysOf(local(t)); };
    const Case cases[] = {
        {"+ Down 2.5 Return Down 3.0 Return",
         {{keypadPlus, downKey}, text("2.5"), {returnKey, downKey}, text("3.0"), {returnKey}},
         {{{22, 6}, 2500}, {{23, 6}, 3000}},
         {23, 6}},
        {"+ Tab 2.5 Tab 3.0 Return",
         {{keypadPlus, tabKey}, text("2.5"), {tabKey}, text("3.0"), {returnKey}},
         {{{21, 7}, 2500}, {{21, 8}, 3000}},
         {21, 8}},
        {"+ Up 2.5 Return Up 3.0 Return",
         {{keypadPlus, upKey}, text("2.5"), {returnKey, upKey}, text("3.0"), {returnKey}},
         {{{20, 6}, 2500}, {{19, 6}, 3000}},
         {19, 6}},
        // Left and Right end the typing as Up and Down do: the "+" is refused in its cell.
        {"+ Right 2.5 Return",
         {{keypadPlus, rightKey}, text("2.5"), {returnKey}},
         {{{21, 7}, 2500}},
         {21, 7}},
        {"+ Left 2.5 Return", {{keypadPlus, leftKey}, text("2.5"), {returnKey}}, {{{21, 5}, 2500}}, {21, 5}},
        {"+ Return Down 2.5 Return",
         {{keypadPlus, returnKey, downKey}, text("2.5"), {returnKey}},
         {{{22, 6}, 2500}},
         {22, 6}},
        // Return keeps the user in the cell: the value typed next is the cell's own again.
        {"- Return 2.5 Return",
         {{keypadMinus, returnKey}, text("2.5"), {returnKey}},
         {{refused, 2500}},
         refused},
    };
    for (const Pace pace : {Pace::AllQueued, Pace::FifteenMsApart})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (pace == Pace::AllQueued ? ", all queued" : ", 15 ms apart"));
            resetCells();
            grid().setCurrentCell(refused.row, refused.col);
            fMaps->activateWindow();
            grid().setFocus();
            ASSERT_TRUE(waitForEvents([this] { return QApplication::focusWidget() == &grid(); }, 5000));
            fMaps->setWindowTitle(QString());
            cellWrites();
            boxes.texts.clear();

            std::vector<TypedKey> keys;
            for (const auto& run : c.keys)
                keys.insert(keys.end(), run.begin(), run.end());
            ASSERT_TRUE(typeAhead(keys, pace));

            EXPECT_TRUE(boxes.texts.isEmpty())
                << "a box took keys typed before it was seen: " << boxes.texts.join(" | ").toStdString();
            // The caption tells a value sent after the refusal; the status line the refusal, until a
            // value is typed into its cell.
            EXPECT_TRUE(std::any_of(c.meant.begin(), c.meant.end(), [&](const auto& m) {
                return fMaps->windowTitle() == sentCaption(m.first);
            })) << fMaps->windowTitle().toStdString();
            EXPECT_EQ(fMaps->lblRefused->text().toStdString(),
                      c.meant.count(refused) ? "" : refusedCaption(refused, keys[0].text).toStdString());
            expectOnlyMeantCellsChanged(refused, c.meant);
            EXPECT_EQ(current(), c.last);
            EXPECT_FALSE(grid().isEditing());
        }
}

// The user has typed "2" into a cell, with "Realtime changes" ticked, when a box opens by itself,
// and types on down the column without looking ".5 Return Down 3.0 Return Down 3.5 Return Down 4.0
// Return", queued, 15 ms or 40 ms a press (the last for longer than a box's first moment). The box
// stands beside the window without the keyboard, a message and a question alike: every value goes
// whole into the cell it was typed for, no key answers the box, and no frame carries 2.0.
TEST_P(CellTypingTest, ABoxThatOpensByItselfTakesNoneOfTheTyping) {
    ASSERT_TRUE(waitForEvents([] { return QApplication::activeWindow() == fMaps.data(); }, 20000));
    fuel().chkOnlineChanges->setChecked(true);
    Prompts::setResponder(nullptr);
    BoxWatch boxes([this] { return keysGiven; });
    const GridCell cell = columnTypedFrom;
    const std::map<GridCell, int> typedDown = typedDownTheColumn();
    QObject asker;
    struct Case {
        const char* name;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"a message held while a frame was handled, as the hold ends",
         [] {
             const PromptHold frame;
             Prompts::message(QStringLiteral("Error: ECU text message"));
         }},
        {"the data log's failure",
         [] {
             setDataLogNameSource([] { return QStringLiteral("no/such/folder/log"); });
             logCount = 3;
             saveLogData();
         }},
        {"a question asked without waiting",
         [&asker] {
             Prompts::askWithoutWaiting(QStringLiteral("Programming is running. Close anyway?"),
                                        MsgButtons::YesNo, MsgIcon::Exclamation, &asker, [](MsgAnswer) {});
         }},
    };
    const std::vector<TypedKey> keys = keysOnDownTheColumn();
    for (const Pace pace : {Pace::AllQueued, Pace::FifteenMsApart, Pace::FortyMsApart})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + paceName(pace));
            resetCells();
            click(cell);
            typeText(QStringLiteral("2"));
            ASSERT_TRUE(grid().isEditing());
            cellWrites();
            boxes.texts.clear();
            boxes.leftOpen = 0;

            QTimer::singleShot(0, &asker, c.open);
            ASSERT_TRUE(typeAhead(keys, pace));
            setDataLogNameSource({});
            logCount = 0;

            EXPECT_EQ(boxes.texts.size(), 1) << boxes.texts.join(" | ").toStdString();
            EXPECT_EQ(boxes.leftOpen, 1) << "a key typed before the box was seen answered it";
            expectOnlyMeantCellsChanged(cell, typedDown);
            EXPECT_FALSE(grid().isEditing());
            // Once the box has gone, the window has the keyboard as before.
            EXPECT_TRUE(waitForEvents([this] { return QApplication::focusWidget() == &grid(); }, 5000));
        }
}

// As above, on a busy machine: the window system gives the box the keyboard as it shows, and the
// program takes that activation in 0.7 s later, after the work queued ahead of it (keys typed
// ahead, a repaint: here a queued stretch of 0.7 s). The activation is the window system's, not
// the user moving to the box: every value still goes whole into the cell it was typed for, no key
// answers the box, and once the box is gone the window has the keyboard again.
TEST_P(CellTypingTest, ABoxWhoseShowingIsTakenInLateTakesNoneOfTheTyping) {
    ASSERT_TRUE(waitForEvents([] { return QApplication::activeWindow() == fMaps.data(); }, 20000));
    fuel().chkOnlineChanges->setChecked(true);
    Prompts::setResponder(nullptr);
    BoxWatch boxes([this] { return keysGiven; });
    const GridCell cell = columnTypedFrom;
    const std::map<GridCell, int> typedDown = typedDownTheColumn();
    const std::vector<TypedKey> keys = keysOnDownTheColumn();
    for (const Pace pace : {Pace::FifteenMsApart, Pace::FortyMsApart}) {
        SCOPED_TRACE(paceName(pace));
        resetCells();
        click(cell);
        typeText(QStringLiteral("2"));
        ASSERT_TRUE(grid().isEditing());
        cellWrites();
        boxes.texts.clear();
        boxes.leftOpen = 0;

        QTimer::singleShot(0, [] {
            Prompts::message(QStringLiteral("Error: ECU text message"));
            // The box shows first (its call comes ahead of every ordinary event), then this work,
            // then the window system's events.
            QMetaObject::invokeMethod(
                qApp, [] { QThread::msleep(700); }, Qt::QueuedConnection);
        });
        ASSERT_TRUE(typeAhead(keys, pace));

        EXPECT_EQ(boxes.texts.size(), 1) << boxes.texts.join(" | ").toStdString();
        EXPECT_EQ(boxes.leftOpen, 1) << "a key typed before the box was seen answered it";
        expectOnlyMeantCellsChanged(cell, typedDown);
        EXPECT_FALSE(grid().isEditing());
        ASSERT_TRUE(waitForEvents([this] { return QApplication::focusWidget() == &grid(); }, 5000))
            << "the window did not get the keyboard back";
    }
}

// After "+" typed into a cell, a click on another cell, handed over as the window system does (the
// focus first, which closes the cell's editor, then the press), goes where it was aimed, the "+"
// being refused on the way without a box (the status line goes on saying so), and the value typed
// on at once, before the program has handled the click's aftermath, lands in the cell clicked and
// is sent, which the caption says. The refused cell keeps its number and is not written.
TEST_P(CellTypingTest, AClickThatEndsARefusedTextGoesWhereItWasAimed) {
    ASSERT_TRUE(waitForEvents([] { return QApplication::activeWindow() == fMaps.data(); }, 20000));
    fuel().chkOnlineChanges->setChecked(true);
    Prompts::setResponder(nullptr); // the program's own boxes, if it opened any
    BoxWatch boxes([this] { return keysGiven; });
    struct Case {
        const char* name;
        GridCell refused, clicked;
    };
    const Case cases[] = {
        {"the next cell in the row", {8, 9}, {8, 10}},
        {"a cell rows away", {21, 6}, {12, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetCells();
        click(c.refused);
        ASSERT_EQ(current(), c.refused);
        fMaps->setWindowTitle(QString());
        key(Qt::Key_Plus, Qt::KeypadModifier, "+");
        ASSERT_TRUE(grid().isEditing());
        ASSERT_NE(QApplication::focusWidget(), &grid()) << "the cell's editor has the focus";
        cellWrites();
        boxes.texts.clear();
        keysGiven = false;

        ASSERT_TRUE(grid().viewport()->rect().contains(centreOf(c.clicked).toPoint())) << "not in view";
        windowSystemClick(grid().viewport(), centreOf(c.clicked));
        EXPECT_EQ(current(), c.clicked) << "the click did not go where it was aimed";
        EXPECT_FALSE(grid().isEditing());
        std::vector<TypedKey> keys = keysOf(local("2.5"));
        keys.push_back(returnKey);
        ASSERT_TRUE(typeAhead(keys, Pace::AllQueued));

        EXPECT_TRUE(boxes.texts.isEmpty())
            << "a box opened after the click: " << boxes.texts.join(" | ").toStdString();
        EXPECT_EQ(fMaps->windowTitle(), sentCaption(c.clicked));
        EXPECT_EQ(fMaps->lblRefused->text().toStdString(), refusedCaption(c.refused).toStdString());
        expectOnlyMeantCellsChanged(c.refused, {{c.clicked, 2500}});
        EXPECT_EQ(current(), c.clicked);
    }
}

// The ECU's map for the reads below: axes as the grid shows them before any read (so that a
// refusal names a cell by the same breakpoints during the read and after it), cells of their own.
int ecuValue(int index) {
    return 2000 + 10 * index;
}
void giveTheEcuItsMap(MemoryEcu& ecu) {
    std::vector<uint16_t> load, rpm;
    for (int k = 1; k <= 32; ++k) {
        load.push_back(uint16_t(250 * k));
        rpm.push_back(uint16_t(100 * k));
    }
    ecu.model.setMapAxis(0, ecusim::mapKind::loadAxis, load);
    ecu.model.setMapAxis(0, ecusim::mapKind::rpmAxis, rpm);
    for (int i = 0; i < 1024; ++i)
        ecu.model.setMapCell(0, ecusim::mapKind::wordCells, i / 32, i % 32, uint16_t(ecuValue(i)));
}
const QString transferRunningReason =
    QStringLiteral(": its read or send with the ECU is running; try again when it has ended");
const QString transferEndedReason =
    QStringLiteral(": its read or send with the ECU was running; it has ended, try again");

// "Realtime changes" ticked, the map read once, the user presses its read button, clicks a cell
// and types down the column without looking (values, or the step key "+"), a key at a time 15 ms
// apart over the read's end, or queued as the read starts and again as it ends. What is typed
// during the read is refused without a box, the cell keeping the ECU's value; what is typed after
// it is taken and sent whole; the keys move the user as they lead either way; the status line
// says the last refusal as the read ends, and once it has ended says that the read ran, whatever
// is taken in other cells, until the refused cell is given a value.
TEST_P(CellTypingTest, KeysTypedDuringAReadAreRefusedWithoutABoxAndSaidAfterIt) {
    ASSERT_TRUE(waitForEvents([] { return QApplication::activeWindow() == fMaps.data(); }, 20000));
    MemoryEcu ecu(host.port);
    fuel().chkOnlineChanges->setChecked(true);
    Prompts::setResponder(nullptr); // the program's own boxes, if it opened any
    BoxWatch boxes([this] { return keysGiven && !fuel().transferRunning(); });
    // Down the column, a cell each ("+": the step key); queued, the first four come during the
    // read and the others after it.
    const std::vector<QString> typed = {"2.5", "+", "3.7", "4.2", "+", "6.4", "7.1", "+", "9.3"};
    const size_t queuedDuring = 4;
    const GridCell first{3, 5};
    const auto readEnded = [](const QString& caption) {
        return caption.startsWith("Downloading data: 100 % DONE");
    };
    for (const Pace pace : {Pace::AllQueued, Pace::FifteenMsApart}) {
        SCOPED_TRACE(pace == Pace::AllQueued ? "queued" : "15 ms apart");
        resetCells();
        giveTheEcuItsMap(ecu);
        cellWrites();
        // What each cell may hold afterwards (the ECU's value, or the one typed for it), and
        // what its refusal says.
        std::map<GridCell, std::set<int>> allowed;
        std::map<QString, GridCell> refusals, endedRefusals;
        for (size_t k = 0; k < typed.size(); ++k) {
            const GridCell cell{first.row + int(k), first.col};
            const bool step = typed[k] == "+";
            const int ecu = ecuValue(cell.index());
            allowed[cell] = {ecu, step ? ecu + 10 : typedRaw(typed[k])};
            const QString what = step ? "by \"+\"" : "to \"" + local(typed[k]) + "\"";
            const QString refused = "Fuel1 map not changed " + what + " at load " +
                                    grid().TextMatrix(cell.row, 0) + ", " + grid().TextMatrix(0, cell.col) +
                                    " rpm";
            refusals[refused + transferRunningReason] = cell;
            endedRefusals[refused + transferEndedReason] = cell;
        }
        std::vector<TypedKey> during = keysDownTheColumn({typed.begin(), typed.begin() + queuedDuring});
        during.push_back(downKey);
        const std::vector<TypedKey> after = keysDownTheColumn({typed.begin() + queuedDuring, typed.end()});

        // What the status line says as the read's last caption shows.
        QString saidAtTheEnd;
        const QMetaObject::Connection atTheEnd =
            QObject::connect(fMaps, &QWidget::windowTitleChanged, [&](const QString& caption) {
                if (readEnded(caption)) saidAtTheEnd = fMaps->lblRefused->text();
            });
        ASSERT_TRUE(typeThroughTransfer(fuel().imgHae, first, during, after, pace, readEnded));
        QObject::disconnect(atTheEnd);

        EXPECT_TRUE(boxes.texts.isEmpty()) << "a box opened: " << boxes.texts.join(" | ").toStdString();
        EXPECT_TRUE(fuel().readWhole());
        EXPECT_EQ(current(), (GridCell{first.row + int(typed.size()) - 1, first.col}))
            << "the user is not where the keys lead";
        EXPECT_FALSE(grid().isEditing());
        const auto writes = cellWrites();
        for (int i = 0; i < 1024; ++i) {
            const GridCell cell{i / 32 + 1, i % 32 + 1};
            const auto meant = allowed.find(cell);
            const int now = fuel().Data(int16_t(i));
            if (meant == allowed.end())
                EXPECT_EQ(now, ecuValue(i)) << "cell " << cell << ", in which nothing was typed";
            else
                EXPECT_TRUE(meant->second.count(now)) << now << " in cell " << cell;
            EXPECT_EQ(ecu.model.mapCell(0, ecusim::mapKind::wordCells, i / 32, i % 32), now)
                << "the ECU holds another value in cell " << cell;
        }
        for (const auto& [cell, raw] : writes) {
            const auto meant = allowed.find(cell);
            ASSERT_NE(meant, allowed.end())
                << "cell " << cell << " was written, and no key was typed into it";
            EXPECT_TRUE(meant->second.count(raw)) << raw << " written into cell " << cell;
        }
        // Queued, what came during the read was refused and what came after it was taken.
        if (pace == Pace::AllQueued)
            for (size_t k = 0; k < typed.size(); ++k) {
                const GridCell cell{first.row + int(k), first.col};
                EXPECT_EQ(fuel().Data(cell.index()) == ecuValue(cell.index()), k < queuedDuring)
                    << "cell " << cell;
            }
        const auto refused = refusals.find(saidAtTheEnd);
        ASSERT_NE(refused, refusals.end()) << "the status line says: " << saidAtTheEnd.toStdString();
        EXPECT_EQ(fuel().Data(refused->second.index()), ecuValue(refused->second.index()));
        if (pace == Pace::AllQueued) {
            EXPECT_EQ(refused->second, (GridCell{first.row + int(queuedDuring) - 1, first.col}))
                << "not the last refusal";
        }
        // The read has ended: the line says so of the same refusal, although values were taken in
        // other cells after it.
        const QString standing = statusLine();
        const auto ended = endedRefusals.find(standing);
        ASSERT_NE(ended, endedRefusals.end()) << "the status line says: " << standing.toStdString();
        EXPECT_EQ(ended->second, refused->second);
        // The refused cell given a value ends its refusal.
        click(ended->second);
        typeText(local("1.5"));
        key(Qt::Key_Return);
        EXPECT_EQ(fuel().Data(ended->second.index()), 1500);
        EXPECT_NE(fMaps->lblRefused->text(), standing) << "the refusal stands after its cell's value";
    }
}

// "Realtime changes" ticked on a map not read whole: the values typed down the column, queued or
// 15 ms a key, each stay in the cell they were typed into; nothing is sent, the caption says why,
// and no box takes a key.
TEST_P(CellTypingTest, ValuesTypedWithRealtimeChangesOnAMapNotReadWholeStayInTheirCells) {
    ASSERT_TRUE(waitForEvents([] { return QApplication::activeWindow() == fMaps.data(); }, 20000));
    fuel().setReadWhole(false);
    fuel().chkOnlineChanges->setChecked(true);
    Prompts::setResponder(nullptr); // the program's own boxes, if it opened any
    BoxWatch boxes([this] { return keysGiven; });
    const GridCell first{10, 8};
    const std::vector<QString> typed = {"2.5", "3.7", "4.2", "5.3"};
    const std::vector<TypedKey> keys = keysDownTheColumn(typed);
    std::map<GridCell, int> meant;
    for (size_t k = 0; k < typed.size(); ++k)
        meant[{first.row + int(k), first.col}] = typedRaw(typed[k]);
    for (const Pace pace : {Pace::AllQueued, Pace::FifteenMsApart}) {
        SCOPED_TRACE(pace == Pace::AllQueued ? "queued" : "15 ms apart");
        resetCells();
        grid().setCurrentCell(first.row, first.col);
        fMaps->activateWindow();
        grid().setFocus();
        ASSERT_TRUE(waitForEvents([this] { return QApplication::focusWidget() == &grid(); }, 5000));
        cellWrites();
        boxes.texts.clear();

        ASSERT_TRUE(typeAhead(keys, pace));

        EXPECT_TRUE(boxes.texts.isEmpty()) << "a box opened: " << boxes.texts.join(" | ").toStdString();
        EXPECT_TRUE(cellWrites().empty()) << "a cell of a map not read whole was sent";
        for (int i = 0; i < 1024; ++i) {
            const GridCell cell{i / 32 + 1, i % 32 + 1};
            const auto value = meant.find(cell);
            EXPECT_EQ(fuel().Data(int16_t(i)), value == meant.end() ? original(i) : value->second)
                << "cell " << cell;
        }
        EXPECT_EQ(current(), (GridCell{first.row + int(typed.size()) - 1, first.col}));
        EXPECT_EQ(fMaps->windowTitle(), realtimeNotSentText("Fuel1 map"));
    }
}

// A text that is no number typed into a cell while the map is sent (the keypad's plus, then on
// down the column): refused without a box, and the status line still says why after the send's
// last caption; a value typed next lands in the next cell and goes out with the map, and leaves
// the refusal said.
TEST_P(CellTypingTest, ATextRefusedDuringASendIsSaidAfterTheSendsLastCaption) {
    ASSERT_TRUE(waitForEvents([] { return QApplication::activeWindow() == fMaps.data(); }, 20000));
    MemoryEcu ecu(host.port);
    FastPacer pacer;                // the send's pauses pass at once; the keys still come between its cells
    Prompts::setResponder(nullptr); // the program's own boxes, if it opened any
    BoxWatch boxes([this] { return keysGiven && !fuel().transferRunning(); });
    const QString sent = QString::fromUtf8("kartta lähetetty ja talletettu autoon");
    const GridCell refused{21, 6}, next{22, 6};
    std::vector<TypedKey> valueNext = {keypadPlus, downKey};
    const std::vector<TypedKey> text = keysOf(local("2.5"));
    valueNext.insert(valueNext.end(), text.begin(), text.end());
    valueNext.push_back(returnKey);
    struct Case {
        const char* name;
        std::vector<TypedKey> keys;
        bool valueTaken; // "2.5" typed into the next cell
    };
    const Case cases[] = {
        {"the plus, Down", {keypadPlus, downKey}, false},
        {"the plus, Down, 2.5 Return", valueNext, true},
    };
    for (const Case& c : cases)
        for (const Pace pace : {Pace::AllQueued, Pace::FifteenMsApart}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(pace == Pace::AllQueued ? "queued" : "15 ms apart");
            resetCells();
            boxes.texts.clear();

            ASSERT_TRUE(typeThroughTransfer(fuel().imgVie, refused, c.keys, {}, pace,
                                            [&](const QString& caption) { return caption == sent; }));

            EXPECT_TRUE(boxes.texts.isEmpty()) << "a box opened: " << boxes.texts.join(" | ").toStdString();
            EXPECT_EQ(fuel().Data(refused.index()), original(refused.index()));
            EXPECT_EQ(current(), next);
            // A value taken in another cell leaves it said.
            EXPECT_EQ(statusLine().toStdString(), refusedCaption(refused).toStdString());
            if (c.valueTaken) EXPECT_EQ(fuel().Data(next.index()), 2500);
            if (pace == Pace::AllQueued) {
                EXPECT_EQ(fMaps->windowTitle(), sent);
                if (c.valueTaken)
                    EXPECT_EQ(ecu.model.mapCell(0, ecusim::mapKind::wordCells, next.row - 1, next.col - 1),
                              2500);
            }
        }
}

// "2.5" typed into a cell and left open (no Return), then a command of the user's that sends or
// saves the map: the typing is taken first, as Return takes it, so the cell and the ECU (or the
// map file) hold 2.5, and with "Realtime changes" it goes out on its own first, as Return sends it.
TEST_P(CellTypingTest, ACommandThatSendsOrSavesTheMapTakesWhatIsTypedFirst) {
    ASSERT_TRUE(waitForEvents([] { return QApplication::activeWindow() == fMaps.data(); }, 20000));
    MemoryEcu ecu(host.port);
    FastPacer pacer; // the send's pauses pass at once
    QTemporaryDir dir;
    enum class Command { send, saveFile };
    struct Case {
        const char* name;
        Command command;
        bool realtime;
    };
    const Case cases[] = {
        {"the map's send", Command::send, false},
        {"the map's send, Realtime changes", Command::send, true},
        {"a map file saved", Command::saveFile, false},
        {"a map file saved, Realtime changes", Command::saveFile, true},
    };
    const GridCell cell{6, 9};
    const GridCell firstCell{1, 1};
    int saved = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetCells();
        fuel().chkOnlineChanges->setChecked(c.realtime);
        click(cell);
        typeText(local("2.5"));
        ASSERT_TRUE(grid().isEditing());
        cellWrites();
        user.seen.clear();

        const QString path = dir.filePath(QStringLiteral("tune%1.txt").arg(++saved));
        if (c.command == Command::send) {
            fuel().imgVie->click();
        } else {
            user.pushText(path);
            fuel().imgSave->click();
        }
        settle();

        EXPECT_FALSE(grid().isEditing());
        EXPECT_EQ(fuel().Data(cell.index()), 2500);
        EXPECT_EQ(shown(cell), local("2.5"));
        const auto writes = cellWrites();
        if (c.realtime) {
            ASSERT_FALSE(writes.empty());
            EXPECT_EQ(writes.front(), std::make_pair(cell, 2500)) << "not sent first, as Return sends it";
        }
        if (c.command == Command::send) {
            ASSERT_FALSE(writes.empty());
            if (!c.realtime)
                EXPECT_EQ(writes.front().first, firstCell) << "the map's send starts with its first cell";
            EXPECT_EQ(fMaps->windowTitle(), QString::fromUtf8("kartta lähetetty ja talletettu autoon"));
            EXPECT_EQ(ecu.model.mapCell(0, ecusim::mapKind::wordCells, cell.row - 1, cell.col - 1), 2500);
        } else {
            EXPECT_EQ(writes.size(), c.realtime ? 1u : 0u);
            // The file holds it: loaded back over another value, the cell holds 2.5 again.
            fuel().setData(cell.index(), 1);
            openFileName = path;
            loadMapFile();
            EXPECT_EQ(fuel().Data(cell.index()), 2500) << "the file does not hold the value typed";
        }
    }
}

// The status line's refusal of a map's typing stands, over what the transfers' captions, the other
// maps' typing and the map's other cells say after it, until the refused cell is given a value or
// the map's cells all are (a copy), or its next transfer starts.
TEST_P(CellTypingTest, TheRefusalLineStandsUntilItsMapsNextValueOrTransfer) {
    ASSERT_TRUE(waitForEvents([] { return QApplication::activeWindow() == fMaps.data(); }, 20000));
    MemoryEcu ecu(host.port);
    FastPacer pacer;
    frmBaseMap2& ignition = *fMaps->fIgnMap;
    const GridCell refused{4, 4}, other{7, 3};
    // Text typed into a cell of the shown map, ended with Return.
    auto typeInto = [&](frmBaseMap2& map, GridCell c, const QString& text) {
        fMaps->TabStrip1->setCurrentIndex(&map == &fuel() ? 0 : 1);
        settle();
        const QRect r = map.fg->visualRect(map.fg->model()->index(c.row - 1, c.col - 1));
        postClick(map.fg->viewport(), QPointF(r.center()));
        settle();
        ASSERT_EQ(map.fg->Row(), c.row);
        // "+" from the keypad: the main keyboard's is the step key.
        for (QChar ch : text)
            key(ch.unicode(), ch == '+' ? Qt::KeypadModifier : Qt::NoModifier, QString(ch));
        key(Qt::Key_Return, Qt::NoModifier, "\r");
    };
    auto refuseInFuel = [&] { typeInto(fuel(), refused, "+"); };
    struct Step {
        const char* name;
        std::function<void()> act;
        bool stands; // the fuel map's refusal is still said afterwards
    };
    // The main keyboard's plus, the step key, on a cell of the fuel map.
    auto stepIn = [&](GridCell c) {
        fMaps->TabStrip1->setCurrentIndex(0);
        settle();
        click(c);
        ASSERT_EQ(current(), c);
        key(Qt::Key_Plus, Qt::NoModifier, "+");
    };
    const std::vector<Step> steps = {
        {"another map's value taken", [&] { typeInto(ignition, other, local("30.5")); }, true},
        {"another map's read", [&] { ignition.imgHae->click(); }, true},
        {"another map's send", [&] { ignition.imgVie->click(); }, true},
        {"the map's value taken in another cell", [&] { typeInto(fuel(), other, local("2.5")); }, true},
        {"another cell stepped", [&] { stepIn(other); }, true},
        {"the refused cell's value taken", [&] { typeInto(fuel(), refused, local("2.5")); }, false},
        {"the refused cell stepped", [&] { stepIn(refused); }, false},
        {"another map copied into it",
         [&] {
             fuel().ComboCopyFrom->setCurrentText("Fuel2 map");
             fuel().btnCopyFrom_Click();
         },
         false},
        {"the map's read", [&] { fuel().imgHae->click(); }, false},
        {"the map's send", [&] { fuel().imgVie->click(); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        refuseInFuel();
        // Named by the axes the grid shows (a read brings the ECU's).
        const QString fuelRefusal = refusedCaption(refused);
        ASSERT_EQ(statusLine().toStdString(), fuelRefusal.toStdString());
        step.act();
        settle();
        ASSERT_FALSE(fuel().transferRunning());
        ASSERT_FALSE(ignition.transferRunning());
        EXPECT_EQ(fMaps->lblRefused->text().toStdString(), step.stands ? fuelRefusal.toStdString() : "");
    }
    // Another map's refusal is not taken back by this map's value.
    typeInto(ignition, other, "+");
    const QString ignitionRefusal = fMaps->lblRefused->text();
    ASSERT_TRUE(ignitionRefusal.startsWith("Ignition1 map not changed")) << ignitionRefusal.toStdString();
    typeInto(fuel(), other, local("3.5"));
    EXPECT_EQ(fMaps->lblRefused->text(), ignitionRefusal);
    EXPECT_EQ(fuel().Data(other.index()), 3500);
}

// A value typed into a cell during the map's read is refused; once the read has ended the status
// line says that it was not taken because the read ran, no longer that the read runs: also after
// a "+" step taken in another cell. The refused cell given a value ends it.
TEST_P(CellTypingTest, ARefusalDuringAReadSaysWhatIsTrueOnceTheReadHasEnded) {
    ASSERT_TRUE(waitForEvents([] { return QApplication::activeWindow() == fMaps.data(); }, 20000));
    MemoryEcu ecu(host.port);
    giveTheEcuItsMap(ecu);
    fuel().chkOnlineChanges->setChecked(true);
    const GridCell refused{5, 5}, other{8, 6};
    std::vector<TypedKey> during = keysOf(local("2.5"));
    during.push_back(returnKey);
    ASSERT_TRUE(typeThroughTransfer(fuel().imgHae, refused, during, {}, Pace::AllQueued,
                                    [](const QString&) { return false; }));
    ASSERT_TRUE(fuel().readWhole());
    ASSERT_EQ(fuel().Data(refused.index()), ecuValue(refused.index()));
    const QString ended = "Fuel1 map not changed to \"" + local("2.5") + "\" at load " +
                          grid().TextMatrix(refused.row, 0).trimmed() + ", " +
                          grid().TextMatrix(0, refused.col).trimmed() + " rpm" + transferEndedReason;
    EXPECT_EQ(statusLine().toStdString(), ended.toStdString());

    click(other);
    key(Qt::Key_Plus, Qt::NoModifier, "+");
    ASSERT_EQ(fuel().Data(other.index()), ecuValue(other.index()) + 10) << "the step was not taken";
    EXPECT_EQ(statusLine().toStdString(), ended.toStdString());

    click(refused);
    typeText(local("2.5"));
    key(Qt::Key_Return);
    EXPECT_EQ(fuel().Data(refused.index()), 2500);
    EXPECT_EQ(fMaps->lblRefused->text(), "");
}

// The caption says a map is not read whole (its realtime changes not sent, its send refused): once
// a map file has given the map whole, the caption no longer says so.
TEST_P(CellTypingTest, TheCaptionNoLongerSaysNotReadWholeOnceAFileGaveTheMapWhole) {
    ASSERT_TRUE(waitForEvents([] { return QApplication::activeWindow() == fMaps.data(); }, 20000));
    QTemporaryDir dir;
    const QString path = dir.filePath("whole.txt");
    saveFileName = path;
    saveMapFile();
    ASSERT_TRUE(QFile::exists(path));
    const GridCell cell{9, 3};
    struct Case {
        const char* name;
        std::function<void()> refused;
        QString caption;
    };
    const Case cases[] = {
        {"realtime changes",
         [&] {
             fuel().chkOnlineChanges->setChecked(true);
             click(cell);
             typeText(local("2.5"));
             key(Qt::Key_Return);
         },
         realtimeNotSentText("Fuel1 map")},
        {"the map's send", [&] { fuel().imgVie->click(); }, mapNotReadWholeText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fuel().setReadWhole(false);
        c.refused();
        settle();
        ASSERT_EQ(fMaps->windowTitle(), c.caption);
        openFileName = path;
        loadMapFile();
        ASSERT_TRUE(fuel().readWhole());
        EXPECT_EQ(fMaps->windowTitle(), mapsWindowCaption);
    }
}

} // namespace
