#pragma once
// The map editors' grid: rows and columns of text cells, the first row and column fixed (the
// axes), the others shown from a bound two-dimensional array and edited into it by keyboard.
// Each cell's text and background colours belong to the grid, not to the array, so rebinding
// to another array keeps them. Row/Col is the current cell and the anchor of the selection,
// RowSel/ColSel its other corner. Positions and sizes are in twips. The fixed row and column
// stay in view while the other cells scroll.
//
// The current cell is the one the view highlights and where typing goes, however it moved
// (a click, the arrows, Tab, PageUp/PageDown, Home/End, the cell editor's Tab). An open cell
// editor keeps what is typed into it until it closes: recolouring or redisplaying its cell does
// not put the cell's text back into it. An editor not typed into shows what its cell holds,
// following a value that arrives under it, and stores nothing when it closes.
//
// Only the user's own keys and clicks store typing: Return, Enter, Tab, the arrows, a click
// elsewhere in the window. In an editor opened by typing into a cell (or by the editor's Tab
// into the next), Left and Right end the typing and move as Up and Down do; one opened on the
// cell's text to correct it (F2) keeps them for its text cursor. Escape drops the typing, the cell
// keeping its value. Nothing else ends it: an editor whose window loses the focus (to another
// application, another of the program's windows, a box, a popup) keeps its text and cursor, stores
// and drops nothing, and has the focus again when its window has it; the click that brings its
// window back, wherever in the window it lands, only brings it back.
//
// The grid knows nothing of the values in the array: the binding says how to show element
// (column, row) and how to store a typed text into it, with column and row counted without the
// fixed ones. A text the binding refuses (its store throws) leaves the element as it was, and
// whatever ended the typing (Return, Tab, an arrow key, a click on another cell) moves the user
// as it does after a text taken: the binding says why, where it says things, without a box that
// would take the keys the user types on.
#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTableView>
#include <functional>
#include <vector>

class QKeyEvent;
class QPainter;

class FlexGrid;

// How the grid reaches the array it is bound to.
struct FlexGridBinding {
    int columns = 0;
    int rows = 0;
    std::function<QString(int column, int row)> text;
    std::function<void(int column, int row, const QString& typed)> store;
};

class FlexGridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit FlexGridModel(FlexGrid* grid);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void refreshAll();
    // A cell of a grid that is not shown only marks the grid stale: the live trace recolours
    // cells of every editor at each record, and a hidden view has nothing to repaint.
    void refreshCell(int row, int col);
    // Tells the view of every change since the grid was last shown.
    void refreshIfStale();
    void reshape();

  private:
    QVariant cellData(int row, int col, int role) const;
    FlexGrid* grid_;
    bool stale_ = false;
};

class FlexGrid : public QTableView {
    Q_OBJECT
  public:
    static constexpr int defaultRowHeightTwips = 255;
    static constexpr int defaultColWidthTwips = 560;
    // The room between a cell's text and its sides, in pixels, the fixed cells' included. With
    // the cell font it lets every value the map editors show (six characters, such as "12.345"
    // or "6499.9") fit a column of defaultColWidthTwips.
    static constexpr int cellTextMargin = 1;
    // The cells' font: the program's font a pixel smaller.
    static QFont cellFont();
    // The rectangle a cell's text may take inside the cell's rectangle (both in pixels).
    static QRect textRoom(const QRect& cell);

    explicit FlexGrid(QWidget* parent = nullptr);
    ~FlexGrid() override;

    // ---- Shape ---------------------------------------------------------------------------------
    int Rows() const { return rows_; }
    int Cols() const { return cols_; }
    // Changing the shape keeps the texts and colours of the cells that remain.
    void setShape(int rows, int cols);
    int FixedRows() const { return 1; }
    int FixedCols() const { return 1; }

    // ---- Binding -------------------------------------------------------------------------------
    // The scrollable cells (row + 1, column + 1) show element (column, row) of the binding.
    void bind(FlexGridBinding binding);
    void unbind();
    bool isBound() const { return bound_; }

