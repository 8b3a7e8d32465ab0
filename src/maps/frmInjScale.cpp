#include "frmInjScale.h"

#include "basic/numbers.h"
#include "data/globals.h"
#include "data/inifile.h"
#include "data/paramdefs.h"
#include "legacy/frmMaps_Large.h"
#include "mapeditor.h"
#include "mapeditorparts.h"
#include "platform/controls.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <cmath>
#include <limits>

using namespace controls;

namespace {

QPointer<frmInjScale> dialog;

// The whole part of a size box, when it is a size that can be stored.
bool wholeSize(double size, int16_t& whole) {
    const double w = std::floor(size);
    if (!(w >= 1 && w <= std::numeric_limits<int16_t>::max())) return false;
    whole = int16_t(w);
    return true;
}

int32_t scaledCell(double factor, double raw, double ceiling) {
    double v = std::floor(factor * raw);
    if (v > ceiling) v = ceiling;
    if (v < 0) v = 0;
    return int32_t(v);
}

} // namespace

frmInjScale::frmInjScale(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmInjScale"));
    setWindowTitle(QStringLiteral("Injection map rescaling"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeTwips(this, 4680, 2640);
    setFixedSize(size());

    FrameInjector = named(new QGroupBox(QStringLiteral("Injector size scaling"), this), "FrameInjector");
    place(FrameInjector, 120, 120, 4455, 1575);
    lblInjectorOld = label(FrameInjector, "lblInjectorOld",
                           QStringLiteral("Old injector                              ccc"));
    place(lblInjectorOld, 120, 360, 2775, 255);
    txtInjectorOld = named(new QLineEdit(QStringLiteral("500"), FrameInjector), "txtInjectorOld");
    place(txtInjectorOld, 1440, 300, 900, 315);
    lblInjectorNew =
        label(FrameInjector, "lblInjectorNew", QStringLiteral("New injector                            ccc"));
    place(lblInjectorNew, 120, 840, 2775, 255);
    txtInjectorNew = named(new QLineEdit(QStringLiteral("600"), FrameInjector), "txtInjectorNew");
    place(txtInjectorNew, 1440, 780, 900, 315);
    btnInjectorChange = button(FrameInjector, "btnInjectorChange", QStringLiteral("Change"));
    place(btnInjectorChange, 3120, 540, 1095, 435);
    FramePressure = named(new QGroupBox(QStringLiteral("Fuel pressure scaling"), this), "FramePressure");
    place(FramePressure, 120, 1800, 4455, 615);

    connect(btnInjectorChange, &QPushButton::clicked, this, [this] { btnInjectorChange_Click(); });
    Form_Load();
}

void frmInjScale::Form_Load() {
    setWindowIcon(QApplication::windowIcon());
    txtInjectorNew->setText(numberText(newInjectorSize));
    txtInjectorOld->setText(numberText(oldInjectorSize));
}

void frmInjScale::setMap(MapEditor* map) {
    map_ = map;
    window_ = map ? map->editorWindow() : nullptr;
}

void frmInjScale::btnInjectorChange_Click() {
    // Opened for an editor that is gone: rescaling the large windows' fuel array instead would
    // change a map nobody asked to change.
    if (map_ && !window_) {
        Prompts::message(injScaleEditorGoneText, MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    // Rescaled cells stored during the map's read would count as the ECU's answers.
    if (map_ && refusedDuringTransfer(*map_, QStringLiteral("not rescaled"))) return;
    const double oldSize = leadingNumber(txtInjectorOld->text());
    const double newSize = leadingNumber(txtInjectorNew->text());
    int16_t o = 0, n = 0;
    if (!wholeSize(oldSize, o) || !wholeSize(newSize, n)) {
        Prompts::message(injectorSizeRangeText, MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    // Both sizes reach the file in one change, or neither does and nothing else changes either:
    // a pair half written would rescale the map by sizes the next start does not show, and
    // rescaled cells without their sizes would be rescaled once more by the next "Change".
    const QString file = QDir(programFolder()).filePath(injectorSettingsFileName);
    QString why;
    if (writeIniSections(file,
                         {{QStringLiteral("OldInjector"), {QString::number(o)}},
                          {QStringLiteral("NewInjector"), {QString::number(n)}}},
                         &why) != iniWritten) {
        Prompts::message(injectorSizesNotSavedText(QDir::toNativeSeparators(file), why), MsgButtons::OK,
                         MsgIcon::Exclamation);
        return;
    }
    oldInjectorSize = o;
    newInjectorSize = n;

    const double factor = oldSize / newSize;
    if (MapEditor* editor = map()) {
        for (int i = 0; i < editor->getMapSize(); ++i)
            editor->MapItemValue(i, scaledCell(factor, editor->getMapItemValue(i), 35000));
        editor->populateFuelOUT();
        return;
    }
    // The older large map window works on the shared fuel array.
    for (int i = 0; i < mapSize && i < int(fuelMapOut.size()); ++i)
        fuelMapOut[size_t(i)] = scaledCell(factor, fuelMapOut[size_t(i)], 25000);
    if (fMapsLarge) fMapsLarge->populateFuelOUT();
}

QString injectorSizesNotSavedText(const QString& file, const QString& reason) {
    return QStringLiteral("The injector sizes could not be written to %1 (%2); nothing was changed.")
        .arg(file, reason);
}

frmInjScale& injScaleDialog() {
    if (!dialog) dialog = new frmInjScale();
    return *dialog;
}

void unloadInjScale() {
    delete dialog.data();
}
