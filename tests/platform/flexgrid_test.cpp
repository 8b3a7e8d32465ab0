// The map editors' grid: fixed cells, a bound array shown and edited through its binding,
// colours kept apart from the array, the current cell and selection by keyboard, the key filter,
// cell geometry in twips and the overlay painter; a cell editor's typing kept while its window
// has not the focus.
#include "platform/errors.h"
#include "platform/flexgrid.h"
#include "platform/twips.h"
#include "support/events.h"
#include "support/program_state.h"
#include "support/separators.h"
#include "support/shown_boxes.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class FlexGridTest : public ::testing::Test {
  protected:
    FlexGridTest() {
        grid.setShape(33, 33);
        grid.resize(600, 400);
        grid.show();
    }

    // A 32 x 32 array of whole numbers, indexed (column, row), bound to the grid.
    void bindArray() {
        FlexGridBinding b;
        b.columns = 32;
        b.rows = 32;
        b.text = [this](int column, int row) { return QString::number(array[size_t(row * 32 + column)]); };
        b.store = [this](int column, int row, const QString& typed) {
            bool ok = false;
            const int v = typed.toInt(&ok);
            if (!ok) throw subscriptOutOfRange();
            array[size_t(row * 32 + column)] = v;
        };
        grid.bind(b);
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString()) {
        QKeyEvent down(QEvent::KeyPress, key, modifiers, text, false);
        QApplication::sendEvent(&grid, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, text, false);
        QApplication::sendEvent(&grid, &up);
    }

    ProgramStateGuard programState;
    std::vector<int> array = std::vector<int>(1024, 0);
    FlexGrid grid;
};

TEST_F(FlexGridTest, FixedCellsKeepTheirOwnTextsAndBoundCellsShowTheArray) {
    for (int k = 0; k < 1024; ++k)
        array[size_t(k)] = k;
    bindArray();
    grid.setTextMatrix(0, 1, QStringLiteral("100"));
    grid.setTextMatrix(1, 0, QStringLiteral("250"));
    EXPECT_EQ(grid.TextMatrix(0, 1), QStringLiteral("100"));
    EXPECT_EQ(grid.TextMatrix(1, 0), QStringLiteral("250"));
    EXPECT_EQ(grid.TextMatrix(0, 0), QString());
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("0"));
    EXPECT_EQ(grid.TextMatrix(2, 3), QStringLiteral("34")); // row 1, column 2
    // The view shows the fixed row and column as its headers, the other cells as its items.
    EXPECT_EQ(grid.model()->data(grid.model()->index(31, 31)).toString(), QStringLiteral("1023"));
    EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("100"));
    EXPECT_EQ(grid.model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("250"));

    grid.setTextMatrix(2, 3, QStringLiteral("77"));
    EXPECT_EQ(array[34], 77);
    // A text the array refuses leaves the element as it was.
    EXPECT_FALSE(grid.model()->setData(grid.model()->index(1, 2), QStringLiteral("x"), Qt::DisplayRole));
    grid.model()->setData(grid.model()->index(1, 2), QStringLiteral("x"), Qt::EditRole);
    EXPECT_EQ(array[34], 77);
    grid.model()->setData(grid.model()->index(1, 2), QStringLiteral("78"), Qt::EditRole);
    EXPECT_EQ(array[34], 78);
    EXPECT_TRUE(grid.model()->flags(grid.model()->index(1, 2)) & Qt::ItemIsEditable);

    EXPECT_THROW(grid.TextMatrix(33, 0), ProgramError);
    EXPECT_THROW(grid.setTextMatrix(0, -1, QString()), ProgramError);
}

