#include "flexgrid.h"

#include "boxkeys.h"
#include "errors.h"
#include "fittedtext.h"
#include "programlook.h"
#include "prompts.h"
#include "twips.h"
#include "userinput.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyleHints>
#include <QStyledItemDelegate>
#include <QWindow>
#include <algorithm>
#include <optional>
#include <utility>

// ---- Model ---------------------------------------------------------------------------------------

FlexGridModel::FlexGridModel(FlexGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

// The model holds the scrollable cells, model (r, c) being grid cell (r + 1, c + 1); the fixed
// row and column are the two headers, so they stay in view while the cells scroll.
int FlexGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max(grid_->rows_ - 1, 0);
}
int FlexGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max(grid_->cols_ - 1, 0);
}

QVariant FlexGridModel::cellData(int row, int col, int role) const {
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        try {
            return grid_->TextMatrix(row, col);
        } catch (const std::exception&) {
            return QString();
        }
    case Qt::ForegroundRole:
        return grid_->cell(row, col).fore;
    case Qt::BackgroundRole:
        return grid_->cell(row, col).back;
    case Qt::TextAlignmentRole:
        return int(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant FlexGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    return cellData(index.row() + 1, index.column() + 1, role);
}

QVariant FlexGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) return cellData(0, section + 1, role);
    return cellData(section + 1, 0, role);
}

bool FlexGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    grid_->storeTyped(index.row() + 1, index.column() + 1, value.toString());
    return true;
}

Qt::ItemFlags FlexGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

void FlexGridModel::refreshAll() {
    if (rowCount() > 0 && columnCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
        emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    }
}
void FlexGridModel::refreshCell(int row, int col) {
    if (!grid_->isVisible()) {
        stale_ = true;
        return;
    }
    if (row == 0 && col > 0)
        emit headerDataChanged(Qt::Horizontal, col - 1, col - 1);
    else if (col == 0 && row > 0)
        emit headerDataChanged(Qt::Vertical, row - 1, row - 1);
    else if (row > 0 && col > 0)
        emit dataChanged(index(row - 1, col - 1), index(row - 1, col - 1));
}
void FlexGridModel::refreshIfStale() {
    if (!stale_) return;
    stale_ = false;
    refreshAll();
}
void FlexGridModel::reshape() {
    beginResetModel();
    endResetModel();
}

// ---- Fixed row and column ----------------------------------------------------------------------

// The fixed row and column, painted flat from their cells' colours. The style's own header look
// is cached by palette, and a palette with a cell's colours in it is a new one at every paint,
// so each live record would add pictures to that cache.
class FlexGridHeader : public QHeaderView {
  public:
    FlexGridHeader(Qt::Orientation orientation, FlexGrid* grid)
        : QHeaderView(orientation, grid), grid_(grid) {}

  protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        if (!rect.isValid()) return;
        const bool across = orientation() == Qt::Horizontal;
        const int row = across ? 0 : logicalIndex + 1, col = across ? logicalIndex + 1 : 0;
        if (row >= grid_->rows_ || col >= grid_->cols_) return;
        const FlexGrid::Cell& cell = grid_->cell(row, col);
        painter->fillRect(rect, cell.back);
        painter->setPen(palette().color(QPalette::Mid));
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        painter->setPen(cell.fore);
        drawFittedText(painter, FlexGrid::textRoom(rect.adjusted(0, 0, -1, -1)), cell.text);
    }

  private:
    FlexGrid* grid_;
};

