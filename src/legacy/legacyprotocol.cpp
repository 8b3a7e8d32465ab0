/*
 * Handles the answers of the older ECU protocol and sends a few requests of its own. DoCommand
 * picks a handler by command byte; the handler copies the data into the shared images and maps,
 * then updates the windows that show them. Handlers index the data without checking its length,
 * because a missing byte, window or port raises an error that DoCommand traps. Timers ask for the
 * version until it arrives, end the alarm flash and feed made-up answers through DoCommand when
 * offline. The EEPROM backup requests bytes and relies on the arrival times that the answer
 * handlers record.
 */
#include "legacyprotocol.h"

#include "basic/datetext.h"
#include "basic/numbers.h"
#include "data/datalog.h"
#include "data/globals.h"
#include "data/tablefiles.h"
#include "legacy/frmMaps_Large.h"
#include "legacy/frmMisc.h"
#include "legacy/legacymain.h"
#include "legacy/mapmarks.h"
#include "link/host.h"
#include "link/messagewindows.h"
#include "link/rawee.h"
#include "link/sequence.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/pacer.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "platform/serialport.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {
constexpr int legacyImageLast = 3000;

// A short answer raises an error here instead of reading past the data; DoCommand catches it, and
// whatever was stored before the missing byte remains.
uint8_t dataByte(std::span<const uint8_t> data, size_t i) {
    if (i >= data.size()) throw subscriptOutOfRange();
    return data[i];
}

// The time of day as captions and the read times show it.
QString timeNow() {
    return systemTimeText(currentDateTime().time());
}

// One answered EEPROM byte of the older image, with the time it arrived.
void storeLegacyByte(int32_t address, uint8_t value) {
    // Checked before the first write, so value, time text and time stamp of a cell change
    // together. The text is for display; legacyEepromBackup judges freshness by the stamp.
    checkSubscript(address, legacyImageLast);
    legacyEEImage[size_t(address)] = value;
    legacyEEReadTimes[size_t(address)] = timeNow();
    legacyEEReadStamps[size_t(address)] = currentDateTime().toMSecsSinceEpoch();
}

// Software types whose maps come in two halves of 160 cells.
bool largeMapType() {
    return swType == 14 || swType == 15 || swType == 213;
}

// Calls a member of the large map window; a missing window is the error the handlers trap.
void callLargeMaps(void (frmMaps_Large::*member)()) {
    if (!fMapsLarge) throw subscriptOutOfRange();
    (fMapsLarge.data()->*member)();
}

// The time is appended directly, so the text passed in must end with a space.
void setLargeMapsCaption(const QString& text) {
    if (!fMapsLarge) throw subscriptOutOfRange();
    fMapsLarge->setWindowTitle(text + timeNow());
}

void writePortByte(uint8_t b) {
    // A missing port is an error rather than a silent skip, so the rest of the calling handler
    // does not run.
    SerialPort* port = hostPort();
    if (!port) throw subscriptOutOfRange();
    port->writeByte(b);
}

// The status-line caption of the main window, as LinkHost holds it.
QString hostCaption() {
    return linkHost() ? linkHost()->statusCaption() : QString();
}

void setLabel(QLabel* label, const QString& text) {
    if (!label) throw subscriptOutOfRange();
    label->setText(text);
}
} // namespace

LegacyProtocol::LegacyProtocol(LegacyMainWindow& main, QObject* parent) : QObject(parent), main_(main) {
    // Builds each timer as a child of this object, which therefore deletes it. None is started
    // here, and TimerAlarm gets its interval only when flashAlarm runs.
    const auto timer = [this](const char* name, int ms, void (LegacyProtocol::*tick)()) {
        auto* t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        if (ms > 0) t->setInterval(ms);
        connect(t, &QTimer::timeout, this, [this, tick] { (this->*tick)(); });
        return t;
    };
    TimerAlarm = timer("TimerAlarm", 0, &LegacyProtocol::TimerAlarm_Timer);
    TimerGetSettings = timer("TimerGetSettings", 1000, &LegacyProtocol::TimerGetSettings_Timer);
    Timerofflinefeat = timer("Timerofflinefeat", 2000, &LegacyProtocol::Timerofflinefeat_Timer);
    TimerOffline = timer("TimerOffline", 500, &LegacyProtocol::TimerOffline_Timer);
}