TEST_F(FlexGridTest, ColoursStayWithTheCellsAcrossRebinding) {
    bindArray();
    grid.setCellForeColor(1, 1, QColor(0, 0, 255));
    grid.setCellBackColor(4, 6, QColor(255, 0, 0));
    grid.fillBackColor(3, 3, 2, 2, QColor(130, 130, 255));
    grid.unbind();
    EXPECT_EQ(grid.TextMatrix(1, 1), QString());
    bindArray();
    EXPECT_EQ(grid.cellForeColor(1, 1), QColor(0, 0, 255));
    EXPECT_EQ(grid.cellForeColor(1, 2), QColor(Qt::black));
    EXPECT_EQ(grid.cellBackColor(4, 6), QColor(255, 0, 0));
    for (int r = 2; r <= 3; ++r)
        for (int c = 2; c <= 3; ++c)
            EXPECT_EQ(grid.cellBackColor(r, c), QColor(130, 130, 255));
    EXPECT_EQ(grid.cellBackColor(1, 1), QColor(Qt::white));
    EXPECT_EQ(grid.model()->data(grid.model()->index(3, 5), Qt::BackgroundRole).value<QColor>(),
              QColor(255, 0, 0));
    grid.setCellForeColor(0, 2, QColor(0, 0, 255));
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(),
              QColor(0, 0, 255));
}

TEST_F(FlexGridTest, ShiftArrowsMarkARangeOneStepAPress) {
    bindArray();
    grid.setFocus();
    grid.setCurrentCell(1, 1);
    for (int k = 0; k < 3; ++k)
        press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.RowSel(), 1);
    EXPECT_EQ(grid.ColSel(), 4);
    EXPECT_EQ(grid.selectionModel()->selectedIndexes().size(), 4);

    press(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(grid.selectionModel()->selectedIndexes().size(), 8);

    // A plain arrow moves the current cell and drops the range; the fixed cells are never entered.
    press(Qt::Key_Left);
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.RowSel(), 1);
    EXPECT_EQ(grid.ColSel(), 1);
    EXPECT_EQ(grid.selectionModel()->selectedIndexes().size(), 1);
}

TEST_F(FlexGridTest, TheKeyFilterSeesAKeyBeforeACellEditorOpens) {
    bindArray();
    grid.setFocus();
    grid.setCurrentCell(2, 2);
    // Consumed, the key opens no editor; passed on, it opens one after the filter has seen it.
    for (const bool consume : {true, false}) {
        std::vector<bool> editingWhenSeen;
        grid.setKeyFilter([&](QKeyEvent* e) {
            if (e->key() == Qt::Key_Plus) editingWhenSeen.push_back(grid.isEditing());
            return consume;
        });
        press(Qt::Key_Plus, Qt::NoModifier, QStringLiteral("+"));
        ASSERT_EQ(editingWhenSeen.size(), 1u);
        EXPECT_FALSE(editingWhenSeen[0]);
        EXPECT_EQ(grid.isEditing(), !consume) << consume;
    }
}

