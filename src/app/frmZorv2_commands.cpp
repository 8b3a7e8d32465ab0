// The main window's commands: its buttons and check boxes that start something.
#include "frmZorv2.h"

#include "app/frmBigText.h"
#include "app/frmMeter.h"
#include "basic/datetext.h"
#include "data/datalog.h"
#include "data/globals.h"
#include "platform/clock.h"
#include "platform/errors.h"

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
