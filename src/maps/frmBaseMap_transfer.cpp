// The one-map editor's exchanges with the ECU (map read, map send, realtime cell writes, the
// load source), "copy from", injector rescaling, the VE and analyser views and the buttons.
#include "frmBaseMap.h"

#include "basic/datetext.h"
#include "basic/numbers.h"
#include "clsInjAnalyser.h"
#include "data/globals.h"
#include "frmInjScale.h"
#include "link/cellwrites.h"
#include "link/compacket.h"
#include "link/host.h"
#include "link/params.h"
#include "link/protocol.h"
#include "mapcoll.h"
#include "mapdata.h"
#include "mapeditorparts.h"
#include "platform/errors.h"
#include "platform/pacer.h"
#include "platform/textboxgrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

constexpr int cellPauseMs = 4;
constexpr int ackTries = 151;
constexpr int ackWaitMs = 500;
constexpr int groupPauseMs = 100;
// writeAckState while the editor waits for the acknowledgement, and once it has arrived.
constexpr int32_t waitingForAck = 32;
constexpr int32_t acknowledged = 11;

} // namespace

std::vector<uint8_t> frmBaseMap::cellPacket(int index, int32_t value) const {
    std::vector<uint8_t> packet{uint8_t(mapNumber_), uint8_t(bytesPerCell_), uint8_t(index / 32),
                                uint8_t(index % 32)};
    for (uint8_t byte : cellValueBytes(value, bytesPerCell_))
        packet.push_back(byte);
    return packet;
}

void frmBaseMap::setReadWhole(bool whole) {
    readMarks_.setWhole(whole);
    if (whole) mapWholeAgain(*this);
}

// ---- Map read and send ---------------------------------------------------------------------------

bool frmBaseMap::readMapFromEcu() {
    return runMapTransfer(*this, SequenceRun::Kind::reads, [this](const SequenceRun&) {
        const QPointer<QObject> self(this);
        showMapsCaption(QStringLiteral("Receiving FUEL data from Device...") + timeOfDayText());
        const bool portOpen = hostPortOpen();
        if (portOpen && !requestMapRows(uint8_t(mapNumber_), uint8_t(bytesPerCell_), self, readMarks_))
            return false;
        // Asked for with the port closed too: the link queues it until the line is there.
        readParam(int16_t(loadSourceOffset()), ComboYSourceItem[0], parByte, 0, 0);
        // Nothing of the map was asked for: it stays as it was, and is not said to be read.
        if (!portOpen) {
            showMapsCaption(notConnectedText);
            return false;
        }
        if (!awaitMapBlocks(self, readMarks_, ComboYSourceItem[0])) return false;
        if (transferStopped()) {
            showMapsTransferStop();
            return false;
        }
        if (!readWhole()) {
            showMapsCaption(mapReadInPartText(blocksArrived()));
            return false;
        }
        if (!loadSourceArrived(ComboYSourceItem[0])) {
            showMapsCaption(mapReadWithoutLoadSourceText());
            return false;
        }
        showMapsCaption(QStringLiteral("Downloading data: 100 % DONE") + nowText());
        return true;
    });
}