// The live point recolours the cell being typed into, the grid is redisplayed, a value arrives
// under it: the editor keeps what the user typed, and that is what its Return stores.
TEST_F(FlexGridTest, AnOpenCellEditorKeepsWhatIsTypedWhateverHappensToItsCell) {
    bindArray();
    grid.setFocus();
    grid.setCurrentCell(3, 3);
    int typedAt = -1;
    QObject::connect(&grid, &FlexGrid::cellTyped, [&](int row, int col) { typedAt = row * 100 + col; });
    QKeyEvent seven(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
    QApplication::sendEvent(&grid, &seven);
    ASSERT_TRUE(grid.isEditing());
    auto* editor = grid.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    auto type = [&](int key, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(editor, &press);
    };
    grid.setCellBackColor(3, 3, QColor(255, 0, 0));
    type(Qt::Key_8, QStringLiteral("8"));
    grid.setCellBackColor(3, 3, Qt::white);
    grid.setCellForeColor(3, 3, QColor(0, 0, 255));
    array[size_t(2 * 32 + 2)] = 41;
    grid.refresh();
    grid.fillBackColor(1, 1, 32, 32, Qt::white);
    EXPECT_EQ(editor->text(), QStringLiteral("78"));
    EXPECT_EQ(typedAt, -1);
    type(Qt::Key_Return, QString());
    QCoreApplication::processEvents(); // the editor hands its value over once its key is done
    EXPECT_FALSE(grid.isEditing());
    EXPECT_EQ(array[size_t(2 * 32 + 2)], 78);
    EXPECT_EQ(typedAt, 303);
}

// An editor opened with F2 and not typed into follows its cell: a value arriving shows in it, still
// all selected, and closing it stores nothing. The first key typed replaces that value, and from
// then on the editor keeps what is typed.
TEST_F(FlexGridTest, AnUntouchedCellEditorShowsWhatArrivesAndStoresNothing) {
    bindArray();
    grid.setFocus();
    grid.setCurrentCell(3, 3);
    int typed = 0;
    QObject::connect(&grid, &FlexGrid::cellTyped, [&](int, int) { ++typed; });
    // The open editor (a closed one is hidden until it is deleted).
    auto openEditor = [&]() -> QLineEdit* {
        for (QLineEdit* e : grid.viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) return e;
        return nullptr;
    };
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    QApplication::sendEvent(&grid, &f2);
    ASSERT_TRUE(grid.isEditing());
    QLineEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("0"));
    auto type = [&](int key, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(editor, &press);
        QCoreApplication::processEvents();
    };
    array[size_t(2 * 32 + 2)] = 41;
    grid.refresh();
    EXPECT_EQ(editor->text(), QStringLiteral("41"));
    EXPECT_EQ(editor->selectedText(), QStringLiteral("41"));
    type(Qt::Key_Return, QString());
    EXPECT_FALSE(grid.isEditing());
    EXPECT_EQ(typed, 0) << "an editor not typed into stored its text";
    EXPECT_EQ(array[size_t(2 * 32 + 2)], 41);

    QApplication::sendEvent(&grid, &f2);
    editor = openEditor();
    ASSERT_NE(editor, nullptr);
    array[size_t(2 * 32 + 2)] = 42;
    grid.setCellBackColor(3, 3, QColor(255, 0, 0));
    type(Qt::Key_5, QStringLiteral("5"));
    EXPECT_EQ(editor->text(), QStringLiteral("5"));
    array[size_t(2 * 32 + 2)] = 43;
    grid.refresh();
    EXPECT_EQ(editor->text(), QStringLiteral("5"));
    type(Qt::Key_Return, QString());
    EXPECT_FALSE(grid.isEditing());
    EXPECT_EQ(typed, 1);
    EXPECT_EQ(array[size_t(2 * 32 + 2)], 5);
}

