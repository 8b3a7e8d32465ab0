// The main window's commands: its buttons and check boxes that start something.
#include "frmZorv2.h"

#include "app/frmBigText.h"
#include "app/frmMeter.h"
#include "app/mainsettings.h"
#include "basic/datetext.h"
#include "data/datalog.h"
#include "data/eepromfile.h"
#include "data/globals.h"
#include "flasher/frmProg.h"
#include "legacy/frmMisc.h"
#include "link/compacket.h"
#include "link/eepromupload.h"
#include "link/notices.h"
#include "link/params.h"
#include "link/protocol.h"
#include "link/sequence.h"
#include "maps/frmMaps_V4.h"
#include "params/frmVlk4parameters.h"
#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/errors.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "platform/serialport.h"
#include "platform/textcodec.h"
#include "tools/frmIGNDebug.h"
#include "tools/frmPowerCalc.h"
#include "tools/frmTrend_txt.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>

namespace {

// The car texts and their places in the EEPROM, always handled info first, then name.
constexpr int16_t carInfoOffset = 50, carInfoLength = 100;
constexpr int16_t carNameOffset = 30, carNameLength = 19;

// The log is written into the program's folder under the box's name: a name that could lead
// out of that folder is refused.
bool isSafeLogName(const QString& name) {
    return !name.contains('/') && !name.contains('\\') && !name.contains(QStringLiteral(".."));
}

// "Save All" after a parameter write that did not go through.
const QString mapsNotWrittenText =
    QStringLiteral("Parameters not written, so the maps were not written either");

// "Save All" with the parameter window never loaded; what the maps' write-all said follows.
const QString parametersNotLoadedText =
    QStringLiteral("Parameters not written: Asetuksia ei avattu, lataa asetukset ensin");

// "Save All" whose restart could not go out (the line went during the maps), or went out and
// was not answered.
const QString restartNotSentText = QStringLiteral(
    "ECU not restarted: restart it with \"Restart device\" before the input settings take effect");
// After "Save All" sends the restart, its wait for the ECU's started answer: polls x ms at most.
constexpr int restartAnswerPollMs = 250, restartAnswerPolls = 8;
// "Read ALL" after a parameter read-all that did not get every value (%1: how many): its last
// caption instead of "DONE" when the maps were read (followed by the date and time), or what it
// adds to the caption of a maps read-all that stopped at a map.
const QString readAllValuesNotArrivedText =
    QStringLiteral("MAPS READ, but %1 parameter value(s) did not arrive     ");
const QString alsoValuesNotArrivedText = QStringLiteral("; %1 parameter value(s) did not arrive either");

// What the caption says of where the flasher left the ECU: the first sentence of what it did not
// write, or that the firmware was programmed; empty when neither.
QString flasherOutcomeCaption(const QString& notWritten, const QString& programmed) {
    return notWritten.isEmpty() ? programmed : notWritten.section(QStringLiteral(". "), 0, 0);
}

// The backup reads every even offset up to this one.
constexpr int backupLastOffset = 10000;

} // namespace

void frmZorv2::chkDatalog_Click() {
    QPalette colours = txtDatalogFile->palette();
    if (chkDatalog->isChecked()) {
        if (!isSafeLogName(txtDatalogFile->text())) {
            {
                const QSignalBlocker quiet(chkDatalog); // nothing was logged: nothing to finish
                chkDatalog->setChecked(false);
            }
            Prompts::message(QStringLiteral("The log file name must not contain \"/\", \"\\\" or \"..\": ") +
                             txtDatalogFile->text());
            return;
        }
        if (txtDatalogFile->text().isEmpty()) {
            const QDateTime now = currentDateTime();
            txtDatalogFile->setText(QStringLiteral("DATA_") + fileStamp(now, QStringLiteral("yyMMdd")) +
                                    fileStamp(now, QStringLiteral("_HHmm")));
        }
        txtDatalogFile->setReadOnly(true);
        colours.setColor(QPalette::Base, palette().color(QPalette::Button));
        txtDatalogFile->setPalette(colours);
        // Logging again: that it stopped no longer holds.
        endNotice(NoticeCause::dataLogStopped);
        // Rows a failed write kept go first, to the file named now (a failure again stops it).
        skipOnError([] {
            if (logCount > 0) saveLogData();
        });
        return;
    }
    // The rows of this logging run go to its file now, while the box still names it; left in
    // the buffer they would end up in whatever file the next run names, or nowhere.
    skipOnError([] {
        if (logCount > 0) saveLogData();
    });
    txtDatalogFile->setReadOnly(false);
    colours.setColor(QPalette::Base, palette().color(QPalette::Base));
    txtDatalogFile->setPalette(colours);
}