// The cells as the style draws them (background, selection, focus), with their text in the
// grid's own margins rather than the style's wider ones.
class FlexGridDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        const QWidget* view = opt.widget;
        QStyle* style = view ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, view);
        if (text.isEmpty()) return;
        const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (opt.state & QStyle::State_Active) ? QPalette::Active
                                                                                : QPalette::Inactive;
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(
            group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        drawFittedText(painter, FlexGrid::textRoom(opt.rect), text);
        painter->restore();
    }

    // The view gives an open editor its cell's text again on every change of its cell or of the
    // whole grid (the live point recolouring the cell, a repaint, a value arriving). An editor
    // the user has typed into keeps what is typed; one not typed into shows what its cell now
    // holds, so that what it shows is never an older value than the cell's.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line) {
            // An editor of another kind is filled once, when it opens.
            static const char* const filled = "flexGridEditorFilled";
            if (editor->property(filled).toBool()) return;
            QStyledItemDelegate::setEditorData(editor, index);
            editor->setProperty(filled, true);
            return;
        }
        if (line->isModified()) return;
        const QString text = index.data(Qt::EditRole).toString();
        if (line->text() == text) return;
        // Whole text selected, as an editor opens, stays so: a key then types over it.
        const bool allSelected = line->hasSelectedText() && line->selectedText() == line->text();
        const int cursor = line->cursorPosition();
        line->setText(text);
        if (allSelected)
            line->selectAll();
        else
            line->setCursorPosition(std::min(cursor, int(text.size())));
    }

    // Return and Enter take what is typed and close the editor at once, as Tab does, not in a
    // call queued behind the keys the user has already typed on: those would go into the editor
    // still open on the text (a refused "-" and a "2.5" typed next making "-2.5").
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* editor = qobject_cast<QWidget*>(object);
        auto* grid = qobject_cast<FlexGrid*>(parent());
        if (editor && event->type() == QEvent::KeyPress) {
            auto* keyEvent = static_cast<QKeyEvent*>(event);
            const int key = keyEvent->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
                if (grid) emit grid->editorClosedByKey();
                return true;
            }
            // Typing into a cell, Left and Right move to the next cell as in a spreadsheet: the
            // key goes on to the grid unhandled, as Up and Down do, which takes the typing.
            const bool plain =
                !(keyEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
            if ((key == Qt::Key_Left || key == Qt::Key_Right) && plain &&
                !editor->property(correcting).toBool()) {
                keyEvent->ignore();
                return true;
            }
        }
        // The toolkit stores an editor's text and closes it as it loses the focus. Lost within
        // the window (a click on another cell or control), the user ended the typing, and it is
        // stored. Lost to another window (another application, another of the program's
        // windows, a box, a popup), the typing goes on once the window has the focus again: the
        // editor keeps its text and cursor, and has the focus back then, as the window's focus
        // widget. What is typed may be half a number, and only the user's own key or click in
        // the window ends it.
        if (editor && grid && event->type() == QEvent::FocusOut) {
            const QWidget* now = QApplication::focusWidget();
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
                (now && now->window() != editor->window()))
                return false;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    // Set on an editor opened on its cell's text to correct it: Left and Right move its cursor.
    static constexpr const char* correcting = "flexGridCorrecting";

    // Only an editor the user typed into stores into its cell: one not typed into has nothing
    // of the user's to store, and storing its text would put back what the cell held when it
    // opened over a value that arrived since.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && !line->isModified()) return;
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

// ---- Overlay -------------------------------------------------------------------------------------

namespace {

// A see-through layer over the headers and the viewport: what the overlay painter draws there
// lies over the fixed row and column as well as over the cells.
class FlexGridOverlay : public QWidget {
  public:
    FlexGridOverlay(QWidget* parent, const std::function<void(QPainter&)>& paint)
        : QWidget(parent), paint_(paint) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!paint_) return;
        QPainter painter(this);
        paint_(painter);
    }

  private:
    const std::function<void(QPainter&)>& paint_;
};

} // namespace

// ---- Grid ----------------------------------------------------------------------------------------

QFont FlexGrid::cellFont() {
    QFont f = programFont();
    f.setPixelSize(programFontPixels - 1);
    return f;
}

QRect FlexGrid::textRoom(const QRect& cell) {
    return cell.adjusted(cellTextMargin, 0, -cellTextMargin, 0);
}

FlexGrid::FlexGrid(QWidget* parent) : QTableView(parent), model_(new FlexGridModel(this)) {
    setFont(cellFont());
    setHorizontalHeader(new FlexGridHeader(Qt::Horizontal, this));
    setVerticalHeader(new FlexGridHeader(Qt::Vertical, this));
    setItemDelegate(new FlexGridDelegate(this));
    setModel(model_);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { followCurrentIndex(current); });
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setMinimumSectionSize(1);
        header->setHighlightSections(false);
    }
    horizontalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A row or column at a time, so that the first one shown is whole (showWholeFirstCells).
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setMouseTracking(true);
    overlayWidget_ = new FlexGridOverlay(this, overlay_);
    overlayWidget_->setObjectName(QStringLiteral("overlay"));
    setShape(2, 2);
}

FlexGrid::~FlexGrid() = default;