// Every way the highlight moves, the grid's current cell (Row, Col) moves with it.
TEST_F(FlexGridTest, EveryKeyThatMovesTheHighlightMovesTheCurrentCell) {
    bindArray();
    grid.setFocus();
    grid.setCurrentCell(3, 3);
    auto current = [&] {
        const QModelIndex at = grid.currentIndex();
        EXPECT_EQ(grid.Row(), at.row() + 1);
        EXPECT_EQ(grid.Col(), at.column() + 1);
        EXPECT_EQ(grid.RowSel(), grid.Row());
        EXPECT_EQ(grid.ColSel(), grid.Col());
        return std::pair{grid.Row(), grid.Col()};
    };
    press(Qt::Key_Tab);
    EXPECT_EQ(current(), std::pair(3, 4));
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(current(), std::pair(3, 3));
    press(Qt::Key_PageDown);
    const auto [pageRow, pageCol] = current();
    EXPECT_GT(pageRow, 4);
    EXPECT_EQ(pageCol, 3);
    press(Qt::Key_PageUp);
    const int upRow = current().first;
    EXPECT_LT(upRow, pageRow);
    EXPECT_EQ(current().second, 3);
    press(Qt::Key_End);
    EXPECT_EQ(current(), std::pair(upRow, 32));
    press(Qt::Key_Home);
    EXPECT_EQ(current(), std::pair(upRow, 1));
    // With Shift, PageDown moves the selection's other corner, as Shift with an arrow does.
    press(Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_EQ(grid.Row(), upRow);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_GT(grid.RowSel(), upRow);
    EXPECT_EQ(grid.selectionModel()->selectedIndexes().size(), grid.RowSel() - upRow + 1);

    // The cell editor's Tab stores the value typed and moves on to the next cell.
    press(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(current(), std::pair(1, 1));
    press(Qt::Key_Right);
    QKeyEvent five(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QApplication::sendEvent(&grid, &five);
    auto* editor = grid.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(editor, &tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(array[size_t(1)], 5);
    EXPECT_EQ(current(), std::pair(1, 3));
}

// Typing into a cell, Left and Right end the typing and move to the cell beside, as Up and Down
// do; in an editor opened on the cell's text to correct it they move the text cursor.
TEST_F(FlexGridTest, LeftAndRightMoveOnFromTypingAndWithinAnEditorOpenedToCorrect) {
    struct Opening {
        const char* name;
        std::function<void()> open;
        bool typing;
    };
    const Opening openings[] = {
        {"a key typed into the cell", [&] { press(Qt::Key_7, Qt::NoModifier, QStringLiteral("7")); }, true},
        {"F2",
         [&] {
             QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
             QApplication::sendEvent(&grid, &f2);
         },
         false},
    };
    // The key to the cell editor when one is open, else to the grid, as the keyboard gives it.
    auto key = [&](int k, const QString& text = QString()) {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, k, Qt::NoModifier, text);
            QWidget* editor = grid.indexWidget(grid.currentIndex());
            QApplication::sendEvent(editor && editor->isVisible() ? editor : &grid, &event);
        }
        QCoreApplication::processEvents();
    };
    bindArray();
    for (const Opening& o : openings)
        for (const int dc : {1, -1}) {
            SCOPED_TRACE(std::string(o.name) + (dc > 0 ? ", Right" : ", Left"));
            for (int k = 0; k < 1024; ++k)
                array[size_t(k)] = k;
            grid.setFocus();
            grid.setCurrentCell(3, 3);
            o.open();
            ASSERT_TRUE(grid.isEditing());
            key(dc > 0 ? Qt::Key_Right : Qt::Key_Left);
            key(Qt::Key_5, QStringLiteral("5"));
            key(Qt::Key_Return);
            EXPECT_FALSE(grid.isEditing());
            if (o.typing) {
                EXPECT_EQ(array[66], 7);
                EXPECT_EQ(array[size_t(66 + dc)], 5);
                EXPECT_EQ(grid.Col(), 3 + dc);
            } else {
                // All selected as it opens: Right puts the cursor at the text's end, Left one
                // character before it.
                EXPECT_EQ(array[66], dc > 0 ? 665 : 656);
                EXPECT_EQ(array[size_t(66 + dc)], 66 + dc);
                EXPECT_EQ(grid.Col(), 3);
            }
            EXPECT_EQ(grid.Row(), 3);
        }
}

TEST_F(FlexGridTest, CellGeometryIsInTwips) {
    grid.setColWidth(0, 600);
    grid.setColWidth(1, 510);
    grid.setRowHeight(0, 300);
    EXPECT_EQ(grid.cellWidth(0, 1), 510);
    EXPECT_EQ(grid.cellHeight(0, 1), 300);
    EXPECT_EQ(grid.cellLeft(1, 1), 600);
    EXPECT_EQ(grid.cellTop(1, 1), 300);
    EXPECT_EQ(grid.cellLeft(1, 2), 1110);
    EXPECT_THROW(grid.cellLeft(0, 40), ProgramError);
}

TEST_F(FlexGridTest, TheOverlayPaintsOverTheFixedRowAndColumnAndTheCells) {
    bindArray();
    const QColor blue(0, 0, 192);
    // A small square in the middle of each cell given, in pixels from the grid's inner corner.
    const std::vector<std::pair<int, int>> cells = {{0, 0}, {0, 3}, {3, 0}, {3, 3}};
    auto middle = [this](int row, int col) {
        return QPointF(grid.cellLeft(row, col) + grid.cellWidth(row, col) / 2,
                       grid.cellTop(row, col) + grid.cellHeight(row, col) / 2) /
               twipsPerPixel;
    };
    grid.setOverlayPainter([&](QPainter& p) {
        for (auto [row, col] : cells)
            p.fillRect(QRectF(middle(row, col) - QPointF(2, 2), QSizeF(4, 4)), blue);
    });
    const QImage shot = grid.grab().toImage();
    const QPoint corner = grid.viewport()->geometry().topLeft() -
                          QPoint(grid.verticalHeader()->width(), grid.horizontalHeader()->height());
    for (auto [row, col] : cells)
        EXPECT_EQ(shot.pixelColor(corner + middle(row, col).toPoint()), blue) << row << "," << col;
    // The mouse goes through to the cells.
    EXPECT_EQ(grid.childAt(corner + middle(3, 3).toPoint()), grid.viewport());
}

// A grid not shown tells its view nothing of a cell's change (the live trace recolours cells of
// every editor, shown or not); once shown again it shows the change.
TEST_F(FlexGridTest, AHiddenGridsChangesReachItsViewWhenItShows) {
    bindArray();
    int changed = 0;
    QObject::connect(grid.model(), &QAbstractItemModel::dataChanged, &grid, [&] { ++changed; });
    grid.hide();
    const QColor red(200, 0, 0);
    grid.setCellBackColor(2, 2, red);
    EXPECT_EQ(changed, 0);
    grid.show();
    EXPECT_GE(changed, 1);
    const QImage shot = grid.grab().toImage();
    const QPoint corner = grid.viewport()->geometry().topLeft() -
                          QPoint(grid.verticalHeader()->width(), grid.horizontalHeader()->height());
    const QPoint inside =
        (QPointF(grid.cellLeft(2, 2), grid.cellTop(2, 2)) / twipsPerPixel).toPoint() + QPoint(3, 3);
    EXPECT_EQ(shot.pixelColor(corner + inside), red);
}

// The user types "2" into a cell, and its window loses the focus: to another of the program's
// windows, to another application, to a box that opened by itself, to a popup. The editor stays
// open with its text and its cursor, storing and dropping nothing; once the window has the focus
// again, the editor has it, and ",5 Return" (".5" under a dot locale) stores 2.5, typed whole.
class CellEditorAcrossWindows : public SeparatorTest {
  protected:
    CellEditorAcrossWindows() {
        grid.setShape(5, 5);
        grid.resize(400, 200);
        FlexGridBinding b;
        b.columns = 4;
        b.rows = 4;
        b.text = [this](int column, int row) { return QString::number(values[size_t(row * 4 + column)]); };
        b.store = [this](int column, int row, const QString& typed) {
            bool ok = false;
            const double v = systemLocale().toDouble(typed, &ok);
            if (!ok) throw subscriptOutOfRange();
            values[size_t(row * 4 + column)] = v;
        };
        grid.bind(b);
        QObject::connect(&grid, &FlexGrid::cellTyped, [this](int, int) { ++typed; });
        other.resize(200, 50);
        // Each shown window is made active by the window system in turn: that is over before a
        // test begins.
        for (QWidget* window : {static_cast<QWidget*>(&other), static_cast<QWidget*>(&grid)}) {
            window->show();
            EXPECT_TRUE(waitForEvents([window] { return QApplication::activeWindow() == window; }, 2000));
        }
    }

    // Makes window the active one, as the window manager does on a click into it.
    static bool activate(QWidget* window) {
        QApplication::setActiveWindow(window);
        return waitForEvents([window] { return QApplication::activeWindow() == window; }, 2000);
    }
    // A key to the widget that has the focus, as the keyboard gives it.
    static void type(const QString& text, int key = 0) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr) << "no widget has the focus";
        for (QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(t, key, Qt::NoModifier, text);
            QApplication::sendEvent(target, &event);
        }
        QCoreApplication::processEvents();
    }

    // The user types "2" into the cell of row 2, column 3, its window active: its editor opens.
    void typeTwoIntoACell() {
        ASSERT_TRUE(activate(&grid));
        grid.setCurrentCell(2, 3);
        grid.setFocus();
        ASSERT_TRUE(waitForEvents([&] { return QApplication::focusWidget() == &grid; }, 2000));
        type(QStringLiteral("2"));
        ASSERT_TRUE(grid.isEditing());
    }

    ProgramStateGuard programState;
    std::vector<double> values = std::vector<double>(16, 7);
    int typed = 0;
    FlexGrid grid;
    QLineEdit other; // another of the program's windows
};