// Unknown commands are ignored. No error leaves this function, but work done before a failure is
// not undone, so the order of steps inside a handler decides what a short answer changes.
void LegacyProtocol::DoCommand(uint8_t command, std::span<const uint8_t> data) {
    try {
        switch (command) {
        case 0xAA:
            deviceStarted(data);
            break;
        case '!':
            flashAlarm();
            break;
        case 'R':
            updateData_palottele(data);
            break;
        case 'T':
            eepromByte(data);
            break;
        case 'U':
            eepromWord(data);
            break;
        case 'Q':
            ignDebugValues(data);
            break;
        case 'a':
        case 0xF7:
        case 'f':
        case 0xF5:
            mapHalf(command, data);
            break;
        case 'A':
        case 0xF8:
        case 'F':
        case 0xF6:
            mapWriteAck(command, data);
            break;
        case 0x99:
            break;
        case 'm':
            // Data bytes 0 to 8 go to elements 1 to 9; element 0 is left alone.
            for (size_t k = 0; k <= 8; ++k)
                miscBytes[k + 1] = dataByte(data, k);
            break;
        case 'e':
            frmMisc::load().LoadMisc2(data);
            break;
        case 'l':
            frmMisc::load().loadLambdaTables(data);
            break;
        case 'y':
            versionAndSettings(data);
            break;
        case 'S':
            ignDebugSamples(data);
            break;
        case 'p':
            pwmCell(data);
            break;
        default:
            break;
        }
    } catch (const std::exception&) {
        // The answer's handling ends where it failed.
    }
}

void LegacyProtocol::deviceStarted(std::span<const uint8_t> data) {
    // Two bytes are required, though only the first is examined.
    if (data.size() < 2) return;
    if (data[0] != '{') return;
    newCommunication = 1;
    setHostCaption(legacyDeviceStartedText + timeNow());
}

void LegacyProtocol::flashAlarm() {
    QWidget* w = main_.legacyWindow();
    if (!w) return;
    QPalette colours = w->palette();
    colours.setColor(QPalette::Window, QColor(255, 0, 0));
    w->setAutoFillBackground(true);
    w->setPalette(colours);
    TimerAlarm->setInterval(100);
    // Starting a running timer restarts it, so with repeated alarms the window stays red until 100
    // ms after the last one.
    TimerAlarm->start();
}

void LegacyProtocol::TimerAlarm_Timer() {
    if (QWidget* w = main_.legacyWindow()) {
        QPalette colours = w->palette();
        colours.setColor(QPalette::Window, colours.color(QPalette::Button));
        w->setPalette(colours);
    }
    // The timer repeats by default, so it is stopped after one tick, even when there was no window
    // to restore.
    TimerAlarm->stop();
}

void LegacyProtocol::eepromByte(std::span<const uint8_t> data) {
    // The value comes first, then the address low byte first: 10 and 2 make 10 + 256 * 2 = 522. An
    // answer without an address counts as address 0.
    const int32_t address = data.size() >= 3 ? data[1] + 256 * data[2] : 0;
    const uint8_t value = dataByte(data, 0);
    // Goes first because its range check also guards the eeImage index below.
    storeLegacyByte(address, value);
    eeImage[size_t(address)].value = Value(int32_t(value));
    frmMisc& misc = frmMisc::load();
    misc.UpdateReadEE(value, address, false);
    misc.TextArvo->setText(numberText(int32_t(value)));
}

// Value and address both come low byte first: 16 and 39 make 16 + 256 * 39 = 10000. The older
// image stores the two bytes separately, while eeImage holds the whole word at the lower address.
void LegacyProtocol::eepromWord(std::span<const uint8_t> data) {
    const int32_t value = dataByte(data, 0) + 256 * dataByte(data, 1);
    const int32_t address = dataByte(data, 2) + 256 * dataByte(data, 3);
    storeLegacyByte(address, data[0]);
    // At address 3000 the second byte falls outside the image: the first is already stored, but
    // eeImage and the windows are not updated.
    storeLegacyByte(address + 1, data[1]);
    eeImage[size_t(address)].value = Value(value);
    frmMisc& misc = frmMisc::load();
    misc.UpdateReadEE(value, address, true);
    // The large map window is told only if it exists, whereas frmMisc is loaded on demand.
    if (fMapsLarge) fMapsLarge->UpdateReadEE(value, address, true);
    misc.TextArvo->setText(numberText(value));
}

void LegacyProtocol::ignDebugValues(std::span<const uint8_t> data) {
    const auto& show = messageWindows().ignDebugLabel;
    if (!show) return;
    for (size_t i = 0; i <= 15; ++i)
        show(int(i), numberText(int32_t(dataByte(data, i))));
}

