#include "frmVlk4OutputPar.h"

#include "platform/controls.h"
#include "platform/errors.h"

#include <QLabel>

frmVlk4OutputPar::frmVlk4OutputPar(QWidget* parent) : ParameterPage("frmVlk4OutputPar", parent) {
    resize(twipsToPixels(11550), twipsToPixels(10365));
    const char* const captions[] = {"P", "I", "D", "v", "uc=", "outval"};
    for (int i = 0; i < 6; ++i) {
        auto* label = controls::element(new QLabel(QString::fromLatin1(captions[i]), this), "Labelpidval", i);
        controls::place(label, 7800, 5400 + i * 300, 1500, 255);
        Labelpidval.push_back(label);
    }
}

void frmVlk4OutputPar::setPidLabel(int index, const QString& caption) {
    checkSubscript(index, static_cast<long long>(Labelpidval.size()) - 1);
    Labelpidval[static_cast<size_t>(index)]->setText(caption);
}
