#include "frm3Dmap.h"

#include <QPushButton>

frm3Dmap::frm3Dmap() {
    setObjectName(QStringLiteral("frm3Dmap"));
    setWindowTitle(QStringLiteral("3D map"));
    cmdUpdate = new QPushButton(QStringLiteral("update"), this);
    cmdUpdate->setObjectName(QStringLiteral("cmdUpdate"));
    cmdUpdate->setGeometry(8, 8, 80, 25);
    Form_Load();
}

void frm3Dmap::Form_Load() {
    setProperty("tag", QString());
    rpmSize_ = 16;
    loadSize_ = 10;
}

void frm3Dmap::setMapSizes(int16_t rpmsize, int16_t loadsize) {
    rpmSize_ = rpmsize;
    loadSize_ = loadsize;
}
