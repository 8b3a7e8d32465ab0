#include "frmZorv2.h"
#include "messagewiring.h"

#include "app/ZorvMeter.h"
#include "app/frmBigText.h"
#include "app/frmMeter.h"
#include "app/mainlayout.h"
#include "app/mainsettings.h"
#include "basic/datetext.h"
#include "basic/numbers.h"
#include "data/datalog.h"
#include "data/globals.h"
#include "data/paramdefs.h"
#include "data/regstrings.h"
#include "legacy/frmMaps_Large.h"
#include "legacy/frmMisc.h"
#include "legacy/legacyprotocol.h"
#include "link/baudrate.h"
#include "link/cellwrites.h"
#include "link/compacket.h"
#include "link/notices.h"
#include "link/params.h"
#include "link/protocol.h"
#include "link/receiver.h"
#include "link/scope.h"
#include "link/sequence.h"
#include "maps/frm3Dmap.h"
#include "maps/frmMaps_V4.h"
#include "params/frmVlk4parameters.h"
#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/errors.h"
#include "platform/pacer.h"
#include "platform/picturebox.h"
#include "platform/prompts.h"
#include "platform/serialport.h"
#include "tools/frmIGNDebug.h"
#include "tools/frmPowerCalc.h"
#include "tools/frmTrend_txt.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {
frmZorv2*& current() {
    static frmZorv2* w = nullptr;
    return w;
}

// What the program says when it ends. A message is shown at a user's close when it was held
// back from before the close or raised by the shut-down itself; what the work the close stopped
// says while it unwinds (a write's account) and everything under a signal goes to standard
// error and the message log only.
struct EndMessage {
    PromptRequest box;
    bool shownAtUsersClose = false;
};
struct ProgramEnd {
    bool bySignal = false;
    std::vector<EndMessage> said;
};
ProgramEnd& programEnd() {
    static ProgramEnd end;
    return end;
}
// Messages kept for the program's end: those shown at a user's close, and those only logged.
void showAtEnd(const std::vector<PromptRequest>& boxes) {
    for (const PromptRequest& box : boxes)
        programEnd().said.push_back({box, true});
}
void logAtEnd(const std::vector<PromptRequest>& boxes) {
    for (const PromptRequest& box : boxes)
        programEnd().said.push_back({box, false});
}
void writeToLogs(const QString& text) {
    const QString line = text.simplified();
    std::fprintf(stderr, "%s: %s\n", qPrintable(programTitle), qPrintable(line));
    std::fflush(stderr);
    skipOnError([&] { logMessage(QStringLiteral(" ") + line); });
}

// How often a close agreed to during a write (or a signal's) looks whether the write and the
// dialogs open have unwound, and how long it waits at most for a transfer: a stopped transfer
// returns at its next step. It never closes while a dialog's modal loop runs; under a signal it
// waits for those loops this long at most, then ends the event loops itself.
constexpr int closeRetryMs = 10;
constexpr int closeWaitMs = 5000;
constexpr int signalDialogWaitMs = 2000;

const char* const baudTexts[] = {"9600", "19200", "38400", "57600", "76800", "115200", "256000"};
const char* const mapSizeTexts[] = {"SMALL", "MEDIUM", "LARGE"};

Value registryValue(const char* name) {
    return getRegString(regSettingsKey(), QString::fromLatin1(name));
}
void storeRegistryValue(const char* name, const QString& text) {
    saveRegString(regSettingsKey(), QString::fromLatin1(name), text);
}
} // namespace

frmZorv2::frmZorv2(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmZorv2"));
    setStatusCaption(mainWindowCaption);
    // The notices are said after the caption's own text for as long as they stand.
    connect(&NoticeBoard::get(), &NoticeBoard::changed, this,
            [this] { setWindowTitle(captionWithNotices(ordinaryCaption_)); });
    current() = this;
    // A new main window: boxes open, and nothing is left from an earlier one's end.
    programEnd() = {};
    if (Prompts::closing()) {
        Prompts::takeHeldMessages();
        Prompts::endClosing();
    }
    createControls();
    legacy_ = new LegacyProtocol(*this, this);
    TimerAlarm = legacy_->TimerAlarm;
    TimerGetSettings = legacy_->TimerGetSettings;
    Timerofflinefeat = legacy_->Timerofflinefeat;
    TimerOffline = legacy_->TimerOffline;
    Form_Load();
}

