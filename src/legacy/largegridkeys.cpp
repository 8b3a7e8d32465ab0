/*
 * Turns key, mouse and focus events of a map grid into changes of a working copy, under one
 * GridEditor per grid. Presses, releases and clicks all go through gridKeyDown, the last two with
 * the made-up codes 0 and 1. With Shift alone it sets the range marks; without it, a marked range
 * takes the key, and otherwise the key moves the focus or steps one cell. Marks are cell numbers
 * from 1, with 0 for unset, and the rectangle is valid only after a Shift action has computed it
 * from both marks. Values change first and the grid is redrawn from them afterwards.
 */
#include "legacy/largegridkeys.h"

#include "platform/textboxgrid.h"

#include <QColor>
#include <QObject>
#include <algorithm>

namespace {

const QColor white(255, 255, 255);
const QColor yellow(255, 255, 0);
const QColor green(0, 255, 0);

// Rounds the quotient down, as a whole-number part of a negative slope does.
int64_t floorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    // C++ division cuts toward zero, so -7 / 2 gives -3; with a remainder and differing signs, one
    // is taken off to reach -4.
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

void showMarks(GridEditor& e, int16_t start, int16_t end) {
    e.setCaption(QStringLiteral("alku %1 Loppu %2 ").arg(start).arg(end));
}

int cellCount(const GridEditor& e) {
    return e.policy.columns * e.policy.rows;
}

void clearMarks(GridEditor& e) {
    // Only cells in the exact mark colour turn white, so a yellow focus cell keeps its colour.
    for (int i = 0; i < cellCount(e); ++i)
        if (e.grid->backColor(i) == green) e.grid->setBackColor(i, white);
    e.rangeStart = 0;
    e.rangeEnd = 0;
    showMarks(e, 0, 0);
}

void repaintMarks(GridEditor& e) {
    const int cols = e.policy.columns;
    GridRangeRect& r = e.rect;
    // Needs both marks set, which shiftAction ensures. With 20 columns, marks 23 and 65 give
    // columns 3 to 5 and rows 1 to 3, since 22 is row 1, column 3 and 64 is row 3, column 5.
    r.firstCol = int16_t((e.rangeStart - 1) % cols + 1);
    r.lastCol = int16_t((e.rangeEnd - 1) % cols + 1);
    r.firstRow = int16_t(std::min((e.rangeStart - 1) / cols, e.policy.rows - 1));
    r.lastRow = int16_t(std::min((e.rangeEnd - 1) / cols, e.policy.rows - 1));
    for (int k = 1; k <= cellCount(e); ++k) {
        const int col = (k - 1) % cols + 1;
        // If the end mark lies in a column left of the start mark, as with 5 and 21 in 20 columns,
        // no column fits and nothing turns green.
        const bool marked = e.rangeStart <= k && k <= e.rangeEnd && r.firstCol <= col && col <= r.lastCol;
        e.grid->setBackColor(k - 1, marked ? green : white);
        e.grid->setToolTip(k - 1, marked ? QStringLiteral("1") : QStringLiteral("0"));
    }
    if (e.policy.marked) e.policy.marked(r);
}

void shiftAction(GridEditor& e, int index) {
    const int n = index + 1;
    // The first Shift action only sets the start; a second one on another cell completes the
    // range. With marks 23 and 65, Shift on cell 30 moves the end to 30, while Shift on cell 10
    // moves the start to 10. The start thus stays below the end, and a repeat on the start cell
    // changes nothing.
    if (e.rangeStart == 0) {
        e.rangeStart = int16_t(n);
        return;
    }
    if (n == e.rangeStart) return;
    if (n < e.rangeStart) {
        if (e.rangeEnd == 0) e.rangeEnd = e.rangeStart;
        e.rangeStart = int16_t(n);
    } else {
        e.rangeEnd = int16_t(n);
    }
    repaintMarks(e);
}

// The cells a range key acts on, in the order it walks them.
std::vector<int> rangeCells(const GridEditor& e) {
    std::vector<int> cells;
    if (e.policy.rectangle) {
        // The list is empty when the first column is right of the last, so callers must allow for
        // no cells.
        const GridRangeRect& r = e.rect;
        for (int row = r.firstRow; row <= r.lastRow; ++row)
            for (int col = r.firstCol; col <= r.lastCol; ++col)
                cells.push_back(row * e.policy.columns + col - 1);
    } else {
        for (int i = e.rangeStart - 1; i <= e.rangeEnd - 1; ++i)
            cells.push_back(i);
    }
    return cells;
}

// a + (b - a) x distance / span, rounded down, so both ends come out exactly.
int32_t interpolate(int32_t a, int32_t b, int distance, int span) {
    // The product is taken in 64 bits. Halfway from 10 to 7 the offset is -1.5, which rounds down
    // to -2 and gives 8. The span must not be 0; interpolateRange checks that before calling.
    return int32_t(a + floorDiv(int64_t(b - a) * distance, span));
}

void interpolateRange(GridEditor& e) {
    auto& v = *e.values;
    const int cols = e.policy.columns;
    if (!e.policy.rectangle) {
        const int first = e.rangeStart - 1, last = e.rangeEnd - 1;
        // Only the cells strictly between the marks are written. For adjacent marks the loop does
        // not run.
        for (int j = first + 1; j < last; ++j)
            v[size_t(j)] = interpolate(v[size_t(first)], v[size_t(last)], j - first, last - first);
        return;
    }
    const GridRangeRect& r = e.rect;
    if (r.firstCol > r.lastCol) return;
    auto at = [&](int row, int col) -> int32_t& { return v[size_t(row * cols + col - 1)]; };
    // The first pass fills each column between its top and bottom cells, and the second fills each
    // row between the edges just computed, so with several rows and columns only the four corners
    // count. Corners 0 and 10 over 20 and 30 in a 3 x 3 range give 10 and 20 at the sides of the
    // middle row and 15 in its centre. A single row or column skips the pass whose span would be
    // 0.
    if (r.firstRow != r.lastRow)
        for (int c = r.firstCol; c <= r.lastCol; ++c) {
            // Copied before the loop, because the loop writes the end cells as well.
            const int32_t a = at(r.firstRow, c), b = at(r.lastRow, c);
            for (int row = r.firstRow; row <= r.lastRow; ++row)
                at(row, c) = interpolate(a, b, row - r.firstRow, r.lastRow - r.firstRow);
        }
    if (r.firstCol != r.lastCol)
        for (int row = r.firstRow; row <= r.lastRow; ++row) {
            const int32_t a = at(row, r.firstCol), b = at(row, r.lastCol);
            for (int c = r.firstCol; c <= r.lastCol; ++c)
                at(row, c) = interpolate(a, b, c - r.firstCol, r.lastCol - r.firstCol);
        }
}

// A key on a marked range: A, the steps and L change it; any other key but a release clears the marks.
void rangeKey(GridEditor& e, int keyCode, int shift) {
    auto& v = *e.values;
    const std::vector<int> cells = rangeCells(e);
    if (keyCode == keyCodeA) {
        if (!cells.empty()) {
            const int32_t first = v[size_t(cells.front())];
            for (int i : cells)
                v[size_t(i)] = first;
        }
    } else if (keyCode == keyCodePlus || (keyCode == keyCodeUp && shift == 2)) {
        // Each cell is limited on its own, so cells already at the ceiling stay there while the
        // others go on. Range changes are not passed to policy.send; only stepCell does that.
        for (int i : cells)
            v[size_t(i)] = gridStepUp(v[size_t(i)], e.policy.step, e.policy.ceiling());
    } else if (keyCode == keyCodeMinus || (keyCode == keyCodeDown && shift == 2)) {
        for (int i : cells)
            v[size_t(i)] = gridStepDown(v[size_t(i)], e.policy.step);
    } else if (keyCode == keyCodeL) {
        interpolateRange(e);
    } else if (keyCode == keyCodeRelease) {
        // A release with a modifier held arrives here as code 0. Without this branch, letting go
        // of Up after Ctrl+Up would clear the marks.
        return;
    } else {
        // The key is used up by clearing: an arrow pressed on a marked range does not move the
        // focus, because gridKeyDown returns afterwards.
        clearMarks(e);
        return;
    }
    e.redraw();
}

void stepCell(GridEditor& e, int index, bool up) {
    int32_t& cell = (*e.values)[size_t(index)];
    // The box is unlocked just for the repaint and locked again after it. The value is a reference
    // into the working copy, so the repaint and the send both see the new number.
    e.grid->setLocked(index, false);
    cell = up ? gridStepUp(cell, e.policy.step, e.policy.ceiling()) : gridStepDown(cell, e.policy.step);
    if (e.redrawCell)
        e.redrawCell(index);
    else
        e.redraw();
    e.grid->setLocked(index, true);
    if (e.policy.send) e.policy.send(index, cell);
}

} // namespace

