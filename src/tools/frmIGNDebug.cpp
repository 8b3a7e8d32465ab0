#include "frmIGNDebug.h"

namespace {
frmIGNDebug*& slot() {
    static frmIGNDebug* w = nullptr;
    return w;
}
} // namespace

frmIGNDebug* frmIGNDebug::loaded() { return slot(); }

frmIGNDebug& frmIGNDebug::load() {
    if (!slot()) slot() = new frmIGNDebug;
    return *slot();
}

void frmIGNDebug::unload() { delete slot(); }

frmIGNDebug::frmIGNDebug() {
    setObjectName(QStringLiteral("frmIGNDebug"));
    setWindowTitle(QStringLiteral("Ignition Debug"));
    // Closed by the user, the window is destroyed and created again on next use.
    setAttribute(Qt::WA_DeleteOnClose);
}

frmIGNDebug::~frmIGNDebug() {
    if (slot() == this) slot() = nullptr;
}
