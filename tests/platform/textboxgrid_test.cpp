// The painted grid of text boxes: the key codes and shift states its events carry, cells that
// keep their colours exactly, focus that a disabled cell refuses, and the events' cell index.
#include "platform/errors.h"
#include "platform/textboxgrid.h"
#include "support/user_input.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Checks key translation on its own first, then a grid of three cells driven by events sent
// straight to it, so no window has to be shown or active. The fixture turns the grid's signals
// into short strings in one list, which lets a test compare what was raised and in which order.
// Cells are placed in twips, 15 to a pixel, while the widget covers just the bounds of its cells;
// pixel positions of cells and clicks therefore count from the grid's corner, not the parent's.
TEST(GridKeys, QtKeysBecomeTheHandlersCodesAndShiftStates) {
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool pressed;
        int code;
        // A sum of 1 for Shift, 2 for Ctrl and 4 for Alt, so Shift and Ctrl held together give 3.
        int shift;
    } cases[] = {
        {Qt::Key_Shift, none, true, 16, 1},                                // the Shift key holds itself
        {Qt::Key_Shift, Qt::ShiftModifier, true, 16, 1},                   // however the platform reports it
        {Qt::Key_Shift, Qt::ShiftModifier, false, 16, 0},                  // and lets go on release
        {Qt::Key_Control, none, true, 17, 2},                              //
        {Qt::Key_Control, Qt::ControlModifier, false, 17, 0},              //
        {Qt::Key_Left, none, true, 37, 0},                                 //
        {Qt::Key_Up, Qt::ControlModifier, true, 38, 2},                    // Ctrl+Up
        {Qt::Key_Right, Qt::ShiftModifier, true, 39, 1},                   // Shift+Right
        {Qt::Key_Down, Qt::ControlModifier, true, 40, 2},                  // Ctrl+Down
        {Qt::Key_A, none, true, 65, 0},                                    //
        {Qt::Key_L, Qt::AltModifier, true, 76, 4},                         //
        {Qt::Key_Plus, none, true, 187, 0},                                // main keyboard plus
        {Qt::Key_Equal, none, true, 187, 0},                               // its unshifted equals key
        {Qt::Key_Minus, none, true, 189, 0},                               //
        {Qt::Key_Plus, Qt::KeypadModifier, true, 107, 0},                  // the keypad's are other keys
        {Qt::Key_Minus, Qt::KeypadModifier, true, 109, 0},                 //
        {Qt::Key_5, Qt::KeypadModifier, true, 101, 0},                     //
        {Qt::Key_5, none, true, 53, 0},                                    //
        {Qt::Key_Return, none, true, 13, 0},                               //
        {Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier, true, 65, 3}, //
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " -> " + std::to_string(c.code));
        const std::optional<GridKey> key = translateGridKey(c.key, c.modifiers, c.pressed);
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(*key, (GridKey{c.code, c.shift}));
    }
    // A key without a code gives no value at all, not a code of 0, so a caller can tell that there
    // is nothing to raise.
    EXPECT_FALSE(translateGridKey(Qt::Key_unknown, none, true).has_value());
    EXPECT_FALSE(translateGridKey(Qt::Key_VolumeUp, none, true).has_value());
}

TEST(GridKeys, ShiftedPlusAndMinusAreTakenByTheirKey) {
    for (const X11Key& k : shiftedPlusMinusKeys) {
        SCOPED_TRACE(k.name);
        // Built before the translation and dropped at the end of each pass, so a row is translated
        // with its own layout set up.
        const UserKeyboardLayout layout(k.layout);
        ASSERT_TRUE(layout.ok());
        const std::optional<GridKey> key = translateGridKey(k.qtKey, Qt::ShiftModifier, true, k.scanCode);
        // A row with 0 here expects no key. Other rows expect their code with shift 1, as Shift is
        // passed as held.
        if (k.plusMinus == 0)
            EXPECT_FALSE(key.has_value());
        else
            EXPECT_EQ(key, (GridKey{k.plusMinus, 1}));
    }
    // The same characters without a known key are no plus or minus key.
    EXPECT_FALSE(translateGridKey(Qt::Key_Underscore, Qt::NoModifier, true, 17).has_value());
    EXPECT_FALSE(translateGridKey(Qt::Key_Question, Qt::ShiftModifier, true, 0).has_value());
}

