/*
 * Paints many text boxes as cells of one widget and turns its mouse, key and focus events into
 * signals that carry a cell's index. Cell rectangles are kept in twips in the parent's
 * coordinates; the widget takes the union of their pixel rectangles, bounds_, as its geometry, and
 * painting and hit tests subtract that origin. Ordered collections of cell edges, kept in step by
 * countEdges, give the union without a walk over the cells. focus_ is the focused cell's index or
 * -1, and keys raise no signal while it is -1.
 */
#include "textboxgrid.h"

#include "platform/errors.h"
#include "platform/keycodes.h"
#include "platform/twips.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QToolTip>

// The bits add up: Shift with Alt gives 1 + 4 = 5. Other modifiers, the keypad's among them, are
// dropped.
int gridShiftState(Qt::KeyboardModifiers modifiers) {
    return (modifiers.testFlag(Qt::ShiftModifier) ? 1 : 0) |
           (modifiers.testFlag(Qt::ControlModifier) ? 2 : 0) | (modifiers.testFlag(Qt::AltModifier) ? 4 : 0);
}

namespace {

struct KeyCode {
    int qtKey;
    int code;
};

// Keys of the main keyboard (and of the keypad where it has the same key) with fixed codes.
constexpr KeyCode fixedCodes[] = {
    {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},    {Qt::Key_Backtab, 9},  {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},    {Qt::Key_Shift, 16}, {Qt::Key_Control, 17}, {Qt::Key_Alt, 18},
    {Qt::Key_Escape, 27},   {Qt::Key_Space, 32}, {Qt::Key_PageUp, 33},  {Qt::Key_PageDown, 34},
    {Qt::Key_End, 35},      {Qt::Key_Home, 36},  {Qt::Key_Left, 37},    {Qt::Key_Up, 38},
    {Qt::Key_Right, 39},    {Qt::Key_Down, 40},  {Qt::Key_Insert, 45},  {Qt::Key_Delete, 46},
};

// The keypad's own keys.
constexpr KeyCode keypadCodes[] = {
    {Qt::Key_Asterisk, 106}, {Qt::Key_Plus, 107},  {Qt::Key_Minus, 109},
    {Qt::Key_Period, 110},   {Qt::Key_Slash, 111},
};

// A cell's rectangle in the parent's pixels.
QRect parentPixels(const QRectF& twips) {
    // Each edge is converted on its own, so cells sharing an edge in twips also meet in pixels,
    // whatever the rounding. The corners of a QRect are inclusive, hence the minus 1: edges at
    // pixels 10 and 30 give left 10, right 29, width 20.
    return QRect(QPoint(twipsToPixels(twips.left()), twipsToPixels(twips.top())),
                 QPoint(twipsToPixels(twips.left() + twips.width()) - 1,
                        twipsToPixels(twips.top() + twips.height()) - 1));
}

// The bits must match those of gridShiftState, since translateGridKey mixes the two.
int modifierBit(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Shift:
        return 1;
    case Qt::Key_Control:
        return 2;
    case Qt::Key_Alt:
        return 4;
    default:
        return 0;
    }
}

} // namespace

std::optional<GridKey> translateGridKey(int qtKey, Qt::KeyboardModifiers modifiers, bool pressed,
                                        quint32 nativeScanCode, quint32 keysym) {
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    int shift = gridShiftState(modifiers);
    // A modifier key's own event gets its bit forced to the state after the event: pressing Shift
    // alone gives 1, and releasing it with Ctrl still down gives 2, whatever the event's modifiers
    // say about Shift.
    if (const int bit = modifierBit(qtKey)) shift = pressed ? (shift | bit) : (shift & ~bit);

    // The keypad is tried first because Qt uses the same key value for both places: Key_5 gives 96
    // + 5 = 101 with the keypad modifier and 48 + 5 = 53 without. Keypad keys that get no code
    // here, such as Enter, fall through to the later steps.
    std::optional<int> code;
    if (keypad) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) code = 96 + (qtKey - Qt::Key_0);
        for (const KeyCode& k : keypadCodes)
            if (k.qtKey == qtKey) code = k.code;
    }
    if (!code && qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) code = 65 + (qtKey - Qt::Key_A);
    if (!code && qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) code = 48 + (qtKey - Qt::Key_0);
    if (!code && qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) code = 112 + (qtKey - Qt::Key_F1);
    if (!code) {
        for (const KeyCode& k : fixedCodes)
            if (k.qtKey == qtKey) code = k.code;
    }
    // Plus and minus come last, and a result of 0 counts as no match.
    if (!code)
        if (const int plusMinus = mainPlusMinusCode(qtKey, modifiers, nativeScanCode, keysym))
            code = plusMinus;
    if (!code) return std::nullopt;
    return GridKey{*code, shift};
}

TextBoxGrid::TextBoxGrid(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // The gaps between cells are never painted here, so the widget must not claim to cover its
    // whole area.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    resize(0, 0);
}

