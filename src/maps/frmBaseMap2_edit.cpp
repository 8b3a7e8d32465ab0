// The map editor's editing: the step, copy and interpolation keys on the grid's selection, the
// realtime writes of the selected cells on key release, "copy from", and the buttons below the
// grid.
#include "frmBaseMap2.h"

#include "basic/numbers.h"
#include "data/globals.h"
#include "frmSectorChange.h"
#include "link/cellwrites.h"
#include "link/compacket.h"
#include "link/host.h"
#include "link/notices.h"
#include "link/params.h"
#include "link/protocol.h"
#include "link/sequence.h"
#include "mapcoll.h"
#include "mapeditorparts.h"
#include "platform/errors.h"
#include "platform/flexgrid.h"
#include "platform/keycodes.h"
#include "platform/pacer.h"
#include "platform/prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A cell changed by a key until it is received from the ECU again.
const QColor editedColour(0, 0, 255);
constexpr int cellPauseMs = 15;

enum class EditKey { None, StepUp, StepDown, CopyCurrent, Interpolate };

// The main keyboard's plus and minus, with or without Shift (the keypad's are other keys), A
// and L.
EditKey editKeyOf(int key, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode, quint32 keysym) {
    switch (mainPlusMinusCode(key, modifiers, nativeScanCode, keysym)) {
    case mainPlusKeyCode:
        return EditKey::StepUp;
    case mainMinusKeyCode:
        return EditKey::StepDown;
    default:
        break;
    }
    switch (key) {
    case Qt::Key_A:
        return EditKey::CopyCurrent;
    case Qt::Key_L:
        return EditKey::Interpolate;
    default:
        return EditKey::None;
    }
}

// What an edit key refused on grid rows r1 .. r2, columns c1 .. c2 did not do, as a refused
// typed value says it: "not changed by "+" at load 200, 1700 rpm" (one cell), "... at load 200
// to 450, 1700 to 1900 rpm" (more).
QString keyChangeText(EditKey edit, const FlexGrid& fg, int r1, int r2, int c1, int c2) {
    const char* key = edit == EditKey::StepUp        ? "+"
                      : edit == EditKey::StepDown    ? "-"
                      : edit == EditKey::CopyCurrent ? "A"
                                                     : "L";
    auto span = [](const QString& from, const QString& to) {
        return from == to ? from.trimmed() : from.trimmed() + QStringLiteral(" to ") + to.trimmed();
    };
    return QStringLiteral("not changed by \"%1\" at load %2, %3 rpm")
        .arg(QString::fromLatin1(key), span(fg.TextMatrix(r1, 0), fg.TextMatrix(r2, 0)),
             span(fg.TextMatrix(0, c1), fg.TextMatrix(0, c2)));
}

// v kept between 0 and the cell's limit and snapped to a whole number of edit steps, in single
// precision. The step count is not held to 16 bits, so maps whose step equals their scaling
// step cleanly above raw 32767.
float snapToStep(const MapData& map, double v) {
    const double limit = double(map.maxRawValue) * map.scaling;
    v = std::clamp(v, 0.0, std::max(limit, 0.0));
    const float step = map.editStep;
    if (!(step > 0) || !std::isfinite(step)) return float(v);
    const double steps = roundHalfEven(double(float(v) / step));
    return float(steps) * step;
}

} // namespace

frmBaseMap2::Selection frmBaseMap2::selection() const {
    return {std::min(fg->Row(), fg->RowSel()), std::max(fg->Row(), fg->RowSel()),
            std::min(fg->Col(), fg->ColSel()), std::max(fg->Col(), fg->ColSel())};
}

