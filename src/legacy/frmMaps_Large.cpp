#include "frmMaps_Large.h"

QPointer<frmMaps_Large> fMapsLarge;

frmMaps_Large::frmMaps_Large(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMaps_Large"));
}

frmMaps_Large::~frmMaps_Large() = default;
