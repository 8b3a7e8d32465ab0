#include "frmVlk4parameters.h"

#include <QCloseEvent>

namespace {
frmVlk4parameters*& slot() {
    static frmVlk4parameters* w = nullptr;
    return w;
}
} // namespace

frmVlk4parameters* frmVlk4parameters::loaded() { return slot(); }

frmVlk4parameters& frmVlk4parameters::load() {
    if (!slot()) slot() = new frmVlk4parameters;
    return *slot();
}

void frmVlk4parameters::unload() { delete slot(); }

frmVlk4parameters::frmVlk4parameters() {
    setObjectName(QStringLiteral("frmVlk4parameters"));
    setWindowTitle(QStringLiteral(" Velkora4 parameters"));
}

frmVlk4parameters::~frmVlk4parameters() {
    if (slot() == this) slot() = nullptr;
}

void frmVlk4parameters::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
}