int TextBoxGrid::addCell(const TextBoxCell& cell) {
    // The caller may pass one of this grid's own cells, which the push can move.
    cells_.push_back(cell);
    // The edges go in before fitToCells, which takes the bounds from them, and the repaint follows
    // because cellPixels depends on bounds_.
    countEdges(cells_.back().rect, true);
    fitToCells();
    repaintCell(count() - 1);
    return count() - 1;
}

const TextBoxCell& TextBoxGrid::cell(int index) const {
    checkSubscript(index, count() - 1);
    return cells_[size_t(index)];
}

TextBoxCell& TextBoxGrid::at(int index) {
    checkSubscript(index, count() - 1);
    return cells_[size_t(index)];
}

void TextBoxGrid::setText(int index, const QString& text) {
    TextBoxCell& c = at(index);
    // An equal text returns before the repaint; the colour setters and setCellEnabled do likewise.
    if (c.text == text) return;
    c.text = text;
    repaintCell(index);
}

void TextBoxGrid::setForeColor(int index, const QColor& colour) {
    TextBoxCell& c = at(index);
    if (c.foreColor == colour) return;
    c.foreColor = colour;
    repaintCell(index);
}

void TextBoxGrid::setBackColor(int index, const QColor& colour) {
    TextBoxCell& c = at(index);
    if (c.backColor == colour) return;
    c.backColor = colour;
    repaintCell(index);
}

void TextBoxGrid::setToolTip(int index, const QString& tip) {
    at(index).toolTip = tip;
}

// The lock affects neither the painting nor the signals raised here, so no repaint is needed.
void TextBoxGrid::setLocked(int index, bool locked) {
    at(index).locked = locked;
}

void TextBoxGrid::setCellEnabled(int index, bool enabled) {
    TextBoxCell& c = at(index);
    if (c.enabled == enabled) return;
    c.enabled = enabled;
    repaintCell(index);
    // focus_ is cleared before the signal, so a handler finds no cell focused.
    if (!enabled && focus_ == index) {
        focus_ = -1;
        emit LostFocus(index);
    }
}

void TextBoxGrid::setCellRect(int index, const QRectF& twips) {
    // The old area is taken while the rectangle and bounds_ still describe it. The old edges must
    // also come out before the rectangle is overwritten, as countEdges looks them up by value.
    const QRect before = cellPixels(index);
    TextBoxCell& c = at(index);
    countEdges(c.rect, false);
    c.rect = twips;
    countEdges(c.rect, true);
    update(before);
    fitToCells();
    repaintCell(index);
}

void TextBoxGrid::setCellFont(const QFont& font) {
    cellFont_ = font;
    update();
}

void TextBoxGrid::setAlignRight(bool right) {
    alignRight_ = right;
    update();
}

// Gives widget coordinates: with bounds_ starting at pixel 40, a cell whose left edge converts to
// 100 lies at 60. The rounding is that of parentPixels, so cells and bounds agree.
QRect TextBoxGrid::cellPixels(int index) const {
    const QRectF& r = cell(index).rect;
    const int left = twipsToPixels(r.left());
    const int top = twipsToPixels(r.top());
    return QRect(left - bounds_.left(), top - bounds_.top(), twipsToPixels(r.left() + r.width()) - left,
                 twipsToPixels(r.top() + r.height()) - top);
}

QRect TextBoxGrid::textRoom(const QRect& cell) {
    // 2 pixels in from the side the text is aligned to.
    return cell.adjusted(2, 0, -2, 0);
}

int TextBoxGrid::cellAt(const QPoint& pixel) const {
    // Later cells lie on top, as later boxes do.
    for (int i = count() - 1; i >= 0; --i)
        if (cellPixels(i).contains(pixel)) return i;
    // The point lies in a gap between cells.
    return -1;
}

void TextBoxGrid::countEdges(const QRectF& twips, bool add) {
    const QRect r = parentPixels(twips);
    // Empty rectangles are only counted, and while there is one fitToCells leaves the edges
    // unused.
    if (r.isEmpty()) {
        emptyCells_ += add ? 1 : -1;
        return;
    }
    for (auto [edges, edge] : {std::pair{&lefts_, r.left()}, std::pair{&tops_, r.top()},
                               std::pair{&rights_, r.right()}, std::pair{&bottoms_, r.bottom()}}) {
        // Erasing through find removes a single entry; erasing by value would also drop the equal
        // edges of other cells in the same row or column.
        if (add)
            edges->insert(edge);
        else
            edges->erase(edges->find(edge));
    }
}

void TextBoxGrid::fitToCells() {
    QRect bounds;
    if (emptyCells_ > 0) {
        // An empty rectangle joins the union in its own way (a null one not at all, one that is
        // its own first member as it stands): the union is taken cell by cell.
        for (const TextBoxCell& c : cells_)
            bounds |= parentPixels(c.rect);
    } else if (!lefts_.empty()) {
        // Rectangles that are not empty unite to the rectangle from their extreme edges.
        bounds =
            QRect(QPoint(*lefts_.begin(), *tops_.begin()), QPoint(*rights_.rbegin(), *bottoms_.rbegin()));
    }
    // When the bounds change, the origin can shift under every cell, so the whole widget is
    // painted again; otherwise the caller's own repaint is enough.
    if (bounds == bounds_) return;
    bounds_ = bounds;
    setGeometry(bounds);
    update();
}