bool frmBaseMap::sendMapToEcu() {
    return runMapTransfer(*this, SequenceRun::Kind::writes, [this](const SequenceRun&) {
        const QPointer<frmBaseMap> self(this);
        // Its cells are partly the ECU's and partly whatever the editor held before.
        if (!readWhole()) {
            showMapsCaption(mapNotReadWholeText);
            sayMapNotSent(MapName());
            return false;
        }
        if (!hostPortOpen()) {
            showMapsCaption(notConnectedText);
            return false;
        }
        readMarks_.startSend();
        const auto sendEnds = qScopeGuard([self] {
            if (self) self->readMarks_.endSend();
        });
        const int cells = std::clamp(int(getMapSize()), 0, int(cellCount));
        // Every cell is checked before the first goes out: a map the ECU would take only in
        // part is not sent at all.
        std::vector<std::vector<uint8_t>> packets;
        for (int i = 0; i < cells; ++i) {
            try {
                try {
                    packets.push_back(cellPacket(i, working_[size_t(i)]));
                } catch (const ProgramError& e) {
                    // Said in the units the cells show, not in raw steps.
                    if (e.number() != errOverflow) throw;
                    throw cellRangeError(double(working_[size_t(i)]) * scaling_, bytesPerCell_, scaling_);
                }
            } catch (const std::exception& e) {
                showMapsCaption(mapCellNotSentText(e, UnsentCells::theMap, MapName(),
                                                   lblMapF[size_t(i / 32)]->text(),
                                                   lblRpmF[size_t(i % 32)]->text()));
                return false;
            }
        }
        auto pump = [&] { return pumpTransfer(self); };
        auto lost = [&] {
            if (self) showMapsTransferStop();
            return false;
        };

        writeAckState = cells == 0 ? waitingForAck : 0;
        const PollPause pause;
        // The map's own cell writes, acknowledged or not whatever others send meanwhile.
        CellWriteBatch batch;
        showMapsCaption(QStringLiteral("Sending  data"));
        for (int i = 0; i < cells; ++i) {
            showMapsCaption(QStringLiteral("Sending MAP: ") + numberText(i / 10.0) + QStringLiteral(" %"));
            batch.send(packets[size_t(i)]);
            // Only an acknowledgement that arrives after the last cell packet counts; an ECU
            // that answers every cell answers the last one during its pause.
            if (i == cells - 1) writeAckState = waitingForAck;
            sleepMs(cellPauseMs);
            if (!pump()) return lost();
        }
        bool stored = false;
        for (int k = 0; k < ackTries && !stored; ++k) {
            if (!pump()) return lost();
            sleepMs(ackWaitMs);
            showMapsCaption(QStringLiteral("Sending .. ") + numberText(writeAckState) + QStringLiteral("  ") +
                            numberText(k));
            stored = writeAckState == acknowledged;
        }
        QString failure = QStringLiteral("Fuel kartta lähetys ei onnistunut");
        if (stored) {
            if (!pump()) return lost();
            // The acknowledgement of the last cell is not enough: an ECU that missed some cells
            // (silent for a while, or busy restarting) has not got the map.
            const int32_t confirmed = batch.acknowledgedCount();
            stored = confirmed >= cells;
            if (!stored) failure = unconfirmedCellsText(confirmed, cells);
        }
        if (stored) {
            sleepMs(groupPauseMs);
            if (!pump()) return lost();
            sendComPacket(reqApplyGroup, {1, uint8_t(bytesPerCell_)});
            showMapsCaption(QStringLiteral("kartta lähetetty ja talletettu autoon"));
        } else {
            showMapsCaption(failure);
        }
        sleepMs(groupPauseMs);
        return stored;
    });
}

// ---- Realtime cell writes ------------------------------------------------------------------------

void frmBaseMap::txtFuel_KeyUp(int index, int, int shift) {
    if (shift == 0 && hostPortOpen() && changed_ && chkOnlineChanges->isChecked() &&
        !realtimeRefused(readWhole(), MapName()))
        sendRealtimeCells(index);
    changed_ = false;
}

void frmBaseMap::sendRealtimeCells(int releasedIndex) {
    std::vector<int> cells;
    if (editor_.rangeStart != 0 || editor_.rangeEnd != 0) {
        const GridRangeRect& r = editor_.rect;
        for (int row = r.firstRow; row <= r.lastRow; ++row)
            for (int col = r.firstCol; col <= r.lastCol; ++col)
                cells.push_back(row * 32 + col - 1);
    } else {
        cells.push_back(releasedIndex);
    }
    const int32_t widest = bytesPerCell_ == 1 ? 0xFF : 0xFFFF;
    for (int i : cells) {
        if (!hasCell(i)) continue;
        int32_t& value = working_[size_t(i)];
        if (value < 0 || value > widest) {
            // A value the cell cannot hold would reach the ECU as some other value: the cell
            // takes the nearest value it can hold, and the status line says so.
            const int32_t fitted = std::clamp(value, 0, widest);
            showMapsCaption(QStringLiteral("Cell ") + numberText(i) + QStringLiteral(": ") +
                            numberText(value) + QStringLiteral(" does not fit, sent as ") +
                            numberText(fitted));
            value = fitted;
            populateFuelOUT(true, i);
        }
        sendComPacket(reqMapCellWrite, cellPacket(i, value));
    }
}

// ---- Load source, copy from, rescaling -----------------------------------------------------------

