// The map editor's live views: the red live cell and its trail, the operating-point marker and
// its trace lines, the VE view of the fuel maps, the lambda analyser view and the cell tooltips.
#include "basic/numbers.h"
#include "data/globals.h"
#include "maps/clsInjAnalyser.h"
#include "maps/frmBaseMap2.h"
#include "maps/frmMaps_V4.h"
#include "maps/mapcoll.h"
#include "partial_reads.h"
#include "platform/flexgrid.h"
#include "platform/repaintpacer.h"
#include "platform/twips.h"
#include "support/events.h"
#include "support/fake_host.h"
#include "support/program_state.h"
#include "support/separators.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

std::unique_ptr<frmBaseMap2> makeEditor(const char* name, int16_t number = 0, double scaling = 0.001) {
    auto editor = std::make_unique<frmBaseMap2>();
    editor->setMapParameters(QString::fromLatin1(name), number, 2, 32, 32, scaling);
    editor->setReadWhole(true); // as a whole map file leaves it: only such a map is sent
    return editor;
}

QColor trail(int shade) {
    return QColor(shade, shade, 255);
}
const QColor red(255, 0, 0);
const QColor white(255, 255, 255);

// Moves the mouse over the middle of grid cell (row, col).
void hover(FlexGrid& fg, int row, int col) {
    const QPoint at = fg.visualRect(fg.model()->index(row - 1, col - 1)).center();
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(fg.viewport()->mapToGlobal(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(fg.viewport(), &move);
}

class MapViewsTest : public SeparatorTest {
  protected:
    ~MapViewsTest() override { resetInjAnalyser(); }
    ProgramStateGuard programState;
};
INSTANTIATE_FOR_BOTH_SEPARATORS(MapViewsTest);

// ---- Live cell and trail -----------------------------------------------------------------------

TEST_P(MapViewsTest, ACellLeftAgainAndAgainDarkensToItsDeepestTrail) {
    const auto editor = makeEditor("Fuel1 map");
    editor->chkTrace->setChecked(true);
    const int shades[] = {235, 215, 195, 175, 155, 135, 130, 130};
    for (int visit = 0; visit < 8; ++visit) {
        editor->updateMapPlace(40);
        EXPECT_EQ(editor->fg->cellBackColor(2, 9), red);
        editor->updateMapPlace(41);
        EXPECT_EQ(editor->fg->cellBackColor(2, 9), trail(shades[visit])) << "visit " << visit + 1;
        EXPECT_EQ(editor->fg->cellBackColor(2, 10), red);
    }
    EXPECT_EQ(editor->lastMapPlace(), 41);
}

TEST_P(MapViewsTest, AFreshEditorPaintsItsFirstLiveCell) {
    struct Case {
        int32_t pos;
        QColor corner, entered;
    };
    for (const Case c : {Case{5, trail(130), red}, Case{0, white, white}}) {
        const auto editor = makeEditor("Fuel1 map");
        editor->chkTrace->setChecked(true);
        editor->updateMapPlace(c.pos);
        EXPECT_EQ(editor->fg->cellBackColor(1, 1), c.corner) << c.pos;
        EXPECT_EQ(editor->fg->cellBackColor(1, 6), c.pos == 5 ? c.entered : white) << c.pos;
    }
}

TEST_P(MapViewsTest, WithoutTraceTheLeftCellTurnsWhite) {
    const auto editor = makeEditor("Fuel1 map");
    editor->updateMapPlace(100);
    EXPECT_EQ(editor->fg->cellBackColor(4, 5), red);
    editor->updateMapPlace(101);
    EXPECT_EQ(editor->fg->cellBackColor(4, 5), white);
    EXPECT_EQ(editor->fg->cellBackColor(4, 6), red);
    // The same place again changes nothing.
    editor->fg->setCellBackColor(4, 6, trail(200));
    editor->updateMapPlace(101);
    EXPECT_EQ(editor->fg->cellBackColor(4, 6), trail(200));
}

TEST_P(MapViewsTest, UntickingTraceWhitensEveryCellAndGoesToTheFirst) {
    const auto editor = makeEditor("Fuel1 map");
    editor->chkTrace->setChecked(true);
    for (int32_t pos : {300, 301, 1023})
        editor->updateMapPlace(pos);
    editor->fg->setCurrentCell(20, 20);
    editor->chkTrace->click();
    for (int row = 1; row <= 32; ++row)
        for (int col = 1; col <= 32; ++col)
            ASSERT_EQ(editor->fg->cellBackColor(row, col), white) << row << "," << col;
    EXPECT_EQ(editor->fg->Row(), 1);
    EXPECT_EQ(editor->fg->Col(), 1);
    EXPECT_EQ(editor->fg->RowSel(), 1);
    // The next move paints the live cell again.
    editor->updateMapPlace(5);
    EXPECT_EQ(editor->fg->cellBackColor(1, 6), red);
}

// Grid cell (row, col) less its grid lines, in the pixels of the grid's own picture.
QRect cellPixels(const FlexGrid& fg, int row, int col) {
    const QPoint corner = fg.viewport()->geometry().topLeft() -
                          QPoint(fg.verticalHeader()->width(), fg.horizontalHeader()->height());
    return QRect(corner + (QPointF(fg.cellLeft(row, col), fg.cellTop(row, col)) / twipsPerPixel).toPoint(),
                 (QSizeF(fg.cellWidth(row, col), fg.cellHeight(row, col)) / twipsPerPixel).toSize() -
                     QSize(1, 1));
}

// Whether the picture shows cell (row, col) framed in the live cell's red on all four sides.
bool framedRed(const QImage& shot, const FlexGrid& fg, int row, int col) {
    const QRect cell = cellPixels(fg, row, col);
    for (const QPoint at : {QPoint(cell.left(), cell.center().y()), QPoint(cell.right(), cell.center().y()),
                            QPoint(cell.center().x(), cell.top()), QPoint(cell.center().x(), cell.bottom())})
        if (shot.pixelColor(at) != red) return false;
    return true;
}

TEST_P(MapViewsTest, TheLiveCellShowsRedInsideASelectedBlock) {
    const auto editor = makeEditor("Fuel1 map");
    editor->show();
    FlexGrid& fg = *editor->fg;
    editor->chkTrace->setChecked(true);
    editor->updateMapPlace(3 * 32 + 4); // grid cell (4, 5)
    // A block selected around it, as a tuner selects the cells to step.
    fg.setCurrentCell(3, 3);
    fg.setSelectionEnd(6, 7);
    QCoreApplication::processEvents();
    QImage shot = fg.grab().toImage();
    EXPECT_TRUE(framedRed(shot, fg, 4, 5)) << "the live cell is hidden by the selection";
    // Its middle and the other selected cells show the selection.
    const QColor highlight = shot.pixelColor(cellPixels(fg, 4, 6).center());
    EXPECT_NE(highlight, white);
    EXPECT_NE(highlight, red);
    EXPECT_EQ(shot.pixelColor(cellPixels(fg, 4, 5).center() + QPoint(0, 3)), highlight);
    EXPECT_FALSE(framedRed(shot, fg, 4, 6));
    EXPECT_FALSE(framedRed(shot, fg, 3, 5)) << "the trail left no frame";

    // The live cell moves within the block: the frame goes with it, on the screen too, where only
    // the two cells are painted again.
    editor->updateMapPlace(4 * 32 + 4); // grid cell (5, 5)
    QCoreApplication::processEvents();
    shot = fg.grab().toImage();
    EXPECT_TRUE(framedRed(shot, fg, 5, 5));
    EXPECT_FALSE(framedRed(shot, fg, 4, 5));
    const QImage screen = editor->screen()->grabWindow(editor->winId()).toImage();
    ASSERT_FALSE(screen.isNull());
    const QImage gridOnScreen = screen.copy(QRect(fg.mapTo(editor.get(), QPoint(0, 0)), fg.size()));
    EXPECT_TRUE(framedRed(gridOnScreen, fg, 5, 5));
    EXPECT_FALSE(framedRed(gridOnScreen, fg, 4, 5));
    // Outside the selection the live cell is red as ever, and so is its frame.
    fg.setCurrentCell(20, 20);
    QCoreApplication::processEvents();
    shot = fg.grab().toImage();
    EXPECT_EQ(shot.pixelColor(cellPixels(fg, 5, 5).center() + QPoint(0, 3)), red);
    EXPECT_TRUE(framedRed(shot, fg, 5, 5));
    // Unticking "Trace" whitens every cell: no live cell is left to frame.
    editor->chkTrace->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(framedRed(fg.grab().toImage(), fg, 5, 5));
}

TEST_P(MapViewsTest, PlacesOutsideTheMapAreSkippedAndRemembered) {
    const auto editor = makeEditor("Fuel1 map");
    EXPECT_NO_THROW(editor->updateMapPlace(5000));
    EXPECT_EQ(editor->lastMapPlace(), 5000);
    EXPECT_NO_THROW(editor->updateMapPlace(-7));
    editor->updateMapPlace(2);
    EXPECT_EQ(editor->fg->cellBackColor(1, 3), red);
}

// ---- Marker and trace lines --------------------------------------------------------------------

// The marker's centre in grid twips.
QPointF markerCentre(const frmBaseMap2& e) {
    return {e.markerLeft() + 67.5, e.markerTop() + 67.5};
}

TEST_P(MapViewsTest, TheMarkerLiesBetweenTheBreakpointsAroundTheLivePoint) {
    const auto editor = makeEditor("Fuel1 map");
    FlexGrid& fg = *editor->fg;
    for (int col = 0; col <= 32; ++col)
        fg.setColWidth(col, 1500);
    // Load breakpoints 1000 (grid row 4) and 1250 (grid row 5), RPM 400 (column 4) and 500.
    editor->NewMapPoint(420, 1125, 0);
    EXPECT_DOUBLE_EQ(markerCentre(*editor).y(), fg.cellTop(4, 0) + roundHalfEven(fg.cellHeight(4, 0) / 2));
    EXPECT_DOUBLE_EQ(markerCentre(*editor).x(), fg.cellLeft(0, 4) + 300);
    // Below the first breakpoint the marker lies in the fixed row; above the last it stays.
    editor->NewMapPoint(420, 125, 0);
    EXPECT_DOUBLE_EQ(markerCentre(*editor).y(), roundHalfEven(fg.cellHeight(0, 0) / 2));
    editor->NewMapPoint(99999, 99999, 0);
    EXPECT_DOUBLE_EQ(markerCentre(*editor).y(), roundHalfEven(fg.cellHeight(0, 0) / 2));
    EXPECT_DOUBLE_EQ(markerCentre(*editor).x(), fg.cellLeft(0, 4) + 300);
    // With the throttle as load source the throttle stands for the load.
    editor->ComboYSourceItem[0]->setCurrentIndex(editor->ComboYSourceItem[0]->findText("Throttle"));
    editor->NewMapPoint(420, 99999, 1125);
    EXPECT_DOUBLE_EQ(markerCentre(*editor).y(), fg.cellTop(4, 0) + roundHalfEven(fg.cellHeight(4, 0) / 2));
    // A breakpoint that is no number ends the call where it stands.
    fg.setTextMatrix(2, 0, "x");
    EXPECT_ANY_THROW(editor->NewMapPoint(480, 2000, 2000));
    EXPECT_DOUBLE_EQ(markerCentre(*editor).x(), fg.cellLeft(0, 4) + 300);
}

// The colour the editor's grid shows at a point in grid twips.
QColor shownAt(FlexGrid& fg, QPointF twips) {
    const QImage shot = fg.grab().toImage();
    const QPoint corner = fg.viewport()->geometry().topLeft() -
                          QPoint(fg.verticalHeader()->width(), fg.horizontalHeader()->height());
    return shot.pixelColor(corner + (twips / twipsPerPixel).toPoint());
}

TEST_P(MapViewsTest, TheWholeMarkerShowsOverTheFixedRowAndColumn) {
    const auto editor = makeEditor("Fuel1 map");
    editor->show();
    QCoreApplication::processEvents();
    struct Case {
        const char* where;
        float rpm;
        double load;
    };
    // Load breakpoints from 250, RPM breakpoints from 100.
    for (const Case& c : {Case{"in the fixed row", 420, 125}, Case{"in the fixed column", 50, 1125},
                          Case{"in the cells", 420, 1125}}) {
        SCOPED_TRACE(c.where);
        editor->NewMapPoint(c.rpm, c.load, 0);
        const QPointF centre = markerCentre(*editor);
        for (QPointF corner : {QPointF(-45, -45), QPointF(45, -45), QPointF(-45, 45), QPointF(45, 45)})
            EXPECT_EQ(shownAt(*editor->fg, centre + corner), QColor(0, 0, 192))
                << corner.x() << "," << corner.y();
    }
}

// The pixels of the marker's colour in the grid's picture, how many of them lie over the fixed
// column (left of x) or the fixed row (above y), in pixels of the grid's inner area, and the
// grid cell under their middle.
struct MarkerPixels {
    int all = 0, overFixedColumn = 0, overFixedRow = 0;
    int row = -1, col = -1;
};
MarkerPixels markerPixels(FlexGrid& fg) {
    const QImage shot = fg.grab().toImage();
    const QPoint corner = fg.viewport()->geometry().topLeft() -
                          QPoint(fg.verticalHeader()->width(), fg.horizontalHeader()->height());
    MarkerPixels n;
    QPointF sum;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            if (shot.pixelColor(x, y) != QColor(0, 0, 192)) continue;
            ++n.all;
            sum += QPointF(x, y);
            if (x - corner.x() < fg.verticalHeader()->width()) ++n.overFixedColumn;
            if (y - corner.y() < fg.horizontalHeader()->height()) ++n.overFixedRow;
        }
    if (n.all > 0) {
        const QPoint middle = (sum / n.all).toPoint() - fg.viewport()->geometry().topLeft();
        n.row = middle.y() < 0 ? 0 : fg.rowAt(middle.y()) + 1;
        n.col = middle.x() < 0 ? 0 : fg.columnAt(middle.x()) + 1;
    }
    return n;
}

// The first rows and columns scrolled out of view; toEnd scrolls as far as the grid goes.
struct Scroll {
    int right = 0, down = 0;
};
constexpr int toEnd = 1000;
void scrollTo(FlexGrid& fg, Scroll s) {
    fg.horizontalScrollBar()->setValue(std::min(s.right, fg.horizontalScrollBar()->maximum()));
    fg.verticalScrollBar()->setValue(std::min(s.down, fg.verticalScrollBar()->maximum()));
    QCoreApplication::processEvents();
}

TEST_P(MapViewsTest, TheFixedRowAndColumnShowTheMarkerOnlyBelowTheFirstBreakpoint) {
    struct Case {
        const char* where;
        Scroll atRecord; // how the grid is scrolled when the live record comes
        Scroll atPaint;  // and when it is painted afterwards
        float rpm;
        double load;
        bool shown, overColumn, overRow;
        bool recorded = true;
    };
    const Scroll none{0, 0}, right{toEnd, 0}, down{0, toEnd}, both{toEnd, toEnd};
    // Load breakpoints from 250, RPM breakpoints from 100: RPM 420 lies in grid column 4, load
    // 1125 in grid row 4, RPM 50 and load 125 below the first breakpoints.
    const Case cases[] = {
        {"in view", none, none, 420, 1125, true, false, false},
        {"on the first breakpoints, half over the fixed row and column", none, none, 100, 250, true, false,
         false},
        {"below the first RPM breakpoint", none, none, 50, 1125, true, true, false},
        {"below the first load breakpoint", none, none, 420, 125, true, false, true},
        {"in a column scrolled out of view", right, right, 420, 1125, false, false, false},
        {"in a row scrolled out of view", down, down, 420, 1125, false, false, false},
        {"below the first RPM breakpoint, scrolled right", right, right, 50, 1125, true, true, false},
        {"below the first RPM breakpoint, its row scrolled out of view", down, down, 50, 1125, false, false,
         false},
        {"below both first breakpoints, scrolled both ways", both, both, 50, 125, true, true, true},
        {"scrolled two columns and rows with no new record", none, {2, 2}, 420, 1125, true, false, false},
        {"scrolled back with no new record", both, none, 420, 1125, true, false, false},
        {"scrolled out of view with no new record", none, both, 420, 1125, false, false, false},
        {"no record yet", none, none, 420, 1125, false, false, false, false},
        {"no record yet, scrolled both ways", both, both, 420, 1125, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const auto editor = makeEditor("Fuel1 map");
        editor->show();
        QCoreApplication::processEvents();
        FlexGrid& fg = *editor->fg;
        scrollTo(fg, c.atRecord);
        ASSERT_EQ(fg.colInView(4), c.atRecord.right != toEnd);
        ASSERT_EQ(fg.rowInView(4), c.atRecord.down != toEnd);
        ASSERT_TRUE(fg.colInView(0) && fg.rowInView(0));
        if (c.recorded) editor->NewMapPoint(c.rpm, c.load, 0);
        EXPECT_EQ(editor->markerPlaced(), c.recorded);
        scrollTo(fg, c.atPaint);
        const MarkerPixels n = markerPixels(fg);
        EXPECT_EQ(n.all > 0, c.shown);
        EXPECT_EQ(n.overFixedColumn > 0, c.overColumn);
        EXPECT_EQ(n.overFixedRow > 0, c.overRow);
        if (!c.shown) continue;
        // The marker lies in the cell of the breakpoints below the point, however the grid was
        // scrolled when the record came.
        EXPECT_EQ(n.col, c.rpm < 100 ? 0 : int(c.rpm / 100));
        EXPECT_EQ(n.row, c.load < 250 ? 0 : int(c.load / 250));
    }
}

// The grid at its right and bottom scroll ends: the first column (row) shown lies whole against
// the fixed one, its breakpoint drawn whole, and the room left over lies past the last.
TEST_P(MapViewsTest, AtItsScrollEndsTheGridShowsItsFirstColumnAndRowWhole) {
    const auto editor = makeEditor("Fuel1 map");
    editor->show();
    QCoreApplication::processEvents();
    FlexGrid& fg = *editor->fg;
    // Breakpoints as wide as an axis gets, so that a cut one shows.
    for (int k = 1; k <= 32; ++k) {
        fg.setTextMatrix(0, k, QStringLiteral("%1").arg(10000 + k * 100));
        fg.setTextMatrix(k, 0, QStringLiteral("%1").arg(40000 + k * 250));
    }
    scrollTo(fg, {toEnd, toEnd});
    ASSERT_GT(fg.horizontalScrollBar()->maximum(), 0);
    ASSERT_GT(fg.verticalScrollBar()->maximum(), 0);
    const int firstCol = fg.horizontalScrollBar()->value() + 1;
    const int firstRow = fg.verticalScrollBar()->value() + 1;
    EXPECT_EQ(fg.columnViewportPosition(firstCol - 1), 0);
    EXPECT_EQ(fg.rowViewportPosition(firstRow - 1), 0);
    // The last column and row are still reached.
    EXPECT_TRUE(fg.colInView(32) && fg.rowInView(32));
    EXPECT_LE(fg.columnViewportPosition(31) + fg.columnWidth(31), fg.viewport()->width());
    EXPECT_LE(fg.rowViewportPosition(31) + fg.rowHeight(31), fg.viewport()->height());

    // In the picture: nothing of a cut breakpoint lies between the fixed cells and the first
    // shown breakpoint's text, which stands whole at its cell's right.
    const QImage shot = fg.grab().toImage();
    const QPoint corner = fg.viewport()->geometry().topLeft();
    const QFontMetrics fm(fg.font());
    auto ink = [&](QRect area) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qGray(shot.pixel(x, y)) < 128) ++n;
        return n;
    };
    const int colWidth = fg.columnWidth(firstCol - 1), rowHeight = fg.rowHeight(firstRow - 1);
    const int rpmText = fm.horizontalAdvance(fg.TextMatrix(0, firstCol));
    const QRect rpmCell(corner.x(), corner.y() - fg.horizontalHeader()->height(), colWidth - 1,
                        fg.horizontalHeader()->height() - 1);
    EXPECT_EQ(ink(rpmCell.adjusted(0, 0, -(rpmText + FlexGrid::cellTextMargin + 1), 0)), 0);
    EXPECT_GT(ink(rpmCell), 0);
    const QRect loadCell(corner.x() - fg.verticalHeader()->width(), corner.y(),
                         fg.verticalHeader()->width() - 1, rowHeight - 1);
    EXPECT_GT(ink(loadCell), 0);
    // The row above the first shown one does not peek out below the fixed row.
    const QRect belowFixedRow(loadCell.left(), corner.y(), loadCell.width(), 1);
    EXPECT_EQ(ink(belowFixedRow), 0);
}

