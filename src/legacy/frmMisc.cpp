#include "frmMisc.h"

#include "basic/numbers.h"
#include "data/globals.h"
#include "data/legacyhook.h"
#include "link/binding.h"
#include "link/rawee.h"
#include "platform/controls.h"
#include "platform/errors.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <exception>

int32_t legacyLambdaType = 0;

namespace {
// Full-set offsets of the settings this window shows (the current offsets come from the
// offset table, which the software type may change).
constexpr int32_t eeAccelTableFullSet = 350; // ten cells, 350..359
constexpr int32_t eeLambdaTypeFullSet = 518;
constexpr int accelCells = 10;
constexpr int ecuFeatureAccel = 4; // bit of ecuFeatures that enables the acceleration cells

constexpr int legacyImageLast = 3000;

// A scaled value as the window writes it: rounded to four decimals, no trailing zeros.
QString scaledText(double value) {
    return numberText(roundToDecimals(value, 4));
}

const QColor cellWhite(255, 255, 255);
const QColor cellRed(255, 0, 0);
} // namespace

frmMisc& frmMisc::load() {
    if (!loaded()) {
        SingleWindow<frmMisc>::load();
        // Load: the lambda type is asked for at once. It is a raw read: no pending entry, so the
        // answer reaches only UpdateReadEE.
        skipOnError([] { readEEByte(static_cast<int16_t>(eeOffset(eeLambdaTypeFullSet)), Value(), false); });
    }
    return *loaded();
}

void frmMisc::routeLegacyEEUpdates() {
    setLegacyEEUpdateHook([](int32_t value, int32_t offset, bool bit16) {
        skipOnError([&] { frmMisc::load().UpdateReadEE(value, offset, bit16); });
    });
}

frmMisc::frmMisc() {
    setObjectName(QStringLiteral("frmMisc"));
    setWindowTitle(QStringLiteral("Misc"));
    // Closed by the user, the window is destroyed and created again on next use.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(twipsToPixels(7800), twipsToPixels(6800));

    frameAccel = controls::named(new QGroupBox(QStringLiteral("Acceleration pump"), this), "frameAccel");
    controls::place(frameAccel, 120, 600, 7400, 900);
    for (int i = 0; i < accelCells; ++i) {
        auto* cell = controls::element(new QLineEdit(frameAccel), "txtAccel", i);
        controls::place(cell, 120 + i * 700, 480, 640, 285);
        cell->setEnabled((ecuFeatures >> ecuFeatureAccel) & 1);
        txtAccel.push_back(cell);
    }

    frameLambdaType = controls::named(new QGroupBox(QStringLiteral("Lambda type"), this), "frameLambdaType");
    controls::place(frameLambdaType, 120, 1700, 3000, 900);
    const char* const lambdaCaptions[] = {"WideBand (0-5v)", "NarrowBand (0-1v)"};
    for (int i = 0; i < 2; ++i) {
        auto* option = controls::element(
            new QRadioButton(QString::fromLatin1(lambdaCaptions[i]), frameLambdaType), "optLambdaType", i);
        controls::place(option, 120, 300 + i * 280, 2700, 255);
        optLambdaType.push_back(option);
    }

    // Its own use of the hand-over (the start-up one does the same).
    routeLegacyEEUpdates();
}

void frmMisc::UpdateReadEE(int32_t arvo, int32_t osote, bool bit16) {
    // The byte image: a word reply (or an offset the image marks 16-bit) is kept only when it is
    // below 256; anything that is not a byte value is never stored.
    skipOnError([&] {
        if (osote < 0 || osote >= eeImageSize) return; // no image entry to consult
        const bool word = bit16 || eeImage[static_cast<size_t>(osote)].is16bit;
        if (word && arvo >= 256) return;
        if (arvo < 0 || arvo > 255 || osote > legacyImageLast) return;
        legacyEEImage[static_cast<size_t>(osote)] = static_cast<uint8_t>(arvo);
    });

    // The window's control for the offset.
    skipOnError([&] {
        const int32_t accelTable = eeOffset(eeAccelTableFullSet);
        if (osote >= accelTable && osote < accelTable + accelCells) {
            txtAccel[static_cast<size_t>(osote - accelTable)]->setText(scaledText(arvo * tickTime256));
            return;
        }
        if (osote == eeOffset(eeLambdaTypeFullSet)) {
            legacyLambdaType = arvo;
            // Each option is set on its own, as the window does: the pair stays one choice.
            optLambdaType[0]->setChecked(arvo != 0);
            optLambdaType[1]->setChecked(arvo == 0);
        }
    });
}

void frmMisc::showAccelCell() {
    skipOnError([&] {
        if (accelIndex < 0 || accelIndex >= accelCells) return;
        if (accelIndex == markedCell_ && prevAccelIndex == accelIndex) return;
        setControlBackColor(txtAccel.at(static_cast<size_t>(prevAccelIndex)), cellWhite);
        setControlBackColor(txtAccel.at(static_cast<size_t>(accelIndex)), cellRed);
        prevAccelIndex = accelIndex;
        markedCell_ = accelIndex;
    });
}

void frmMisc::markAccelCell() {
    if (accelIndex >= 0 && accelIndex < accelCells)
        load().showAccelCell();
    else if (frmMisc* window = loaded())
        window->showAccelCell();
}