frmZorv2::~frmZorv2() {
    if (current() == this) {
        current() = nullptr;
        uninstallHostHooks(*this);
    }
    delete meterTestWindow_.data();
}

frmZorv2* frmZorv2::instance() {
    return current();
}

// ---- Start-up ----------------------------------------------------------------------------------

void frmZorv2::Form_Load() {
    // The serial port exists from load on and stays closed until "Connect".
    setMSComm1(new SerialPort(this));
    installHostHooks(*this);

    initGlobals();
    initTickConstants(3.1);
    detectDecimalSeparator();

    fillPortList();
    ComboPort->setCurrentIndex(restoredPortIndex(registryValue("Port")));

    for (const char* t : mapSizeTexts)
        ComboMapScreenSize->addItem(QString::fromLatin1(t));
    bool storeBack = false;
    const int screenSize = restoredScreenSizeIndex(registryValue("ScreenSize"), &storeBack);
    if (storeBack) storeRegistryValue("ScreenSize", QStringLiteral("1"));
    ComboMapScreenSize->setCurrentIndex(screenSize);
    ComboMapScreenSize_Click();

    for (const char* t : baudTexts)
        ComboBaud->addItem(QString::fromLatin1(t));
    ComboBaud->setCurrentIndex(restoredSpeedIndex(registryValue("Speed")));

    for (int i = 0; i < refreshListCount; ++i)
        ComboRefresh->addItem(QString::number(pollIntervalMs(i)));
    ComboRefresh->setCurrentIndex(restoredRefreshIndex(registryValue("Refresh")));
    ComboRefresh_Click();

    copyWarningLeds();
    setUpTrendPlots();
    for (ImageBox* led : imgLed)
        led->setPicture(ledGrey);
    layOutForScreen();

    soundAlarmFlag = restoredUseSound(registryValue("UseSound"));
    chkUseSound->setChecked(soundAlarmFlag);

    loadParameterSettings();

    ZorvMeterRpm->setViisariLength(0.6);
    ZorvMeterboost->setViisariLength(0.6);
    ZorvMeterRpm->setMeterType(1);
    ZorvMeterboost->setMeterType(0);

    CheckNewCommunication_Click();

    frm3Dmap::load();
}

void frmZorv2::CheckNewCommunication_Click() {
    if (newCommunication == 0 && CheckNewCommunication->isChecked()) newCommunication = 1;
    lblLED[12]->setText(QStringLiteral("MAP2 active"));
    lblLED[9]->setText(QStringLiteral("Ign Err"));
    lblLED[8]->setText(QStringLiteral("Inj Err"));
    lblLED[7]->setText(QStringLiteral("Trig Err"));
}

// ---- Connection --------------------------------------------------------------------------------

void frmZorv2::closeConnection() {
    Connected = false;
    if (MSComm1 && MSComm1->portOpen()) MSComm1->setPortOpen(false);
    btnConnect->setText(QStringLiteral("Connect"));
    TimerRequestData->stop();
    lblState->setText(notConnectedText);
    // Not connected, no ECU is asked: none is silent.
    silentSince_.clear();
    endNotice(NoticeCause::ecuSilent);
}