bool frmBaseMap2::fg_KeyDown(int key, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode,
                             quint32 keysym) {
    const EditKey edit = editKeyOf(key, modifiers, nativeScanCode, keysym);
    if (edit == EditKey::None) return false;
    const Selection s = selection();
    // Not while the map's read runs, as typing is not: the ECU's answers still to come would
    // put its values over the change without a word.
    const QRect cells(QPoint(s.c1, s.r1), QPoint(s.c2, s.r2));
    if (map_.readMarks.readRunning()) {
        const QString refused = keyChangeText(edit, *fg, s.r1, s.r2, s.c1, s.c2);
        sayTypingRefused(MapName(), cells, refusedDuringTransferText(*this, refused),
                         refusedAfterTransferText(*this, refused));
        return true;
    }
    // The selected cells get values now: a refusal of them no longer holds.
    typingRefusalCellsTaken(MapName(), cells);
    // Grid row g, column h shows element (h - 1, g - 1).
    auto value = [this](int g, int h) -> Value& { return map_.mapValues.at(h - 1, g - 1); };

    if (edit == EditKey::Interpolate) {
        // Down the columns first, then along the rows from those values: a rectangle becomes a
        // blend of its four corners.
        if (s.r2 != s.r1)
            for (int c = s.c1; c <= s.c2; ++c)
                skipOnError([&] {
                    const float slope =
                        toSingle((value(s.r2, c).toDouble() - value(s.r1, c).toDouble()) / (s.r2 - s.r1));
                    for (int k = s.r1; k <= s.r2; ++k)
                        value(k, c) =
                            snapToStep(map_, value(s.r1, c).toDouble() + (k - s.r1) * double(slope));
                });
        if (s.c2 != s.c1)
            for (int k = s.r1; k <= s.r2; ++k)
                skipOnError([&] {
                    const float slope =
                        toSingle((value(k, s.c2).toDouble() - value(k, s.c1).toDouble()) / (s.c2 - s.c1));
                    for (int c = s.c1; c <= s.c2; ++c)
                        value(k, c) =
                            snapToStep(map_, value(k, s.c1).toDouble() + (c - s.c1) * double(slope));
                });
        fg->refresh();
        return true;
    }

    const double limit = double(map_.maxRawValue) * map_.scaling;
    for (int r = s.r1; r <= s.r2; ++r)
        for (int c = s.c1; c <= s.c2; ++c)
            // A cell that holds no number keeps what it holds.
            skipOnError([&] {
                Value& cell = value(r, c);
                double v = 0;
                switch (edit) {
                case EditKey::StepUp: {
                    const double now = cell.toDouble();
                    v = now / map_.scaling >= map_.maxRawValue ? limit : now + double(map_.editStep);
                    break;
                }
                case EditKey::StepDown: {
                    const double now = cell.toDouble();
                    v = now == 0 ? 0 : now - double(map_.editStep);
                    break;
                }
                default:
                    v = value(fg->Row(), fg->Col()).toDouble();
                    break;
                }
                cell = snapToStep(map_, v);
                fg->setCellForeColor(r, c, editedColour);
            });
    fg->refresh();
    return true;
}

void frmBaseMap2::fg_KeyUp(int key, Qt::KeyboardModifiers modifiers) {
    if (!(modifiers & Qt::ShiftModifier) && key != Qt::Key_Shift)
        realtimeChange(selection());
    else
        showChange(selection());
}

void frmBaseMap2::fg_CellTyped(int row, int col) {
    // The cell editor's value goes out as it is taken, however the editor closed (Return, Tab,
    // a click on another cell): the key that closed it may be released elsewhere. A refusal of
    // this cell's typing said before no longer holds.
    typingRefusalCellsTaken(MapName(), QRect(col, row, 1, 1));
    realtimeChange({row, row, col, col});
}

void frmBaseMap2::realtimeChange(const Selection& s) {
    const QPointer<frmBaseMap2> self(this);
    // Nothing goes out while the map's read runs: no edit is taken then, and a cell whose row is
    // still to come would give the ECU the value the read is about to replace.
    if (hostPortOpen() && chkOnlineChanges->isChecked() && !map_.readMarks.readRunning() &&
        !realtimeRefused(readWhole(), MapName()))
        sendCells(s);
    if (self) showChange(s);
}

void frmBaseMap2::showChange(const Selection& s) {
    if (map_.MapName == QStringLiteral("Fuel1 map") || map_.MapName == QStringLiteral("Fuel2 map"))
        for (int r = s.r1; r <= s.r2; ++r)
            for (int c = s.c1; c <= s.c2; ++c)
                CalculateVEfromMS(int16_t((r - 1) * 32 + c - 1));
    fg->refresh();
}