int32_t gridStepUp(int32_t value, int step, int32_t ceiling) {
    return value >= ceiling ? ceiling : value + step;
}

int32_t gridStepDown(int32_t value, int step) {
    return std::max(value - step, 0);
}

void gridKeyDown(GridEditor& e, int index, int& keyCode, int shift) {
    // The caption shows the marks as they stood before this key. setCaption, redraw and
    // policy.ceiling are called without a test and must be set; redrawCell, send and marked may
    // stay empty.
    showMarks(e, e.rangeStart, e.rangeEnd);
    if (shift != 1) {
        if (e.hasRange()) {
            rangeKey(e, keyCode, shift);
            return;
        }
        // Code 0, a release, keeps a lone start mark; any other key without Shift drops it, so the
        // next Shift action begins a new range.
        if (keyCode != 0) {
            e.rangeStart = 0;
            e.rangeEnd = 0;
        }
    } else {
        // Control goes on to the switch below, so Shift with an arrow marks the current cell and
        // then moves the focus. The release that follows, with Shift still held, marks the cell it
        // is reported for.
        shiftAction(e, index);
    }

    // Rewritten only after the range branch, which is why rangeKey tests for Ctrl+Up and Ctrl+Down
    // itself.
    if (keyCode == keyCodeUp && shift == 2) keyCode = keyCodePlus;
    if (keyCode == keyCodeDown && shift == 2) keyCode = keyCodeMinus;
    const int cols = e.policy.columns;
    switch (keyCode) {
    case keyCodeLeft:
        if (index % cols != 0) e.grid->setCellFocus(index - 1);
        break;
    case keyCodeUp:
        if (index > cols - 1) e.grid->setCellFocus(index - cols);
        break;
    case keyCodeRight:
        if ((index + 1) % cols != 0) e.grid->setCellFocus(index + 1);
        break;
    case keyCodeDown:
        if (index < cellCount(e) - cols) e.grid->setCellFocus(index + cols);
        break;
    case keyCodePlus:
        stepCell(e, index, true);
        break;
    case keyCodeMinus:
        stepCell(e, index, false);
        break;
    default:
        break;
    }
}