// Stores one half of a map, 160 cells. The received values go into both the In and the Out array,
// replacing whatever the Out array held for these cells. An answer that breaks off keeps the cells
// copied so far but neither refills the grid nor requests a second half.
void LegacyProtocol::mapHalf(uint8_t command, std::span<const uint8_t> data) {
    const bool ignition = command == 'a' || command == 0xF7;
    const bool secondHalf = command == 0xF7 || command == 0xF5;
    auto& in = ignition ? ignMapIn : fuelMapIn;
    auto& out = ignition ? ignMapOut : fuelMapOut;
    auto& known = ignition ? ignMapKnown : fuelMapKnown;
    const size_t first = secondHalf ? 160 : 0;
    // These cells are the framed window's too: a map it knew whole holds an older half now
    // (also when a short answer ends the copy part-way).
    forgetMapCells(ignition ? ignitionMapNumber : fuelMapNumber, int(first), 160);
    for (size_t k = 0; k < 160; ++k) {
        const uint8_t value = dataByte(data, k);
        in[first + k] = value;
        out[first + k] = value;
        known[first + k] = true;
    }
    callLargeMaps(ignition ? &frmMaps_Large::populateIGN : &frmMaps_Large::populateFuel);
    switch (command) {
    case 'a':
        setLargeMapsCaption(QStringLiteral("Received Ignition map "));
        // The first half of a large map asks for the second with a single byte. That answer comes
        // back through DoCommand as 0xF7, which asks for nothing more, so the chain ends. Fuel
        // does the same with 0xF5.
        if (largeMapType()) writePortByte(0xF7);
        break;
    case 0xF7:
        setLargeMapsCaption(QStringLiteral("Received Ignition map "));
        break;
    case 'f':
        if (largeMapType()) writePortByte(0xF5);
        setLargeMapsCaption(QStringLiteral("Received 50% Fuel map "));
        break;
    default:
        setLargeMapsCaption(QStringLiteral("Received 100% Fuel map "));
        break;
    }
}

void LegacyProtocol::mapWriteAck(uint8_t command, std::span<const uint8_t> data) {
    // A zero first byte means the write failed: the user is told and the counters stay as they
    // are.
    if (dataByte(data, 0) == 0) {
        Prompts::message(legacySendFailedText, MsgButtons::OK, MsgIcon::Exclamation, legacySendFailedTitle);
        return;
    }
    switch (command) {
    case 'A':
        setLargeMapsCaption(QStringLiteral("Sent 50% of Ign map "));
        // First halves add 1 and second halves add 10, so a counter that started at 0 reads 11
        // once both halves are acknowledged. Ignition uses writeAckCount and fuel writeAckState.
        writeAckCount += 1;
        break;
    case 0xF8:
        setLargeMapsCaption(QStringLiteral("Sent 100% of Ign map "));
        writeAckCount += 10;
        break;
    case 'F':
        writeAckState += 1;
        setLargeMapsCaption(QStringLiteral("Sent 50% of Inj map "));
        break;
    default:
        setLargeMapsCaption(QStringLiteral("Sent 100% of Inj map "));
        writeAckState += 10;
        break;
    }
}

// Needs four bytes and takes the software type from a fifth. The offline answer 1, 1, 13, 58, 11
// gives features 257, version (13 * 256 + 58) / 1000 = 3.386 and type 11.
void LegacyProtocol::versionAndSettings(std::span<const uint8_t> data) {
    ecuFeatures = dataByte(data, 0) * 256 + dataByte(data, 1);
    ecuVersion = float((dataByte(data, 2) * 256 + dataByte(data, 3)) / 1000.0);
    // Element 39999 lies far above address 3000, the highest that a byte or word answer can store,
    // so no such answer overwrites the version.
    eeImage[39999].value = Value(ecuVersion);
    eeImage[39999].descriptor = QStringLiteral("HWRev");
    if (const auto& show = messageWindows().showVersions)
        show(QStringLiteral("hwVer: ") + numberText(ecuVersion));
    initTickConstants(ecuVersion);
    setLabel(main_.featuresLabel(), numberText(ecuFeatures));
    // Ends the repeated version request. It comes before the length check, so an answer without a
    // software type ends it too.
    TimerGetSettings->stop();
    if (data.size() < 5) return;
    swType = data[4];
    // The old caption is padded with six spaces and cut to 30 characters before the type name is
    // added, so repeated answers cannot make it grow without limit.
    setHostCaption((hostCaption() + QString(6, QChar(' '))).left(30) + swTypeNames[size_t(swType)]);
    sleepMs(30);
    setEEOffsets(swType);
}

