#include "frmBigText.h"

QMap<QString, frmBigText*> bigTextForms;

frmBigText::frmBigText(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmBigText"));
    setAttribute(Qt::WA_DeleteOnClose);
    key_ = QString::number(static_cast<qulonglong>(winId()));
    bigTextForms.insert(key_, this);
}

frmBigText::~frmBigText() {
    const auto it = bigTextForms.find(key_);
    if (it != bigTextForms.end() && it.value() == this) bigTextForms.erase(it);
}