TEST_P(MapViewsTest, OnlyMovesLongerThanAHundredTwipsDrawLines) {
    const auto editor = makeEditor("Fuel1 map");
    for (int col = 0; col <= 32; ++col)
        editor->fg->setColWidth(col, 1500);
    const double left = editor->fg->cellLeft(0, 4);
    editor->NewMapPoint(420, 0, 0); // the marker starts at 300 twips into column 4
    const double y = markerCentre(*editor).y();
    editor->chkTraceLine->setChecked(true);
    editor->NewMapPoint(420 + 80.f / 15, 0, 0);
    EXPECT_TRUE(editor->traceLines().empty());
    editor->NewMapPoint(430, 0, 0); // 150 twips from where the last recorded move ended
    ASSERT_EQ(editor->traceLines().size(), 1u);
    const frmBaseMap2::TraceLine& line = editor->traceLines().front();
    EXPECT_EQ(line.name, "0MyLine");
    // The start is the recorded left, rounded to whole twips.
    EXPECT_EQ(line.from, QPointF(67.5 + roundHalfEven(left + 300 - 67.5), y));
    EXPECT_EQ(line.to, QPointF(left + 450, y));
    // Unticking removes the lines; the names go on counting.
    editor->chkTraceLine->click();
    EXPECT_TRUE(editor->traceLines().empty());
    editor->chkTraceLine->click();
    editor->NewMapPoint(440, 0, 0);
    ASSERT_EQ(editor->traceLines().size(), 1u);
    EXPECT_EQ(editor->traceLines().front().name, "1MyLine");
    EXPECT_EQ(editor->traceLines().front().from, QPointF(67.5 + roundHalfEven(left + 450 - 67.5), y));
}

