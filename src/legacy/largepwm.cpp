/*
 * Edits the PWM table in a cell grid and sends it to the ECU, for two window classes that share
 * the code through a PwmPage. Grid signals arrive at the focus, key and mouse handlers, which
 * change the raw numbers in pwmMapOut first and then refresh the cell texts from them. Shift marks
 * a range of cells, and the editing keys then work on the whole range instead of the focused cell.
 * The table send reads pwmMapOut, not the texts, one cell at a time with a pause after each; the
 * V4 window offers the editing but refuses the send.
 */
#include "legacy/largepwm.h"

#include "basic/datetext.h"
#include "basic/numbers.h"
#include "data/globals.h"
#include "legacy/frmMaps_Large.h"
#include "legacy/frmMaps_LargeV4.h"
#include "link/host.h"
#include "link/sequence.h"
#include "platform/clock.h"
#include "platform/pacer.h"
#include "platform/serialport.h"
#include "platform/textboxgrid.h"

#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// White is a cell at rest, yellow the focused one, green a marked range.
const QColor white(255, 255, 255);
const QColor yellow(255, 255, 0);
const QColor green(0, 255, 0);

// A reference into the global table, so an assignment through it changes what the next send
// transmits. The index is not checked.
int32_t& pwmValue(int index) {
    return pwmMapOut[size_t(index)];
}

// Ctrl+Up steps up and Ctrl+Down steps down, as + and - do.
int ctrlStepKey(int keyCode, int shift) {
    if (shift == 2 && keyCode == 38) return 187;
    if (shift == 2 && keyCode == 40) return 189;
    return keyCode;
}

// A, +, - and L on a complete range; false for any other key.
bool pwmRangeKey(PwmPage& page, int keyCode) {
    // Range ends are stored as cell index plus one, which leaves 0 free for "not set": a range of
    // 3 to 7 covers cells 2 to 6. It is a run of indexes, not a block, so it continues across the
    // end of a row.
    const int first = page.rangeStart - 1, last = page.rangeEnd - 1;
    switch (keyCode) {
    case 65:
        for (int i = first; i <= last; ++i)
            pwmValue(i) = pwmValue(first);
        break;
    // The ceiling of 255 is the largest value the single byte of a cell frame can carry.
    case 187:
        for (int i = first; i <= last; ++i)
            pwmValue(i) = pwmValue(i) >= 255 ? 255 : pwmValue(i) + 1;
        break;
    case 189:
        for (int i = first; i <= last; ++i)
            pwmValue(i) = pwmValue(i) == 0 ? 0 : pwmValue(i) - 1;
        break;
    case 76: {
        // The slope is kept as a single, and each step rounds down from the exact product.
        const int32_t a = pwmValue(first), b = pwmValue(last);
        const float slope = float(double(b - a) / double(page.rangeEnd - page.rangeStart));
        // Both end cells stay as they are. Five cells from 10 to 20 have a slope of 2.5 and become
        // 10, 12, 15, 17, 20; from 20 down to 10 they become 20, 17, 15, 12, 10. The divisor above
        // cannot be 0 for a range made by pwmShiftMark, which never ends a range on its start
        // cell.
        for (int k = 1; first + k < last; ++k)
            pwmValue(first + k) = a + int32_t(std::floor(double(k) * double(slope)));
        break;
    }
    default:
        return false;
    }
    // The loops changed only the numbers; the redraw brings the cell texts up to date.
    if (page.redraw) page.redraw();
    return true;
}

// The first mark sets the start, and marking that same cell again changes nothing. A mark before
// the start swaps the roles, so the start stays the lower end: start 5, then a mark at 3, gives 3
// to 5.
void pwmShiftMark(PwmPage& page, int index) {
    const auto n = int16_t(index + 1);
    if (page.rangeStart == 0 || page.rangeStart == n) {
        page.rangeStart = n;
        return;
    }
    if (n < page.rangeStart) {
        page.rangeEnd = page.rangeStart;
        page.rangeStart = n;
    } else {
        page.rangeEnd = n;
    }
    for (int i = page.rangeStart - 1; i <= page.rangeEnd - 1; ++i) {
        page.grid->setToolTip(i, QStringLiteral("1"));
        page.grid->setBackColor(i, green);
    }
}