void frmZorv2::btnConnect_Click() {
    try {
        if (MSComm1->lossPending()) {
            // The line went, but its loss is not reported yet: the button still reads
            // "Disconnect" and the window still counts as connected. The loss is reported now,
            // its lost-line steps leave the window disconnected, and so does the click: the user
            // asked to disconnect, not to connect again.
            MSComm1->reportPendingLoss();
            return;
        }
        if (MSComm1->portOpen()) {
            // Disconnect during a transfer stops it as a lost line does.
            stopRunningTransfer(TransferStop::disconnect);
            closeConnection();
        } else {
            MSComm1->setSettings(QStringLiteral("57600,N,8,1"));
            MSComm1->setCommPort(listIndex(ComboPort) + 1);
            MSComm1->setPortOpen(true);
            Connected = true;
            btnConnect->setText(QStringLiteral("Disconnect"));
            // What the caption said of the last connection (how it ended, a transfer stopped by
            // Disconnect) is over on this one.
            setStatusCaption(mainWindowCaption);
            endNotice(NoticeCause::lineLost);
            connectionMade();
            watchForAnswersFromNow();
            TimerRequestData->start();
            // An ECU of the older protocol is asked for its version until it answers.
            if (newCommunication != 1) TimerGetSettings->start();
        }
        if (!MSComm1->portOpen()) return;
        const int baud = listIndex(ComboBaud);
        if (baud > baudIndex57600) setBaudRate(*MSComm1, ComboBaud->itemText(baud).toInt());
        doEvents();
        readParam(50, txtInfo[0], parText, 0, 100);
        readParam(30, txtName[0], parText, 0, 19);
    } catch (const std::exception& e) {
        skipOnError([&] {
            setStatusCaption(systemTimeText(currentDateTime().time()) + "  Error " + errorDescription(e));
        });
        skipOnError([&] { closeConnection(); });
    }
}

void frmZorv2::stopRunningTransfer(TransferStop why) {
    if (!SequenceRun::running()) return;
    stopTransfer(why);
    skipOnError([] { dropPendingEEReads(); });
}

void frmZorv2::setMSComm1(SerialPort* port) {
    if (MSComm1 == port) return;
    if (MSComm1) {
        MSComm1->disconnect(this);
        if (MSComm1->parent() == this) MSComm1->deleteLater();
    }
    MSComm1 = port;
    if (!port) return;
    port->setObjectName(QStringLiteral("MSComm1"));
    if (!port->parent()) port->setParent(this);
    connect(port, &SerialPort::onComm, this, &frmZorv2::MSComm1_OnComm);
    connect(port, &SerialPort::lineLost, this, &frmZorv2::handleLineLost);
}

void frmZorv2::handleLineLost(const QString& reason) {
    // The port has closed itself; the window follows as for "Disconnect", so the poll stops,
    // and so does a transfer that is running.
    stopTransfer(TransferStop::lineLost);
    skipOnError([&] { closeConnection(); });
    // The reads still waiting can never be answered on this line. Dropping them now, rather
    // than leaving them to the retry tick, keeps the next Connect (perhaps to another ECU) from
    // resending them; their controls stay yellow, as after an unanswered last retry. The retry
    // tick itself keeps running: it is also the clock the reads are timed by.
    skipOnError([] { dropPendingEEReads(); });
    skipOnError([&] {
        sayNotice(NoticeCause::lineLost,
                  systemTimeText(currentDateTime().time()) + "  Error Connection lost: " + reason);
    });
}

void frmZorv2::setStatusCaption(const QString& text) {
    ordinaryCaption_ = text;
    setWindowTitle(captionWithNotices(text));
}
QString frmZorv2::statusCaption() const {
    return ordinaryCaption_;
}
void frmZorv2::showReceivedBytes(const QString& text) {
    lblBytesRec->setText(text);
}

QString frmZorv2::liveValueText(int i) const {
    return i >= 0 && i < int(lblValue.size()) ? lblValue[size_t(i)]->text() : QString();
}

bool frmZorv2::livePollActive() const {
    return TimerRequestData->isActive();
}

void frmZorv2::setLivePollActive(bool active) {
    const bool wasActive = TimerRequestData->isActive();
    if (active) {
        if (!wasActive) {
            // No record was asked for while the poll was held off. A silence said before goes
            // on, less what the transfer sent meanwhile; otherwise the watch starts again.
            paramWritesWhilePaused_ += paramWritesSent - paramWritesAtPause_;
            if (silentSince_.isEmpty()) watchForAnswersFromNow();
        }
        TimerRequestData->start();
    } else {
        if (wasActive) paramWritesAtPause_ = paramWritesSent;
        TimerRequestData->stop();
    }
}

int frmZorv2::livePollInterval() const {
    return TimerRequestData->interval();
}

void frmZorv2::setLivePollInterval(int ms) {
    TimerRequestData->setInterval(ms);
}

void frmZorv2::MSComm1_OnComm() {
    newOnComm();
}

// ---- Timers ------------------------------------------------------------------------------------

void frmZorv2::TimerEEReadUpdater_Timer() {
    ++EEtime;
    retryPendingEEReads(EEtime);
}