void FlexGrid::setShape(int rows, int cols) {
    std::vector<Cell> cells(size_t(std::max(rows, 0)) * size_t(std::max(cols, 0)));
    const QColor fixedBack = palette().color(QPalette::Button);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            Cell& to = cells[size_t(r) * size_t(cols) + size_t(c)];
            if (r < rows_ && c < cols_)
                to = cell(r, c);
            else if (isFixed(r, c))
                to.back = fixedBack;
        }
    cells_ = std::move(cells);
    rows_ = rows;
    cols_ = cols;
    ++fixedTextRevision_;
    model_->reshape();
    for (int c = 0; c < cols_; ++c)
        setColWidth(c, defaultColWidthTwips);
    for (int r = 0; r < rows_; ++r)
        setRowHeight(r, defaultRowHeightTwips);
    setCurrentCell(std::min(row_, rows_ - 1), std::min(col_, cols_ - 1));
}

const FlexGrid::Cell& FlexGrid::cell(int row, int col) const {
    checkSubscript(row, rows_ - 1);
    checkSubscript(col, cols_ - 1);
    return cells_[size_t(row) * size_t(cols_) + size_t(col)];
}
FlexGrid::Cell& FlexGrid::cell(int row, int col) {
    return const_cast<Cell&>(std::as_const(*this).cell(row, col));
}

bool FlexGrid::isBoundCell(int row, int col) const {
    return bound_ && !isFixed(row, col) && row - 1 < binding_.rows && col - 1 < binding_.columns;
}

void FlexGrid::bind(FlexGridBinding binding) {
    binding_ = std::move(binding);
    bound_ = true;
    model_->refreshAll();
}

void FlexGrid::unbind() {
    bound_ = false;
    binding_ = {};
    model_->refreshAll();
}

QString FlexGrid::TextMatrix(int row, int col) const {
    const Cell& c = cell(row, col);
    if (isBoundCell(row, col)) return binding_.text(col - 1, row - 1);
    return c.text;
}

void FlexGrid::showEvent(QShowEvent* event) {
    QTableView::showEvent(event);
    model_->refreshIfStale();
}

void FlexGrid::setTextMatrix(int row, int col, const QString& text) {
    Cell& c = cell(row, col);
    if (isBoundCell(row, col))
        binding_.store(col - 1, row - 1, text);
    else
        c.text = text;
    if (isFixed(row, col)) ++fixedTextRevision_;
    model_->refreshCell(row, col);
}

void FlexGrid::storeTyped(int row, int col, const QString& text) {
    try {
        setTextMatrix(row, col, text);
    } catch (const std::exception&) {
        // A typed text the array does not take leaves the element as it was.
        return;
    }
    emit cellTyped(row, col);
}

QColor FlexGrid::cellForeColor(int row, int col) const {
    return cell(row, col).fore;
}
void FlexGrid::setCellForeColor(int row, int col, const QColor& colour) {
    cell(row, col).fore = colour;
    model_->refreshCell(row, col);
}
QColor FlexGrid::cellBackColor(int row, int col) const {
    return cell(row, col).back;
}
void FlexGrid::setCellBackColor(int row, int col, const QColor& colour) {
    cell(row, col).back = colour;
    model_->refreshCell(row, col);
}

void FlexGrid::fillBackColor(int row1, int col1, int row2, int col2, const QColor& colour) {
    const int top = std::min(row1, row2), bottom = std::max(row1, row2);
    const int left = std::min(col1, col2), right = std::max(col1, col2);
    cell(top, left);
    cell(bottom, right);
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            cell(r, c).back = colour;
    model_->refreshAll();
}

void FlexGrid::refresh() {
    model_->refreshAll();
    viewport()->update();
}

void FlexGrid::setCurrentCell(int row, int col) {
    cell(row, col);
    row_ = rowSel_ = row;
    col_ = colSel_ = col;
    showSelection();
}

void FlexGrid::setSelectionEnd(int rowSel, int colSel) {
    cell(rowSel, colSel);
    rowSel_ = rowSel;
    colSel_ = colSel;
    showSelection();
}

void FlexGrid::showSelection() {
    QItemSelectionModel* s = selectionModel();
    if (!s) return;
    auto at = [this](int row, int col) { return model_->index(row - 1, col - 1); };
    {
        const QScopedValueRollback setting(settingCurrent_, true);
        s->setCurrentIndex(at(row_, col_), QItemSelectionModel::NoUpdate);
    }
    const QItemSelection range(at(std::min(row_, rowSel_), std::min(col_, colSel_)),
                               at(std::max(row_, rowSel_), std::max(col_, colSel_)));
    s->select(range, QItemSelectionModel::ClearAndSelect);
    if (isVisible()) scrollTo(at(rowSel_, colSel_));
}