TEST_P(MapViewsTest, ALineFromNearTheLeftEdgeStartsWhereItEnds) {
    const auto editor = makeEditor("Fuel1 map");
    editor->chkTraceLine->setChecked(true);
    editor->NewMapPoint(2000, 3000, 0); // the marker starts at the grid's corner
    ASSERT_EQ(editor->traceLines().size(), 1u);
    EXPECT_EQ(editor->traceLines().front().from, editor->traceLines().front().to);
}

TEST_P(MapViewsTest, TraceLinesAreCappedOldestFirst) {
    const auto editor = makeEditor("Fuel1 map");
    editor->chkTraceLine->setChecked(true);
    const int moves = int(frmBaseMap2::maxTraceLines) + 5;
    for (int k = 0; k < moves; ++k)
        editor->NewMapPoint(k % 2 ? 3000.f : 150.f, k % 2 ? 7000 : 300, 0);
    ASSERT_EQ(editor->traceLines().size(), frmBaseMap2::maxTraceLines);
    EXPECT_EQ(editor->traceLines().front().name, "5MyLine");
    EXPECT_EQ(editor->traceLineSerial(), moves);
}

// A host whose live value captions the test sets.
struct CaptionHost : FakeHost {
    QString liveValueText(int i) const override {
        const auto at = captions.find(i);
        return at == captions.end() ? QString() : at->second;
    }
    std::map<int, QString> captions;
};

