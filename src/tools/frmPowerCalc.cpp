#include "frmPowerCalc.h"

frmPowerCalc::frmPowerCalc() {
    setObjectName(QStringLiteral("frmPowerCalc"));
    setWindowTitle(QStringLiteral("Tuning helper"));
    // Closed by the user, the window is destroyed and created again on next use.
    setAttribute(Qt::WA_DeleteOnClose);
}