void frmBaseMap2::sendCells(const Selection& s) {
    const QPointer<frmBaseMap2> self(this);
    // Cells paced 15 ms apart are a transfer of their own: it never waits on the user.
    const PromptHold noBoxes;
    const bool paced = s.r1 != s.r2 || s.c1 != s.c2;
    const auto number = uint8_t(map_.mapNumber);
    const auto width = uint8_t(map_.bytesPerCell);
    for (int r = s.r1; r <= s.r2; ++r)
        for (int c = s.c1; c <= s.c2; ++c) {
            const int row = r - 1, column = c - 1;
            const int index = row * 32 + column;
            std::vector<uint8_t> packet{number, width, uint8_t(row), uint8_t(column)};
            int32_t sent = 0;
            try {
                sent = map_.cellWriteRaw(index);
                for (uint8_t byte : cellValueBytes(sent, width))
                    packet.push_back(byte);
            } catch (const std::exception& e) {
                // A value the cell cannot hold (or no number) would reach the ECU as some other
                // value: the cell is left out.
                showNamedMapsCaption(mapCellNotSentText(e, UnsentCells::theCell, MapName(),
                                                        fg->TextMatrix(r, 0), fg->TextMatrix(0, c)));
                continue;
            }
            // The cell holds what the ECU now holds: the whole number sent and its scaled value,
            // not a residue of the single-precision step.
            map_.storeRaw(index, sent);
            sendComPacket(reqMapCellWrite, packet);
            // A refusal of this cell no longer tells what the ECU holds.
            showMapCellSent(MapName(), fg->TextMatrix(r, 0), fg->TextMatrix(0, c));
            if (paced) {
                sleepMs(cellPauseMs);
                if (!pumpTransfer(self)) return;
            }
        }
}

void frmBaseMap2::showNotAcknowledged() {
    std::vector<int> cells = cellWriteWatch().unacknowledged(map_.mapNumber, map_.bytesPerCell);
    if (cells.empty() && notAcknowledged_.empty()) return;
    const bool marksChanged = cells != notAcknowledged_;
    notAcknowledged_ = std::move(cells);
    if (notAcknowledged_.empty()) {
        endNotice(NoticeCause::cellsNotAcknowledged, MapName());
    } else {
        QStringList places;
        for (int i : notAcknowledged_) {
            if (places.size() == cellsNamedNotAcknowledged) break;
            places << cellPlace(i);
        }
        sayNotice(NoticeCause::cellsNotAcknowledged,
                  cellsNotAcknowledgedText(MapName(), places, int(notAcknowledged_.size())), MapName());
    }
    if (marksChanged) fg->updateOverlay();
}

void frmBaseMap2::btnCopyFrom_Click() {
    const MapEditor* source = copySource(*this, ComboCopyFrom->currentText());
    if (!source || copyRefused(*this, *source)) return;
    for (int i = 0; i < 1024; ++i)
        skipOnError([&] {
            const auto v = float(source->getMapItemValue(i));
            const int column = i % 32, row = i / 32;
            map_.rawValues.at(column, row) = v;
            map_.mapValues.at(column, row) = double(v) * map_.scaling;
        });
    // The cells are the source's now, and as much the ECU's map as the source's were.
    setReadWhole(source->readWhole());
    populateFuelOUT();
}

void frmBaseMap2::btnYItemSave_Click() {
    writeLoadSource(ComboYSourceItem[0], loadSourceOffset(), MapName());
}

frmSectorChange* frmBaseMap2::btnSectors_Click() {
    auto* dialog = new frmSectorChange(this);
    dialog->MapName = MapName();
    dialog->MapId = map_.mapNumber;
    dialog->parent = this;
    dialog->update();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    return dialog;
}

void frmBaseMap2::imgHae_Click() {
    showButtonPressed(imgHae, imgHaepressed);
    TimerHae->start();
    readMapFromEcu();
}

void frmBaseMap2::imgVie_Click() {
    // The map goes as the user left it: a value still being typed goes with it.
    takeMapsTyping();
    showButtonPressed(imgVie, imgViepressed);
    TimerVie->start();
    sendMapToEcu();
}

void frmBaseMap2::TimerHae_Timer() {
    showButtonReleased(imgHae, imgHaepressed);
    TimerHae->stop();
}

void frmBaseMap2::TimerVie_Timer() {
    showButtonReleased(imgVie, imgViepressed);
    TimerVie->stop();
}

void frmBaseMap2::imgLoad_Click() {
    loadMapFileFromDialog();
}

void frmBaseMap2::imgSave_Click() {
    saveMapFileFromDialog();
}

bool frmBaseMap2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fg && event->type() == QEvent::KeyPress) editorKey_ = false;
    if (watched == fg && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A key released on the grid that was pressed in a cell editor and closed it.
        if (std::exchange(editorKey_, false)) return false;
        // A held key repeats its press and release; only the real release counts.
        if (!key->isAutoRepeat()) fg_KeyUp(key->key(), key->modifiers());
    }
    return false;
}