TEST_P(MapViewsTest, ALivePointWithoutRpmStillReachesEveryEditor) {
    CaptionHost host;
    fMaps = new frmMaps_V4;
    markMapsLoadedWhole();
    host.captions = {{0, "n/a"}, {4, local("1.125")}, {5, "0"}};
    mapPlace = 37;
    fMaps->updateMapPlace();
    for (frmBaseMap2* editor : fMaps->parColl) {
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->fg->cellBackColor(2, 6), red) << editor->MapName().toStdString();
        // rpm 0: below the first RPM breakpoint, in the fixed column.
        EXPECT_DOUBLE_EQ(markerCentre(*editor).x(), 0.0) << editor->MapName().toStdString();
        EXPECT_DOUBLE_EQ(markerCentre(*editor).y(),
                         editor->fg->cellTop(4, 0) + roundHalfEven(editor->fg->cellHeight(4, 0) / 2));
    }
    delete fMaps.data();
    mapColl.clear();
}

TEST_P(MapViewsTest, TheMarkerFollowsBreakpointsChangedAfterItWasPlaced) {
    const auto editor = makeEditor("Fuel1 map");
    FlexGrid& fg = *editor->fg;
    for (int col = 0; col <= 32; ++col)
        fg.setColWidth(col, 1500);
    editor->NewMapPoint(420, 1125, 0); // between RPM 400 (column 4) and 500
    EXPECT_DOUBLE_EQ(markerCentre(*editor).x(), fg.cellLeft(0, 4) + 300);
    fg.setTextMatrix(0, 5, "600");
    editor->NewMapPoint(420, 1125, 0);
    EXPECT_DOUBLE_EQ(markerCentre(*editor).x(), fg.cellLeft(0, 4) + 150);
    fg.setTextMatrix(0, 4, "410");
    editor->NewMapPoint(420, 1125, 0);
    EXPECT_DOUBLE_EQ(markerCentre(*editor).x(), fg.cellLeft(0, 4) + roundHalfEven(1500.0 * 10 / 190));
}

