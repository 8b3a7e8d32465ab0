#include "frmMisc.h"

namespace {
frmMisc*& slot() {
    static frmMisc* w = nullptr;
    return w;
}
} // namespace

frmMisc* frmMisc::loaded() { return slot(); }

frmMisc& frmMisc::load() {
    if (!slot()) slot() = new frmMisc;
    return *slot();
}

void frmMisc::unload() { delete slot(); }

frmMisc::frmMisc() {
    setObjectName(QStringLiteral("frmMisc"));
    setWindowTitle(QStringLiteral("Misc"));
    // Closed by the user, the window is destroyed and created again on next use.
    setAttribute(Qt::WA_DeleteOnClose);
}

frmMisc::~frmMisc() {
    if (slot() == this) slot() = nullptr;
}