TEST_P(CellEditorAcrossWindows, KeepsItsTextAndCursorAndTheTypingGoesOnAfter) {
    QObject asker;
    QMenu menu;
    menu.addAction(QStringLiteral("Copy"));
    struct Away {
        const char* name;
        std::function<void()> leave;
        std::function<void()> back; // before the window is made active again
        bool takesTheFocus = true;  // a popup takes the keyboard, and leaves the focus widget
    };
    const Away aways[] = {
        {"another of the program's windows", [&] { ASSERT_TRUE(activate(&other)); }, [] {}},
        {"another application", [] { QApplication::setActiveWindow(nullptr); }, [] {}},
        {"a box that opened by itself",
         [&] {
             Prompts::askWithoutWaiting(QStringLiteral("Close anyway?"), MsgButtons::YesNo,
                                        MsgIcon::Exclamation, &asker, [](MsgAnswer) {});
             QMessageBox* box = shownMessageBox(QStringLiteral("Close anyway?"));
             ASSERT_NE(box, nullptr);
             ASSERT_TRUE(activate(box));
         },
         [] {
             if (QMessageBox* box = shownMessageBox(QStringLiteral("Close anyway?"))) box->reject();
         }},
        {"a popup", [&] { menu.popup(grid.mapToGlobal(QPoint(10, 10))); }, [&] { menu.close(); }, false},
    };
    for (const Away& a : aways) {
        SCOPED_TRACE(a.name);
        values.assign(16, 7);
        typed = 0;
        ASSERT_NO_FATAL_FAILURE(typeTwoIntoACell());
        // Watched: an editor closed as the focus went is deleted in the next pass of events.
        const QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(grid.indexWidget(grid.currentIndex()));
        ASSERT_TRUE(editor);
        ASSERT_TRUE(waitForEvents([&] { return QApplication::focusWidget() == editor; }, 2000));

        a.leave();
        QCoreApplication::processEvents();
        if (a.takesTheFocus) {
            EXPECT_NE(QApplication::focusWidget(), editor.data()) << "the window did not lose the focus";
        }
        EXPECT_TRUE(grid.isEditing()) << "the typing was ended by the focus going";
        ASSERT_TRUE(editor) << "the editor closed as the focus went";
        EXPECT_EQ(editor->text(), QStringLiteral("2"));
        EXPECT_EQ(editor->cursorPosition(), 1);
        EXPECT_EQ(values[size_t(1 * 4 + 2)], 7) << "stored as the focus went";
        EXPECT_EQ(typed, 0);

        a.back();
        ASSERT_TRUE(activate(&grid));
        ASSERT_TRUE(editor) << "the editor closed as its window came back";
        EXPECT_EQ(QApplication::focusWidget(), editor.data()) << "the editor has not the focus back";
        EXPECT_EQ(editor->cursorPosition(), 1);
        type(local(".5"));
        type(QString(), Qt::Key_Return);
        EXPECT_FALSE(grid.isEditing());
        EXPECT_EQ(values[size_t(1 * 4 + 2)], 2.5);
        EXPECT_EQ(typed, 1);
    }
}

