#pragma once
// The sensor scaling calculator "Laske anturin skaalaus": from two points of a linear analogue
// sensor (voltage and process value at the lower and at the upper end) it computes the scale and
// the lower-limit correction of a measurement channel, for the current software and for the
// older edition its note names. The results are only shown; the user copies them into the
// Measurements page. One window at a time, not modal; closing it destroys it, so the next
// opening starts from the defaults again.
#include "platform/singlewindow.h"

#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// The converter reads 0 .. 5 V as 4096 counts; the older edition's two correction factors.
inline constexpr double sensorFullScaleVolts = 5;
inline constexpr double converterCounts = 4096;
inline constexpr double oldEditionFactor1 = 1.039;
inline constexpr double oldEditionFactor2 = 1.01;

// What the dialog says when it cannot calculate.
inline const QString scalingNotANumberText = QStringLiteral("Enter a number in each of the four boxes.");
inline const QString scalingEqualVoltsText = QStringLiteral("The two voltages must differ.");

// A scale as the dialog shows it: four decimals in the system's number format, grouped as the
// system groups digits; a value that rounds to 0 shows without a sign.
QString scalingScaleText(double scale);
// A scale's text read back in the system's number format (grouping allowed); empty when it is
// no number.
std::optional<double> scalingNumber(const QString& text);

class frmScalingCalc : public QWidget, public SingleWindow<frmScalingCalc> {
    Q_OBJECT
    friend class SingleWindow<frmScalingCalc>;

  public:
    QLabel* Label1 = nullptr; // "Alarajalla"
    QLabel* Label3 = nullptr; // "Ylärajalla"
    QLabel* Label2 = nullptr; // "Jännite"
    QLabel* Label4 = nullptr; // "Prosessiarvo"
    QLineEdit* txtMinVolt = nullptr;
    QLineEdit* txtMaxVolt = nullptr;
    QLineEdit* txtMinVal = nullptr;
    QLineEdit* txtMaxVal = nullptr;
    QPushButton* btnCalc = nullptr; // "Laske"
    QLabel* Label5 = nullptr;
    QLabel* lblScale = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* lblOffset = nullptr;
    QLabel* Label11 = nullptr; // the note on the older edition
    QLabel* Label8 = nullptr;
    QLabel* lblScaleOldFeno = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* lbloffsetOldFeno = nullptr;

    // The calculation. A box that holds no number, or equal voltages: a message, and the results
    // stay as they were.
    void btnCalc_Click();

  private:
    frmScalingCalc();
};