TEST_P(MapViewsTest, LiveRecordsFasterThanFramesRepaintTheShownGridTogether) {
    CaptionHost host;
    fMaps = new frmMaps_V4;
    markMapsLoadedWhole();
    fMaps->show();
    FlexGrid* shown = nullptr;
    for (frmBaseMap2* editor : fMaps->parColl)
        if (editor && editor->fg->isVisible()) shown = editor->fg;
    ASSERT_NE(shown, nullptr);
    const RepaintPacer* pacer = fMaps->findChild<RepaintPacer*>();
    ASSERT_NE(pacer, nullptr);
    runEventsFor(2 * pacer->frameMs());
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    shown->viewport()->installEventFilter(&counter);

    // Twenty records back to back, each moving the marker, each followed by an event pass.
    QElapsedTimer clock;
    clock.start();
    for (int n = 1; n <= 20; ++n) {
        host.captions = {{0, QString::number(400 + 40 * n)}, {4, local("1.125")}, {5, "0"}};
        mapPlace = n;
        fMaps->updateMapPlace();
        QCoreApplication::processEvents();
    }
    const qint64 elapsed = clock.elapsed();
    EXPECT_LE(counter.paints, elapsed / pacer->frameMs() + 2)
        << "at most one repaint a frame, in " << elapsed << " ms";
    EXPECT_GT(pacer->heldBack(), 0);
    shown->viewport()->removeEventFilter(&counter);
    delete fMaps.data();
    mapColl.clear();
}

