// The flasher's dialogue with the device's bootloader: the wait for it, the handshake, the
// upload with its pacing and progress, cancelling, the watchdog, and the reboot request.
//
// Characters: the program pokes with "i" until the restarting bootloader answers ">", then
// writes "f", which the bootloader answers with "_"; each line of the file and a line feed is
// acknowledged with "."; "P" (the start of "Programmed successfully! ...") ends it.
#include "frmProg.h"

#include "basic/numbers.h"
#include "flasher/bootguard.h"
#include "flasher/srecordcheck.h"
#include "link/protocol.h"
#include "platform/errors.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "platform/serialport.h"

#include <QComboBox>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <cmath>
#include <utility>

namespace {

constexpr int waitSeconds = 60;

const QString startText = QStringLiteral("START PROGRAMMING");
const QString cancelCaption = QStringLiteral("CANCEL");
const QString waitingText = QStringLiteral("Waiting restart: ");
// Programming was interrupted: program the device again, after switching it off and on.
const QString cancelText = QStringLiteral("Ohjelmointi keskeytetty! Ole hyvä ja ohjelmoi laite uudelleen.\r\n"
                                          "Kytke laitteesta virrat pois ja takasin päälle!\r\n\r\n");

// The longest a reboot request may take to leave the port before it closes.
constexpr int drainTimeoutMs = 1000;
// After the drain, before the port closes and reopens at the bootloader's speed: the system's
// drain does not see what a USB adapter still holds in its own buffer, and a speed change
// reaching the adapter before its last bytes are out would garble the request. The device takes
// far longer than this to restart into its bootloader.
constexpr int rebootRequestSettleMs = 50;

} // namespace

void frmProg::setStatus(const QString& status) {
    setWindowTitle(programTitle + QStringLiteral(", ") + status);
}

void frmProg::stopDialogueTimers() {
    for (QTimer* t : {Timerresettobootprg, Timersendi, Timersendf, TimerSendFile, TimerdotNotReceived})
        t->stop();
}

QString frmProg::faultText(const SRecordCheck& check) const {
    QString where = QStringLiteral("Firmware file ") + QFileInfo(firmwareFile).fileName();
    if (check.badLine > 0) where += QStringLiteral(", line %1").arg(check.badLine);
    return where + QStringLiteral(": ") + sRecordFaultText(check.fault);
}

bool frmProg::firmwareFileGood() {
    const SRecordCheck check = checkSRecordFile(firmwareFile);
    if (check.good()) return true;
    Prompts::message(faultText(check) + QStringLiteral(". Nothing was sent."), MsgButtons::OK,
                     MsgIcon::Critical);
    return false;
}

void frmProg::btnFlash_Click() {
    if (!MSComm1->portOpen() || firmwareFile.isEmpty()) {
        flashState = 0;
        btnFlash->setEnabled(false);
        return;
    }
    if (flashState != 0) {
        cancelProgramming();
        return;
    }
    // A file the bootloader would refuse is not started on: the device is left as it is.
    if (!firmwareFileGood()) return;
    btnFlash->setEnabled(false);
    restartCountdown = waitSeconds;
    btnFlash->setText(waitingText + QString::number(restartCountdown));
    Timerresettobootprg->start();
    flashState = 1;
    Timersendi->start();
}

void frmProg::Timersendi_Timer() {
    Send('i', false);
    if (restartCountdown == 0) Timersendi->stop();
}

void frmProg::Timerresettobootprg_Timer() {
    if (restartCountdown > 0) {
        btnFlash->setEnabled(false);
        --restartCountdown;
        btnFlash->setText(waitingText + QString::number(restartCountdown));
        return;
    }
    if (flashState == 1) {
        flashState = 0;
        appendEcho(QStringLiteral("\r\nRestart to bootprogram failled!"));
        btnFlash->setText(startText);
        btnFlash->setEnabled(true);
    }
    Timerresettobootprg->stop();
}

void frmProg::MSComm1_OnComm() {
    if (portErrorFlag) return;
    // What the device sent is handled, and its closing pass of events run, without a box
    // waiting on the user in the middle: one is shown once this has returned.
    const PromptHold noBoxes;
    while (MSComm1->portOpen() && MSComm1->inBufferCount() > 0) {
        const char c = static_cast<char>(MSComm1->readByte());
        takeCharacter(c);
        appendEcho(QString(QLatin1Char(c)));
    }
    doEvents();
}

