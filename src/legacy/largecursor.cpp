/*
 * Paints the engine's current cell in the fuel, ignition and PWM grids and refreshes the large map
 * windows on a timer. Two paths run through it: updateMapPlace moves the red cell from
 * prevMapPlace to mapPlace, and Timer1_Timer moves the focus, colours the analyser page and, in
 * frmMaps_LargeV4, sets the status LEDs. Both windows forward to the same templates, which need
 * only matching member names. Steps that may meet a missing cell run inside skipOnError, so one
 * failure does not stop the independent steps after it.
 */
#include "legacy/largecursor.h"

#include "basic/numbers.h"
#include "data/globals.h"
#include "legacy/frmMaps_Large.h"
#include "legacy/frmMaps_LargeV4.h"
#include "platform/errors.h"
#include "platform/textboxgrid.h"

#include <QCheckBox>
#include <QLabel>
#include <QPixmap>
#include <QTabBar>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>

std::function<LambdaCellFigures(int)> largeMapLambdaFigures;

namespace {

const QColor white(255, 255, 255);

} // namespace

AnalyserCellShade analyserCellShade(LambdaCellFigures figures) {
    // Single-precision steps, as the page always showed them: 14.719 reads 14.71.
    const float shown = std::floor(figures.mean * 100.0f) / 100.0f;
    AnalyserCellShade shade{numberText(shown), white};
    // A mean of 0 stands for no samples, so the cell stays white whatever the proposal says.
    if (shown == 0) return shade;
    // Halves round to the even number: a proposal of 0.5 becomes 0 and shows green, 1.5 becomes 2.
    // At -10 the colour is (255, 205, 205), with full red from -51; at +10 it is (255, 255, 155),
    // with full yellow from 26. The max keeps larger proposals from giving a negative colour part.
    const int p = int(roundHalfEven(figures.proposal));
    if (p == 0)
        shade.back = QColor(0, 255, 0);
    else if (p < 0)
        shade.back = QColor(255, std::max(255 - 5 * std::abs(p), 0), std::max(255 - 5 * std::abs(p), 0));
    else
        shade.back = QColor(255, 255, std::max(255 - 10 * p, 0));
    return shade;
}

void moveLiveCursor(const std::vector<TextBoxGrid*>& maps, bool trace) {
    // White comes before red: when the engine stays in the same cell both places are equal, and
    // the opposite order would wipe the cursor.
    if (!trace)
        for (TextBoxGrid* grid : maps)
            skipOnError([&] { grid->setBackColor(prevMapPlace, white); });
    for (TextBoxGrid* grid : maps)
        skipOnError([&] { grid->setBackColor(mapPlace, liveCursorRed); });
    // Updated while tracing too, so once tracing ends the next move whitens the latest cell and
    // not an old one.
    prevMapPlace = mapPlace;
}

void clearLiveTrail(const std::vector<TextBoxGrid*>& maps) {
    for (TextBoxGrid* grid : maps)
        for (int i = 0; i < grid->count(); ++i)
            if (grid->backColor(i) == liveCursorRed) grid->setBackColor(i, white);
}

void focusLiveCell(const std::vector<TextBoxGrid*>& maps, int selectedTab) {
    // The range test covers both the analyser tab, which has no entry in maps, and -1, which
    // QTabBar gives when no tab is current.
    if (selectedTab >= 0 && selectedTab < int(maps.size())) maps[size_t(selectedTab)]->setCellFocus(mapPlace);
}

void shadeAnalyserCells(TextBoxGrid& analyser, bool modifySetpoints) {
    for (int i = 0; i < analyser.count(); ++i) {
        // With neither setpoint editing nor installed figures, the cells keep the text and colour
        // they have.
        if (modifySetpoints) {
            analyser.setText(i, analyser.toolTip(i));
            analyser.setBackColor(i, white);
        } else if (largeMapLambdaFigures) {
            const AnalyserCellShade shade = analyserCellShade(largeMapLambdaFigures(i));
            analyser.setText(i, shade.text);
            analyser.setBackColor(i, shade.back);
        }
    }
}

void showStatusLeds(const std::vector<QLabel*>& leds) {
    const int32_t word = toInt32(parameterTable[24].raw);
    // The loop stops at the shorter of the two lists. A word of 5 turns LEDs 0 and 2 red.
    // Comparing with 0 by != also holds for a sign bit, where the masked value is negative.
    for (size_t i = 0; i < leds.size() && i < bitMask.size(); ++i)
        leds[i]->setPixmap(QPixmap::fromImage((word & int32_t(bitMask[i])) != 0 ? ledRed : ledGrey));
}

// ---- The two windows ----------------------------------------------------------------------------

namespace {

template <class Window> std::vector<TextBoxGrid*> liveMaps(const Window& w) {
    // The order must match the tab order, since focusLiveCell uses the tab number as an index into
    // this list.
    return {w.txtFuel, w.txtIgn, w.txtPWM};
}

template <class Window> void connectLiveCursor(Window& w) {
    QObject::connect(w.chkTrace, &QCheckBox::clicked, &w, [&w] { w.chkTrace_Click(); });
    QObject::connect(w.Timer1, &QTimer::timeout, &w, [&w] { w.Timer1_Timer(); });
}

template <class Window> void traceClicked(Window& w) {
    // Ticking the box paints nothing by itself; the trail grows as later moves stop whitening the
    // old cell.
    if (!w.chkTrace->isChecked()) clearLiveTrail(liveMaps(w));
}

// The status LEDs (where the window has them) and the focus lock fail together; the analyser
// colours run either way.
template <class Window> void tick(Window& w, const std::vector<QLabel*>* leds) {
    skipOnError([&] {
        // The LEDs come first, so they are already up to date if focusLiveCell raises an error for
        // a missing cell.
        if (leds) showStatusLeds(*leds);
        if (w.chkFocusOnMAP->isChecked()) focusLiveCell(liveMaps(w), w.TabStrip1->currentIndex());
    });
    if (w.chkInjAnal->isChecked())
        skipOnError([&] { shadeAnalyserCells(*w.txtInjAnalys, w.chkModifyInjSetpoint->isChecked()); });
}

} // namespace

void frmMaps_Large::setUpLiveCursor() {
    connectLiveCursor(*this);
}
void frmMaps_Large::updateMapPlace() {
    moveLiveCursor(liveMaps(*this), chkTrace->isChecked());
}
void frmMaps_Large::chkTrace_Click() {
    traceClicked(*this);
}
void frmMaps_Large::Timer1_Timer() {
    // This window passes no LED list, so tick leaves that step out.
    tick(*this, nullptr);
}

void frmMaps_LargeV4::setUpLiveCursor() {
    connectLiveCursor(*this);
}
void frmMaps_LargeV4::updateMapPlace() {
    moveLiveCursor(liveMaps(*this), chkTrace->isChecked());
}
void frmMaps_LargeV4::chkTrace_Click() {
    traceClicked(*this);
}
void frmMaps_LargeV4::Timer1_Timer() {
    tick(*this, &imgStatus2Led);
}