// ---- VE view -------------------------------------------------------------------------------------

TEST_P(MapViewsTest, VeFollowsInjectionTimeSizesAndLoad) {
    const auto editor = makeEditor("Fuel1 map");
    editor->txtInjSize->setText("550");
    editor->txtEngSize->setText("2000");
    editor->MapItemValue(3 * 32, 5000);     // breakpoint 1000
    editor->MapItemValue(5 * 32 + 1, 8000); // breakpoint 1500
    editor->populateFuelOUT();
    EXPECT_EQ(editor->mapData().veValues.at(0, 3).toDouble(), 95.4);
    EXPECT_EQ(editor->mapData().veValues.at(1, 5).toDouble(), 101.8);
    EXPECT_EQ(editor->mapData().afrValues.at(1, 5).toDouble(), 11.5);
    // Breakpoints 0 and 1 both give an air mass below 1, taken as 1.
    editor->MapItemValue(32, 5000);
    editor->MapItemValue(33, 5000);
    editor->fg->setTextMatrix(2, 0, "0");
    editor->CalculateVEfromMS(32);
    editor->fg->setTextMatrix(2, 0, "1");
    editor->CalculateVEfromMS(33);
    const double ve = editor->mapData().veValues.at(0, 1).toDouble();
    EXPECT_GT(ve, 1000);
    EXPECT_EQ(editor->mapData().veValues.at(1, 1).toDouble(), ve);
    // A breakpoint that is no number counts as load 0.
    editor->fg->setTextMatrix(2, 0, "x");
    EXPECT_EQ(editor->CalculateVEfromMS(32), numberText(ve));
}