void frmZorv2::TimerRequestData_Timer() {
    try {
        if (!MSComm1 || !MSComm1->portOpen()) return;
        // An ECU of the older generation is asked with its single letter.
        if (newCommunication == 1)
            sendComPacket(reqLiveData, {1}, 1);
        else
            MSComm1->writeByte('x');
    } catch (const std::exception&) {
        // The next tick tries again.
    }
}

void frmZorv2::ComboRefresh_Click() {
    TimerRequestData->stop();
    TimerRequestData->setInterval(pollIntervalMs(std::max(listIndex(ComboRefresh), 0)));
    TimerRequestData->start();
}

void frmZorv2::ComboMapScreenSize_Click() {
    storeRegistryValue("ScreenSize", QString::number(listIndex(ComboMapScreenSize)));
}

void frmZorv2::Timer1_Timer() {
    skipOnError([&] {
        if (MSComm1->portOpen())
            lblState->setText(
                QStringLiteral("COM%1; %2 Connected").arg(MSComm1->commPort()).arg(getBaudRate(*MSComm1)));
        else if (!lblState->text().isEmpty())
            lblState->setText(notConnectedText);
    });
    skipOnError([&] { lblBytesRec->setText(QString::number(BytesReceived)); });
    skipOnError([&] {
        const int32_t word = toInt32(parameterTable[24].raw);
        for (int i = 0; i < ledCount; ++i)
            imgStatus2Led[size_t(i)]->setPicture(warningLedLit(word, i) ? ledGreen : ledGrey);
    });
    skipOnError([&] {
        const int16_t n = fuelConsumptionHundredths(eeImage[7500].value, eeImage[5052].value,
                                                    parameterTable[7].value, parameterTable[0].value);
        lblLh->setText(fuelConsumptionText(n));
    });
}

void frmZorv2::Timersound_Timer() {}

void frmZorv2::watchForAnswersFromNow() {
    answeredAtMs_ = monotonicMs();
    paramWritesAtAnswer_ = paramWritesSent;
    paramWritesWhilePaused_ = 0;
}

int frmZorv2::unacknowledgedSinceAnswer() const {
    const int32_t parameters = paramWritesSent - paramWritesAtAnswer_ - paramWritesWhilePaused_;
    return cellWriteWatch().typedUnanswered() + std::max(parameters, 0);
}

void frmZorv2::TimerEcuSilence_Timer() {
    // A tick that comes late found the program busy: the records that came meanwhile may still
    // wait behind it to be taken in.
    const qint64 now = monotonicMs();
    const bool late = now - lastSilenceTickMs_ > 2 * qint64(TimerEcuSilence->interval());
    lastSilenceTickMs_ = now;
    // Cell writes still unanswered are overdue only when the answers that came meanwhile have
    // been taken in, as they have at an on-time tick.
    if (!late) cellWriteWatch().check();
    // Records are asked for only while the poll runs on an open port (a transfer that holds it
    // off expects none); the older protocol's live frames are not watched.
    if (late || !Connected || !MSComm1 || !MSComm1->portOpen() || !TimerRequestData->isActive() ||
        newCommunication != 1)
        return;
    const qint64 quietMs = now - answeredAtMs_;
    if (quietMs < ecuSilentAfterMs) return;
    if (silentSince_.isEmpty()) {
        // Fixed once: the time worked back from the clocks could fall on either side of a second.
        silentSince_ = systemTimeText(currentDateTime().addMSecs(-quietMs).time());
        // The label is written only when a record comes: it would go on showing the last count.
        lblPackets->setText(QStringLiteral("0"));
        packetCount = 0;
        lastPacketSecond = -1; // the next record starts a second of its own
    }
    sayNotice(NoticeCause::ecuSilent, ecuSilentNotice(silentSince_, unacknowledgedSinceAnswer()));
}

void frmZorv2::ecuAnswersAgain() {
    silentSince_.clear();
    endNotice(NoticeCause::ecuSilent);
}

void frmZorv2::chkUseSound_Click() {
    soundAlarmFlag = chkUseSound->isChecked();
}

// ---- Shut-down ---------------------------------------------------------------------------------