    // ---- Texts and colours ---------------------------------------------------------------------
    // Text of cell (row, col): a fixed cell's own text, or the bound element as the binding shows
    // it. Setting a bound cell stores the text into the array. Raises error 9 outside the grid.
    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);
    // Changes whenever a text of the fixed row or column (or the grid's shape) changes, so that
    // what is read from the axes can be kept until then.
    quint64 fixedTextRevision() const { return fixedTextRevision_; }
    QColor cellForeColor(int row, int col) const;
    void setCellForeColor(int row, int col, const QColor& colour);
    QColor cellBackColor(int row, int col) const;
    void setCellBackColor(int row, int col, const QColor& colour);
    // Fills the background of every cell between the two corners (in any order) in one step.
    void fillBackColor(int row1, int col1, int row2, int col2, const QColor& colour);
    // Redisplays every cell from the bound array and the kept texts and colours.
    void refresh();

    // ---- Current cell, selection, mouse --------------------------------------------------------
    int Row() const { return row_; }
    int Col() const { return col_; }
    int RowSel() const { return rowSel_; }
    int ColSel() const { return colSel_; }
    // Makes (row, col) current and the selection that one cell.
    void setCurrentCell(int row, int col);
    // Moves the selection's other corner, the current cell staying the anchor.
    void setSelectionEnd(int rowSel, int colSel);
    // The cell under the mouse at its last move over the grid (-1 outside any cell).
    int MouseRow() const { return mouseRow_; }
    int MouseCol() const { return mouseCol_; }
    // True while a cell editor is open.
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }
    // Takes what is typed into an open cell editor as Return does (stored through the binding,
    // cellTyped when it is taken) and closes the editor; nothing when none is open. For a command
    // of the user's that sends or saves the cells, never for what the program does by itself.
    void takeTyping();

    // ---- Geometry in twips, relative to the grid's inner area ----------------------------------
    double cellLeft(int row, int col) const;
    double cellTop(int row, int col) const;
    double cellWidth(int row, int col) const;
    double cellHeight(int row, int col) const;
    // True when some of the row (column) shows: the fixed row (column) always, another one
    // unless it is scrolled out of view. Raises error 9 outside the grid.
    bool rowInView(int row) const;
    bool colInView(int col) const;
    void setColWidth(int col, double twips);
    void setRowHeight(int row, double twips);

    // ---- Hooks ---------------------------------------------------------------------------------
    // Sees every key press before the grid acts on it (and before a cell editor opens for it);
    // returning true consumes the key.
    void setKeyFilter(std::function<bool(QKeyEvent*)> filter) { keyFilter_ = std::move(filter); }
    // Paints over the cells and the fixed row and column after each repaint, in pixels from the
    // grid's inner corner (the top-left of fixed cell (0, 0)), as the twips of cellLeft and
    // cellTop count.
    void setOverlayPainter(std::function<void(QPainter&)> painter);
    // Asks for the overlay to be painted again (with what lies under it): all of it, or only
    // the part of it given in pixels from the grid's inner corner.
    void updateOverlay();
    void updateOverlay(const QRect& pixels);

  signals:
    void keyDown(int key, Qt::KeyboardModifiers modifiers);
    void keyUp(int key, Qt::KeyboardModifiers modifiers);
    void mouseMoved(int row, int col);
    // A text typed into cell (row, col) was stored into the bound array (never for an editor
    // closed without typing).
    void cellTyped(int row, int col);
    // Return or Enter pressed in a cell editor closed it (its text stored, or refused): the key's
    // release comes to the grid.
    void editorClosedByKey();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

  private:
    friend class FlexGridModel;
    friend class FlexGridHeader;
    friend class FlexGridDelegate;
    struct Cell {
        QString text;
        QColor fore = Qt::black;
        QColor back = Qt::white;
    };
    const Cell& cell(int row, int col) const;
    Cell& cell(int row, int col);
    bool isFixed(int row, int col) const { return row < FixedRows() || col < FixedCols(); }
    bool isBoundCell(int row, int col) const;
    void showSelection();
    // The view's current index moved by the view itself (the cell editor's Tab): it becomes
    // the current cell.
    void followCurrentIndex(const QModelIndex& current);
    // The cell the view's own move gives from (row, col), in grid coordinates.
    QPoint cellAfter(QAbstractItemView::CursorAction action, Qt::KeyboardModifiers modifiers, int row,
                     int col);
    void storeTyped(int row, int col, const QString& text);
    // Takes what is typed into an open cell editor and closes it, before the current cell moves
    // away from it.
    void finishEditing();
    // The grid cell under a viewport position, -1 where there is none.
    int cellRowAt(int y) const;
    int cellColAt(int x) const;
    // Puts the first scrollable row and column shown whole against the fixed ones; true when
    // that moved them.
    bool showWholeFirstCells();

    FlexGridModel* model_;
    int rows_ = 0;
    int cols_ = 0;
    std::vector<Cell> cells_;
    bool bound_ = false;
    quint64 fixedTextRevision_ = 0;
    FlexGridBinding binding_;
    int row_ = 1, col_ = 1, rowSel_ = 1, colSel_ = 1;
    // True while the grid itself sets the view's current index.
    bool settingCurrent_ = false;
    int mouseRow_ = -1, mouseCol_ = -1;
    std::function<bool(QKeyEvent*)> keyFilter_;
    std::function<void(QPainter&)> overlay_;
    // Lies over the fixed row and column and the cells, letting the mouse through.
    QWidget* overlayWidget_ = nullptr;
};