// The user types "2" into a cell; a box said by itself shows, and the window system gives it the
// keyboard before the program has given it back. ".5 Return", typed on, reach the cell through the
// box and end the typing while the grid's window is not the active one. Once the keyboard is back,
// the grid has it (not the first control of the window): Down and "3 Return" go to the next cell.
TEST_P(CellEditorAcrossWindows, ATypingEndedThroughABoxThatHeldTheKeyboardLeavesTheGridTheFocus) {
    QObject asker;
    // A control of the window that the keyboard would go to first, as a window's buttons do.
    QPushButton first(QStringLiteral("Help"), &grid);
    first.show();
    ASSERT_NO_FATAL_FAILURE(typeTwoIntoACell());
    QTimer::singleShot(0, &asker, [&asker] {
        Prompts::askWithoutWaiting(QStringLiteral("Close anyway?"), MsgButtons::YesNo, MsgIcon::Exclamation,
                                   &asker, [](MsgAnswer) {});
    });
    QMessageBox* box = nullptr;
    ASSERT_TRUE(
        waitForEvents([&] { return (box = shownMessageBox(QStringLiteral("Close anyway?"))); }, 2000));

    // The keys come before the program has taken in anything more.
    QApplication::setActiveWindow(box);
    ASSERT_EQ(QApplication::activeWindow(), box);
    const auto typeThroughTheBox = [box](const QString& text, int key) {
        for (QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(t, key, Qt::NoModifier, text);
            QWidget* focus = QApplication::focusWidget();
            QApplication::sendEvent(focus ? focus : box, &event);
        }
    };
    for (const QChar c : local(".5"))
        typeThroughTheBox(QString(c), 0);
    typeThroughTheBox(QString(), Qt::Key_Return);
    EXPECT_FALSE(grid.isEditing());
    EXPECT_EQ(values[size_t(1 * 4 + 2)], 2.5);

    // The keyboard comes back as the window system gives it.
    ASSERT_TRUE(activate(&grid));
    EXPECT_EQ(QApplication::focusWidget(), &grid) << "the grid has not the focus back";
    type(QString(), Qt::Key_Down);
    type(QStringLiteral("3"));
    type(QString(), Qt::Key_Return);
    EXPECT_EQ(values[size_t(2 * 4 + 2)], 3);
    box->reject();
}