void TextBoxGrid::repaintCell(int index) {
    update(cellPixels(index));
}

bool TextBoxGrid::setCellFocus(int index) {
    if (!cell(index).enabled) return false;
    setFocus(Qt::OtherFocusReason);
    if (focus_ == index) return true;
    const int old = focus_;
    // focus_ names the new cell before either signal goes out, and the old cell is told first.
    // Focusing the cell that already has the focus raises neither.
    focus_ = index;
    if (old >= 0) emit LostFocus(old);
    emit GotFocus(index);
    return true;
}

void TextBoxGrid::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setFont(cellFont_);
    const QFontMetrics metrics(cellFont_);
    const QRect area = event->rect();
    const QColor border = palette().color(QPalette::Dark);
    const QColor disabledText = palette().color(QPalette::Disabled, QPalette::Text);
    for (int i = 0; i < count(); ++i) {
        const QRect r = cellPixels(i);
        if (!r.intersects(area) || r.isEmpty()) continue;
        const TextBoxCell& c = cells_[size_t(i)];
        p.fillRect(r, c.backColor);
        p.setPen(border);
        // A one-pixel pen draws one pixel beyond the rectangle's width and height, so it is shrunk
        // to keep the border inside the cell.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        if (c.text.isEmpty()) continue;
        // One line, vertically centred, drawn from its baseline, which spares a text layout per
        // cell. A text wider than its box is cut at the box's edges.
        const QRect inner = textRoom(r);
        const int width = metrics.horizontalAdvance(c.text);
        // QRect's right edge is inclusive, hence the plus 1: a cell 60 wide at 0 has room from 2
        // to 57, and a right-aligned text 20 wide starts at 58 - 20 = 38.
        const int x = alignRight_ ? inner.right() + 1 - width : inner.left();
        // With room 20 high, a font height of 14 and an ascent of 11, the baseline lies 3 + 11 =
        // 14 below the top.
        const int y = inner.top() + (inner.height() - metrics.height()) / 2 + metrics.ascent();
        // A right-aligned text that is too wide starts left of its room and loses its beginning, a
        // left-aligned one its end. The clip is lifted afterwards, or the next cells would be cut
        // by it.
        const bool cut = width > inner.width();
        if (cut) p.setClipRect(inner);
        p.setPen(c.enabled ? c.foreColor : disabledText);
        p.drawText(QPoint(x, y), c.text);
        if (cut) p.setClipping(false);
    }
}

void TextBoxGrid::keyEvent(QKeyEvent* event, bool pressed) {
    if (focus_ < 0) return;
    const std::optional<GridKey> key = translateGridKey(event->key(), event->modifiers(), pressed,
                                                        event->nativeScanCode(), event->nativeVirtualKey());
    if (!key) return;
    event->accept();
    if (pressed)
        emit KeyDown(focus_, key->code, key->shift);
    else
        emit KeyUp(focus_, key->code, key->shift);
}

void TextBoxGrid::keyPressEvent(QKeyEvent* event) {
    keyEvent(event, true);
}

void TextBoxGrid::keyReleaseEvent(QKeyEvent* event) {
    // A held key repeats as release and press pairs; dropping those releases leaves several
    // KeyDown signals and one KeyUp.
    if (event->isAutoRepeat()) return;
    keyEvent(event, false);
}

void TextBoxGrid::mousePressEvent(QMouseEvent* event) {
    const int index = cellAt(event->position().toPoint());
    if (index < 0 || !cells_[size_t(index)].enabled) return;
    // The focus signals thus go out before MouseDown.
    setCellFocus(index);
    int button = 0;
    switch (event->button()) {
    case Qt::LeftButton:
        button = 1;
        break;
    case Qt::RightButton:
        button = 2;
        break;
    case Qt::MiddleButton:
        button = 4;
        break;
    default:
        break;
    }
    // The rectangle is read after the focus signals, whose handlers may have moved the cell. The
    // position is sent relative to the cell's corner, in twips.
    const QRect r = cellPixels(index);
    const QPointF inCell = event->position() - QPointF(r.topLeft());
    emit MouseDown(index, button, gridShiftState(event->modifiers()), pixelsToTwips(int(inCell.x())),
                   pixelsToTwips(int(inCell.y())));
}

void TextBoxGrid::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // Switching to another program or opening a menu leaves the box its focus.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
    // After the two reasons above focus_ is kept, so keys reach the same cell again on return,
    // without a LostFocus or GotFocus in between.
    if (focus_ < 0) return;
    const int old = focus_;
    focus_ = -1;
    emit LostFocus(old);
}

// Qt knows one tip per widget, so the cell under the mouse is looked up here. Passing its
// rectangle makes Qt hide the tip once the mouse leaves that cell.
bool TextBoxGrid::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = cellAt(help->pos());
        if (index >= 0 && !cells_[size_t(index)].toolTip.isEmpty())
            QToolTip::showText(help->globalPos(), cells_[size_t(index)].toolTip, this, cellPixels(index));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}
