/*
 * Builds a window with one update button and holds two map sizes, 16 by 10 until setMapSizes
 * replaces them; the sizes are stored without any redraw.
 */
#include "frm3Dmap.h"

#include "platform/controls.h"

#include <QPushButton>

frm3Dmap::frm3Dmap() {
    setObjectName(QStringLiteral("frm3Dmap"));
    setWindowTitle(QStringLiteral("3D map"));
    cmdUpdate = controls::button(this, "cmdUpdate", QStringLiteral("update"));
    cmdUpdate->setGeometry(8, 8, 80, 25);
    Form_Load();
}

void frm3Dmap::Form_Load() {
    controls::tagged(this, QString());
    rpmSize_ = 16;
    loadSize_ = 10;
}

void frm3Dmap::setMapSizes(int16_t rpmsize, int16_t loadsize) {
    rpmSize_ = rpmsize;
    loadSize_ = loadsize;
}