INSTANTIATE_FOR_BOTH_SEPARATORS(CellEditorAcrossWindows);

// In a cell typed into, Left and Right with Ctrl are the text's own keys (a jump over a word):
// the typing goes on in the cell. Plain, they end it and move on to the cell beside.
TEST_F(FlexGridTest, ArrowsWithCtrlStayInATypedCellPlainOnesLeaveIt) {
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };
    const Key ctrlLeft{Qt::Key_Left, Qt::ControlModifier, {}},
        ctrlRight{Qt::Key_Right, Qt::ControlModifier, {}};
    const Key left{Qt::Key_Left, Qt::NoModifier, {}}, right{Qt::Key_Right, Qt::NoModifier, {}};
    auto digit = [](char d) { return Key{Qt::Key_0 + (d - '0'), Qt::NoModifier, QString(QChar(d))}; };
    struct Case {
        const char* what;
        std::vector<Key> keys; // after "123" typed into the cell at row 3, column 3
        int cell;              // the value of that cell after Return
        int col;               // the current column after Return
        int beside;            // the value of the cell the keys moved to, when they did
    };
    const Case cases[] = {
        {"Ctrl+Left, Ctrl+Right", {ctrlLeft, digit('4'), ctrlRight, digit('5')}, 41235, 3, 0},
        {"Ctrl+Right, Ctrl+Left", {ctrlRight, digit('4'), ctrlLeft, digit('5')}, 51234, 3, 0},
        {"Left", {left, digit('4')}, 123, 2, 4},
        {"Right", {right, digit('4')}, 123, 4, 4},
    };
    bindArray();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::fill(array.begin(), array.end(), 0);
        grid.setFocus();
        grid.setCurrentCell(3, 3);
        // Each key to the cell editor when one is open, else to the grid, as the keyboard gives it.
        auto type = [&](const Key& k) {
            for (QEvent::Type kind : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent event(kind, k.key, k.modifiers, k.text);
                QWidget* editor = grid.indexWidget(grid.currentIndex());
                QApplication::sendEvent(editor && editor->isVisible() ? editor : &grid, &event);
            }
            QCoreApplication::processEvents();
        };
        for (const char d : {'1', '2', '3'})
            type(digit(d));
        ASSERT_TRUE(grid.isEditing());
        for (const Key& k : c.keys)
            type(k);
        type({Qt::Key_Return, Qt::NoModifier, {}});
        EXPECT_FALSE(grid.isEditing());
        EXPECT_EQ(array[66], c.cell);
        EXPECT_EQ(grid.Col(), c.col);
        EXPECT_EQ(grid.Row(), 3);
        if (c.col != 3) EXPECT_EQ(array[size_t(64 + c.col - 1)], c.beside);
    }
}

} // namespace
