// The map editor's transfers with the ECU: reading its map, axes and load source, and writing
// its cells back followed by the group completion.
#include "frmBaseMap2.h"

#include "basic/datetext.h"
#include "basic/numbers.h"
#include "data/globals.h"
#include "frmMaps_V4.h"
#include "link/cellwrites.h"
#include "link/compacket.h"
#include "link/host.h"
#include "link/params.h"
#include "link/protocol.h"
#include "link/sequence.h"
#include "mapeditorparts.h"
#include "platform/errors.h"
#include "platform/flexgrid.h"
#include "platform/pacer.h"
#include "platform/prompts.h"

#include <QComboBox>
#include <QPointer>
#include <QScopeGuard>
#include <optional>

namespace {

constexpr int cellPauseMs = 4;
constexpr int ackWaitMs = 500;
constexpr int groupPauseMs = 100;
// The acknowledgement state a finished write leaves, as a received acknowledgement sets it.
constexpr int32_t writeAcknowledged = 11;
constexpr int32_t cellsSent = 32;
// Rounds of sending the cells edited after they went out before the send gives up on a map the
// user keeps changing.
constexpr int lastEditRound = 3;
const QString mapEditedWhileSentText =
    QStringLiteral("Map changed while it was sent, not stored: send it again");

// What the ECU confirmed of a write's cells. writes: the cell of each of the batch's cell writes,
// in the order they went. A cell sent again (edited after it went out) counts once, by its last
// write: confirmed when that write is, else sent and not confirmed, whatever an earlier write got.
struct CellsConfirmed {
    int confirmed = 0;
    int unconfirmed = 0;
};
CellsConfirmed cellsConfirmed(const std::vector<int>& writes, const CellWriteBatch& batch, int cells) {
    CellsConfirmed counted;
    std::vector<bool> seen(size_t(std::max(cells, 0)));
    for (size_t k = writes.size(); k-- > 0;) {
        const auto cell = size_t(writes[k]);
        if (seen[cell]) continue;
        seen[cell] = true;
        if (int(k) < batch.writes() && batch.acknowledged(int(k)))
            ++counted.confirmed;
        else
            ++counted.unconfirmed;
    }
    return counted;
}

} // namespace

void frmBaseMap2::setReadWhole(bool whole) {
    map_.readMarks.setWhole(whole);
    typingRefusalEnds(MapName());
    if (whole) mapWholeAgain(*this);
}

bool frmBaseMap2::endTransfer(const QPointer<frmBaseMap2>& editor, const QString& why) {
    if (!editor) return false; // the editor is gone: nothing to show
    editor->transferFault_ = why;
    showMapsCaption(why);
    return false;
}

bool frmBaseMap2::lineLost(const QPointer<frmBaseMap2>& editor) {
    if (!editor) return false;
    editor->transferFault_ = transferStoppedText();
    showMapsTransferStop();
    return false;
}

bool frmBaseMap2::readMapFromEcu() {
    return runMapTransfer(*this, SequenceRun::Kind::reads,
                          [this](const SequenceRun& run) { return readMapFromEcu(run); });
}

bool frmBaseMap2::sendMapToEcu() {
    return runMapTransfer(*this, SequenceRun::Kind::writes, [this](const SequenceRun& run) {
        if (readWhole()) return sendMapToEcu(run);
        endTransfer(QPointer<frmBaseMap2>(this), mapNotReadWholeText);
        sayMapNotSent(MapName());
        return false;
    });
}

int16_t frmBaseMap2::ReadAll() {
    readMapFromEcu();
    return 100;
}

int16_t frmBaseMap2::WriteAll() {
    runMapTransfer(*this, SequenceRun::Kind::writes, [this](const SequenceRun& run) {
        WriteAll(run);
        return true;
    });
    return 100;
}

int16_t frmBaseMap2::WriteAll(const SequenceRun& run) {
    transferFault_.clear();
    sentCells_ = 0;
    confirmedCells_ = 0;
    unconfirmedCells_ = 0;
    // Checked before the empty map: a map whose read brought nothing stops the run too.
    if (!readWhole())
        endTransfer(QPointer<frmBaseMap2>(this), mapNotReadWholeText);
    else if (map_.hasData())
        sendMapToEcu(run);
    else
        Prompts::message(QStringLiteral("Dataa ei löytynyt. Kartta:") + MapName(), MsgButtons::OK);
    return 100;
}

bool frmBaseMap2::readMapFromEcu(const SequenceRun&) {
    const QPointer<frmBaseMap2> self(this);
    typingRefusalEnds(MapName());
    // What is refused during the read is said as refused while it ran, however it ends.
    const auto readEnds = qScopeGuard([self] {
        if (self) typingRefusalTransferEnded(self->MapName());
    });
    showMapsCaption(QStringLiteral("Receiving FUEL data from Device...") + timeOfDayText());
    if (!hostPortOpen()) return endTransfer(self, notConnectedText);
    if (!requestMapRows(uint8_t(map_.mapNumber), uint8_t(map_.bytesPerCell), QPointer<QObject>(this),
                        map_.readMarks))
        return false;
    readParam(int16_t(loadSourceOffset()), ComboYSourceItem[0], parByte, 0, 0);
    if (!awaitMapBlocks(QPointer<QObject>(this), map_.readMarks, ComboYSourceItem[0])) return false;
    if (transferStopped()) return lineLost(self);
    if (!readWhole()) return endTransfer(self, mapReadInPartText(blocksArrived()));
    if (!loadSourceArrived()) return endTransfer(self, mapReadWithoutLoadSourceText());
    showMapsCaption(QStringLiteral("Downloading data: 100 % DONE") + nowText());
    return true;
}