void FlexGrid::followCurrentIndex(const QModelIndex& current) {
    if (settingCurrent_ || !current.isValid()) return;
    const int row = current.row() + 1, col = current.column() + 1;
    if (row != row_ || col != col_ || rowSel_ != row_ || colSel_ != col_) setCurrentCell(row, col);
}

QPoint FlexGrid::cellAfter(QAbstractItemView::CursorAction action, Qt::KeyboardModifiers modifiers, int row,
                           int col) {
    // The view moves from its current index; from another cell (the selection's far corner) it
    // is put there for the move and put back by the caller's setCurrentCell/setSelectionEnd.
    QModelIndex to;
    {
        const QScopedValueRollback setting(settingCurrent_, true);
        selectionModel()->setCurrentIndex(model_->index(row - 1, col - 1), QItemSelectionModel::NoUpdate);
        to = moveCursor(action, modifiers);
    }
    if (!to.isValid()) return {col, row};
    return {to.column() + 1, to.row() + 1};
}

// The fixed column is the vertical header, left of the viewport; the fixed row the horizontal
// header above it.
double FlexGrid::cellLeft(int row, int col) const {
    cell(row, col);
    if (col == 0) return 0;
    return pixelsToTwips(verticalHeader()->width() + columnViewportPosition(col - 1));
}
double FlexGrid::cellTop(int row, int col) const {
    cell(row, col);
    if (row == 0) return 0;
    return pixelsToTwips(horizontalHeader()->height() + rowViewportPosition(row - 1));
}
double FlexGrid::cellWidth(int row, int col) const {
    cell(row, col);
    return pixelsToTwips(col == 0 ? verticalHeader()->width() : columnWidth(col - 1));
}
double FlexGrid::cellHeight(int row, int col) const {
    cell(row, col);
    return pixelsToTwips(row == 0 ? horizontalHeader()->height() : QTableView::rowHeight(row - 1));
}
bool FlexGrid::rowInView(int row) const {
    checkSubscript(row, rows_ - 1);
    if (row < FixedRows()) return true;
    const int top = rowViewportPosition(row - 1);
    return top + QTableView::rowHeight(row - 1) > 0 && top < viewport()->height();
}
bool FlexGrid::colInView(int col) const {
    checkSubscript(col, cols_ - 1);
    if (col < FixedCols()) return true;
    const int left = columnViewportPosition(col - 1);
    return left + columnWidth(col - 1) > 0 && left < viewport()->width();
}
void FlexGrid::setColWidth(int col, double twips) {
    checkSubscript(col, cols_ - 1);
    if (col == 0)
        verticalHeader()->setFixedWidth(twipsToPixels(twips));
    else
        setColumnWidth(col - 1, twipsToPixels(twips));
}
void FlexGrid::setRowHeight(int row, double twips) {
    checkSubscript(row, rows_ - 1);
    if (row == 0)
        horizontalHeader()->setFixedHeight(twipsToPixels(twips));
    else
        QTableView::setRowHeight(row - 1, twipsToPixels(twips));
}

void FlexGrid::setOverlayPainter(std::function<void(QPainter&)> painter) {
    overlay_ = std::move(painter);
    updateOverlay();
}

void FlexGrid::updateOverlay() {
    overlayWidget_->update();
}

void FlexGrid::updateOverlay(const QRect& pixels) {
    overlayWidget_->update(pixels);
}

void FlexGrid::updateGeometries() {
    QTableView::updateGeometries();
    if (!overlayWidget_) return; // while the view is being built
    const QRect cells = viewport()->geometry();
    overlayWidget_->setGeometry(
        cells.adjusted(-verticalHeader()->width(), -horizontalHeader()->height(), 0, 0));
    overlayWidget_->raise();
    if (showWholeFirstCells()) viewport()->update();
}

void FlexGrid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    if (showWholeFirstCells()) viewport()->update();
    // What the overlay paints follows the cells.
    overlayWidget_->update();
}