void frmZorv2::closeEvent(QCloseEvent* event) {
    if (!unloadDone_ && Prompts::loopsOpen()) {
        // The unload would delete windows under a dialog's or a menu's loop that runs: the
        // menus close, the dialogs close as their Cancel closes them, and the close comes again
        // once their loops have returned.
        event->ignore();
        Prompts::closeOpenDialogs();
        QTimer::singleShot(closeRetryMs, this, [this] { close(); });
        return;
    }
    if (!unloadDone_ && restartWaitRuns_) {
        // The write went whole and the ECU is restarting: nothing is left to stop or to ask
        // about. The close waits for the restart's answer (a bounded wait) and goes on once
        // "Save All" has said how it went; that of an open question goes on then too, as the
        // question is taken back.
        event->ignore();
        if (!closeQuestion_) closeWhenSaveAllEnds_ = true;
        return;
    }
    if (!closeAgreed_ && !unloadDone_ && writeRuns()) {
        // Closing now would leave the ECU with part of what the write was to give it, so the
        // user is asked first. The close comes in the middle of the write's own event pass: the
        // question waits without a modal loop of its own, and the write goes on under it.
        event->ignore();
        if (closeQuestion_) return;
        closeQuestion_ = Prompts::askWithoutWaiting(
            closeDuringWriteText, MsgButtons::YesNo, MsgIcon::Exclamation, this,
            [this](MsgAnswer answer) {
                closeQuestion_ = nullptr;
                if (answer == MsgAnswer::Yes) closeStoppingWhatRuns();
            },
            [this] { return writeRuns(); },
            // The write the question was about is over: the question is taken back unanswered,
            // and the close it was asked for goes on as one without a write.
            [this] {
                closeQuestion_ = nullptr;
                close();
            });
        return;
    }
    beginShutDown();
    // What the work stopped for the close has said since (a write's account of what the ECU
    // got): the program is going away, so it is not shown.
    logAtEnd(Prompts::takeHeldMessages());
    bool cancel = false;
    Form_Unload(cancel);
    if (cancel) {
        event->ignore();
        return;
    }
    // What the shut-down itself says (the data log's last rows), said once the program ends.
    showAtEnd(Prompts::takeHeldMessages());
    event->accept();
    emit unloaded();
}

bool frmZorv2::writeRuns() const {
    return saveAllRuns_ || SequenceRun::writing();
}

void frmZorv2::saveAllEnded() {
    saveAllRuns_ = false;
    restartWaitRuns_ = false;
    if (std::exchange(closeWhenSaveAllEnds_, false))
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!unloadDone_) close();
            },
            Qt::QueuedConnection);
}

void frmZorv2::beginShutDown() {
    if (Prompts::closing()) return;
    Prompts::beginClosing();
    showAtEnd(Prompts::takeHeldMessages());
}

void frmZorv2::closeOnSignal() {
    programEnd().bySignal = true;
    // Inside a modal loop too, the window closes only once that loop has unwound.
    closeStoppingWhatRuns();
}

void frmZorv2::closeStoppingWhatRuns() {
    beginShutDown();
    if (std::exchange(closeAgreed_, true)) return; // the close is on its way already
    // A close question still open is answered by this close.
    Prompts::withdraw(std::exchange(closeQuestion_, nullptr));
    // The wait for the restart's answer is not stopped: the write it ends went whole, and the
    // wait is short. The window closes once it is over (closeOnceUnwound).
    if ((SequenceRun::running() || saveAllRuns_) && !restartWaitRuns_) {
        // As "Disconnect" pressed during it: the transfer sends nothing more and the port
        // closes; its account says that the program's end stopped it. Between the parts of
        // "Save All" (a box open there) the line goes too, and no further part starts.
        stopRunningTransfer(TransferStop::programEnd);
        skipOnError([&] { closeConnection(); });
    }
    // The shut-down unloads the windows the transfer works in: it waits until the transfer has
    // returned.
    closeWaitStarted_.start();
    closeOnceUnwound();
}