void LegacyProtocol::ignDebugSamples(std::span<const uint8_t> data) {
    const auto word = [&](size_t i) {
        return int32_t(dataByte(data, i)) + 256 * int32_t(dataByte(data, i + 1));
    };
    // All four words, low byte first, are read before anything is shown, so an answer under eight
    // bytes changes no label, trend or log row.
    const int32_t ignDeb = word(0), rpmTicks = word(2), sparkDeb = word(4), ennakkoTicks = word(6);
    const auto label = [this](const char* name) {
        QLabel* l = main_.ignDebugLabel(QString::fromLatin1(name));
        if (!l) throw subscriptOutOfRange();
        return l;
    };
    label("lblIgnDeb")->setText(numberText(ignDeb));
    main_.pushTrendSample(Value(ignDeb / 10.0), 0, 1);
    label("lblSparkDeb")->setText(numberText(sparkDeb));
    main_.pushTrendSample(Value(sparkDeb / 10.0), 1, 1);
    label("lblRPMticks")->setText(numberText(rpmTicks));
    main_.pushTrendSample(Value(rpmTicks / 10.0), 0, 2);
    label("lblEnnakkoTicks")->setText(numberText(ennakkoTicks));
    main_.pushTrendSample(Value(ennakkoTicks / 10.0), 1, 2);
    main_.redrawTrends(true);

    // A debug value that is neither test pattern counts as an error.
    const auto countError = [&](const char* value, const char* count) {
        // The two accepted values are 0x5555 and 0xAAAA. The error count is kept only in its
        // label's text, so changing that text changes the count.
        const double shown = parseLocaleNumber(label(value)->text());
        if (shown != 21845 && shown != 43690)
            label(count)->setText(numberText(parseLocaleNumber(label(count)->text()) + 1));
    };
    countError("lblIgnDeb", "lblIgnErr");
    countError("lblSparkDeb", "lblSparkErr");

    QCheckBox* logging = main_.dataLogBox();
    if (!logging || !logging->isChecked()) return;
    checkSubscript(logCount, logBufferRows - 1);
    auto& row = logBuffer[size_t(logCount)];
    const auto valueText = [this](int i) {
        QLabel* l = main_.valueLabel(i);
        if (!l) throw subscriptOutOfRange();
        return l->text();
    };
    // The texts are gathered before the row is touched, so a missing label leaves the buffered row
    // and logCount unchanged.
    const QString cells[] = {timeOfDayText(),
                             label("lblRPMticks")->text(),
                             label("lblEnnakkoTicks")->text(),
                             label("lblIgnDeb")->text(),
                             label("lblSparkDeb")->text(),
                             label("lblIgnErr")->text(),
                             label("lblSparkErr")->text(),
                             valueText(6),
                             valueText(7),
                             valueText(8),
                             valueText(9),
                             numberText(pid1Value),
                             numberText(pid2Value),
                             numberText(accelIndex),
                             valueText(10),
                             valueText(11)};
    // Columns from 16 on hold nothing of a debug row: blanks, not a live row's stale values.
    for (size_t c = 0; c < row.size(); ++c)
        row[c] = c < std::size(cells) ? cells[c] : QString();
    ++logCount;
    if (logCount > logBufferRows - 1) saveLogData();
}

void LegacyProtocol::pwmCell(std::span<const uint8_t> data) {
    // Each answer carries one cell, its index first and then its value.
    const uint8_t index = dataByte(data, 0);
    const uint8_t value = dataByte(data, 1);
    pwmMapIn[index] = value;
    pwmMapOut[index] = value;
    callLargeMaps(&frmMaps_Large::populatePWMOUT);
}

void LegacyProtocol::TimerGetSettings_Timer() {
    try {
        // With the port closed a tick does nothing, and the timer keeps running so that the
        // request goes out once the port is open.
        if (!hostPortOpen()) return;
        for (uint8_t b : {uint8_t('y'), uint8_t(0x00), uint8_t(0x86)})
            writePortByte(b);
    } catch (const std::exception& e) {
        // An overflow clears the received-byte count; other errors are dropped, and the next tick
        // tries again.
        if (errorNumber(e) == errOverflow) main_.clearBytesReceived();
    }
}

void LegacyProtocol::Timerofflinefeat_Timer() {
    const uint8_t version[] = {1, 1, 13, 58, 11};
    // Sent before the first offline frame, so that version 3.386 is in force when the frames are
    // decoded and the temperatures are shifted by 50. The timer then stops itself, so this happens
    // once per start.
    DoCommand('y', version);
    Timerofflinefeat->stop();
    TimerOffline->start();
}

