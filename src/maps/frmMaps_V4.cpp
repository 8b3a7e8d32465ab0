#include "frmMaps_V4.h"

#include <QCloseEvent>

QPointer<frmMaps_V4> fMaps;

frmMaps_V4::frmMaps_V4(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMaps_V4"));
    setWindowTitle(QStringLiteral("Maps"));
}

frmMaps_V4::~frmMaps_V4() = default;

void frmMaps_V4::closeEvent(QCloseEvent* event) {
    // The user's close hides the window; unloading from code destroys it.
    event->ignore();
    hide();
}
