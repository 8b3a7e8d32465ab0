// The older large map window's map transfers in the single-byte protocol: the reads of the
// maps and the misc block, the two-half writes of the fuel and ignition maps with their
// acknowledgement waits and store commands, the initial-data and time-out timers, and the
// synchronous readers both large windows keep.
//
// Every byte is its own write on the main window's port. The writes pause the live poll for
// their whole run and give it back as it was; no transfer starts while another runs, while the
// ECU speaks the framed protocol, or before the whole map has been checked.
#include "frmMaps_Large.h"

#include "basic/datetext.h"
#include "basic/numbers.h"
#include "data/globals.h"
#include "legacy/largetransfer.h"
#include "link/host.h"
#include "link/sequence.h"
#include "platform/clock.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "platform/serialport.h"
#include "platform/textboxgrid.h"

#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <limits>

namespace {

constexpr int halfCells = 160;
constexpr int firstAckPolls = 151;
constexpr int ackPollMs = 5;
constexpr int halvesPauseMs = 200;
constexpr int storePauseMs = 100;
constexpr int timeOutLimit = 30000;
constexpr int syncReadTimeOutSeconds = 5;
const QColor blueText(0, 0, 255);

QString timeNow() {
    return systemTimeText(currentDateTime().time());
}

// "Sending.. 1  17": the acknowledgement state and the pass.
QString ackCaption(const char* head, int32_t counter, int pass) {
    return QString::fromLatin1(head) + numberText(counter) + QStringLiteral("  ") + numberText(pass);
}

void switchPollOff() {
    if (LinkHost* host = linkHost()) host->setLivePollActive(false);
}

} // namespace

QString cellRangeRefusal(int index, int32_t value, int32_t highest) {
    if (value < 0) return largeNegativeCellText.arg(index).arg(value);
    if (value > highest)
        return (highest == 255 ? largeCellAboveByteText : largeCellAboveWordText).arg(index).arg(value);
    return {};
}

bool refusedWhileBusy(QWidget* window, bool runStarted) {
    if (runStarted) return false;
    window->setWindowTitle(sequenceBusyText);
    return true;
}

void countTimeOutSecond(int16_t& count) {
    if (count < timeOutLimit) ++count;
}

// ---- The window's side -------------------------------------------------------------------------

// What differs between the fuel and the ignition write.
struct frmMaps_Large::OlderMapWrite {
    bool fuel = true;
    std::array<int32_t, 1024>* values = nullptr;
    TextBoxGrid* grid = nullptr;
    int32_t* counter = nullptr; // the acknowledgements this map's halves add to
    uint8_t firstOpen = 0, secondOpen = 0, store = 0;
    QString startCaption;
};

void frmMaps_Large::connectTransfers() {
    const std::pair<QPushButton*, void (frmMaps_Large::*)()> buttons[] = {
        {btnReadFuel, &frmMaps_Large::btnReadFuel_Click},   {btnReadIgn, &frmMaps_Large::btnReadIgn_Click},
        {btnReadMisc, &frmMaps_Large::btnReadMisc_Click},   {btnReadPWM, &frmMaps_Large::btnReadPWM_Click},
        {btnWriteFuel, &frmMaps_Large::btnWriteFuel_Click}, {btnWriteIgn, &frmMaps_Large::btnWriteIgn_Click},
    };
    for (const auto& [button, handler] : buttons) {
        registerSequenceStarter(button);
        connect(button, &QPushButton::clicked, this, [this, handler = handler] { (this->*handler)(); });
    }
    connect(TimerInitialGetData, &QTimer::timeout, this, [this] { TimerInitialGetData_Timer(); });
    connect(TimeOutTimer, &QTimer::timeout, this, [this] { TimeOutTimer_Timer(); });
}

// No transfer while another runs; the older protocol is only spoken to an ECU that does not use
// the framed one.
bool frmMaps_Large::olderLineRefused(bool runStarted) {
    if (refusedWhileBusy(this, runStarted)) return true;
    if (newCommunication != 1) return false;
    Prompts::message(largeOlderProtocolOffText, MsgButtons::OK, MsgIcon::Exclamation);
    return true;
}

// A one-byte read request; the answer reaches DoCommand, nothing waits for it.
void frmMaps_Large::readRequest(uint8_t letter) {
    const SequenceRun run;
    if (olderLineRefused(run.started())) return;
    setWindowTitle(QStringLiteral("Receiving data from Device...") + timeNow());
    if (hostPortOpen()) hostPort()->writeByte(letter);
}

void frmMaps_Large::btnReadFuel_Click() {
    readRequest('f');
}
void frmMaps_Large::btnReadIgn_Click() {
    readRequest('a');
}
void frmMaps_Large::btnReadMisc_Click() {
    readRequest('m');
}