void LegacyProtocol::TimerOffline_Timer() {
    offlineFrame[0] = 'R';
    offlineFrame[1] = 19;
    offlineFrame[2] = 5;
    offlineFrame[3] = 5;
    offlineFrame[4] = 112;
    offlineFrame[5] = 72;
    offlineFrame[6] = 125;
    offlineFrame[7] = 120;
    // Bytes 8 and 9 sweep upwards so that the display moves. The test against 250 comes before the
    // addition, so the largest sum is 250 + 5 = 255 and the byte does not wrap on its own: 249
    // goes to 252, then to 0.
    offlineFrame[8] = offlineFrame[8] > 250 ? 0 : uint8_t(offlineFrame[8] + 3);
    offlineFrame[9] = offlineFrame[9] > 250 ? 0 : uint8_t(offlineFrame[9] + 5);
    offlineFrame[10] = 55;
    offlineFrame[11] = 0;
    for (size_t i = 12; i <= 20; ++i)
        offlineFrame[i] = 34;
    offlineFrame[21] = 0xAD;
    // The interval is read again on every tick, so a new choice in the refresh list takes effect
    // from the next one. If reading it fails, the present interval stays.
    skipOnError([&] { TimerOffline->setInterval(main_.refreshListMs()); });
    // Passes elements 2 to 20, without the leading 'R', the element after it and the closing 0xAD.
    // These 19 bytes are enough for every optional part of the decoder, and the two swept ones
    // arrive as data bytes 6 and 7, throttle and lambda.
    DoCommand('R', std::span<const uint8_t>(offlineFrame).subspan(2, 19));
}

// Showing the window runs its load first, so that it appears with its grids, timers and
// initial reads, and the map answers that follow find every cell.
void LegacyProtocol::showLargeMaps() {
    auto* window = new frmMaps_Large;
    // Set before Form_Load, so that code run during loading can already reach the window through
    // fMapsLarge.
    fMapsLarge = window;
    window->Form_Load();
    window->show();
}

// Reads the EEPROM afresh, checks that every byte from 0 to 1000 was answered during this run, and
// only then writes the file. The run guard refuses to start while another sequence is active, and
// the listed buttons stay disabled until the check is done.
void LegacyProtocol::legacyEepromBackup() {
    SequenceRun run;
    if (!run) {
        setHostCaption(sequenceBusyText);
        return;
    }
    const std::vector<QPushButton*> buttons = main_.backupLockedButtons();
    QPushButton* progress = main_.backupButton();
    for (QPushButton* b : buttons)
        if (b) b->setEnabled(false);
    bool failed = false;
    {
        // The pause lasts until the closing brace, so it is over before a message box waits for
        // the user.
        PollPause pause;
        doEvents();
        sleepMs(100);
        doEvents();
        // Only answers to this run count: a byte read long ago may no longer be what the ECU holds.
        const qint64 started = currentDateTime().toMSecsSinceEpoch();
        for (int i = 0; i <= 100; ++i) {
            for (int j = 0; j <= 10; ++j) {
                // Addresses run from 0 to 1010, and multiples of ten from 10 to 1000 are requested
                // twice, as j = 10 and as the next j = 0. A request that fails is passed over
                // here; the stamp check below finds the gap.
                skipOnError([&] { readEEByte(int16_t(i * 10 + j), Value(), false); });
                sleepMs(125);
            }
            if (progress) progress->setText(QString::number(i) + QStringLiteral("%"));
            doEvents();
        }
        doEvents();
        sleepMs(100);
        doEvents();
        const qint64 now = currentDateTime().toMSecsSinceEpoch();
        for (size_t a = 0; a <= 1000 && !failed; ++a) {
            const qint64 stamp = legacyEEReadStamps[a];
            // A stamp of 0 means the byte never arrived. The 1111 requests at 125 ms take about
            // 139 seconds, so the 240-second limit leaves room for the first bytes read; a shorter
            // limit or a longer wait must keep that margin.
            failed = stamp == 0 || stamp < started || now - stamp > 240 * 1000;
        }
        if (progress) progress->setText(legacyBackupCaption);
        for (QPushButton* b : buttons)
            if (b) b->setEnabled(true);
    }
    if (failed) {
        Prompts::message(legacyBackupFailedText);
        return;
    }
    const QString path =
        programFile(QStringLiteral("EEPROM_") + fileStamp(currentDateTime(), QStringLiteral("HH_mm_ss")) +
                    QStringLiteral(".txt"));
    saveByteTable(path, legacyEEImage);
    // The table writer reports its own failure; a file that is not there was not saved.
    if (QFileInfo::exists(path)) Prompts::message(legacyBackupSavedText + QStringLiteral("\n") + path);
}
