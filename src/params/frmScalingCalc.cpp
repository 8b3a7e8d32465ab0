/*
 * Turns two points of a linear sensor into a channel scale and a lower-limit correction, once for
 * the current software and once for the older edition. The constructor builds the window, fills in
 * a default sensor and runs the calculation, so results show before the first click. Later clicks
 * take the same path: the four texts are parsed, checked, calculated and written to four labels.
 * Every refusal comes before the first label is written, so the results shown belong to one and
 * the same calculation.
 */
#include "frmScalingCalc.h"

#include "basic/numbers.h"
#include "link/host.h"
#include "platform/controls.h"
#include "platform/locale.h"
#include "platform/prompts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

namespace {

QLabel* caption(QWidget* parent, const char* name, const char* text, double left, double top, double width) {
    QLabel* l = controls::label(parent, name, QString::fromUtf8(text));
    controls::place(l, left, top, width, 285);
    return l;
}

QLineEdit* box(QWidget* parent, const char* name, double left, double top) {
    auto* b = controls::named(new QLineEdit(parent), name);
    controls::place(b, left, top, 1335, 315);
    return b;
}

// Int rounds down, towards minus infinity; the result is negated.
double lowerCorrection(double value) {
    // 34.18 gives -34, and -2.3 gives 3, because the floor of -2.3 is -3.
    return -std::floor(value);
}

} // namespace

QString scalingScaleText(double scale) {
    // Rounding comes before the zero test, so that -0.00001 shows as 0.0000; the comparison with 0
    // is also true for a negative zero.
    const double shown = roundToDecimals(scale, 4);
    // The minus as every number of the program writes it.
    return systemLocale()
        .toString(shown == 0 ? 0.0 : shown, 'f', 4)
        .replace(systemLocale().negativeSign(), "-");
}

std::optional<double> scalingNumber(const QString& text) {
    bool ok = false;
    const double value = systemLocale().toDouble(text.trimmed(), &ok);
    // A text that parses to infinity or NaN counts as no number too, so callers get a finite value
    // or nothing.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

frmScalingCalc::frmScalingCalc() {
    using namespace controls;
    setObjectName(QStringLiteral("frmScalingCalc"));
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Laske anturin skaalaus"));
    // Without a host, or with a host that has no window, the default icon stays.
    if (QWidget* main = linkHost() ? linkHost()->hostWindow() : nullptr) setWindowIcon(main->windowIcon());
    setSizeTwips(this, 7905, 5565);

    Label1 = caption(this, "Label1", "Alarajalla", 1680, 240, 1335);
    Label3 = caption(this, "Label3", "Ylärajalla", 3240, 240, 1335);
    Label2 = caption(this, "Label2", "Jännite", 240, 600, 1335);
    txtMinVolt = box(this, "txtMinVolt", 1680, 570);
    txtMaxVolt = box(this, "txtMaxVolt", 3240, 570);
    Label4 = caption(this, "Label4", "Prosessiarvo", 240, 1080, 1335);
    txtMinVal = box(this, "txtMinVal", 1680, 1050);
    txtMaxVal = box(this, "txtMaxVal", 3240, 1050);
    btnCalc = button(this, "btnCalc", QStringLiteral("Laske"));
    place(btnCalc, 4920, 780, 1215, 495);

    Label5 = caption(this, "Label5", "scale", 240, 1800, 1935);
    lblScale = caption(this, "lblScale", "scale", 2280, 1800, 2415);
    Label6 = caption(this, "Label6", "alarajakorjaus", 240, 2160, 1935);
    lblOffset = caption(this, "lblOffset", "alarajakorjaus", 2280, 2160, 2415);
    Label11 = caption(this, "Label11", "Huom! FENO ennen versio 4.056", 240, 2880, 4455);
    Label8 = caption(this, "Label8", "scale", 240, 3300, 1935);
    lblScaleOldFeno = caption(this, "lblScaleOldFeno", "scale", 2280, 3300, 2415);
    Label7 = caption(this, "Label7", "alarajakorjaus", 240, 3660, 1935);
    lbloffsetOldFeno = caption(this, "lbloffsetOldFeno", "alarajakorjaus", 2280, 3660, 2415);

    connect(btnCalc, &QPushButton::clicked, this, &frmScalingCalc::btnCalc_Click);

    // The load: a 0.5 .. 4.5 V sensor for 200 .. 3000, calculated at once.
    txtMinVolt->setText(numberText(0.5));
    txtMaxVolt->setText(numberText(4.5));
    txtMinVal->setText(QStringLiteral("200"));
    txtMaxVal->setText(QStringLiteral("3000"));
    // Needs the four boxes and the result labels above to exist already.
    btnCalc_Click();
}

void frmScalingCalc::btnCalc_Click() {
    std::optional<double> v[4];
    // The order fixes the meaning of v below: lower and upper voltage, then lower and upper value.
    const QLineEdit* boxes[] = {txtMinVolt, txtMaxVolt, txtMinVal, txtMaxVal};
    for (int i = 0; i < 4; ++i)
        v[i] = scalingNumber(boxes[i]->text());
    if (!v[0] || !v[1] || !v[2] || !v[3]) {
        Prompts::message(scalingNotANumberText, MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    const double minVolt = *v[0], maxVolt = *v[1], minVal = *v[2], maxVal = *v[3];
    // Equal voltages would make the divisor of the scale 0. Voltages in falling order pass and
    // turn the sign of the scale.
    if (minVolt == maxVolt) {
        Prompts::message(scalingEqualVoltsText, MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    // Process units per converter count. With the defaults: 4 V of 5 V is 3276.8 counts, and 2800
    // / 3276.8 = 0.85449, shown as 0.8545.
    const double scale = (maxVal - minVal) / ((maxVolt - minVolt) / sensorFullScaleVolts * converterCounts);
    if (!std::isfinite(scale * 1e4) || !std::isfinite(scale * minVal)) { // too large to show
        Prompts::message(scalingNotANumberText, MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    const QString scaleOldText = scalingScaleText(scale / oldEditionFactor1 / oldEditionFactor2);
    // The older edition's correction works from the scale as shown, rounded to four decimals.
    const double shownOld = scalingNumber(scaleOldText).value_or(0);
    lblScale->setText(scalingScaleText(scale));
    // Uses the unrounded scale: 200 / 5 * 0.85449 = 34.18, so the correction is -34.
    lblOffset->setText(numberText(lowerCorrection(minVal / sensorFullScaleVolts * scale)));
    lblScaleOldFeno->setText(scaleOldText);
    // With the defaults the older scale shows as 0.8143, and 0.8143 * 40 = 32.57 gives -32.
    lbloffsetOldFeno->setText(numberText(lowerCorrection(shownOld * (minVal / sensorFullScaleVolts))));
}