void frmProg::takeCharacter(char c) {
    switch (flashState) {
    case 0:
        btnFlash->setText(startText);
        if (MSComm1->portOpen() && !firmwareFile.isEmpty()) btnFlash->setEnabled(true);
        break;
    case 1:
        if (c != '>') break;
        setStatus(QStringLiteral("Bootprogram started"));
        flashState = 2;
        bootloaderReached_ = true;
        rebootRequested_ = false;
        programmedFile_.clear();
        linesSent_ = 0;
        linesInFile_ = 0;
        Timerresettobootprg->stop();
        btnFlash->setText(cancelCaption);
        btnFlash->setEnabled(true);
        restartCountdown = waitSeconds;
        Timersendi->stop();
        Timersendf->start();
        TimerdotNotReceived->start();
        break;
    case 2:
        if (c != '_') break;
        setStatus(QStringLiteral("Sending File"));
        flashState = 3;
        TimerSendFile->start();
        break;
    case 3:
        if (c == '.') {
            dotReceived = true;
            TimerdotNotReceived->start(); // a full interval from now
        } else if (c == 'P') {
            setStatus(QStringLiteral("PROGRAMMED"));
            btnFlash->setText(startText);
            flashState = 0;
            bootloaderReached_ = false;
            programmedFile_ = QFileInfo(firmwareFile).fileName();
            TimerdotNotReceived->stop();
            emit programmingEnded();
        }
        break;
    default:
        break;
    }
}

void frmProg::Timersendf_Timer() {
    Timersendf->stop();
    Send('f', false);
}

void frmProg::paceLine() {
    const int pacing = Combospeed->currentIndex();
    if (pacing <= 0) {
        // Until the bootloader acknowledges, or the programming ended, or the line is gone (no
        // acknowledgement can come then).
        while (!dotReceived && flashState != 0 && MSComm1->portOpen()) {
            sleepMs(5);
            doEvents();
        }
        return;
    }
    for (int i = 0; i <= pacing; ++i) {
        sleepMs(20);
        doEvents();
    }
}

void frmProg::TimerSendFile_Timer() {
    TimerSendFile->stop();
    // The upload never waits on the user: a box asked for meanwhile (the watchdog's, a lost
    // line's, "Help") is shown once it has ended.
    const PromptHold noBoxes;
    // A close agreed to meanwhile closes the window once this has returned.
    uploading_ = true;
    const auto ended = qScopeGuard([this] {
        uploading_ = false;
        if (std::exchange(closeAfterUpload_, false))
            QTimer::singleShot(0, this, [this] { done(QDialog::Rejected); });
    });
    int sent = 0; // lines written so far
    try {
        // Checked again: the file may have changed since it was chosen.
        const SRecordCheck check = checkSRecordFile(firmwareFile);
        if (!check.good()) throw ProgramError(0, faultText(check));
        const int count = check.lineCount();
        linesSent_ = 0;
        linesInFile_ = count;
        for (const QByteArray& text : check.lines) {
            if (portErrorFlag) return;
            // Cancelled, failed or closed in the pass of events after the last line: nothing
            // more goes to the device.
            if (flashState == 0) return;
            if (!MSComm1->portOpen()) throw lineGone();
            MSComm1->write(text + '\n');
            const int line = ++sent;
            linesSent_ = sent;
            dotReceived = false;
            paceLine();
            doEvents();
            progressPercent = std::floor(static_cast<double>(line) * 1000 / count) / 10;
            setWindowTitle(programTitle + QStringLiteral(", progress: ") + numberText(progressPercent) +
                           QStringLiteral("%"));
            if (flashState == 0) return;
            doEvents();
        }
        // Every line is out: "P" or the watchdog ends it. A line that dropped under the last
        // line is reported here, as it would be before a next one.
        if (flashState != 0 && !MSComm1->portOpen()) throw lineGone();
    } catch (const std::exception& e) {
        // The watchdog, still running, reports the failed programming after this.
        flashState = 0;
        QString what = QStringLiteral("Upload stopped");
        if (sent > 0) what += QStringLiteral(" after line %1").arg(sent);
        appendEcho(QStringLiteral("\r\n") + what + QStringLiteral(": ") + errorDescription(e) +
                   QStringLiteral("\r\n"));
    }
}

ProgramError frmProg::lineGone() const {
    return ProgramError(0,
                        lineLostReason_.isEmpty() ? QStringLiteral("the port is closed") : lineLostReason_);
}

void frmProg::TimerdotNotReceived_Timer() {
    setStatus(QStringLiteral("Programming FAILLED"));
    flashState = 0;
    TimerdotNotReceived->stop();
    btnFlash->setText(startText);
    btnFlash->setEnabled(true);
    emit programmingEnded();
    Prompts::message(QStringLiteral("Error: DOT Timeout"), MsgButtons::OK, MsgIcon::Critical);
}

void frmProg::cancelProgramming() {
    flashState = 0;
    btnFlash->setText(startText);
    // Every pending step stops with it, the watchdog too: nothing more reaches the device.
    stopDialogueTimers();
    const QString old = txtbuffer->toPlainText();
    txtbuffer->clear();
    echoEndsInCR_ = false;
    appendEcho(cancelText);
    appendEcho(old);
}