void frmBaseMap::btnYItemSave_Click() {
    writeLoadSource(ComboYSourceItem[0], loadSourceOffset(), MapName());
}

void frmBaseMap::btnCopyFrom_Click() {
    const MapEditor* source = copySource(*this, ComboCopyFrom->currentText());
    if (!source || copyRefused(*this, *source)) return;
    for (int i = 0; i < cellCount; ++i)
        skipOnError([&] { working_[size_t(i)] = source->getMapItemValue(i); });
    // The cells are the source's now, and as much the ECU's map as the source's were.
    setReadWhole(source->readWhole());
    populateFuelOUT(false, 0);
}

void frmBaseMap::btnInjScale_Click() {
    frmInjScale& dialog = injScaleDialog();
    dialog.show();
    dialog.setMap(this);
}

// ---- VE view -------------------------------------------------------------------------------------

QString frmBaseMap::CalculateVEfromMS(int16_t i) {
    if (!hasCell(i)) return QString();
    const int column = i % 32;
    const int row = i / 32;
    fillVeSizeBoxes(txtInjSize, txtEngSize);
    const double inj = leadingNumber(txtInjSize->text());
    const double eng = leadingNumber(txtEngSize->text());
    const float ms = float(working_[size_t(i)]) / 1000;
    const float afr = afr_[size_t(i)];
    const int32_t load = fuelLoadAxis[size_t(row)];
    const VeEstimate e = estimateVe(inj, eng, double(afr), ms, float(load));
    skipOnError([&] { ve_[size_t(i)] = toInt32(e.veTenths); });
    return QStringLiteral("R:") + numberText(fuelRpmAxis[size_t(column)]) + QStringLiteral(" M:") +
           numberText(load) + QStringLiteral(" afr:") + numberText(afr) + QStringLiteral(" MasF:") +
           numberText(e.fuel) + QStringLiteral(" airmass:") + numberText(e.air) + QStringLiteral(" VE: ") +
           numberText(ve_[size_t(i)] / 10.0);
}

void frmBaseMap::chkVEInfo_Click() {
    populateFuelOUT(false, 0);
}

// ---- Analyser view -------------------------------------------------------------------------------

void frmBaseMap::chkInjAnalyzer_Click() {
    if (chkInjAnalyzer->isChecked()) {
        injAnalyser().ClearTables();
        injAnalyser().setLogData(true);
        return;
    }
    injAnalyser().setLogData(false);
    for (int i = 0; i < cellCount; ++i)
        txtFuel->setBackColor(i, QColor(255, 255, 255));
    populateFuelOUT(false, 0);
}

void frmBaseMap::Timer1_Timer() {
    if (chkInjAnalyzer->isChecked()) paintAnalyserCells();
}

void frmBaseMap::paintAnalyserCells() {
    const clsInjAnalyser& analyser = injAnalyser();
    for (int i = 0; i < cellCount; ++i) {
        const float mean = std::floor(analyser.LambdaAvg(i) * 100) / 100;
        const float p = analyser.Proposal(i);
        txtFuel->setText(i, numberText(mean));
        txtFuel->setToolTip(i, QStringLiteral("target: ") + analyser.Setpointget(i).toText() +
                                   QStringLiteral("AFR Cor:") + numberText(std::floor(p * 100) / 100));
        // The colour follows the mean itself, not its text, so that the decimal separator cannot
        // make a sampled cell look empty.
        txtFuel->setBackColor(i, mean != 0 ? proposalColour(p) : QColor(255, 255, 255));
    }
}

// ---- Buttons and their timers --------------------------------------------------------------------

void frmBaseMap::imgHae_Click() {
    showButtonPressed(imgHae, imgHaepressed);
    TimerHae->start();
    readMapFromEcu();
}

void frmBaseMap::imgVie_Click() {
    showButtonPressed(imgVie, imgViepressed);
    TimerVie->start();
    sendMapToEcu();
}

void frmBaseMap::TimerHae_Timer() {
    showButtonReleased(imgHae, imgHaepressed);
    TimerHae->stop();
}

void frmBaseMap::TimerVie_Timer() {
    showButtonReleased(imgVie, imgViepressed);
    TimerVie->stop();
}

void frmBaseMap::imgLoad_Click() {
    loadMapFileFromDialog();
}

void frmBaseMap::imgSave_Click() {
    saveMapFileFromDialog();
}
