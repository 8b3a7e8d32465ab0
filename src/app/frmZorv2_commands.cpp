// The main window's commands: its buttons and check boxes that start something.
#include "frmZorv2.h"

#include "app/frmBigText.h"
#include "app/frmMeter.h"
#include "app/mainsettings.h"
#include "basic/datetext.h"
#include "data/datalog.h"
#include "data/globals.h"
#include "flasher/frmProg.h"
#include "link/params.h"
#include "link/sequence.h"
#include "params/frmVlk4parameters.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/prompts.h"
#include "platform/serialport.h"

#include <QCheckBox>
#include <QLineEdit>

void frmZorv2::chkDatalog_Click() {
    QPalette colours = txtDatalogFile->palette();
    if (chkDatalog->isChecked()) {
        if (txtDatalogFile->text().isEmpty()) {
            const QDateTime now = currentDateTime();
            txtDatalogFile->setText(QStringLiteral("DATA_") + fileStamp(now, QStringLiteral("yyMMdd")) +
                                    fileStamp(now, QStringLiteral("_HHmm")));
        }
        txtDatalogFile->setReadOnly(true);
        colours.setColor(QPalette::Base, palette().color(QPalette::Button));
    } else {
        // The rows of this logging run go to its file now, while the box still names it; left
        // in the buffer they would end up in whatever file the next run names, or nowhere.
        skipOnError([] {
            if (logCount > 0) saveLogData();
        });
        txtDatalogFile->setReadOnly(false);
        colours.setColor(QPalette::Base, palette().color(QPalette::Base));
    }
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

void frmZorv2::btnReadAll_Click() {
    if (SequenceRun::running()) return;
    if (!MSComm1 || !MSComm1->portOpen()) {
        setStatusCaption(notConnectedText);
        return;
    }
    readParam(50, txtInfo[0], parText, 0, 100);
    readParam(30, txtName[0], parText, 0, 19);
    frmVlk4parameters::load().ReadAll();
}

void frmZorv2::btnSaveAll_Click() {
    if (SequenceRun::running()) return;
    // Pages never loaded hold nothing that was read: writing them would send nothing of worth.
    frmVlk4parameters* parameters = frmVlk4parameters::loaded();
    if (!parameters) {
        Prompts::message(QStringLiteral("Asetuksia ei avattu, lataa asetukset ensin"));
        return;
    }
    if (Prompts::message(QStringLiteral("Oletko varma että haluat kirjoittaa kaikki parametrit ECUUN?"),
                         MsgButtons::YesNo) != MsgAnswer::Yes) {
        Prompts::message(QStringLiteral("Ei tallennettu mitään"));
        return;
    }
    parameters->WriteAll();
}

void frmZorv2::cmdFlash_Click() {
    if (SequenceRun::running()) return;
    // The flasher opens the same device on its own port, so this one lets go of it first.
    const bool wasOpen = MSComm1 && MSComm1->portOpen();
    if (wasOpen) btnConnect_Click();
    {
        frmProg flasher(this);
        flasher.iComPort = static_cast<int16_t>(listIndex(ComboPort) + 1);
        flasher.exec();
    }
    if (wasOpen && !MSComm1->portOpen()) btnConnect_Click();
}