bool frmBaseMap2::sendMapToEcu(const SequenceRun&) {
    const QPointer<frmBaseMap2> self(this);
    typingRefusalEnds(MapName());
    transferFault_.clear();
    sentCells_ = 0;
    confirmedCells_ = 0;
    unconfirmedCells_ = 0;
    if (!hostPortOpen()) return endTransfer(self, notConnectedText);
    if (!readWhole()) return endTransfer(self, mapNotReadWholeText);
    map_.readMarks.startSend();
    const auto sendEnds = qScopeGuard([self] {
        if (self) self->map_.readMarks.endSend();
    });
    const int cells = int(map_.m_MAPLOADCount) * int(map_.m_MAPRPMCount);
    const auto number = uint8_t(map_.mapNumber);
    const auto width = uint8_t(map_.bytesPerCell);
    const auto unsentCellText = [this](const std::exception& e, UnsentCells unsent, int i) {
        return mapCellNotSentText(e, unsent, MapName(), fg->TextMatrix(i / 32 + 1, 0),
                                  fg->TextMatrix(0, i % 32 + 1));
    };
    // Every cell is checked before the first goes out: a map the ECU would take only in part is
    // not sent at all.
    for (int i = 0; i < cells; ++i) {
        try {
            map_.cellWriteRaw(i);
        } catch (const std::exception& e) {
            return endTransfer(self, unsentCellText(e, UnsentCells::theMap, i));
        }
    }

    writeAckState = 0;
    const PollPause pause;
    // The map's own cell writes, acknowledged or not whatever others send meanwhile.
    CellWriteBatch batch;
    showMapsCaption(QStringLiteral("Sending  data"));
    // The grid shows what went out, however the write ends.
    const auto showSent = qScopeGuard([self] {
        if (self) self->fg->refresh();
    });
    // What went out for each cell, and the cell of each cell write this send made.
    std::vector<std::optional<int32_t>> sent(size_t(std::max(cells, 0)));
    std::vector<int> writes;
    writes.reserve(sent.size());
    const auto confirmedNow = [&] { return cellsConfirmed(writes, batch, cells); };
    // However the write ends: what the ECU acknowledged by then of the cells it sent.
    const auto countConfirmed = qScopeGuard([self, &confirmedNow] {
        if (!self) return;
        const CellsConfirmed counted = confirmedNow();
        self->confirmedCells_ = counted.confirmed;
        self->unconfirmedCells_ = counted.unconfirmed;
    });
    // Events run between the cells, so the user may edit the map while it goes out. Each cell is
    // converted as it goes, so an edit of a cell not yet sent goes out as edited; a cell edited
    // after it went out goes again in a further round. The map is stored only when every cell
    // the grid shows is what the ECU last got for it.
    for (int round = 0;; ++round) {
        for (int i = 0; i < cells; ++i) {
            int32_t raw = 0;
            try {
                raw = map_.cellWriteRaw(i);
            } catch (const std::exception& e) {
                return endTransfer(self, unsentCellText(e, UnsentCells::theRest, i));
            }
            if (sent[size_t(i)] == raw) continue;
            // The cell holds what the ECU now holds: the whole number sent and its scaled value,
            // not the digits typed.
            skipOnError([&] { map_.storeRaw(i, raw); });
            if (!sent[size_t(i)]) ++sentCells_;
            sent[size_t(i)] = raw;
            writes.push_back(i);
            std::vector<uint8_t> packet{number, width, uint8_t(i / 32), uint8_t(i % 32)};
            for (uint8_t byte : cellValueBytes(raw, width))
                packet.push_back(byte);
            showMapsCaption(QStringLiteral("Sending MAP: ") + numberText(i / 10.0) + QStringLiteral(" %"));
            batch.send(packet);
            sleepMs(cellPauseMs);
            if (!pumpTransfer(self)) return lineLost(self);
        }
        writeAckState = cellsSent;
        if (!pumpTransfer(self)) return lineLost(self);
        sleepMs(ackWaitMs);
        if (!pumpTransfer(self)) return lineLost(self);
        // The cells are not waited for one by one, but an ECU that did not acknowledge every
        // cell write of the map (silent, or busy restarting) has not got the map: it is not
        // stored. A realtime edit sent meanwhile is no cell of the send's, answered or not yet.
        if (batch.acknowledgedCount() < batch.writes())
            return endTransfer(self, unconfirmedCellsText(confirmedNow().confirmed, sentCells_));
        writeAckState = writeAcknowledged;
        showMapsCaption(QStringLiteral("Sending .. ") + numberText(writeAckState) + QStringLiteral("  0"));
        sleepMs(groupPauseMs);
        if (!pumpTransfer(self)) return lineLost(self);
        // No event runs from here to the group completion.
        if (holdsAsSent(sent)) break;
        if (round == lastEditRound) return endTransfer(self, mapEditedWhileSentText);
    }
    sendComPacket(reqApplyGroup, {1, width});
    showMapsCaption(QStringLiteral("kartta lähetetty ja talletettu autoon"));
    sleepMs(groupPauseMs);
    return true;
}

bool frmBaseMap2::holdsAsSent(const std::vector<std::optional<int32_t>>& sent) {
    for (size_t i = 0; i < sent.size(); ++i) {
        try {
            const int32_t raw = map_.cellWriteRaw(int(i));
            if (sent[i] != raw) return false;
            // Digits that round to what went out show as what the ECU holds.
            map_.storeRaw(int(i), raw);
        } catch (const std::exception&) {
            return false; // the next round names the cell
        }
    }
    return true;
}