// At its scroll end the view puts the last row (column) against the far edge, which leaves the
// first one shown cut against the fixed row (column); the scroll bar's value names the first one
// shown, so it goes to the edge instead, the room left over lying past the last.
bool FlexGrid::showWholeFirstCells() {
    bool moved = false;
    for (auto [header, bar] : {std::pair{horizontalHeader(), horizontalScrollBar()},
                               std::pair{verticalHeader(), verticalScrollBar()}}) {
        if (header->count() == 0) continue;
        const int first = std::clamp(bar->value(), 0, header->count() - 1);
        const int whole = header->sectionPosition(header->logicalIndex(first));
        if (header->offset() == whole) continue;
        header->setOffset(whole);
        moved = true;
    }
    return moved;
}

void FlexGrid::keyPressEvent(QKeyEvent* event) {
    emit keyDown(event->key(), event->modifiers());
    if (keyFilter_ && keyFilter_(event)) {
        event->accept();
        return;
    }
    // Arrow keys move the current cell, with Shift the selection's other corner; each press is
    // one step, whether or not the key repeats. Tab and Shift+Tab move the current cell as the
    // view does, PageUp/PageDown and Home/End too, with Shift the other corner.
    int dr = 0, dc = 0;
    bool extend = event->modifiers() & Qt::ShiftModifier;
    std::optional<QAbstractItemView::CursorAction> viewMove;
    switch (event->key()) {
    case Qt::Key_Left:
        dc = -1;
        break;
    case Qt::Key_Right:
        dc = 1;
        break;
    case Qt::Key_Up:
        dr = -1;
        break;
    case Qt::Key_Down:
        dr = 1;
        break;
    case Qt::Key_Tab:
        viewMove = MoveNext;
        extend = false;
        break;
    case Qt::Key_Backtab:
        viewMove = MovePrevious;
        extend = false;
        break;
    case Qt::Key_PageUp:
        viewMove = MovePageUp;
        break;
    case Qt::Key_PageDown:
        viewMove = MovePageDown;
        break;
    case Qt::Key_Home:
        viewMove = MoveHome;
        break;
    case Qt::Key_End:
        viewMove = MoveEnd;
        break;
    default:
        QTableView::keyPressEvent(event);
        return;
    }
    event->accept();
    // A key that moves from a cell editor takes its text first.
    finishEditing();
    const int fromRow = extend ? rowSel_ : row_, fromCol = extend ? colSel_ : col_;
    int row = fromRow + dr, col = fromCol + dc;
    if (viewMove) {
        const QPoint to = cellAfter(*viewMove, event->modifiers() & ~Qt::ShiftModifier, fromRow, fromCol);
        row = to.y();
        col = to.x();
    }
    row = std::clamp(row, FixedRows(), std::max(FixedRows(), rows_ - 1));
    col = std::clamp(col, FixedCols(), std::max(FixedCols(), cols_ - 1));
    if (extend)
        setSelectionEnd(row, col);
    else
        setCurrentCell(row, col);
}

void FlexGrid::finishEditing() {
    if (!isEditing()) return;
    QWidget* editor = indexWidget(currentIndex());
    if (!editor) return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

namespace {
// An editor that holds what the user typed into it, while its window is not the one the user works
// in (another of the program's windows, a box, another application): the first click on the
// window once the user has left it brings the window back and nothing else, both presses of a
// double click too. It ends no typing and moves no cell, wherever in the window it lands (a strip
// of the grid left visible beside another window), whatever the window system's focus model (a
// window the pointer's entering made active still takes its first click so) and however late the
// program takes the click in; the editor has the focus again, and ",5 Return" typed next finishes
// the "2" typed before. A box the program showed by itself that took the keyboard as it showed
// and gave it back is no leaving.
class TypedEditor : public QObject {
  public:
    explicit TypedEditor(QWidget* editor)
        : QObject(editor), editor_(editor), window_(editor->window()), handle_(window_->windowHandle()) {
        setObjectName(name);
        away_ = !window_->isActiveWindow();
        editor->installEventFilter(this);
        window_->installEventFilter(this);
        // The window system's clicks reach the window's handle before any widget: taken there,
        // before the toolkit moves the focus to the widget clicked (which would end the typing).
        if (handle_) handle_->installEventFilter(this);
    }
    ~TypedEditor() override {
        if (handle_) handle_->removeEventFilter(this);
    }
    static constexpr const char* name = "flexGridTyped";

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::WindowDeactivate:
            // Where the keyboard went: a box standing beside the windows that the user has not
            // moved to takes nothing of the user's (the window system gave it the keyboard).
            if (watched == window_ && !BoxKeys::besideUnvisitedIsActive()) away_ = true;
            return false;
        case QEvent::KeyPress:
            if (watched == editor_) away_ = false;
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            if (watched != handle_) return false;
            const qint64 at = UserInput::timeOf(static_cast<QInputEvent*>(event));
            const bool secondPress =
                broughtBackAt_ != 0 &&
                at - broughtBackAt_ <= QGuiApplication::styleHints()->mouseDoubleClickInterval();
            if (std::exchange(away_, false) || secondPress) {
                if (!secondPress) broughtBackAt_ = at;
                swallowing_ = true;
                return true;
            }
            broughtBackAt_ = 0;
            return false;
        }
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            // The rest of that click.
            if (watched != handle_ || !swallowing_) return false;
            if (event->type() == QEvent::MouseButtonRelease) {
                swallowing_ = false;
                if (window_->isActiveWindow()) editor_->setFocus(Qt::ActiveWindowFocusReason);
            }
            return true;
        default:
            return false;
        }
    }

  private:
    QWidget* const editor_;
    QWidget* const window_;
    const QPointer<QWindow> handle_;
    bool away_ = false;
    bool swallowing_ = false;
    // When the click that brought the window back went down (window-system time), 0: none.
    qint64 broughtBackAt_ = 0;
};

