// Typing into the map grid as the user does, with keys and clicks delivered by the event loop to
// the widget that has the focus in the shown maps window: a text that is no number is refused
// while the user is still in its cell, so that nothing typed next goes astray.
#include "maps/frmBaseMap2.h"
#include "maps/frmMaps_V4.h"
#include "maps/mapcoll.h"
#include "partial_reads.h"
#include "platform/flexgrid.h"
#include "platform/prompts.h"
#include "support/events.h"
#include "support/fake_host.h"
#include "support/program_state.h"
#include "support/separators.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Grid cell (row, col): map cell (row - 1) x 32 + col - 1.
struct GridCell {
    int row, col;
    int16_t index() const { return int16_t((row - 1) * 32 + col - 1); }
    bool operator==(const GridCell&) const = default;
};

std::ostream& operator<<(std::ostream& os, const GridCell& c) {
    return os << "(" << c.row << ", " << c.col << ")";
}

// What the grid was doing as a box opened: the cell the user was in, and whether a cell editor
// was open (a cell taking keys).
struct GridAtBox {
    GridCell current;
    bool editing;
};

// Answers every box as the scripted user does, noting where the user was in the grid as it opened.
class WatchingUser : public ScriptedPrompts {
  public:
    PromptAnswer answer(const PromptRequest& request) override {
        if (grid) atBoxes.push_back({{grid->Row(), grid->Col()}, grid->isEditing()});
        return ScriptedPrompts::answer(request);
    }
    FlexGrid* grid = nullptr;
    std::vector<GridAtBox> atBoxes;
};

class CellTypingTest : public SeparatorTest {
  public:
    CellTypingTest() {
        host.port.setPortOpen(true);
        fMaps = new frmMaps_V4;
        markMapsLoadedWhole();
        fMaps->show();
        fMaps->activateWindow();
        user.grid = fuel().fg;
        for (int i = 0; i < 1024; ++i)
            fuel().setData(int16_t(i), 1000 + i);
    }
    ~CellTypingTest() override {
        delete fMaps.data();
        mapColl.clear();
    }

    frmBaseMap2& fuel() { return *fMaps->fInjMap; }
    FlexGrid& grid() { return *fuel().fg; }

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
    static void typeText(const QString& text) {
        for (QChar ch : text)
            key(ch.unicode(), Qt::NoModifier, QString(ch));
    }
    void click(GridCell c) {
        const QRect r = grid().visualRect(grid().model()->index(c.row - 1, c.col - 1));
        postClick(grid().viewport(), QPointF(r.center()));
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

    ProgramStateGuard programState;
    FakeHost host;
    WatchingUser user;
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
// cell's editor with "+") and leaves the cell as usual. The refusal box opens while the user is
// still in that cell, before another cell takes any key, and the cell keeps the focus after it:
// the user, told, moves on again and the value typed next is what the next cell gets. The refused
// cell keeps its number and nothing else changes.
TEST_P(CellTypingTest, TextThatIsNoNumberIsRefusedBeforeTheUserMovesOnAndTheNextValueLandsWhereTyped) {
    ASSERT_TRUE(waitForEvents([] { return QApplication::activeWindow() == fMaps.data(); }, 20000));
    for (const Leaving& c : leavings()) {
        SCOPED_TRACE(c.name);
        click(c.cell);
        ASSERT_EQ(current(), c.cell);
        const QString before = shown(c.cell);
        user.atBoxes.clear();
        user.takeMessages();

        key(Qt::Key_Plus, Qt::KeypadModifier, "+");
        ASSERT_TRUE(grid().isEditing()) << "the keypad's plus opens the cell's editor";
        c.leave(*this);

        const QString where =
            QStringLiteral("at load %1, %2 rpm")
                .arg(grid().TextMatrix(c.cell.row, 0).trimmed(), grid().TextMatrix(0, c.cell.col).trimmed());
        EXPECT_EQ(user.takeMessages(),
                  QStringList{"Fuel1 map not changed " + where + ": \"+\" is not a number"});
        ASSERT_EQ(user.atBoxes.size(), 1u);
        EXPECT_EQ(user.atBoxes[0].current, c.cell) << "the box opened after the user had moved on";
        EXPECT_FALSE(user.atBoxes[0].editing) << "a cell took keys before the box opened";
        EXPECT_EQ(current(), c.cell) << "the refused cell lost the focus";
        EXPECT_EQ(QApplication::focusWidget(), &grid());
        EXPECT_EQ(shown(c.cell), before);

        // Told, the user moves on again and types the next value.
        c.leave(*this);
        EXPECT_EQ(current(), c.next) << "the user is not where the moves lead";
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

} // namespace