// Gives each test a fresh grid of cells 0 to 2, whose texts are their indexes, and an empty event
// list.
class TextBoxGridTest : public ::testing::Test {
  protected:
    TextBoxGridTest() {
        parent.resize(400, 200);
        grid = new TextBoxGrid(&parent);
        // Three cells of 600 x 300 twips (40 x 20 pixels) in a row, from (150, 300) twips.
        for (int i = 0; i < 3; ++i) {
            TextBoxCell cell;
            cell.text = QString::number(i);
            cell.rect = QRectF(150 + 600 * i, 300, 600, 300);
            grid->addCell(cell);
        }
        // Connected after the cells are in, so the list holds only what the test itself causes.
        connect();
    }
    // A record is the event's name, the cell index and then the event's values: "down 1 39 1" is
    // key 39 pressed in cell 1 with Shift. The lambdas capture the fixture, so they must not be
    // called once it is gone.
    void connect() {
        QObject::connect(grid, &TextBoxGrid::KeyDown, [this](int i, int code, int shift) {
            events.push_back("down " + std::to_string(i) + " " + std::to_string(code) + " " +
                             std::to_string(shift));
        });
        QObject::connect(grid, &TextBoxGrid::KeyUp, [this](int i, int code, int shift) {
            events.push_back("up " + std::to_string(i) + " " + std::to_string(code) + " " +
                             std::to_string(shift));
        });
        QObject::connect(grid, &TextBoxGrid::MouseDown,
                         [this](int i, int button, int shift, double x, double y) {
                             // The position is in twips from the cell's own corner, cut to whole
                             // numbers to keep the strings exact.
                             events.push_back("mouse " + std::to_string(i) + " " + std::to_string(button) +
                                              " " + std::to_string(shift) + " " + std::to_string(int(x)) +
                                              " " + std::to_string(int(y)));
                         });
        QObject::connect(grid, &TextBoxGrid::GotFocus,
                         [this](int i) { events.push_back("got " + std::to_string(i)); });
        QObject::connect(grid, &TextBoxGrid::LostFocus,
                         [this](int i) { events.push_back("lost " + std::to_string(i)); });
    }
    // Sends the key directly to the grid, whichever widget has the keyboard focus. Delivery is
    // immediate, so the event can live on the stack and its records are in the list on return. The
    // event carries no text.
    void key(QEvent::Type type, int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent e(type, qtKey, modifiers);
        QApplication::sendEvent(grid, &e);
    }
    // Takes a point in the grid's pixels and sends a press only, with no release after it. The
    // button is given twice: as the one that caused the event and as the one now held.
    void click(QPoint at, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(at), grid->mapToGlobal(QPointF(at)), button, button,
                      modifiers);
        QApplication::sendEvent(grid, &e);
    }
    QColor pixel(const QImage& image, int cell) const {
        // Three pixels in from the corner, to sample the cell's background and not its edge.
        return image.pixelColor(grid->cellPixels(cell).topLeft() + QPoint(3, 3));
    }
    QImage rendered() const {
        QImage image(grid->size(), QImage::Format_ARGB32);
        // Black is none of the background colours tested, so a cell left unpainted would show up.
        // The image has the grid's size, so cell pixels serve as image positions unchanged.
        image.fill(Qt::black);
        QPainter p(&image);
        grid->render(&p);
        return image;
    }

    QWidget parent;
    // Owned by the parent widget, which deletes it; the fixture must not.
    TextBoxGrid* grid = nullptr;
    std::vector<std::string> events;
};

TEST_F(TextBoxGridTest, CoversItsCellsAndFindsTheCellUnderAPoint) {
    EXPECT_EQ(grid->geometry(), QRect(10, 20, 120, 20));
    EXPECT_EQ(grid->cellPixels(0), QRect(0, 0, 40, 20));
    EXPECT_EQ(grid->cellPixels(2), QRect(80, 0, 40, 20));
    EXPECT_EQ(grid->cellAt(QPoint(45, 5)), 1);
    EXPECT_EQ(grid->cellAt(QPoint(119, 19)), 2);
    // The grid is 120 pixels wide, so x = 121 lies past the last cell and the answer is -1.
    EXPECT_EQ(grid->cellAt(QPoint(121, 5)), -1);
    // Moves the last cell below the first: 600 twips down is pixel 40 in the parent. The bounds
    // lose a column and gain a row, from 120 x 20 to 80 x 40.
    grid->setCellRect(2, QRectF(150, 600, 600, 300));
    EXPECT_EQ(grid->geometry(), QRect(10, 20, 80, 40));
    EXPECT_EQ(grid->cellRect(2), QRectF(150, 600, 600, 300));
}