void frmZorv2::closeOnceUnwound() {
    if (unloadDone_) return;
    if (Prompts::loopsOpen()) {
        if (programEnd().bySignal && closeWaitStarted_.hasExpired(signalDialogWaitMs)) {
            // A modal loop that does not return (a box of a kind nothing here can close) would
            // keep the program polling the ECU, the port held and the settings unstored until
            // the session kills it: every event loop is ended instead, and the window closes
            // once they have all unwound (closeAfterEventLoops).
            QCoreApplication::exit(0);
            return;
        }
        // A window deleted under a dialog's or a menu's loop would destroy what runs it in the
        // middle of it: the menus and dialogs close first, and the window once their loops have
        // returned.
        Prompts::closeOpenDialogs();
    } else if (!SequenceRun::running() || closeWaitStarted_.hasExpired(closeWaitMs)) {
        close();
        return;
    }
    QTimer::singleShot(closeRetryMs, this, &frmZorv2::closeOnceUnwound);
}

void frmZorv2::closeAfterEventLoops() {
    frmZorv2* window = current();
    if (!window || window->unloadDone_) return;
    // No loop runs any more, so nothing is deleted under one. A popup the loops' end left shown
    // (one opened without a loop of its own) is closed first: the close would wait for it, with
    // no loop left to run the wait.
    Prompts::closeOpenDialogs();
    window->close();
    delete window;
}

void frmZorv2::signalAfterUnload() {
    programEnd().bySignal = true;
    Prompts::closeOpenDialogs();
}

void frmZorv2::sayWhatIsLeft() {
    // Said by the work the close stopped as it unwound after the shut-down.
    logAtEnd(Prompts::takeHeldMessages());
    Prompts::endClosing();
    const std::vector<EndMessage> said = std::exchange(programEnd().said, {});
    const bool bySignal = programEnd().bySignal;
    for (const EndMessage& m : said)
        if (bySignal || !m.shownAtUsersClose) writeToLogs(m.box.text);
    if (!bySignal) {
        for (const EndMessage& m : said) {
            if (!m.shownAtUsersClose) continue;
            // A signal while one of them is open closes it: the rest go where a signal's go.
            if (programEnd().bySignal)
                writeToLogs(m.box.text);
            else
                Prompts::message(m.box.text, m.box.buttons, m.box.icon, m.box.title);
        }
    }
    programEnd() = {};
}

void frmZorv2::Form_Unload(bool& cancel) {
    cancel = false;
    if (unloadDone_) return;
    unloadDone_ = true;

    skipOnError([&] { storeRegistryValue("Speed", QString::number(listIndex(ComboBaud))); });
    skipOnError([&] { storeRegistryValue("Port", QString::number(listIndex(ComboPort))); });
    skipOnError([&] { storeRegistryValue("Refresh", QString::number(listIndex(ComboRefresh))); });
    skipOnError([&] {
        storeRegistryValue("UseSound", chkUseSound->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    });

    // A transfer still running stops as on "Disconnect": it sends nothing more and ends without
    // its DONE; the windows it works in are unloaded below.
    skipOnError([&] { stopRunningTransfer(TransferStop::programEnd); });
    if (Connected) {
        skipOnError([&] { Connected = false; });
        skipOnError([&] {
            if (MSComm1->portOpen()) MSComm1->setPortOpen(false);
        });
        skipOnError([&] { btnConnect->setText(QStringLiteral("Connect")); });
        skipOnError([&] { TimerRequestData->stop(); });
    }

    // Whatever the data log and the scope capture still hold goes to their files.
    // Nothing writes rows left over later: a failure says they are lost.
    skipOnError([] {
        if (logCount > 0) saveLogData(true);
    });
    skipOnError([] { flushScopeLog(); });

    skipOnError([] { frm3Dmap::unload(); });
    skipOnError([] { frmIGNDebug::unload(); });
    skipOnError([] { frmPowerCalc::unload(); });
    skipOnError([] { frmTrend_txt::unload(); });
    skipOnError([] {
        delete fMapsLarge.data();
        fMapsLarge = nullptr;
    });
    skipOnError([] {
        delete fMaps.data();
        fMaps = nullptr;
    });
    skipOnError([] { frmVlk4parameters::unload(); });
    // Each big-value window takes itself out of the collection as it goes.
    const QList<frmBigText*> bigTexts = bigTextForms.values();
    for (frmBigText* w : bigTexts)
        skipOnError([w] { delete w; });
    skipOnError([] { frmMisc::unload(); });
    skipOnError([&] { delete meterTestWindow_.data(); });
}