void frmMaps_Large::btnReadPWM_Click() {
    const SequenceRun run;
    if (olderLineRefused(run.started())) return;
    setWindowTitle(QStringLiteral("Receiving data from Device...") + timeNow());
    if (!hostPortOpen()) {
        setWindowTitle(notConnectedText);
        return;
    }
    const QPointer<frmMaps_Large> self(this);
    {
        const PollPause pause;
        sleepMs(halvesPauseMs);
        for (uint8_t b : {uint8_t('p'), uint8_t(0x00), uint8_t(0x8F)})
            hostPort()->writeByte(b);
        doEvents();
    }
    if (self) setWindowTitle(QStringLiteral("PWM table Received ") + timeNow());
}

void frmMaps_Large::TimerInitialGetData_Timer() {
    TimerInitialGetData->stop();
    if (!hostPortOpen() || newCommunication == 1) return;
    const QPointer<frmMaps_Large> self(this);
    for (void (frmMaps_Large::*read)() :
         {&frmMaps_Large::btnReadMisc_Click, &frmMaps_Large::btnReadFuel_Click,
          &frmMaps_Large::btnReadIgn_Click, &frmMaps_Large::btnReadPWM_Click}) {
        if (!self) return;
        (this->*read)();
        doEvents();
    }
}

void frmMaps_Large::TimeOutTimer_Timer() {
    countTimeOutSecond(timeOutCount);
}

void frmMaps_Large::btnWriteFuel_Click() {
    writeOlderMap(
        {true, &fuelMapOut, txtFuel, &writeAckState, 'F', 0xF6, 'c', QStringLiteral("Sending  fuel data")});
}

void frmMaps_Large::btnWriteIgn_Click() {
    writeOlderMap({false, &ignMapOut, txtIgn, &writeAckCount, 'A', 0xF8, 'b',
                   QStringLiteral("Sending  Ignition data")});
}

// One map in two halves of 160 bytes, each between its opening letter and that letter's
// complement, the acknowledgement of the first awaited before the second goes, and the store
// command once both are acknowledged. Checked as a whole before the first byte: a cell below 0
// has no byte, and an ignition cell above 255 would reach the ECU as another advance than the
// window shows, so nothing goes at all (a fuel cell above 255 goes as 255, marked blue).
void frmMaps_Large::writeOlderMap(const OlderMapWrite& map) {
    const SequenceRun run(SequenceRun::Kind::writes);
    if (olderLineRefused(run.started())) return;
    if (!hostPortOpen()) {
        setWindowTitle(notConnectedText);
        return;
    }
    const int32_t highest = map.fuel ? std::numeric_limits<int32_t>::max() : 255;
    for (int i = 0; i < 2 * halfCells; ++i)
        if (const QString refusal = cellRangeRefusal(i, (*map.values)[size_t(i)], highest);
            !refusal.isEmpty()) {
            // In the caption too, as the realtime send says it: it stays once the box is gone.
            setWindowTitle(refusal);
            Prompts::message(refusal, MsgButtons::OK, MsgIcon::Exclamation);
            return;
        }

    const QPointer<frmMaps_Large> self(this);
    const PollPause pause;
    *map.counter = 0;
    setWindowTitle(map.startCaption);
    if (!writeOlderHalf(map, 0, false)) return;
    waitFirstAcknowledgement(*map.counter);
    doEvents();
    sleepMs(halvesPauseMs);
    doEvents();
    if (!self) return;
    if (!writeOlderHalf(map, halfCells, true)) return;

    // The store goes only once both halves are acknowledged.
    const int polls = map.fuel ? firstAckPolls : 201;
    bool stored = false;
    for (int k = 0; k < polls && self; ++k) {
        doEvents();
        if (!self || transferStopped()) break; // no acknowledgement comes over a line that is gone
        sleepMs(ackPollMs);
        if (!self) return;
        if (map.fuel) setWindowTitle(ackCaption("Sending 2.. ", *map.counter, k));
        if (*map.counter != largeWriteAcknowledged) continue;
        switchPollOff();
        if (map.fuel) doEvents();
        sleepMs(storePauseMs);
        if (map.fuel) doEvents();
        if (!self || transferStopped()) break;
        hostPort()->writeByte(map.store);
        stored = true;
        break;
    }
    if (!self) return;
    if (transferStopped() && !stored)
        setWindowTitle(transferStoppedText());
    else if (map.fuel)
        setWindowTitle(stored ? largeFuelStoredText : largeFuelFailedText);
    else
        setWindowTitle(stored ? largeIgnStoredText : largeIgnFailedText);
    sleepMs(storePauseMs);
}

