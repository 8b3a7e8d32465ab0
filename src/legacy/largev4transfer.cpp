// The framed large map window's map transfers: row-by-row read requests of the fuel, ignition,
// PWM and wide-band log maps, the cell-by-cell writes of the fuel and ignition maps with their
// acknowledgement wait and store request, and the window's timers.
//
// This window is not one of the registered map editors: the ECU's answers to its reads go to
// those editors (and one-byte PWM rows into pwmMapOut), never into this window's maps. A write
// goes only when the whole working copy is known and every cell fits in two bytes.
#include "frmMaps_LargeV4.h"

#include "basic/datetext.h"
#include "basic/numbers.h"
#include "data/globals.h"
#include "legacy/largetransfer.h"
#include "legacy/mapmarks.h"
#include "link/cellwrites.h"
#include "link/compacket.h"
#include "link/host.h"
#include "link/protocol.h"
#include "link/sequence.h"
#include "platform/clock.h"
#include "platform/pacer.h"
#include "platform/prompts.h"

#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <optional>

namespace {

constexpr uint8_t rowRequestTail = 100;
constexpr uint8_t loadAxisKind = 10, rpmAxisKind = 11;
constexpr int axisPauseMs = 50;
constexpr int rowPauseMs = 25;
constexpr int cellPauseMs = 5;
constexpr int ackPollMs = 5;
constexpr int groupPauseMs = 200;
constexpr int storePauseMs = 100;

// The time of day, and the date and time, as the system writes them.
QString systemTimeNow() {
    return systemTimeText(currentDateTime().time());
}
QString systemDateTimeNow() {
    const QDateTime now = currentDateTime();
    return dateText(now.date()) + QLatin1Char(' ') + systemTimeText(now.time());
}

} // namespace

// What differs between the four reads.
struct frmMaps_LargeV4::FramedRead {
    enum class Axes { Requested, CaptionsOnly, None };
    uint8_t map = 0, kind = 2;
    QString startText;  // before the time
    QString axisPrefix; // before "0 %" and "1 %"
    QString rowPrefix;  // before the percentage
    QString doneText;   // before the date and time
    Axes axes = Axes::None;
    bool captionAfterAxisRequest = false;
    bool pumpAfterRowRequest = false;
};

// What differs between the two writes.
struct frmMaps_LargeV4::FramedWrite {
    bool fuel = true;
    uint8_t map = 0;
    const std::array<int32_t, 1024>* values = nullptr;
    QString startText, progressText;
};

void frmMaps_LargeV4::connectTransfers() {
    const std::pair<QPushButton*, void (frmMaps_LargeV4::*)()> buttons[] = {
        {btnReadFuel, &frmMaps_LargeV4::btnReadFuel_Click},
        {btnReadIgn, &frmMaps_LargeV4::btnReadIgn_Click},
        {btnReadPWM, &frmMaps_LargeV4::btnReadPWM_Click},
        {btnReadWBOLog, &frmMaps_LargeV4::btnReadWBOLog_Click},
        {btnWriteFuel, &frmMaps_LargeV4::btnWriteFuel_Click},
        {btnWriteIgn, &frmMaps_LargeV4::btnWriteIgn_Click},
    };
    for (const auto& [button, handler] : buttons) {
        registerSequenceStarter(button);
        connect(button, &QPushButton::clicked, this, [this, handler = handler] { (this->*handler)(); });
    }
    connect(TimerInitialGetData, &QTimer::timeout, this, [this] { TimerInitialGetData_Timer(); });
    connect(TimeOutTimer, &QTimer::timeout, this, [this] { TimeOutTimer_Timer(); });
}

namespace {

const QString noMapDataTail = QStringLiteral(" data: 100 % requested; the answers go to the map editors, "
                                             "this window receives no map data ");

} // namespace

void frmMaps_LargeV4::btnReadFuel_Click() {
    readFramedMap({0, 2, QStringLiteral("Receiving FUEL data from Device..."),
                   QStringLiteral("Downloading  FUEL data: "), QStringLiteral("Downloading  FUEL data: "),
                   QStringLiteral("FUEL") + noMapDataTail, FramedRead::Axes::Requested, false, true});
}

