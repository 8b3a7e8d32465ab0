// The map editor's views of the live engine: the live cell and its trail, the operating-point
// marker with its trace lines, the VE view of the fuel maps, the lambda analyser view and the
// cells' tooltips.
#include "basic/numbers.h"
#include "clsInjAnalyser.h"
#include "data/globals.h"
#include "frmBaseMap2.h"
#include "frmInjScale.h"
#include "mapeditorparts.h"
#include "platform/controls.h"
#include "platform/errors.h"
#include "platform/flexgrid.h"
#include "platform/locale.h"
#include "platform/twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <cmath>

using namespace controls;

namespace {

const QColor liveCellColour(255, 0, 0);
const QColor traceLineColour(255, 0, 0);
const QColor white(255, 255, 255);

// Grid cell (row, column) of map cell index.
struct GridCell {
    int row, col;
};
GridCell gridCellOf(int32_t index) {
    const int32_t column = index % 32;
    return {int((index - column) / 32) + 1, int(column) + 1};
}

// Where value lies between the breakpoints of the fixed row or column: the first breakpoint
// above it (1 .. 32), with the fraction of the way from the one before; 0 when none is above.
// A breakpoint that is no number raises the conversion's error.
struct Between {
    int index = 0;
    double fraction = 0;
};
Between placeBetween(const FlexGrid& fg, const std::array<std::optional<double>, 33>& breakpoints,
                     double value, bool alongRows) {
    for (int k = 1; k <= 32; ++k) {
        const auto& kept = breakpoints[size_t(k)];
        const double upper =
            kept ? *kept : parseLocaleNumber(alongRows ? fg.TextMatrix(k, 0) : fg.TextMatrix(0, k));
        if (upper <= value) continue;
        const double lower = breakpoints[size_t(k - 1)].value_or(0); // the empty corner counts 0
        return {k, checkedDivide(value - lower, upper - lower)};
    }
    return {};
}

} // namespace

QColor analyserColour(float proposal) {
    const double a = std::fabs(double(proposal));
    auto level = [](double v, double floor) {
        return int(roundHalfEven(std::min(255.0, std::max(floor, v))));
    };
    if (proposal > 2) {
        const int g = level(255 - a / 10 * 250, 100);
        return QColor(255, g, g);
    }
    if (proposal < -2) {
        const int r = level(255 - a / 10 * 250, 100);
        return QColor(r, r, 255);
    }
    const int r = level(255 - a * 70, 0);
    return QColor(r, 255, r);
}

