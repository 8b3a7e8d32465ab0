#include "frmIGNDebug.h"

#include "platform/controls.h"
#include "platform/errors.h"

#include <QGroupBox>
#include <QLabel>

namespace {
constexpr int debugLabelCount = 16;
constexpr int leftColumnLabels = 10; // 0..9 on the left, 10..15 on the right
} // namespace

frmIGNDebug::frmIGNDebug() {
    setObjectName(QStringLiteral("frmIGNDebug"));
    setWindowTitle(QStringLiteral("Ignition Debug"));
    // Closed by the user, the window is destroyed and created again on next use.
    setAttribute(Qt::WA_DeleteOnClose);
    controls::setSizeTwips(this, 6870, 5340);

    Frame3 = controls::named(new QGroupBox(QStringLiteral("debug data"), this), "Frame3");
    controls::place(Frame3, 3480, 120, 3240, 4080);
    Label4.reserve(debugLabelCount);
    for (int i = 0; i < debugLabelCount; ++i) {
        auto* label = controls::element(new QLabel(QStringLiteral("-"), Frame3), "Label4", i);
        const int column = i < leftColumnLabels ? 0 : 1;
        const int row = i < leftColumnLabels ? i : i - leftColumnLabels;
        controls::place(label, 120 + column * 1560, 840 + row * 300, 1400, 255);
        Label4.push_back(label);
    }
}

void frmIGNDebug::setDebugLabel(int index, const QString& caption) {
    checkSubscript(index, static_cast<long long>(Label4.size()) - 1);
    Label4[static_cast<size_t>(index)]->setText(caption);
}