void frmMaps_LargeV4::btnReadIgn_Click() {
    readFramedMap({1, 2, QStringLiteral("Receiving IGN data from Device..."),
                   QStringLiteral("Downloading  IGN data: "), QStringLiteral("Downloading  IGN data: "),
                   QStringLiteral("IGN") + noMapDataTail, FramedRead::Axes::Requested, true, false});
}

void frmMaps_LargeV4::btnReadPWM_Click() {
    readFramedMap(
        {3, 1, QStringLiteral("Receiving PWM data from Device..."), QString(),
         QStringLiteral("Downloading  PWM data: "),
         QStringLiteral("PWM data: 100 % requested; the PWM table shows the answers at its next repaint "),
         FramedRead::Axes::None, false, false});
}

void frmMaps_LargeV4::btnReadWBOLog_Click() {
    readFramedMap({3, 2, QStringLiteral("Receiving WBO log data from Device..."),
                   QStringLiteral("Downloading WBO log data: "), QStringLiteral("Downloading WBO log data: "),
                   QStringLiteral("WBO log") + noMapDataTail, FramedRead::Axes::CaptionsOnly, false, false});
}

// The axes (fuel and ignition), then the 32 rows, each request followed by a pause in which
// the answers arrive. The live poll goes on meanwhile.
void frmMaps_LargeV4::readFramedMap(const FramedRead& read) {
    const SequenceRun run;
    if (refusedWhileBusy(this, run.started())) return;
    setWindowTitle(read.startText + systemTimeNow());
    const QPointer<QWidget> self(this);
    auto pumped = [&] { return pumpTransferOrSayWhy(self); };
    if (!hostPortOpen()) {
        setWindowTitle(notConnectedText);
        return;
    }
    for (int k = 0; k < 2 && read.axes != FramedRead::Axes::None; ++k) {
        const QString caption = read.axisPrefix + numberText(k) + QStringLiteral(" %");
        if (read.axes == FramedRead::Axes::CaptionsOnly) {
            setWindowTitle(caption);
            continue;
        }
        if (!read.captionAfterAxisRequest) setWindowTitle(caption);
        sendComPacket(reqMapRead, {read.map, k == 0 ? loadAxisKind : rpmAxisKind, 0, 0});
        if (read.captionAfterAxisRequest) setWindowTitle(caption);
        if (!pumped()) return;
        sleepMs(axisPauseMs);
        if (!pumped()) return;
    }
    for (int row = 0; row < largeV4Rows; ++row) {
        const int percent = int(std::floor(row / 31.0 * 100));
        setWindowTitle(read.rowPrefix + numberText(percent) + QStringLiteral("%"));
        sendComPacket(reqMapRead, {read.map, read.kind, uint8_t(row), rowRequestTail});
        if (read.pumpAfterRowRequest && !pumped()) return;
        sleepMs(rowPauseMs);
        if (!pumped()) return;
    }
    setWindowTitle(read.doneText + systemDateTimeNow());
}

void frmMaps_LargeV4::btnWriteFuel_Click() {
    writeFramedMap(
        {true, 0, &fuelMapOut, QStringLiteral("Sending  fuel data"), QStringLiteral("Sending INJ MAP: ")});
}

void frmMaps_LargeV4::btnWriteIgn_Click() {
    writeFramedMap({false, 1, &ignMapOut, QStringLiteral("Sending  Ignition data"),
                    QStringLiteral("Sending IGN MAP: ")});
}

