#pragma once
// A grid of read-only text boxes drawn by one widget: the map windows show one box per map
// cell, hundreds of them, so the boxes are a model of cells painted together rather than a
// widget each. Every cell keeps what a text box of the map windows has: its text, fore and
// back colour (kept exactly as set: the windows read them back to tell the live cursor, the
// marked range and changed cells apart), tool tip, locked and enabled state, and its rectangle
// in twips, relative to the widget's parent. The widget covers the cells' bounding rectangle.
//
// One cell at a time has the focus; a disabled cell refuses it and receives no events. The
// events carry the cell's index and the key codes and shift state the windows' handlers expect
// (see translateGridKey). Nothing can be typed into a cell: the windows change cells only from
// their key handlers.
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <optional>
#include <set>
#include <vector>

// A key as the map windows' handlers take it: the key code and the shift state (Shift 1,
// Ctrl 2, Alt 4, summed).
struct GridKey {
    int code = 0;
    int shift = 0;
    friend bool operator==(const GridKey&, const GridKey&) = default;
};

// Shift state of keyboard modifiers: Shift 1, Ctrl 2, Alt 4.
int gridShiftState(Qt::KeyboardModifiers modifiers);

// The code of a Qt key, with its modifiers, as the handlers know it: Shift 16, Ctrl 17, Alt 18,
// the arrows 37 (Left) to 40 (Down), letters 65 to 90, digits 48 to 57, the main keyboard's
// plus 187 and minus 189 with or without Shift (see keycodes.h; the native scan code and keysym
// tell them), the keypad's digits 96 to 105, plus 107 and minus 109, and the usual editing keys.
// pressed tells a press from a release: the state of a modifier key itself counts as held while
// it is pressed and as released on its release. Keys without a code give nothing.
std::optional<GridKey> translateGridKey(int qtKey, Qt::KeyboardModifiers modifiers, bool pressed,
                                        quint32 nativeScanCode = 0, quint32 keysym = 0);

struct TextBoxCell {
    QString text;
    QColor foreColor = QColor(0, 0, 0);
    QColor backColor = QColor(255, 255, 255);
    QString toolTip;
    bool locked = true;
    bool enabled = true;
    QRectF rect; // twips, relative to the grid's parent
};

class TextBoxGrid : public QWidget {
    Q_OBJECT
  public:
    explicit TextBoxGrid(QWidget* parent = nullptr);

    // ---- Cells ---------------------------------------------------------------------------------
    int count() const { return int(cells_.size()); }
    // Appends a cell (its index is the count before); returns the index.
    int addCell(const TextBoxCell& cell);
    // A cell as it stands. An index outside the grid raises ProgramError 9 ("Subscript out of
    // range"), as every accessor below does.
    const TextBoxCell& cell(int index) const;

    QString text(int index) const { return cell(index).text; }
    QColor foreColor(int index) const { return cell(index).foreColor; }
    QColor backColor(int index) const { return cell(index).backColor; }
    QString toolTip(int index) const { return cell(index).toolTip; }
    bool isLocked(int index) const { return cell(index).locked; }
    bool isCellEnabled(int index) const { return cell(index).enabled; }
    QRectF cellRect(int index) const { return cell(index).rect; }

    void setText(int index, const QString& text);
    void setForeColor(int index, const QColor& colour);
    void setBackColor(int index, const QColor& colour);
    void setToolTip(int index, const QString& tip);
    void setLocked(int index, bool locked);
    // Disabling the focused cell takes the focus away from it (LostFocus runs).
    void setCellEnabled(int index, bool enabled);
    void setCellRect(int index, const QRectF& twips);

    // The text of every cell: right-aligned when alignRight (as the map windows' boxes are).
    void setCellFont(const QFont& font);
    QFont cellFont() const { return cellFont_; }
    void setAlignRight(bool right);

    // The cell under a point of the widget, or -1.
    int cellAt(const QPoint& pixel) const;
    // A cell's rectangle in the widget's pixels.
    QRect cellPixels(int index) const;
    // The rectangle a cell's text may take inside the cell's rectangle (both in pixels).
    static QRect textRoom(const QRect& cell);

    // ---- Focus ---------------------------------------------------------------------------------
    // -1 when no cell has it.
    int focusIndex() const { return focus_; }
    // Gives the cell the focus (and the widget the keyboard focus): LostFocus of the cell that
    // had it, then GotFocus of this one. A disabled cell refuses it: false, nothing changes.
    // Giving it to the cell that has it changes nothing.
    bool setCellFocus(int index);

  signals:
    void KeyDown(int index, int keyCode, int shift);
    void KeyUp(int index, int keyCode, int shift);
    // button: 1 left, 2 right, 4 middle; x and y in twips from the cell's top left corner.
    void MouseDown(int index, int button, int shift, double x, double y);
    void GotFocus(int index);
    void LostFocus(int index);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

  private:
    TextBoxCell& at(int index);
    void repaintCell(int index);
    void countEdges(const QRectF& twips, bool add);
    void fitToCells();
    void keyEvent(QKeyEvent* event, bool pressed);

    std::vector<TextBoxCell> cells_;
    QRect bounds_; // the cells' bounding rectangle in the parent's pixels
    // The edges of the cells' rectangles in the parent's pixels, so that the bounds follow a
    // cell added or moved without a pass over every cell (a map window adds and then places a
    // thousand cells one at a time). Cells whose rectangle is empty are only counted: while
    // there are any, the bounds take the pass.
    std::multiset<int> lefts_, tops_, rights_, bottoms_;
    int emptyCells_ = 0;
    QFont cellFont_;
    bool alignRight_ = true;
    int focus_ = -1;
};