void gridKeyUp(GridEditor& e, int index, int keyCode, int shift) {
    // Shift's own release is dropped, so letting go of it does not count as another marking
    // action.
    if (keyCode == keyCodeShift || shift == 0) return;
    int code = keyCodeRelease;
    gridKeyDown(e, index, code, shift);
}

void gridMouseDown(GridEditor& e, int index, int shift) {
    int code = keyCodeClick;
    gridKeyDown(e, index, code, shift);
    // Painted last, because the key handler may recolour the whole grid when marks change.
    e.grid->setBackColor(index, yellow);
}

void connectGridEditor(GridEditor& e, QObject* context) {
    TextBoxGrid* g = e.grid;
    // The lambdas hold the editor by reference, so it must stay at the same address for as long as
    // context and the grid both live. The code is passed by value, so a rewritten key does not get
    // back to the grid.
    QObject::connect(g, &TextBoxGrid::KeyDown, context,
                     [&e](int index, int code, int shift) { gridKeyDown(e, index, code, shift); });
    QObject::connect(g, &TextBoxGrid::KeyUp, context,
                     [&e](int index, int code, int shift) { gridKeyUp(e, index, code, shift); });
    QObject::connect(g, &TextBoxGrid::MouseDown, context,
                     [&e](int index, int, int shift, double, double) { gridMouseDown(e, index, shift); });
    QObject::connect(g, &TextBoxGrid::GotFocus, context, [g](int index) { g->setBackColor(index, yellow); });
    QObject::connect(g, &TextBoxGrid::LostFocus, context, [g](int index) { g->setBackColor(index, white); });
}