QString frmProg::firmwareNotWrittenText() const {
    // A programming cut short earlier says more about the ECU than a later request did.
    if (!bootloaderReached_ && rebootRequested_)
        return QStringLiteral(
            "Firmware not sent: the ECU was asked to restart into its bootloader, and the "
            "flasher closed before the bootloader answered. No firmware was sent. If the "
            "ECU does not answer, switch it off and on, or open the flasher and program it.");
    if (!bootloaderReached_) return {};
    if (linesSent_ == 0)
        return QStringLiteral("Firmware not written: the programming stopped before its first line was sent. "
                              "The ECU waits in its bootloader; program it again.");
    if (linesSent_ < linesInFile_)
        return QStringLiteral("Firmware not written whole: the programming stopped after %1 of %2 lines. The "
                              "ECU waits in its bootloader with part of the firmware; program it again.")
            .arg(linesSent_)
            .arg(linesInFile_);
    return QStringLiteral("Firmware not confirmed: all %1 lines were sent, but the ECU did not report them "
                          "programmed. It may hold part of the firmware; program it again.")
        .arg(linesInFile_);
}

QString frmProg::firmwareProgrammedText() const {
    if (programmedFile_.isEmpty()) return {};
    return QStringLiteral("Firmware programmed: the ECU reported %1 programmed and restarts with it")
        .arg(programmedFile_);
}

QString frmProg::closeDuringProgrammingText() const {
    if (flashState == 3 && linesSent_ > 0 && linesSent_ < linesInFile_)
        return QStringLiteral(
                   "Programming is running: %1 of %2 lines of the firmware are sent. Closing stops "
                   "it and leaves the ECU in its bootloader with part of the firmware. Close anyway?")
            .arg(linesSent_)
            .arg(linesInFile_);
    if (flashState == 3 && linesSent_ > 0)
        return QStringLiteral("Programming is running: all %1 lines of the firmware are sent and the ECU has "
                              "not confirmed them yet. Closing stops the wait, and whether the firmware was "
                              "written whole is then not known. Close anyway?")
            .arg(linesInFile_);
    return QStringLiteral(
        "Programming is running: the ECU's bootloader is ready and no line of the firmware "
        "is sent yet. Closing stops it and leaves the ECU in its bootloader. Close anyway?");
}

bool frmProg::programmingRuns() const {
    return flashState == 2 || flashState == 3;
}

void frmProg::reject() {
    if (!programmingRuns()) {
        QDialog::reject();
        return;
    }
    // The close may come in the middle of the upload's own pass of events: the question waits
    // without a modal loop, and the close waits for its answer.
    if (closeAsked_) return;
    closeAsked_ = true;
    Prompts::askWithoutWaiting(
        closeDuringProgrammingText(), MsgButtons::YesNo, MsgIcon::Exclamation, this,
        [this](MsgAnswer answer) {
            closeAsked_ = false;
            if (answer == MsgAnswer::Yes) closeStoppingProgramming();
        },
        [this] { return programmingRuns(); },
        // The programming ended before the answer (the device's "P", the watchdog, a lost line):
        // the question is taken back, and the close it was asked for goes on as one after it.
        // What the end raised is shown once the question has gone, and the main window says
        // where the ECU was left.
        [this] {
            closeAsked_ = false;
            closeStoppingProgramming();
        });
}

void frmProg::closeStoppingProgramming() {
    if (flashState != 0) {
        cancelProgramming();
        appendEcho(QStringLiteral("\r\n") + firmwareNotWrittenText() + QStringLiteral("\r\n"));
    }
    if (uploading_) {
        closeAfterUpload_ = true;
        return;
    }
    done(QDialog::Rejected);
}

void frmProg::Command6_Click() {
    if (firmwareFile.isEmpty() || !firmwareFileGood()) return;
    const std::optional<BootloaderGuard> guard = storedBootloaderGuard();
    if (!guard) {
        Prompts::message(QStringLiteral("The registry value BootloaderGuard (\"") +
                             storedBootloaderGuardText() +
                             QStringLiteral("\") is not eight hex digits. Nothing was sent."),
                         MsgButtons::OK, MsgIcon::Critical);
        return;
    }
    openPort115200();
    if (!MSComm1->portOpen()) return;
    skipOnError([&] {
        sendComPacket(reqBootloader, guard->data(), static_cast<int16_t>(guard->size()));
        rebootRequested_ = true;
        programmedFile_.clear();
        MSComm1->drainOutput(drainTimeoutMs);
    });
    sleepMs(rebootRequestSettleMs);
    if (afterRebootRequest) afterRebootRequest();
    closePort();
    btnCon_Click();
    btnFlash_Click();
}
