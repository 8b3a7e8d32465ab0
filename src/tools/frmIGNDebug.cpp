#include "frmIGNDebug.h"

#include "platform/errors.h"

#include <QGroupBox>
#include <QLabel>

namespace {
// Window coordinates are kept in twips, the design unit, at 15 twips a pixel.
int px(int twips) {
    return twips / 15;
}

constexpr int debugLabelCount = 16;
constexpr int leftColumnLabels = 10; // 0..9 on the left, 10..15 on the right
} // namespace

frmIGNDebug::frmIGNDebug() {
    setObjectName(QStringLiteral("frmIGNDebug"));
    setWindowTitle(QStringLiteral("Ignition Debug"));
    // Closed by the user, the window is destroyed and created again on next use.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(px(6870), px(5340));

    Frame3 = new QGroupBox(QStringLiteral("debug data"), this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    Frame3->setGeometry(px(3480), px(120), px(3240), px(4080));
    Label4.reserve(debugLabelCount);
    for (int i = 0; i < debugLabelCount; ++i) {
        auto* label = new QLabel(QStringLiteral("-"), Frame3);
        label->setObjectName(QStringLiteral("Label4"));
        label->setProperty("index", i);
        const int column = i < leftColumnLabels ? 0 : 1;
        const int row = i < leftColumnLabels ? i : i - leftColumnLabels;
        label->setGeometry(px(120 + column * 1560), px(840 + row * 300), px(1400), px(255));
        Label4.push_back(label);
    }
}

void frmIGNDebug::setDebugLabel(int index, const QString& caption) {
    if (index < 0 || index >= static_cast<int>(Label4.size()))
        throw ProgramError(9, QStringLiteral("Subscript out of range"));
    Label4[static_cast<size_t>(index)]->setText(caption);
}