// From the first key typed into it: one opened by Tab or F2 and not typed into holds nothing of
// the user's.
void holdTyping(QWidget* editor) {
    if (!editor->findChild<QObject*>(TypedEditor::name, Qt::FindDirectChildrenOnly)) new TypedEditor(editor);
}
} // namespace

bool FlexGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    const bool wasEditing = isEditing();
    if (!QTableView::edit(index, trigger, event)) return false;
    QWidget* editor = indexWidget(index);
    if (wasEditing || !editor) return true;
    editor->setProperty(FlexGridDelegate::correcting, trigger == EditKeyPressed || trigger == DoubleClicked);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // The key that opened the editor is in it already.
        if (line->isModified()) holdTyping(line);
        connect(line, &QLineEdit::textEdited, line, [line] { holdTyping(line); });
    }
    return true;
}

void FlexGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    delete editor->findChild<QObject*>(TypedEditor::name, Qt::FindDirectChildrenOnly);
    // The view takes the focus back from its editor only when the editor has it now. An editor
    // closed while its window is not the active one (a key passed on by a box that holds the
    // keyboard) holds its window's focus all the same: the grid takes that, or the window's first
    // control would have the keyboard once the window is active again.
    const auto inEditor = [editor](const QWidget* w) { return w == editor || editor->isAncestorOf(w); };
    const QWidget* focus = window()->focusWidget();
    const bool held = focus && inEditor(focus);
    QTableView::closeEditor(editor, hint);
    if (const QWidget* now = window()->focusWidget();
        held && (!now || inEditor(now)) && focusPolicy() != Qt::NoFocus)
        setFocus(Qt::OtherFocusReason);
}

void FlexGrid::keyReleaseEvent(QKeyEvent* event) {
    emit keyUp(event->key(), event->modifiers());
    QTableView::keyReleaseEvent(event);
}

int FlexGrid::cellRowAt(int y) const {
    const int r = rowAt(y);
    return r < 0 ? -1 : r + 1;
}
int FlexGrid::cellColAt(int x) const {
    const int c = columnAt(x);
    return c < 0 ? -1 : c + 1;
}

void FlexGrid::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    mouseRow_ = cellRowAt(at.y());
    mouseCol_ = cellColAt(at.x());
    emit mouseMoved(mouseRow_, mouseCol_);
    if (event->buttons() & Qt::LeftButton && mouseRow_ >= FixedRows() && mouseCol_ >= FixedCols())
        setSelectionEnd(mouseRow_, mouseCol_);
}

void FlexGrid::mousePressEvent(QMouseEvent* event) {
    // A click away from a cell editor takes its text first.
    finishEditing();
    setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint();
    const int row = cellRowAt(at.y()), col = cellColAt(at.x());
    if (row < FixedRows() || col < FixedCols()) return;
    if (event->modifiers() & Qt::ShiftModifier)
        setSelectionEnd(row, col);
    else
        setCurrentCell(row, col);
}

void FlexGrid::takeTyping() {
    finishEditing();
}