void frmZorv2::stopDataLog(const QString& said) {
    // The failure's message waits for the user; that logging stopped is said now, where the user
    // looks.
    sayNotice(NoticeCause::dataLogStopped,
              systemTimeText(currentDateTime().time()) + QStringLiteral("  ") + said);
    if (!chkDatalog->isChecked()) return;
    {
        // Nothing to write: the write has just failed, and its rows stay kept.
        const QSignalBlocker quiet(chkDatalog);
        chkDatalog->setChecked(false);
    }
    QPalette colours = txtDatalogFile->palette();
    txtDatalogFile->setReadOnly(false);
    colours.setColor(QPalette::Base, palette().color(QPalette::Base));
    txtDatalogFile->setPalette(colours);
}

void frmZorv2::Command6_Click() {
    auto* w = new frmBigText;
    w->show();
}

void frmZorv2::Command8_Click() {
    if (!meterTestWindow_) meterTestWindow_ = new frmMeter;
    meterTestWindow_->show();
}

void frmZorv2::btnKartat_Click() {
    if (!fMaps) fMaps = new frmMaps_V4;
    fMaps->show();
}

void frmZorv2::btnAsetukset_Click() {
    if (CheckNewCommunication->isChecked()) {
        frmVlk4parameters::load().show();
        return;
    }
    frmMisc::unload();
    frmMisc::load().show();
}

void frmZorv2::btnReadInfo_Click() {
    readParam(carInfoOffset, txtInfo[0], parText, 0, carInfoLength);
    readParam(carNameOffset, txtName[0], parText, 0, carNameLength);
}

QString carTextsNotHeldText(const QString& info, const QString& name) {
    QStringList texts;
    if (!charactersNotHeld(info, TextEncoding::Ansi).isEmpty()) texts << QStringLiteral("the car info");
    if (!charactersNotHeld(name, TextEncoding::Ansi).isEmpty()) texts << QStringLiteral("the car name");
    if (texts.isEmpty()) return QString();
    return QStringLiteral("Not saved: the ECU keeps %1 as Windows-1252 text, which has no %2. Nothing was "
                          "sent: the ECU keeps its car info and car name.")
        .arg(texts.join(QStringLiteral(" and ")),
             namedCharacters(charactersNotHeld(info + name, TextEncoding::Ansi)));
}