// A half's opening letter, its 160 cell bytes and the closing complement. Each cell byte waits
// until the port has handed the earlier bytes on; a fuel value above 255 goes as 255 and turns
// its box's text blue. False when the window or the line went away meanwhile.
bool frmMaps_Large::writeOlderHalf(const OlderMapWrite& map, int first, bool second) {
    const QPointer<QWidget> self(this);
    if (transferStopped()) {
        setWindowTitle(transferStoppedText());
        return false;
    }
    const uint8_t open = second ? map.secondOpen : map.firstOpen;
    hostPort()->writeByte(open);
    for (int i = first; i < first + halfCells; ++i) {
        do {
            if (!pumpTransferOrSayWhy(self)) return false;
        } while (hostPort()->bytesToWrite() > 0);
        int32_t value = (*map.values)[size_t(i)];
        if (value > 255) {
            value = 255;
            map.grid->setForeColor(i, blueText);
        }
        // The fuel map's first half lets events run before each byte, the other halves sleep.
        if (map.fuel && !second) {
            if (!pumpTransferOrSayWhy(self)) return false;
        } else {
            sleepMs(1);
        }
        hostPort()->writeByte(uint8_t(value));
        if (map.fuel && second && !pumpTransferOrSayWhy(self)) return false;
    }
    hostPort()->writeByte(uint8_t(255 - open));
    return true;
}

void frmMaps_Large::waitFirstAcknowledgement(const int32_t& counter) {
    const QPointer<frmMaps_Large> self(this);
    for (int j = 0; j < firstAckPolls && self; ++j) {
        setWindowTitle(ackCaption("Sending.. ", counter, j));
        doEvents();
        if (transferStopped()) break;
        sleepMs(ackPollMs);
        if (counter > 0) break;
    }
}

// ---- Synchronous readers -------------------------------------------------------------------

namespace {

struct SyncHalfRead {
    uint8_t letter = 'f';
    std::array<int32_t, 1024>* target = nullptr;
    QString startCaption, okCaption, failCaption;
    bool sleepBeforeTimer = false; // the ignition read sleeps before starting the time-out timer
    std::function<void()> onSuccess;
};

void endSyncRead(int16_t& timeOutCount, QTimer* timeOutTimer) {
    timeOutTimer->stop();
    timeOutCount = 0;
    sleepMs(storePauseMs);
}

bool readHalfSync(QWidget* window, const SyncHalfRead& read, int16_t& timeOutCount, QTimer* timeOutTimer) {
    const QPointer<QWidget> self(window);
    const PollPause pause;
    timeOutCount = 0;
    window->setWindowTitle(read.startCaption);
    if (read.sleepBeforeTimer) sleepMs(storePauseMs);
    timeOutTimer->start();
    if (!read.sleepBeforeTimer) sleepMs(storePauseMs);
    SerialPort* port = hostPort();
    if (!port || !port->portOpen()) return false;
    while (port->inBufferCount() > 0)
        port->readByte();
    port->writeByte(read.letter);
    bool result = false;
    int state = 0, received = 0;
    for (;;) {
        doEvents();
        if (!self || !port->portOpen()) return false;
        if (port->inBufferCount() > 0) {
            const uint8_t b = port->readByte();
            ++received;
            window->setWindowTitle(numberText(b) + QStringLiteral(" ") + numberText(received));
            if (state == 0 && b == read.letter) {
                state = 1;
            } else if (state == halfCells + 1 && b == 255 - read.letter) {
                read.onSuccess();
                window->setWindowTitle(read.okCaption);
                result = true;
                break;
            } else if (state >= 1 && state <= halfCells) {
                (*read.target)[size_t(state - 1)] = b;
                ++state;
            } else {
                window->setWindowTitle(read.failCaption);
                break;
            }
        }
        if (timeOutCount > syncReadTimeOutSeconds) break;
    }
    endSyncRead(timeOutCount, timeOutTimer);
    return result;
}

} // namespace

bool readFuelHalfSync(QWidget* window, int16_t& timeOutCount, QTimer* timeOutTimer,
                      const std::function<void()>& repaint) {
    return readHalfSync(window,
                        {'f', &fuelMapIn, QStringLiteral("Receiving Fuel map!"),
                         QStringLiteral("Fuel Kartan haku onnistui!"),
                         QStringLiteral("Fuel Kartan haku epäonnistui!"), false, repaint},
                        timeOutCount, timeOutTimer);
}

bool readIgnHalfSync(QWidget* window, TextBoxGrid* grid, bool skip, int16_t& timeOutCount,
                     QTimer* timeOutTimer) {
    if (skip) {
        endSyncRead(timeOutCount, timeOutTimer);
        if (LinkHost* host = linkHost()) host->setLivePollActive(true);
        return false;
    }
    auto showRaw = [grid] {
        for (int i = 0; i < halfCells; ++i) {
            grid->setForeColor(i, QColor(255, 0, 0));
            grid->setText(i, numberText(ignMapIn[size_t(i)]));
        }
    };
    return readHalfSync(window,
                        {'a', &ignMapIn, QStringLiteral("Getting data from Zorvalite!"),
                         QStringLiteral("Kartan haku onnistui!"), QStringLiteral("Kartan haku epäonnistui!"),
                         true, showRaw},
                        timeOutCount, timeOutTimer);
}

bool frmMaps_Large::readFuelSync() {
    return readFuelHalfSync(this, timeOutCount, TimeOutTimer, [this] { populateFuel(); });
}

bool frmMaps_Large::readIgnSync(bool skip) {
    return readIgnHalfSync(this, txtIgn, skip, timeOutCount, TimeOutTimer);
}