TEST_P(MapViewsTest, EmptySizeBoxesTakeTheSizesTheEcuGave) {
    const auto editor = makeEditor("Fuel2 map", 4);
    eeImage[5052].value = 550;
    eeImage[5060].value = 2000;
    editor->MapItemValue(3 * 32, 5000);
    editor->populateFuelOUT();
    EXPECT_EQ(editor->txtInjSize->text(), "550");
    EXPECT_EQ(editor->txtEngSize->text(), "2000");
    EXPECT_EQ(editor->mapData().veValues.at(0, 3).toDouble(), 95.4);
    // A size typed in stays.
    editor->txtInjSize->setText("1100");
    editor->populateFuelOUT();
    EXPECT_EQ(editor->txtInjSize->text(), "1100");
    EXPECT_EQ(editor->mapData().veValues.at(0, 3).toDouble(), 190.9);
}

TEST_P(MapViewsTest, ShowVeInfoShowsTheVeOfTheFuelMapsOnly) {
    const auto fuel = makeEditor("Fuel1 map");
    const auto ignition = makeEditor("Ignition1 map", 1, 0.1);
    for (frmBaseMap2* e : {fuel.get(), ignition.get()}) {
        e->txtInjSize->setText("550");
        e->txtEngSize->setText("2000");
        e->MapItemValue(3 * 32, 5000);
        e->chkVEInfo->click();
    }
    EXPECT_EQ(fuel->fg->TextMatrix(4, 1), numberText(95.4));
    EXPECT_EQ(ignition->fg->TextMatrix(4, 1), "");
    fuel->chkVEInfo->click();
    EXPECT_EQ(fuel->fg->TextMatrix(4, 1), numberText(5.0));
}

