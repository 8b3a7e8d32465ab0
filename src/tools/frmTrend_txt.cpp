#include "frmTrend_txt.h"

namespace {
frmTrend_txt*& slot() {
    static frmTrend_txt* w = nullptr;
    return w;
}
} // namespace

frmTrend_txt* frmTrend_txt::loaded() { return slot(); }

frmTrend_txt& frmTrend_txt::load() {
    if (!slot()) slot() = new frmTrend_txt;
    return *slot();
}

void frmTrend_txt::unload() { delete slot(); }

frmTrend_txt::frmTrend_txt() {
    setObjectName(QStringLiteral("frmTrend_txt"));
    setWindowTitle(QStringLiteral("Datalog & Simulation"));
    // Closed by the user, the window is destroyed and created again on next use.
    setAttribute(Qt::WA_DeleteOnClose);
}

frmTrend_txt::~frmTrend_txt() {
    if (slot() == this) slot() = nullptr;
}