// Works on a single cell, so its text is rewritten directly instead of through the page's redraw.
void pwmStepCell(PwmPage& page, int index, bool up) {
    int32_t& v = pwmValue(index);
    v = up ? (v >= 225 ? 225 : v + 1) : (v == 0 ? 0 : v - 1);
    page.grid->setLocked(index, false);
    page.grid->setText(index, pwmCellText(v));
    page.grid->setLocked(index, true);
}

// One PWM cell frame when the port is open and the window loaded; the cell's tool tip shows the
// value either way.
void sendPwmCell(TextBoxGrid& grid, int index, bool loadComplete) {
    const int32_t value = pwmValue(index);
    if (hostPortOpen() && loadComplete) {
        // Index and value both go out twice, between 0x50 and its complement 0xAF. Cell 20 holding
        // 300 is sent as 50 14 14 FF FF AF in hex, while its tool tip shows 300.
        const auto i = uint8_t(index), v = uint8_t(std::min<int32_t>(value, 255));
        for (uint8_t b : {uint8_t(0x50), i, i, v, v, uint8_t(0xAF)})
            hostPort()->writeByte(b);
    }
    grid.setToolTip(index, QString::number(value));
}

} // namespace

// The text is only a view, the raw count times tickTime256. Since the keys step the raw count, the
// rounding to four decimals does not build up over repeated edits.
QString pwmCellText(int32_t raw) {
    return numberText(roundToDecimals(raw * tickTime256, 4));
}

// Moving the focus gives up a complete range. The range is whitened before the focused cell turns
// yellow, because that cell may lie inside it.
void pwmGotFocus(PwmPage& page, int index) {
    if (page.hasRange()) {
        for (int i = page.rangeStart - 1; i <= page.rangeEnd - 1; ++i)
            page.grid->setBackColor(i, white);
        page.rangeStart = 0;
        page.rangeEnd = 0;
    }
    page.grid->setBackColor(index, yellow);
}

void pwmLostFocus(PwmPage& page, int index) {
    page.grid->setBackColor(index, white);
}

void pwmKeyDown(PwmPage& page, int index, int keyCode, int shift) {
    // An editing key on a complete range ends here, so the range survives and the key can be
    // pressed again. Any other key goes on to extend the range or drop it.
    if (page.hasRange() && pwmRangeKey(page, ctrlStepKey(keyCode, shift))) return;
    if (shift == 1) {
        pwmShiftMark(page, index);
    } else {
        page.rangeStart = 0;
        page.rangeEnd = 0;
    }
    // The arrows stop at the edges of the grid instead of wrapping: with 8 columns, Left on cell 8
    // does nothing because 8 % 8 is 0, so it does not jump to cell 7.
    const int cols = page.columns;
    switch (ctrlStepKey(keyCode, shift)) {
    case 37:
        if (index % cols != 0) page.grid->setCellFocus(index - 1);
        break;
    case 38:
        if (index >= cols) page.grid->setCellFocus(index - cols);
        break;
    case 39:
        if ((index + 1) % cols != 0) page.grid->setCellFocus(index + 1);
        break;
    case 40:
        if (index < page.rows * cols - cols) page.grid->setCellFocus(index + cols);
        break;
    case 187:
        pwmStepCell(page, index, true);
        break;
    case 189:
        pwmStepCell(page, index, false);
        break;
    default:
        break;
    }
}

void pwmMouseDown(PwmPage& page, int index, int shift) {
    // Code 16 matches no editing or arrow key, so pwmKeyDown only marks the cell.
    if (shift == 1) pwmKeyDown(page, index, 16, shift);
}

// The handlers hold the page by reference, so it must live as long as context does.
void connectPwmPage(PwmPage& page, QObject* context) {
    TextBoxGrid* g = page.grid;
    QObject::connect(g, &TextBoxGrid::GotFocus, context, [&page](int index) { pwmGotFocus(page, index); });
    QObject::connect(g, &TextBoxGrid::LostFocus, context, [&page](int index) { pwmLostFocus(page, index); });
    QObject::connect(g, &TextBoxGrid::KeyDown, context,
                     [&page](int index, int code, int shift) { pwmKeyDown(page, index, code, shift); });
    QObject::connect(g, &TextBoxGrid::MouseDown, context, [&page](int index, int, int shift, double, double) {
        pwmMouseDown(page, index, shift);
    });
}