// The bounds follow each cell added or moved, whichever edge it widens or gives up; a cell of no
// size covers nothing until it gets one.
TEST_F(TextBoxGridTest, CoversItsCellsAsEachIsAddedOrMoved) {
    struct Step {
        int index; // -1: a new cell
        QRectF twips;
        QRect geometry;
    };
    // Steps build on each other, so their order matters: the new cells become 3 and then 4. In the
    // fourth step cell 3 grows to 10 x 10 pixels at (200, 200), so the right edge moves to 210 and
    // the width from 10 becomes 200. When it later shrinks to nothing, the right edge falls back
    // to 130, where cell 2 ends.
    const Step steps[] = {
        {0, QRectF(0, 0, 300, 150), QRect(0, 0, 130, 40)},
        {0, QRectF(150, 300, 600, 300), QRect(10, 20, 120, 20)},
        {-1, QRectF(3000, 3000, 0, 0), QRect(10, 20, 120, 20)},
        {3, QRectF(3000, 3000, 150, 150), QRect(10, 20, 200, 190)},
        {-1, QRectF(-150, 300, 150, 300), QRect(-10, 20, 220, 190)},
        {3, QRectF(3000, 300, 0, 0), QRect(-10, 20, 140, 20)},
        {2, QRectF(1350, 300, 600, 600), QRect(-10, 20, 140, 40)},
    };
    for (const Step& step : steps) {
        if (step.index < 0) {
            TextBoxCell cell;
            cell.rect = step.twips;
            grid->addCell(cell);
        } else {
            grid->setCellRect(step.index, step.twips);
        }
        EXPECT_EQ(grid->geometry(), step.geometry) << step.index << " " << step.twips.x();
    }
}

// Copying one of the grid's own cells is how windows grow a grid from its designed cell; the
// copy must cover the same place even when adding it moves the cells in memory.
TEST_F(TextBoxGridTest, ACopyOfItsOwnCellCoversTheSamePlace) {
    for (int i = 0; i < 40; ++i)
        grid->addCell(grid->cell(0));
    // Three cells from the fixture and forty copies, so the last index is 42.
    EXPECT_EQ(grid->count(), 43);
    EXPECT_EQ(grid->geometry(), QRect(10, 20, 120, 20));
    EXPECT_EQ(grid->cellPixels(42), grid->cellPixels(0));
}

TEST_F(TextBoxGridTest, ColoursReadBackExactlyAndArePainted) {
    const QColor cursor(255, 0, 0), range(0, 255, 0), focus(255, 255, 0), changed(0, 0, 255);
    grid->setBackColor(0, cursor);
    grid->setBackColor(1, range);
    grid->setBackColor(2, focus);
    grid->setForeColor(1, changed);
    EXPECT_EQ(grid->backColor(0), cursor);
    EXPECT_EQ(grid->backColor(1), range);
    EXPECT_EQ(grid->backColor(2), focus);
    EXPECT_EQ(grid->foreColor(1), changed);
    // Cell 0 was given no text colour, so it still has the default black.
    EXPECT_EQ(grid->foreColor(0), QColor(0, 0, 0));
    EXPECT_EQ(grid->backColor(0).rgb(), qRgb(255, 0, 0));

    // Reading a colour back proves only that it was stored; the image proves that painting uses
    // it.
    const QImage image = rendered();
    EXPECT_EQ(pixel(image, 0), cursor);
    EXPECT_EQ(pixel(image, 1), range);
    EXPECT_EQ(pixel(image, 2), focus);
}

