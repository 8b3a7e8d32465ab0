#include "frmVlk4OutputPar.h"

#include "platform/errors.h"

#include <QLabel>

namespace {
int px(int twips) {
    return twips / 15;
}
} // namespace

frmVlk4OutputPar::frmVlk4OutputPar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmVlk4OutputPar"));
    resize(px(11550), px(10365));
    const char* const captions[] = {"P", "I", "D", "v", "uc=", "outval"};
    for (int i = 0; i < 6; ++i) {
        auto* label = new QLabel(QString::fromLatin1(captions[i]), this);
        label->setObjectName(QStringLiteral("Labelpidval"));
        label->setProperty("index", i);
        label->setGeometry(px(7800), px(5400 + i * 300), px(1500), px(255));
        Labelpidval.push_back(label);
    }
}

void frmVlk4OutputPar::setPidLabel(int index, const QString& caption) {
    if (index < 0 || index >= static_cast<int>(Labelpidval.size()))
        throw ProgramError(9, QStringLiteral("Subscript out of range"));
    Labelpidval[static_cast<size_t>(index)]->setText(caption);
}