// Each refusal comes before the first byte is written, and leaves its reason in the window's
// title.
void sendPwmTable(QWidget* window, TextBoxGrid& grid, bool loadComplete) {
    if (newCommunication == 1) {
        window->setWindowTitle(framedProtocolRefusal);
        return;
    }
    if (!hostPortOpen()) {
        window->setWindowTitle(notConnectedText);
        return;
    }
    // A negative value would be changed by the cast to a byte: -1 would go out as 255. The whole
    // table is checked first, so that such a cell does not stop the send half-way.
    for (int i = pwmTableFirstCell; i <= pwmTableLastCell; ++i)
        if (pwmValue(i) < 0) {
            window->setWindowTitle(QStringLiteral("PWM table not sent: cell %1 is negative").arg(i));
            return;
        }
    // This and the pause below are locals, held until the function returns by whichever path.
    const SequenceRun run(SequenceRun::Kind::writes);
    if (!run) {
        window->setWindowTitle(sequenceBusyText);
        return;
    }
    const PollPause pause;
    // The line gone part-way (lost, or Disconnect pressed) ends the send there: no later cell,
    // no closing frames, and no word of success.
    const QPointer<QWidget> self(window);
    // Has to be asked after each wait and before the window, the grid or the port is used again,
    // since events handled meanwhile may have closed any of them. The QPointer turns null when the
    // window is destroyed.
    const auto stopped = [&self] {
        if (self && !transferStopped()) return false;
        if (self) self->setWindowTitle(notConnectedText);
        return true; // or the window is gone, its grid with it
    };
    sleepMs(200);
    if (stopped()) return;
    window->setWindowTitle(QStringLiteral("Sending PWM table ") + systemTimeText(currentDateTime().time()));
    for (int i = pwmTableFirstCell; i <= pwmTableLastCell; ++i) {
        sendPwmCell(grid, i, loadComplete);
        sleepMs(50);
        doEvents();
        if (stopped()) return;
    }
    // Two closing pairs, each a byte followed by its complement: 0x6F with 0x90, 0x58 with 0xA7.
    for (uint8_t b : {uint8_t(0x6F), uint8_t(0x90), uint8_t(0x58), uint8_t(0xA7)})
        hostPort()->writeByte(b);
    window->setWindowTitle(QStringLiteral("PWM table have been sent to ECU ") +
                           systemTimeText(currentDateTime().time()));
}

// ---- The two windows -------------------------------------------------------------------------------

namespace {

// A template because it needs only the member names the two window classes have in common. The
// grid and the button must exist before it runs, as both are connected here.
template <class Window> void setUpPwmPageOf(Window& w, PwmPage& page, int columns, int rows) {
    page.grid = w.txtPWM;
    page.columns = columns;
    page.rows = rows;
    page.redraw = [&w] { w.populatePWMOUT(); };
    connectPwmPage(page, &w);
    QObject::connect(w.btnSavePWM, &QPushButton::clicked, &w, [&w] { w.btnSavePWM_Click(); });
}

} // namespace

void frmMaps_Large::setUpPwmPage() {
    setUpPwmPageOf(*this, pwmPage_, pwmCols, pwmRows);
    // This window's button starts a real transfer; the V4 handler below only sets a title.
    registerSequenceStarter(btnSavePWM);
}
void frmMaps_Large::txtPWM_KeyDown(int index, int keyCode, int shift) {
    pwmKeyDown(pwmPage_, index, keyCode, shift);
}
void frmMaps_Large::btnSavePWM_Click() {
    sendPwmTable(this, *txtPWM, loadComplete_);
}

void frmMaps_LargeV4::setUpPwmPage() {
    setUpPwmPageOf(*this, pwmPage_, pwmCols, pwmRows);
}
void frmMaps_LargeV4::txtPWM_KeyDown(int index, int keyCode, int shift) {
    pwmKeyDown(pwmPage_, index, keyCode, shift);
}
// The table send speaks the older protocol, which a framed ECU would take as garbage.
void frmMaps_LargeV4::btnSavePWM_Click() {
    setWindowTitle(framedPwmTableRefusal);
}