TEST_P(MapViewsTest, TheTooltipNamesTheCellOncePerCell) {
    const auto fuel = makeEditor("Fuel1 map");
    fuel->txtInjSize->setText("550");
    fuel->txtEngSize->setText("2000");
    fuel->MapItemValue(3 * 32 + 1, 5000);
    fuel->populateFuelOUT();
    hover(*fuel->fg, 4, 2);
    EXPECT_EQ(fuel->fg->toolTip(), "Rpm:200 Map:1000 VE: " + numberText(95.4));
    // Within the same cell the tooltip is not set again.
    fuel->fg->setToolTip("kept");
    hover(*fuel->fg, 4, 2);
    EXPECT_EQ(fuel->fg->toolTip(), "kept");
    hover(*fuel->fg, 4, 3);
    EXPECT_EQ(fuel->fg->toolTip(), "Rpm:300 Map:1000 VE: 0");

    const auto ignition = makeEditor("Ignition1 map", 1, 0.1);
    ignition->populateFuelOUT();
    hover(*ignition->fg, 2, 1);
    EXPECT_EQ(ignition->fg->toolTip(), "Rpm:100 Map:500 VE: ");
    ignition->chkInjAnalyzer->click();
    hover(*ignition->fg, 2, 2);
    EXPECT_EQ(ignition->fg->toolTip(), "Rpm:200 Map:500 VE:  Cor: 0%");
}

// ---- Analyser view -------------------------------------------------------------------------------

TEST(AnalyserColour, FollowsTheProposal) {
    struct Case {
        float proposal;
        QColor colour;
    };
    const Case cases[] = {
        {0, white},
        {1, QColor(185, 255, 185)},
        {2, QColor(115, 255, 115)},
        {2.5f, QColor(255, 192, 192)},
        {3, QColor(255, 180, 180)},
        {10, QColor(255, 100, 100)},
        {-4, QColor(155, 155, 255)},
        {-50, QColor(100, 100, 255)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(analyserColour(c.proposal), c.colour) << c.proposal;
}

TEST_P(MapViewsTest, TheAnalyserShowsSampledCellsAndIsClearedFromAnyEditor) {
    const auto fuel = makeEditor("Fuel1 map");
    const auto xMap0 = makeEditor("xMap0", 0, 1.0);
    fuel->chkInjAnalyzer->click();
    injAnalyser().addValuesNew(15, 3, 1000, 0, 32);
    injAnalyser().addValuesNew(15.5f, 3, 1000, 0, 32);
    fuel->Timer1_Timer();
    EXPECT_EQ(fuel->fg->TextMatrix(1, 4), numberText(15.25f));
    EXPECT_EQ(fuel->fg->cellBackColor(1, 4), analyserColour(injAnalyser().Proposal(3)));
    EXPECT_NE(fuel->fg->cellBackColor(1, 4), white);
    EXPECT_EQ(fuel->fg->cellBackColor(1, 5), white);
    // While the analyser is on, the live cell is not painted.
    fuel->updateMapPlace(6);
    EXPECT_EQ(fuel->fg->cellBackColor(1, 7), white);

    xMap0->chkInjAnalyzer->click();
    fuel->Timer1_Timer();
    EXPECT_EQ(fuel->fg->TextMatrix(1, 4), "0");
    EXPECT_EQ(fuel->fg->cellBackColor(1, 4), white);

    // Unticking stops the sampling for all and shows the map again.
    fuel->MapItemValue(3, 4000);
    fuel->chkInjAnalyzer->click();
    injAnalyser().addValuesNew(15, 3, 1000, 0, 32);
    EXPECT_EQ(injAnalyser().LambdaAvg(3), 0);
    EXPECT_EQ(fuel->fg->TextMatrix(1, 4), numberText(4.0));
}

} // namespace
