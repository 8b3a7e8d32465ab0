/*
 * Works out the window's rectangles in one pass of plain arithmetic, with no widget touched. The
 * look is chosen first, because the cell size it settles drives the axis labels, the cells, the
 * grid frame and then the tab strip and page around that frame. The controls below the grid hang
 * from the frame's bottom edge, and the Misc frame stands to the right of the tab strip. Later
 * rectangles read earlier ones from the same result, so the statements must keep this order: one
 * moved up would use a rectangle that is still empty.
 */
#include "largemaplayout.h"

#include "basic/numbers.h"

namespace {

QRectF at(double left, double top, const QSizeF& size) {
    return QRectF(QPointF(left, top), size);
}

double bottomOf(const QRectF& r) {
    return r.top() + r.height();
}

} // namespace

LargeMapLayout largeMapLayout(double screenWidthTwips, const LargeMapDesign& design) {
    LargeMapLayout l;
    // Copies, because the compact look replaces these four sizes. The help, scale, lambda and
    // check box sizes come from the design in either look.
    QSizeF readButton = design.readButton;
    QSizeF miscButton = design.miscButton;
    QSizeF loadButton = design.loadButton;
    QSizeF saveButton = design.saveButton;
    l.cell = design.fuelCell;
    // loadBandFontSize is not set here: it keeps its default of 7 unless the compact look lowers
    // it.
    l.cellFontSize = l.labelFontSize = l.buttonFontSize = design.fontSize;

    l.compact = largeMapCompactLimit > screenWidthTwips;
    if (l.compact) {
        l.cellFontSize = 6;
        l.labelFontSize = 7;
        l.loadBandFontSize = 6;
        l.buttonFontSize = 7;
        l.cell = QSizeF(440, 160);
        readButton = miscButton = QSizeF(1300, 300);
        loadButton = saveButton = QSizeF(1600, 300);
    } else {
        l.bold = screenWidthTwips > 15700;
    }

    // The load labels fill the column before the first cell column, the rpm labels the row
    // above the first cell row, each a cell's size with a tenth of it between neighbours.
    const double w = l.cell.width();
    const double h = l.cell.height();
    // Designed cells of 645 x 285 give steps of 709.5 and 313.5 twips: row 0 starts at 513.5,
    // column 0 at 809.5, and row 15 ends at 5501.
    for (int r = 0; r < largeMapRows; ++r)
        l.loadLabels[r] = at(100, (r + 1) * h * 1.1 + 200, l.cell);
    for (int c = 0; c < largeMapColumns; ++c)
        l.rpmLabels[c] = at((c + 1) * w * 1.1 + l.loadLabels[0].left(), 200, l.cell);
    // Row by row: cell 25 is row 1, column 5. Taking the edges from the labels keeps each cell in
    // line with its two captions.
    for (int r = 0; r < largeMapRows; ++r)
        for (int c = 0; c < largeMapColumns; ++c)
            l.cells[r * largeMapColumns + c] = at(l.rpmLabels[c].left(), l.loadLabels[r].top(), l.cell);

    // The Misc frame's switches stack downward from the top one, which keeps its place.
    for (int i = 15; i >= 0; --i)
        l.checkMisc[i] = at(design.topMiscCheck.left(), design.topMiscCheck.top() + (15 - i) * 250.0,
                            design.topMiscCheck.size());
    // Switch 0 is the lowest one: 1560 + 15 * 250 = 5310, plus its height of 255 and the gap of
    // 100, puts this button at 5665.
    l.btnReadMisc = at(design.miscButtonLeft, bottomOf(l.checkMisc[0]) + 100, miscButton);
    l.btnSaveMisc = at(design.miscButtonLeft, bottomOf(l.btnReadMisc) + 100, miscButton);

    // 21 steps are the load label column plus the 20 rpm columns; designed cells give 709.5 * 21 +
    // 200 = 15099.5.
    l.frame = QRectF(0, 0, l.rpmLabels[15].width() * 1.1 * 21 + 200, bottomOf(l.loadLabels[15]) + 100);
    l.tabStrip.setWidth(l.frame.width() + 300);
    l.page = QSizeF(l.tabStrip.width() - 100, l.frame.height() + 1000);
    l.tabStrip.setHeight(l.page.height() + 1500);

    // The frame starts at 0, so b is also its height. A page shown at 350 and b + 1000 high ends
    // at b + 1350 on the window, which is why the window's own controls start at b + 1400 or
    // lower.
    const double b = bottomOf(l.frame);
    l.chkShowPwm = at(500, b + 1440, design.showPwmBox);
    l.chkOnlineChanges = at(l.chkShowPwm.left(), bottomOf(l.chkShowPwm), design.onlineChangesBox);
    l.chkFocusOnMAP = at(l.chkShowPwm.left() + 1800, l.chkShowPwm.top(), design.traceBox);
    l.chkTrace = at(l.chkFocusOnMAP.left(), l.chkOnlineChanges.top(), design.traceBox);
    l.btnReadFuel = at(4000, b + 100, readButton);
    l.btnWriteFuel = at(6000, b + 100, readButton);
    l.btnHelp = at(8000, b + 1400, design.helpButton);
    l.btnInjScale = at(l.btnHelp.left(), l.btnReadFuel.top() + 100, design.injScaleButton);
    // These pairs can share the fuel buttons' spots because only one page is in view at a time.
    l.btnReadIgn = l.btnReadPWM = at(4000, b + 100, readButton);
    l.btnWriteIgn = l.btnSavePWM = at(6000, b + 100, readButton);
    l.btnShow3D = at(l.frame.width() - 2000, b + 1400, readButton);

    l.chkInjAnal = at(l.chkShowPwm.left() + 9000, b + 100, design.injAnalBox);
    l.chkUseTuningAgent = at(l.chkInjAnal.left(), l.chkInjAnal.top() + 275, design.tuningAgentBox);
    l.chkSimplemode = at(l.chkUseTuningAgent.left() + 1500, l.chkUseTuningAgent.top(), design.simpleModeBox);
    l.chkModifyInjSetpoint =
        at(l.chkInjAnal.left(), l.chkUseTuningAgent.top() + 275, design.modifySetpointBox);
    l.imgAgentLed = at(l.chkUseTuningAgent.left() - 300, l.chkUseTuningAgent.top() + 50, design.agentLed);

    l.frameMisc = QRectF(l.tabStrip.width() + 100, 0, design.miscFrameWidth, bottomOf(l.btnSaveMisc) + 200);
    l.btnSaveLambdaSetpoint = at(l.btnWriteFuel.left(), l.btnReadFuel.top(), design.lambdaButton);
    l.btnloadLambdaSetpoint = at(l.btnReadFuel.left(), l.btnSaveLambdaSetpoint.top(), design.lambdaButton);

    // With the designed sizes the Misc frame ends at 6595, so the load button starts at 6795.
    const double y = roundHalfEven(bottomOf(l.frameMisc) + 200);
    l.btnLoad = at(l.frameMisc.left() + 150, y, loadButton);
    l.btnSave = at(l.btnLoad.left(), bottomOf(l.btnLoad) + 100, saveButton);
    l.window = QSizeF(l.frameMisc.left() + l.frameMisc.width() + 200, bottomOf(l.btnSave) + 600);
    return l;
}

// Columns 0 to 19 run from 1000 to 10500 rpm; the column is not checked against that range.
QString largeMapRpmCaption(int column) {
    return numberText(1000 + 500 * column);
}

QString largeMapLoadCaption(int row) {
    return numberText(10 * row) + "-" + numberText(10 * (row + 1));
}