TEST_F(TextBoxGridTest, CellsKeepTextToolTipAndLockedState) {
    grid->setText(1, "5.555");
    grid->setToolTip(1, "100 301.2 hp (450cc) 37");
    // Cells start locked, as cell 0 still shows below. Unlocking this one means the lock cannot be
    // what stops the typing.
    grid->setLocked(1, false);
    EXPECT_EQ(grid->text(1), "5.555");
    EXPECT_EQ(grid->toolTip(1), "100 301.2 hp (450cc) 37");
    EXPECT_FALSE(grid->isLocked(1));
    EXPECT_TRUE(grid->isLocked(0));
    EXPECT_EQ(grid->text(0), "0");
    // Typing changes nothing: a cell changes only through the handlers.
    grid->setCellFocus(1);
    // Built by hand because this key must carry the text "7", as real typing does.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7");
    QApplication::sendEvent(grid, &typed);
    EXPECT_EQ(grid->text(1), "5.555");
}

TEST_F(TextBoxGridTest, AnIndexOutsideTheGridIsASubscriptError) {
    // One below the first index and one past the last, with cells 0 to 2 present.
    for (int index : {-1, 3}) {
        try {
            grid->setText(index, "x");
            FAIL() << index;
        } catch (const ProgramError& e) {
            EXPECT_EQ(e.number(), 9);
        }
        EXPECT_THROW(grid->backColor(index), ProgramError);
    }
}

TEST_F(TextBoxGridTest, FocusMovesWithLostAndGotFocusAndADisabledCellRefusesIt) {
    EXPECT_EQ(grid->focusIndex(), -1);
    EXPECT_TRUE(grid->setCellFocus(0));
    EXPECT_TRUE(grid->setCellFocus(2));
    EXPECT_TRUE(grid->setCellFocus(2)); // already there
    grid->setCellEnabled(1, false);
    EXPECT_FALSE(grid->isCellEnabled(1));
    EXPECT_FALSE(grid->setCellFocus(1));
    EXPECT_EQ(grid->focusIndex(), 2);
    grid->setCellEnabled(2, false); // the focused cell loses it
    EXPECT_EQ(grid->focusIndex(), -1);
    // Focusing cell 2 again and the refusal by cell 1 add nothing to the list. The old cell's loss
    // comes before the new cell's gain, and disabling the focused cell raises a loss with no gain
    // after it.
    EXPECT_EQ(events, (std::vector<std::string>{"got 0", "lost 0", "got 2", "lost 2"}));
}

TEST_F(TextBoxGridTest, KeysReachTheFocusedCellWithTheirCodes) {
    key(QEvent::KeyPress, Qt::Key_Plus); // no cell has the focus yet
    grid->setCellFocus(1);
    // Drops the "got 1" raised by focusing, so that the list compared below holds keys only.
    events.clear();
    key(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    key(QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier);
    key(QEvent::KeyRelease, Qt::Key_Right, Qt::ShiftModifier);
    // The release of Shift reports shift 0, while the arrow released just before it, with Shift
    // still down, reports 1.
    key(QEvent::KeyRelease, Qt::Key_Shift);
    key(QEvent::KeyPress, Qt::Key_Minus);
    key(QEvent::KeyPress, Qt::Key_Minus, Qt::KeypadModifier);
    // Has no code, so seven keys sent since the list was cleared leave six records.
    key(QEvent::KeyPress, Qt::Key_VolumeUp);
    EXPECT_EQ(events, (std::vector<std::string>{"down 1 16 1", "down 1 39 1", "up 1 39 1", "up 1 16 0",
                                                "down 1 189 0", "down 1 109 0"}));
}

TEST_F(TextBoxGridTest, AClickFocusesTheCellAndRaisesMouseDown) {
    click(QPoint(50, 5));                                      // cell 1, 10 pixels in
    click(QPoint(85, 12), Qt::RightButton, Qt::ShiftModifier); // cell 2
    grid->setCellEnabled(0, false);
    click(QPoint(5, 5));   // disabled: nothing
    click(QPoint(125, 5)); // no cell
    // Focus moves before the click is reported, so a MouseDown handler finds the clicked cell
    // focused. The second click is at x = 85, 5 pixels into the cell that starts at 80, and 5 x 15
    // gives 75; its y of 12 gives 180.
    EXPECT_EQ(events, (std::vector<std::string>{"got 1", "mouse 1 1 0 150 75", "lost 1", "got 2",
                                                "mouse 2 2 1 75 180"}));
    // Clicks on a disabled cell or outside the cells leave the focus where it was.
    EXPECT_EQ(grid->focusIndex(), 2);
}

} // namespace
