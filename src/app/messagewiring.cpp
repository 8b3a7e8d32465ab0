#include "messagewiring.h"

#include "frmZorv2.h"
#include "link/messagewindows.h"

#include <QLabel>
#include <QPointer>

void installMessageWindows(frmZorv2& mainWindow) {
    MessageWindows& w = messageWindows();
    QPointer<frmZorv2> main(&mainWindow);
    w.liveRefresh = [main] {
        if (main) main->updateData_new();
    };
    w.showVersions = [main](const QString& caption) {
        if (!main) return;
        main->lblHwver->setText(caption);
        main->lblHwver->setVisible(true);
    };
}
