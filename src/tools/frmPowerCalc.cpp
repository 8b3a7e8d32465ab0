#include "frmPowerCalc.h"

namespace {
frmPowerCalc*& slot() {
    static frmPowerCalc* w = nullptr;
    return w;
}
} // namespace

frmPowerCalc* frmPowerCalc::loaded() { return slot(); }

frmPowerCalc& frmPowerCalc::load() {
    if (!slot()) slot() = new frmPowerCalc;
    return *slot();
}

void frmPowerCalc::unload() { delete slot(); }

frmPowerCalc::frmPowerCalc() {
    setObjectName(QStringLiteral("frmPowerCalc"));
    setWindowTitle(QStringLiteral("Tuning helper"));
    // Closed by the user, the window is destroyed and created again on next use.
    setAttribute(Qt::WA_DeleteOnClose);
}

frmPowerCalc::~frmPowerCalc() {
    if (slot() == this) slot() = nullptr;
}