void frmBaseMap2::connectViews() {
    // The marker is painted by the grid's overlay, in grid twips like the trace lines.
    p->hide();
    fg->setOverlayPainter([this](QPainter& painter) { paintTrace(painter); });
    connect(chkTrace, &QCheckBox::clicked, this, [this] { chkTrace_Click(); });
    connect(chkTraceLine, &QCheckBox::clicked, this, [this] { chkTraceLine_Click(); });
    connect(chkVEInfo, &QCheckBox::clicked, this, [this] { chkVEInfo_Click(); });
    connect(chkInjAnalyzer, &QCheckBox::clicked, this, [this] { chkInjAnalyzer_Click(); });
    connect(btnInjScale, &QPushButton::clicked, this, [this] { btnInjScale_Click(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    connect(fg, &FlexGrid::mouseMoved, this, [this] { fg_MouseMove(0, 0, 0, 0); });
}

// ---- Live cell and trail -----------------------------------------------------------------------

void frmBaseMap2::updateMapPlace(int32_t pos) {
    if (chkInjAnalyzer->isChecked() || pos == lastMapPlace_) return;
    const GridCell left = gridCellOf(lastMapPlace_);
    if (chkTrace->isChecked()) {
        traceShade_ = traceShade_ > 140 ? uint8_t(traceShade_ - 20) : uint8_t(130);
        skipOnError([&] { fg->setCellBackColor(left.row, left.col, QColor(traceShade_, traceShade_, 255)); });
    } else {
        skipOnError([&] { fg->setCellBackColor(left.row, left.col, white); });
    }
    const GridCell entered = gridCellOf(pos);
    skipOnError([&] { traceShade_ = uint8_t(fg->cellBackColor(entered.row, entered.col).green()); });
    if (traceShade_ == 0) traceShade_ = 255;
    skipOnError([&] { fg->setCellBackColor(entered.row, entered.col, liveCellColour); });
    lastMapPlace_ = pos;
}

void frmBaseMap2::chkTrace_Click() {
    if (chkTrace->isChecked()) return;
    fg->fillBackColor(1, 1, 32, 32, white);
    fg->setCurrentCell(1, 1);
}

// ---- Operating-point marker and trace lines ----------------------------------------------------

void frmBaseMap2::NewMapPoint(float rpm, double load, float throttle) {
    if (loadSourceEntry(ComboYSourceItem[0]) == QStringLiteral("Throttle")) load = throttle;
    const double markerWidth = widthOf(p);
    const double markerHeight = heightOf(p);
    // Only where the marker was and where it goes are painted again, and a new line's place;
    // nothing while the marker stays on the same pixels, nor while the grid is not shown (it
    // paints the marker from its place when it shows).
    const bool shown = fg->isVisible();
    const QRect before = shown ? markerPixels() : QRect();
    QRect line;
    const auto repaint = qScopeGuard([&] {
        if (!shown) return;
        skipOnError([&] {
            const QRect after = markerPixels();
            if (after != before || !line.isEmpty()) fg->updateOverlay(before | after | line);
        });
    });

    const Between down = placeBetween(*fg, breakpoints(rowBreakpoints_).values, load, true);
    if (down.index > 0) {
        markerDown_ = {down.index - 1, down.fraction, true};
        markerTop_ = markerRect().top();
    }
    const Between across = placeBetween(*fg, breakpoints(colBreakpoints_).values, rpm, false);
    if (across.index > 0) {
        markerAcross_ = {across.index - 1, across.fraction, true};
        markerLeft_ = markerRect().left();
    }

    if (chkTraceLine->isChecked()) {
        QPointF from(markerWidth / 2 + lastMarkerLeft_, markerHeight / 2 + lastMarkerTop_);
        const QPointF to(markerWidth / 2 + markerLeft_, markerHeight / 2 + markerTop_);
        const double d = roundHalfEven(std::hypot(from.y() - to.y(), from.x() - to.x()));
        if (from.x() < 300) from = to;
        // A short move is not recorded: the next line starts where the last one ended.
        if (d <= 100) return;
        traceLines_.push_back({QString::number(traceLineSerial_) + QStringLiteral("MyLine"), from, to});
        if (traceLines_.size() > maxTraceLines) traceLines_.pop_front();
        ++traceLineSerial_;
        line = QRectF(from / twipsPerPixel, to / twipsPerPixel)
                   .normalized()
                   .toAlignedRect()
                   .adjusted(-1, -1, 1, 1);
    }
    lastMarkerTop_ = markerTop_;
    lastMarkerLeft_ = toInt16(markerLeft_);
}

const frmBaseMap2::AxisBreakpoints& frmBaseMap2::breakpoints(AxisBreakpoints& axis) const {
    const QChar point = systemDecimalPoint();
    if (axis.read && axis.revision == fg->fixedTextRevision() && axis.point == point) return axis;
    for (int k = 0; k <= 32; ++k) {
        axis.values[size_t(k)].reset();
        skipOnError([&] {
            bool ok = false;
            const double v = localeNumber(axis.alongRows ? fg->TextMatrix(k, 0) : fg->TextMatrix(0, k), &ok);
            if (ok) axis.values[size_t(k)] = v;
        });
    }
    axis.read = true;
    axis.revision = fg->fixedTextRevision();
    axis.point = point;
    return axis;
}

QRectF frmBaseMap2::markerRect() const {
    if (!markerDown_.placed && !markerAcross_.placed) return {};
    const double width = widthOf(p), height = heightOf(p);
    double top = markerTop_, left = markerLeft_;
    if (markerDown_.placed)
        top = fg->cellTop(markerDown_.cell, 0) +
              roundHalfEven(fg->cellHeight(markerDown_.cell, 0) * markerDown_.fraction) - height / 2;
    if (markerAcross_.placed)
        left = fg->cellLeft(0, markerAcross_.cell) +
               roundHalfEven(fg->cellWidth(0, markerAcross_.cell) * markerAcross_.fraction) - width / 2;
    return {left, top, width, height};
}

QRect frmBaseMap2::markerPixels() const {
    if (!markerPlaced()) return {};
    const QRectF r = markerRect();
    return QRectF(r.topLeft() / twipsPerPixel, r.size() / twipsPerPixel)
        .toAlignedRect()
        .adjusted(-1, -1, 1, 1);
}

void frmBaseMap2::chkTraceLine_Click() {
    if (chkTraceLine->isChecked()) return;
    traceLines_.clear();
    fg->updateOverlay();
}

void frmBaseMap2::paintTrace(QPainter& painter) const {
    // The overlay counts from the grid's inner corner, as grid twips do.
    auto pixels = [](QPointF twips) { return twips / twipsPerPixel; };
    paintNotAcknowledged(painter);
    paintLiveCellFrame(painter);
    painter.setPen(QPen(traceLineColour, 1));
    for (const TraceLine& line : traceLines_)
        painter.drawLine(pixels(line.from), pixels(line.to));
    // No marker before a record has placed it. Only a point below the first breakpoint lies
    // over the fixed row or column. A point in cells scrolled out of view is not shown: over the
    // fixed row or column it would read as one below the first breakpoint.
    if (!markerPlaced()) return;
    if (!fg->rowInView(markerDown_.cell) || !fg->colInView(markerAcross_.cell)) return;
    QRectF shown(QPointF(0, 0), QSizeF(painter.device()->width(), painter.device()->height()));
    if (markerAcross_.cell > 0) shown.setLeft(pixels(QPointF(fg->cellWidth(0, 0), 0)).x());
    if (markerDown_.cell > 0) shown.setTop(pixels(QPointF(0, fg->cellHeight(0, 0))).y());
    const QPointF corner = pixels(markerRect().topLeft());
    painter.fillRect(QRectF(corner, QSizeF(p->width(), p->height())).intersected(shown), QColor(0, 0, 192));
}

void frmBaseMap2::paintNotAcknowledged(QPainter& painter) const {
    if (notAcknowledged_.empty()) return;
    // The cells less the fixed row and column, in pixels from the grid's inner corner.
    const QRect cells(int(std::lround(fg->cellWidth(0, 0) / twipsPerPixel)),
                      int(std::lround(fg->cellHeight(0, 0) / twipsPerPixel)), painter.device()->width(),
                      painter.device()->height());
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(notAcknowledgedMark());
    for (int i : notAcknowledged_) {
        const GridCell at = gridCellOf(i);
        skipOnError([&] {
            if (!fg->rowInView(at.row) || !fg->colInView(at.col)) return;
            const QRect cell(int(std::lround(fg->cellLeft(at.row, at.col) / twipsPerPixel)),
                             int(std::lround(fg->cellTop(at.row, at.col) / twipsPerPixel)),
                             int(std::lround(fg->cellWidth(at.row, at.col) / twipsPerPixel)) - 1,
                             int(std::lround(fg->cellHeight(at.row, at.col) / twipsPerPixel)) - 1);
            painter.setClipRect(cells & cell);
            // A triangle in the top right corner: the live cell's frame, drawn over it, hides
            // only its edges.
            const int side = std::min({notAcknowledgedMarkSize, cell.width(), cell.height()});
            const QPointF corner(cell.right() + 1, cell.top());
            const QPointF triangle[] = {corner, corner - QPointF(side, 0), corner + QPointF(0, side)};
            painter.drawPolygon(triangle, 3);
        });
    }
    painter.restore();
}

void frmBaseMap2::paintLiveCellFrame(QPainter& painter) const {
    // The live cell's own red lies under the selection's highlight, which would hide it while a
    // selected block covers it: a frame of the same red shows it there (over the red of an
    // unselected live cell it shows nothing more).
    const GridCell live = gridCellOf(lastMapPlace_);
    skipOnError([&] {
        if (fg->cellBackColor(live.row, live.col) != liveCellColour) return;
        if (!fg->rowInView(live.row) || !fg->colInView(live.col)) return;
        // The cell less its grid lines, in pixels from the grid's inner corner.
        const QRect cell(int(std::lround(fg->cellLeft(live.row, live.col) / twipsPerPixel)),
                         int(std::lround(fg->cellTop(live.row, live.col) / twipsPerPixel)),
                         int(std::lround(fg->cellWidth(live.row, live.col) / twipsPerPixel)) - 1,
                         int(std::lround(fg->cellHeight(live.row, live.col) / twipsPerPixel)) - 1);
        const QRect cells(int(std::lround(fg->cellWidth(0, 0) / twipsPerPixel)),
                          int(std::lround(fg->cellHeight(0, 0) / twipsPerPixel)), painter.device()->width(),
                          painter.device()->height());
        painter.save();
        painter.setClipRect(cells & cell);
        constexpr int side = liveCellFrameWidth;
        for (const QRect& edge : {QRect(cell.left(), cell.top(), cell.width(), side),
                                  QRect(cell.left(), cell.bottom() - side + 1, cell.width(), side),
                                  QRect(cell.left(), cell.top(), side, cell.height()),
                                  QRect(cell.right() - side + 1, cell.top(), side, cell.height())})
            painter.fillRect(edge, liveCellColour);
        painter.restore();
    });
}

// ---- VE view -------------------------------------------------------------------------------------

QString frmBaseMap2::CalculateVEfromMS(int16_t i) {
    const int column = i % 32;
    const int row = (i - column) / 32;
    fillVeSizeBoxes(txtInjSize, txtEngSize);
    double inj = 0, eng = 0;
    skipOnError([&] { inj = leadingNumber(txtInjSize->text()); });
    skipOnError([&] { eng = leadingNumber(txtEngSize->text()); });
    float ms = 0;
    skipOnError([&] { ms = toSingle(map_.rawValues.at(column, row).toDouble() / 1000); });
    double afr = 11.5;
    skipOnError([&] {
        map_.afrValues.at(column, row) = 11.5;
        afr = map_.afrValues.at(column, row).toDouble();
    });
    float load = 0;
    skipOnError([&] { load = parseLocaleSingle(fg->TextMatrix(row + 1, 0)); });
    const VeEstimate estimate = estimateVe(inj, eng, afr, ms, load);
    QString text;
    skipOnError([&] {
        const double ve = estimate.veTenths / 10;
        map_.veValues.at(column, row) = ve;
        text = numberText(ve);
    });
    return text;
}

void frmBaseMap2::populateFuelOUT() {
    if (map_.MapName == QStringLiteral("Fuel1 map") || map_.MapName == QStringLiteral("Fuel2 map"))
        for (int16_t i = 0; i < 1024; ++i)
            CalculateVEfromMS(i);
    fg->refresh();
}

void frmBaseMap2::chkVEInfo_Click() {
    if (!chkInjAnalyzer->isChecked())
        bindGrid(chkVEInfo->isChecked() ? &MapData::veValues : &MapData::mapValues);
    populateFuelOUT();
}

// ---- Analyser view -------------------------------------------------------------------------------

void frmBaseMap2::chkInjAnalyzer_Click() {
    if (chkInjAnalyzer->isChecked()) {
        injAnalyser().ClearTables();
        bindGrid(&MapData::analyserValues);
        injAnalyser().setLogData(true);
        fg->refresh();
        return;
    }
    injAnalyser().setLogData(false);
    bindGrid(chkVEInfo->isChecked() ? &MapData::veValues : &MapData::mapValues);
    populateFuelOUT();
}

void frmBaseMap2::Timer1_Timer() {
    if (!chkInjAnalyzer->isChecked()) return;
    paintAnalyserCells();
    fg->refresh();
    fg->viewport()->update();
}

void frmBaseMap2::paintAnalyserCells() {
    if (!chkInjAnalyzer->isChecked()) return;
    const clsInjAnalyser& analyser = injAnalyser();
    for (int g = 1; g <= 32; ++g) {
        for (int h = 1; h <= 32; ++h) {
            const int k = (g - 1) * 32 + (h - 1);
            const float mean = std::floor(analyser.LambdaAvg(k) * 100) / 100;
            map_.analyserValues.at(h - 1, g - 1) = mean;
            // The colour follows the mean itself, not its text, so that the decimal separator
            // cannot make a sampled cell look empty.
            fg->setCellBackColor(g, h, mean != 0 ? analyserColour(analyser.Proposal(k)) : white);
        }
    }
}

// ---- Tooltips ------------------------------------------------------------------------------------

void frmBaseMap2::fg_MouseMove(int16_t, int16_t, float, float) {
    // Over the fixed row or column, or outside the cells, the last row or column stands in.
    const int row = fg->MouseRow() >= 1 ? fg->MouseRow() : 32;
    const int col = fg->MouseCol() >= 1 ? fg->MouseCol() : 32;
    if (row == tipRow_ && col == tipCol_) return;
    tipRow_ = row;
    tipCol_ = col;
    QString tip =
        QStringLiteral("Rpm:") + fg->TextMatrix(0, col) + QStringLiteral(" Map:") + fg->TextMatrix(row, 0);
    tip += QStringLiteral(" VE: ");
    skipOnError([&] { tip += map_.veValues.at(col - 1, row - 1).toText(); });
    if (chkInjAnalyzer->isChecked())
        tip += QStringLiteral(" Cor: ") +
               numberText(toSingle(roundToDecimals(injAnalyser().Proposal((row - 1) * 32 + col - 1), 4))) +
               QStringLiteral("%");
    fg->setToolTip(tip);
}

// ---- Injector rescaling --------------------------------------------------------------------------

void frmBaseMap2::btnInjScale_Click() {
    frmInjScale& dialog = injScaleDialog();
    dialog.show();
    dialog.setMap(this);
}
