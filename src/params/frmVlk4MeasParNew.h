#pragma once
// The measurements page ("Measurements", tab 5): the ECU's sixteen analogue channels, one at a
// time under the page's own tab strip, each with its scale, corrections, filtering and input
// type, its recorded peak value and its warning. A channel whose scale is 0 is never written.
#include "parameterpage.h"

#include "link/params.h"

#include <QString>
#include <iterator>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;

inline constexpr int measChannelCount = 16;
// Where channel k's parameters live.
constexpr int16_t measPeakOffset(int k) {
    return static_cast<int16_t>(1800 + 4 * k);
}
constexpr int16_t measChannelOffset(int k) {
    return static_cast<int16_t>(2000 + 20 * k);
}
constexpr int16_t measWarningOffset(int k) {
    return static_cast<int16_t>(2500 + 24 * k);
}
// The write-group code after one channel's "Write".
inline constexpr int measWriteGroupCode = 2;

// One parameter of a channel: the table it lives in, its place in the channel's record there,
// its type and its control's scale tag.
struct MeasChannelField {
    int16_t (*table)(int);
    int offset;
    int16_t type;
    const char* tag;
};
// A channel's parameters in the order a page asks for them. The peak value is read with the
// channel but never written with it.
inline constexpr MeasChannelField measChannelFields[] = {
    {measChannelOffset, 0, parSingle, ""},  // scale
    {measChannelOffset, 4, parSingle, ""},  // low-end correction
    {measChannelOffset, 8, parSingle, ""},  // high-end correction
    {measChannelOffset, 12, parSingle, ""}, // filtering
    {measChannelOffset, 16, parByte, ""},   // input type
    {measPeakOffset, 0, parSingle, ""},     // peak value
    {measWarningOffset, 0, parByte, ""},    // warning on
    {measWarningOffset, 4, parByte, ""},    // below or above
    {measWarningOffset, 8, parInt, ""},     // limit
    {measWarningOffset, 12, parByte, ""},   // function
    {measWarningOffset, 16, parInt, ""},    // function value
    {measWarningOffset, 20, parInt, "0.2"}, // delay, in fifths of a second
};
inline constexpr int measFieldsPerChannel = int(std::size(measChannelFields));
inline constexpr int measPeakField = 5;

// The channels' names; the entries of the type and warning selectors by value; the labels of a
// channel's five fields and of its warning's six.
inline constexpr const char* measChannelNames[measChannelCount] = {
    "KTYPE1", "KTYPE2", "VOLT 5V", "KNOCK1", "KNOCK2", "Throttle", "Pressure 2", "VOLT 12V",
    "Toil",   "AD9",    "MAP",     "AD11",   "LAMBDA", "Tair2",    "Twater",     "Tair"};
inline constexpr const char* measTypeEntries[] = {"normal",        "normal1",     "normal2",
                                                  "NarrowBand O2", "WideBand O2", "NTC"};
inline constexpr const char* warnEnableEntries[] = {"Ei", "Kyllä"};
inline constexpr const char* warnTypeEntries[] = {"Arvo pienempi", "Arvo suurempi"};
inline constexpr const char* warnFuncEntries[] = {"Ei käytössä",      "Warning LED", "RPM limit (ign)",
                                                  "RPM limit (fuel)", "Ign cut",     "Fuel cut",
                                                  "Sammuta moottori"};
inline constexpr const char* measFieldLabels[] = {"Skaalaus", "Alarajakorjaus", "Ylärajakorjaus", "Suodatus",
                                                  "Tyyppi"};
inline constexpr const char* warnFieldLabels[] = {"Käytössä", "tyyppi",    "mittausarvo",
                                                  "funktio",  "funk arvo", "Viive (s)"};

// The refusal of a channel whose scale is 0 (write-all: followed by a blank and the refused
// channels' tab captions joined by ", ").
inline const QString measZeroScaleText = QStringLiteral("Skaalaus on 0 ei tallenneta!");

class frmVlk4MeasParNew : public ParameterPage {
    Q_OBJECT
  public:
    explicit frmVlk4MeasParNew(QWidget* parent = nullptr);

    // Channels 0..15 one after the other, each left out when its scale is 0 (one message at the
    // end names those that hold a value; a channel with nothing known has its writes skipped
    // as never read, and sends nothing either), its writes counted all the same, the
    // parameter window's caption "Measurements Writing k/16 DONE. " and the time after each
    // written one, "Measurements Write DONE. " and the time at the end. No write-group code, no
    // peak value.
    Sequence writeAllSequence() const override;

    QTabBar* TabStrip1 = nullptr;         // one tab a channel
    std::vector<QGroupBox*> FrameMeas;    // 0..15, "Mittaukset"
    std::vector<QComboBox*> ComboMeas;    // the channel's name, bound to nothing
    std::vector<QLineEdit*> txtMeasScale; // 2000 + 20k
    std::vector<QLineEdit*> txtMeasLowOffset;
    std::vector<QLineEdit*> txtMeasHighOffset;
    std::vector<QLineEdit*> txtMeasFilt;
    std::vector<QComboBox*> ComboMeasType;  // 2016 + 20k
    std::vector<QLabel*> lblMeas;           // 5k .. 5k + 4
    std::vector<QLineEdit*> txtMeasHighest; // 1800 + 4k
    std::vector<QPushButton*> btnReset;
    std::vector<QPushButton*> btnMeasRead;
    std::vector<QPushButton*> btnMeasWrite;
    std::vector<QGroupBox*> FrameWarn;       // "Warning"
    std::vector<QComboBox*> ComboWarnEnable; // 2500 + 24k
    std::vector<QComboBox*> ComboWarnType;
    std::vector<QLineEdit*> txtWarnLimitValue;
    std::vector<QComboBox*> ComboWarnFunc;
    std::vector<QLineEdit*> txtWarnFuncVal;
    std::vector<QLineEdit*> txtWarnDelay; // tag "0.2": stored in fifths of a second
    std::vector<QLabel*> lblWarn;         // 6k .. 6k + 5
    QPushButton* btnReadAll = nullptr;    // "LUE KAIKKI"
    QPushButton* btnHelp = nullptr;       // "Ohje"
    QPushButton* btnScaleHelp = nullptr;  // "skaalaus laskin"

    // Shows the frame of the selected tab's channel and hides the others.
    void TabStrip1_Click();
    // "Write" of channel k: refused with a message when its scale is 0, else its eleven
    // parameters and the write-group code.
    void btnMeasWrite_Click(int k);
    // "Reset" of channel k: the peak box to "0", written.
    void btnReset_Click(int k);
    // "Ohje": the help of the selected channel in a message box.
    void btnHelp_Click();
    QString helpText() const;
    // "skaalaus laskin": shows the calculator, the one already open if there is one.
    void btnScaleHelp_Click();

    // True when channel k's scale box reads as 0: its leading number after the system's decimal
    // separator became "." (an empty or non-numeric box is 0), taken as the single it is written
    // as (1e-50 is 0 too).
    bool scaleIsZero(int k) const;
};