void frmZorv2::btnSaveInfo_Click() {
    // What the user typed reaches the ECU as it is or not at all, never with "?" for a character
    // its code page lacks; both texts or neither, as the user saves them together.
    if (const QString refused = carTextsNotHeldText(txtInfo[0]->text(), txtName[0]->text());
        !refused.isEmpty()) {
        Prompts::message(refused, MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    writeParam(carInfoOffset, txtInfo[0], parText, 0, carInfoLength);
    writeParam(carNameOffset, txtName[0], parText, 0, carNameLength);
}

void frmZorv2::btnDatalogTrend_Click() {
    frmTrend_txt::load().show();
}

void frmZorv2::btnTuningHelp_Click() {
    frmPowerCalc::load().show();
}

void frmZorv2::Command5_Click() {
    frmIGNDebug::load().show();
}

void frmZorv2::Command2_Click() {
    if (!MSComm1 || !MSComm1->portOpen()) return;
    skipOnError([this] {
        if (newCommunication == 1)
            sendComPacket(reqApplyGroup, {255, 0}, 2);
        else
            MSComm1->write(QByteArrayLiteral("X\xA7"));
    });
}

void frmZorv2::chkScope_Click() {
    if (chkScope->isChecked()) skipOnError([] { sendComPacket(reqScopeStart, {1, 1}, 2); });
}

void frmZorv2::Commandtes_Click() {
    // The USB device lookup behind this button had no result anyone used.
}

void frmZorv2::btnBackup_Click() {
    if (!MSComm1 || !MSComm1->portOpen()) {
        setStatusCaption(notConnectedText);
        return;
    }
    const SequenceRun run;
    if (!run) {
        setStatusCaption(sequenceBusyText);
        return;
    }
    // Only answers to this run belong in its file.
    eeBackupImage.fill(eeImageEntry{});
    eeBackupMode = true;
    const QPointer<frmZorv2> self(this);
    bool saved = false;
    // The line gone part-way (lost, or Disconnect pressed): a backup of part of the EEPROM is no
    // backup, so nothing is filed and the earlier file stays as it was.
    QString stopText;
    try {
        const PollPause pause(this);
        for (int offset = 0; offset <= backupLastOffset && stopText.isEmpty(); offset += 2) {
            readParam(static_cast<int16_t>(offset), lblBytesRec, parWord, 0, 0);
            sleepMs(2);
            doEvents();
            if (!self) break; // the program is closing
            if (transferStopped()) {
                stopText = transferStoppedText();
                break;
            }
            setStatusCaption(QStringLiteral(" reading : ") + QString::number(offset) + QStringLiteral(" /") +
                             QString::number(backupLastOffset));
        }
        if (self && stopText.isEmpty()) {
            sleepMs(300);
            doEvents();
            if (transferStopped()) stopText = transferStoppedText();
        }
        if (self && stopText.isEmpty()) saved = saveECUEEData();
    } catch (...) {
        eeBackupMode = false;
        throw;
    }
    eeBackupMode = false;
    if (!stopText.isEmpty()) {
        const QString text = QStringLiteral("Backup EEPROM not saved: ") + stopText;
        if (self) setStatusCaption(text);
        Prompts::message(text, MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    if (!saved) return;
    const auto count = std::count_if(eeBackupImage.begin(), eeBackupImage.end(),
                                     [](const eeImageEntry& e) { return !e.value.isEmpty(); });
    Prompts::message(QStringLiteral("Backup EEPROM: %1 values saved").arg(count));
}

void frmZorv2::btnUploadEEPROM_Click() {
    // Its file dialog waits until a received frame's handling it was clicked in has returned.
    if (Prompts::askWhenNotHeld(this, [this] { btnUploadEEPROM_Click(); })) return;
    uploadEEPROMFile();
}

void frmZorv2::Command3_Click() {
    if (MSComm1 && MSComm1->portOpen()) skipOnError([this] { MSComm1->write(QByteArrayLiteral("p")); });
}

void frmZorv2::Command4_Click() {
    if (MSComm1 && MSComm1->portOpen()) skipOnError([this] { MSComm1->write(QByteArrayLiteral("o")); });
}

void frmZorv2::btnReadAll_Click() {
    if (SequenceRun::running()) return;
    if (!MSComm1 || !MSComm1->portOpen()) {
        setStatusCaption(notConnectedText);
        return;
    }
    const QPointer<frmZorv2> self(this);
    const QPointer<QPushButton> button(btnReadAll);
    button->setEnabled(false);
    struct EnableAgain {
        QPointer<QPushButton> button;
        ~EnableAgain() {
            if (button) button->setEnabled(true);
        }
    } const enableAgain{button};
    readParam(carInfoOffset, txtInfo[0], parText, 0, carInfoLength);
    readParam(carNameOffset, txtName[0], parText, 0, carNameLength);
    // A parameter read that did not run to its end (the line went, Disconnect) reads no map.
    // So does one whose window was unloaded meanwhile (the program closing).
    const QPointer<frmVlk4parameters> parameters = &frmVlk4parameters::load();
    const int16_t parametersRead = parameters->ReadAll();
    if (!self || !parameters || parametersRead != sequenceDone) return;
    // Values that did not arrive are said last, where the run's "DONE" would stand.
    const int notArrived = parameters->valuesNotArrived();
    if (!fMaps) fMaps = new frmMaps_V4;
    fMaps->ReadAll(notArrived > 0 ? readAllValuesNotArrivedText.arg(notArrived) : QString());
    // A maps read-all that stopped at a map has named it; the values are said after it.
    if (self && fMaps && notArrived > 0 && !fMaps->ranToTheEnd() && hostPortOpen())
        setStatusCaption(statusCaption() + alsoValuesNotArrivedText.arg(notArrived));
}

void frmZorv2::btnSaveAll_Click() {
    if (SequenceRun::running()) return;
    // Clicked in the middle of a received frame's handling: asked once that has returned.
    if (Prompts::askWhenNotHeld(this, [this] { btnSaveAll_Click(); })) return;
    if (Prompts::message(QStringLiteral("Oletko varma että haluat kirjoittaa kaikki parametrit ECUUN?"),
                         MsgButtons::YesNo) != MsgAnswer::Yes) {
        Prompts::message(QStringLiteral("Ei tallennettu mitään"));
        return;
    }
    const QPointer<frmZorv2> self(this);
    // The maps go as the user left them: a value still being typed into a cell (the user having
    // come here without Return) is taken first, as Return would take it. Only here, at the
    // user's Yes: what is typed while the parameters go out is the user's to end.
    if (fMaps) fMaps->takeTyping();
    // One write from here to the restart's answer: a close asks, or waits, until it has returned.
    saveAllRuns_ = true;
    const auto ended = qScopeGuard([self] {
        if (self) self->saveAllEnded();
    });
    // A restart the parameters ask for goes out once, after the last map: an ECU restarting
    // while map cells arrive would lose them.
    DeferredRestarts restart;
    // A write stopped before its maps: after what went of the parameters (head), that no map was
    // written and that the input settings sent still wait for a restart, in the caption and a
    // message.
    auto sayStoppedBeforeTheMaps = [&](QString text, bool maps) {
        if (maps) text += QStringLiteral(" - ") + frmMaps_V4::noMapWrittenText();
        if (restart.pending()) text += QStringLiteral(" - ") + restartNotSentText;
        setStatusCaption(text);
        Prompts::message(text, MsgButtons::OK, MsgIcon::Exclamation);
    };
    // Pages never loaded hold nothing that was read: writing them would send nothing of worth.
    // The maps are written all the same.
    frmVlk4parameters* parameters = frmVlk4parameters::loaded();
    const QPointer<frmVlk4parameters> parametersAlive(parameters);
    const bool connected = hostPortOpen();
    if (!parameters) {
        Prompts::message(QStringLiteral("Asetuksia ei avattu, lataa asetukset ensin"));
    } else if (parameters->WriteAll() != sequenceDone) {
        // The maps follow only a parameter write that went through, so a refused run leaves
        // the ECU as it was.
        if (!self) return;
        if (hostPortOpen()) {
            setStatusCaption(mapsNotWrittenText);
            return;
        }
        if (!connected) return; // nothing went: the caption says so
        // A lost line: its caption comes first (from the event loop), then what the ECU got
        // of the parameters, and that no map was written, as a stop in the maps says it. The
        // count is taken first: the program's close unloads the parameter window in that pass.
        const WritesSent writes = parametersAlive ? parametersAlive->writesSent() : WritesSent();
        const bool mapsLeft = !fMaps.isNull();
        doEvents();
        if (!self) return;
        // The input settings that went out before the stop wait for a restart all the same.
        sayStoppedBeforeTheMaps(statusCaption() + QStringLiteral(" - ") + writesUnconfirmedText(writes, true),
                                mapsLeft);
        return;
    }
    if (!self) return;
    const WritesSent parameterWrites = parametersAlive ? parametersAlive->writesSent() : WritesSent();
    const bool withMaps = !fMaps.isNull();
    if (closeAgreed_ || unloadDone_) {
        // The program's end came in the box between the parts (the parameters left out, or the
        // parameter window never loaded); its close has let go of the line. Nothing more is
        // started: what went is said, at the end, as a stopped write's account is.
        sayStoppedBeforeTheMaps(transferStoppedByProgramEndText + QStringLiteral(" - ") +
                                    (parameters ? writesSentText(parameterWrites) : parametersNotLoadedText),
                                withMaps);
        return;
    }
    // The ECU acknowledges no parameter write: only an acknowledgement of a map cell sent after
    // them shows that the parameters arrived.
    const int32_t acknowledgedBefore = writeAckCount, cellWritesBefore = mapCellWritesSent;
    if (withMaps) fMaps->WriteAll();
    if (!self) return;
    // What each map got is taken before any pass of events: the program's close, agreed to
    // during the maps, unloads the maps window in the next one.
    const QString mapsLeftOut = withMaps && fMaps ? fMaps->mapsLeftOutText() : QString();
    const bool lineLost = !hostPortOpen();
    if (lineLost) {
        // A lost line reaches the main window from the event loop: its caption comes first.
        doEvents();
        if (!self) return;
        // Then the maps the stop left out.
        if (!mapsLeftOut.isEmpty()) setStatusCaption(statusCaption() + QStringLiteral(" - ") + mapsLeftOut);
        // The parameters went out, but the ECU has not taken those that need a restart.
        if (restart.pending()) setStatusCaption(statusCaption() + QStringLiteral(" - ") + restartNotSentText);
    }
    // What the account says of the parameters: cells went out (or the line went) and the ECU
    // acknowledged none, so nothing shows that it got the parameters either; else those left
    // out, if any (the count's message has named them): the maps' DONE would claim them.
    QString parametersSaid;
    if (parameters && withMaps && writeAckCount == acknowledgedBefore &&
        (lineLost || mapCellWritesSent != cellWritesBefore))
        parametersSaid = writesUnconfirmedText(parameterWrites, lineLost);
    else if (parameters && !parameterWrites.all())
        parametersSaid = writesSentText(parameterWrites);
    // The maps part ended well: a message follows only when the parameters were not written.
    const bool mapsDone = statusCaption().startsWith(allMapsWrittenText);
    // No parameter written, or not all: said first, and the maps' DONE would claim the
    // parameters too.
    if ((!parameters || !parametersSaid.isEmpty()) && withMaps) {
        QString maps = statusCaption();
        if (maps.startsWith(allMapsWrittenText))
            maps = QStringLiteral("All maps written.     ") + maps.mid(allMapsWrittenText.size());
        setStatusCaption((parameters ? parametersSaid : parametersNotLoadedText) + QStringLiteral(" - ") +
                         maps);
    }
    // How the run ended, as the maps part left the caption: done, the map not written and why,
    // or the line gone.
    QString outcome = statusCaption();
    bool restartUnanswered = false;
    if (restart.pending() && hostPortOpen()) {
        const int32_t startsBefore = deviceStartsSeen;
        // From here on nothing is left to stop: a close waits for the answer.
        restartWaitRuns_ = true;
        restart.send();
        // The ECU's answer to the restart puts "Device started" in the caption: it is taken in
        // here, within a bounded wait, so that the outcome is what the caption shows at the end.
        // No answer within it (an ECU fallen silent, or one that never announces its start):
        // nothing shows that the input settings took effect.
        {
            const SequenceRun run;
            for (int k = 0; run && k < restartAnswerPolls && deviceStartsSeen == startsBefore; ++k) {
                sleepMs(restartAnswerPollMs);
                if (!pumpTransfer(this)) break;
            }
        }
        if (!self) return;
        restartUnanswered = deviceStartsSeen == startsBefore;
        if (!transferStopped()) setStatusCaption(outcome);
        if (restartUnanswered) {
            outcome = statusCaption() + QStringLiteral(" - ") + restartNotSentText;
            setStatusCaption(outcome);
        }
    }
    // A run that did not end well says so in a message too: no later caption can hide it. The
    // parameters it left out have had their count's message already.
    if ((withMaps && (!mapsDone || !parameters)) || restartUnanswered)
        Prompts::message(outcome, MsgButtons::OK, MsgIcon::Exclamation);
}

void frmZorv2::cmdFlash_Click() {
    if (SequenceRun::running()) return;
    // The flasher is modal: opened in the middle of a received frame's handling, every box it
    // shows would wait for that handling to return, that is for the flasher to close.
    if (Prompts::askWhenNotHeld(this, [this] { cmdFlash_Click(); })) return;
    // The flasher opens the same device on its own port, so this one lets go of it first.
    const bool wasOpen = MSComm1 && MSComm1->portOpen();
    if (wasOpen) btnConnect_Click();
    QString notWritten, programmed;
    {
        frmProg flasher(this);
        flasher.iComPort = static_cast<int16_t>(listIndex(ComboPort) + 1);
        // Where a programming left the ECU is in the caption as soon as it ends, before any box
        // its end raises ("Error: DOT Timeout", shown while the flasher closes under its question).
        connect(&flasher, &frmProg::programmingEnded, this, [this, &flasher] {
            const QString caption =
                flasherOutcomeCaption(flasher.firmwareNotWrittenText(), flasher.firmwareProgrammedText());
            if (!caption.isEmpty()) setStatusCaption(caption);
        });
        // A shut-down waits for it to close, and closes it without a question: a programming
        // that runs stops, and the flasher lets go of its port.
        Prompts::runModal(&flasher, [&flasher] { flasher.closeStoppingProgramming(); });
        notWritten = flasher.firmwareNotWrittenText();
        programmed = flasher.firmwareProgrammedText();
    }
    // A programming cut short leaves the ECU in its bootloader: said before the port is taken
    // back, so that what the window then shows is not taken for a working ECU. What the flasher
    // raised and is still held ("Error: DOT Timeout") comes first, as it came first; the port is
    // taken back only once the user has read them all. A whole programming is said too, and
    // kept in the message log.
    const QString caption = flasherOutcomeCaption(notWritten, programmed);
    if (!caption.isEmpty()) setStatusCaption(caption);
    if (!notWritten.isEmpty()) Prompts::message(notWritten, MsgButtons::OK, MsgIcon::Exclamation);
    if (!programmed.isEmpty()) skipOnError([&] { logMessage(QStringLiteral(" ") + programmed); });
    Prompts::sayHeldMessages();
    // Closed by the program's shut-down: nothing goes on the line any more.
    if (closeAgreed_ || unloadDone_) return;
    if (wasOpen && !MSComm1->portOpen()) {
        btnConnect_Click();
        // The new connection's caption would say nothing of where the ECU was left.
        if (!caption.isEmpty() && MSComm1->portOpen()) setStatusCaption(caption);
    }
}
