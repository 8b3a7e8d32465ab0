#include "frmProg.h"

frmProg::frmProg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmProg"));
    setWindowTitle(QString());
}