// Every cell as its own reqMapCellWrite (two bytes, high first), then a pause for the
// acknowledgement and, once one came after the last cell and the ECU acknowledged every cell,
// the store request [1, 2]. Nothing goes unless the whole map is known and every cell fits in
// two bytes.
void frmMaps_LargeV4::writeFramedMap(const FramedWrite& write) {
    const SequenceRun run(SequenceRun::Kind::writes);
    if (refusedWhileBusy(this, run.started())) return;
    if (!hostPortOpen()) {
        setWindowTitle(notConnectedText);
        return;
    }
    const size_t known = mapKnownCells[write.map].count();
    if (known < mapKnownCells[write.map].size()) {
        Prompts::message(largeMapUnknownText.arg(known), MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    const int cells = largeV4Columns * largeV4Rows;
    for (int i = 0; i < cells; ++i)
        if (const QString refusal = cellRangeRefusal(i, (*write.values)[size_t(i)], 65535);
            !refusal.isEmpty()) {
            Prompts::message(refusal, MsgButtons::OK, MsgIcon::Exclamation);
            return;
        }

    const QPointer<QWidget> self(this);
    auto pumped = [&] { return pumpTransferOrSayWhy(self); };
    const PollPause pause;
    if (write.fuel)
        writeAckState = 0;
    else
        writeAckCount = 0;
    // The map's own cell writes, acknowledged or not whatever other windows send meanwhile.
    CellWriteBatch batch;
    setWindowTitle(write.startText);
    for (int i = 0; i < cells; ++i) {
        const int row = i / largeV4Columns, col = i % largeV4Columns;
        const int32_t v = (*write.values)[size_t(i)];
        setWindowTitle(write.progressText + numberText(i / 10.0) + QStringLiteral(" %"));
        // Only an acknowledgement that comes after the last cell tells that the ECU has the
        // whole map: the state is made pending just before that cell, so that its own answer,
        // which may arrive while the window still sends, is not overwritten.
        if (i == cells - 1) writeAckState = largeWritePending;
        batch.send({write.map, 2, uint8_t(row), uint8_t(col), uint8_t(v / 256), uint8_t(v % 256)});
        sleepMs(cellPauseMs);
        if (!pumped()) return;
    }

    setWindowTitle(QStringLiteral("Sending.. ") + numberText(writeAckState) + QStringLiteral("  0"));
    if (!pumped()) return;
    sleepMs(ackPollMs);
    if (!pumped()) return;
    sleepMs(groupPauseMs);
    if (!pumped()) return;

    const int polls = write.fuel ? 151 : 201;
    bool stored = false;
    std::optional<int32_t> confirmed; // once the last cell was acknowledged
    for (int d = 0; d < polls; ++d) {
        if (!pumped()) return;
        sleepMs(ackPollMs);
        if (write.fuel)
            setWindowTitle(QStringLiteral("Sending 2.. ") + numberText(writeAckState) + QStringLiteral("  ") +
                           numberText(d));
        if (writeAckState != largeWriteAcknowledged) continue;
        // The acknowledgement after the last cell is not enough: an ECU that missed some cells
        // (silent for a while, or busy restarting) has not got the map, and it is not stored.
        confirmed = batch.acknowledgedCount();
        if (*confirmed < cells) continue;
        if (LinkHost* host = linkHost()) host->setLivePollActive(false);
        if (write.fuel && !pumped()) return;
        sleepMs(storePauseMs);
        if (write.fuel && !pumped()) return;
        sendComPacket(reqApplyGroup, {1, 2});
        stored = true;
        break;
    }
    if (!stored && confirmed)
        setWindowTitle(unconfirmedCellsText(*confirmed, cells));
    else if (write.fuel)
        setWindowTitle(stored ? largeFuelStoredText : largeFuelFailedText);
    else
        setWindowTitle(stored ? largeIgnStoredText : largeIgnFailedText);
    sleepMs(write.fuel ? storePauseMs : 20);
}

void frmMaps_LargeV4::TimerInitialGetData_Timer() {
    TimerInitialGetData->stop();
    if (!hostPortOpen()) return;
    const QPointer<frmMaps_LargeV4> self(this);
    for (int i = 0; i < 4 && self; ++i)
        doEvents();
}

void frmMaps_LargeV4::TimeOutTimer_Timer() {
    countTimeOutSecond(timeOutCount);
}

int16_t frmMaps_LargeV4::LoadMisc(bool) {
    timeOutCount = 0;
    TimeOutTimer->stop();
    sleepMs(10);
    if (LinkHost* host = linkHost()) host->setLivePollActive(true);
    return 0;
}

bool frmMaps_LargeV4::readFuelSync() {
    return readFuelHalfSync(this, timeOutCount, TimeOutTimer, [this] { populateFuel(); });
}

bool frmMaps_LargeV4::readIgnSync(bool p) {
    return readIgnHalfSync(this, txtIgn, p, timeOutCount, TimeOutTimer);
}
