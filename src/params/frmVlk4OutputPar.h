#pragma once
// The outputs page ("Outputs", tab 6 of the parameter window): five relay rules, seven PID
// controllers and seven PWM outputs, the live state of the relays and outputs, the PID values
// of the live record, and the internal values of one PID controller on request. Created by the
// parameter window's load; it lives as long as that window.
#include "parameterpage.h"

#include <QString>
#include <vector>

class ImageBox;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTimer;

class frmVlk4OutputPar : public ParameterPage {
    Q_OBJECT
  public:
    explicit frmVlk4OutputPar(QWidget* parent = nullptr);

    // Internal values of one PID controller as the ECU last sent them: labels 0..5, design
    // captions "P", "I", "D", "v", "uc=", "outval".
    std::vector<QLabel*> Labelpidval;

    // Sets the caption of Labelpidval(index); a label that does not exist raises error 9.
    void setPidLabel(int index, const QString& caption);

    // "Lue KAIKKI": every relay rule, every PID controller (also those without a tab), then the
    // PWM outputs; no caption.
    Sequence readWholePage() const;
    // "pid arvot": asks the ECU for the internal values of the controller of the selected PID tab.
    void Command1_Click();
    // One tick of Timerupdate: record 37 on the LEDs, records 30..36 on LabelPidMeas.
    void Timerupdate_Timer();
    // Shows the frame of the selected tab of each strip and hides the others.
    void TabStripRelay_Click();
    void TabStripPid_Click();
    void TabStripPWM_Click();

    // Relay rules 0..4.
    QGroupBox* FrameOnOff = nullptr;
    QTabBar* TabStripRelay = nullptr;
    std::vector<QGroupBox*> FrameRelay;
    std::vector<QComboBox*> ComboOutput; // the rule's number, bound to no parameter
    std::vector<QComboBox*> Comboinputitem;
    std::vector<QLineEdit*> txtOutputVal;
    std::vector<QComboBox*> ComboOutputFunc;
    std::vector<QLineEdit*> txtOutputVal2; // hysteresis
    std::vector<QComboBox*> comboOutIO;
    std::vector<QLabel*> lblMeas; // four per rule
    std::vector<QPushButton*> btnReadOutput;
    std::vector<QPushButton*> btnWriteOutput;

    // PID controllers 0..6; only 0..2 have a tab.
    QGroupBox* FramePidControl = nullptr;
    QTabBar* TabStripPid = nullptr;
    std::vector<QLabel*> lblPidRow; // "input" .. "Td"
    std::vector<QGroupBox*> FramePid;
    std::vector<QComboBox*> Combopidin;
    std::vector<QComboBox*> Combopidout; // no entries
    std::vector<QComboBox*> ComboSource; // entries in element 0 only
    std::vector<QLineEdit*> TextPidSetpoint;
    std::vector<QLineEdit*> TextPidMinOut;
    std::vector<QLineEdit*> TextPidMaxOut;
    std::vector<QLineEdit*> TextPid_P;
    std::vector<QLineEdit*> TextPid_Ti;
    std::vector<QLineEdit*> TextPid_Td;
    std::vector<QPushButton*> btnreadpid;
    std::vector<QPushButton*> btnwritepid;
    QGroupBox* FramePidValues = nullptr;
    QPushButton* Command1 = nullptr;

    // PWM outputs 0..6.
    QTabBar* TabStripPWM = nullptr;
    QWidget* FramePwmOutputs = nullptr;
    std::vector<QGroupBox*> FramePWM; // "PWM1" .. "PWM7"
    std::vector<QComboBox*> ComboPwmSource;
    std::vector<QComboBox*> ComboPwmSourceIndex;
    std::vector<QCheckBox*> chkPwmInvert;
    std::vector<QLineEdit*> txtPWMFreq;
    std::vector<QLineEdit*> txtPWMRPMMin;
    std::vector<QLineEdit*> txtPWMRPMMax;
    QPushButton* CommandReadPwm = nullptr;
    QPushButton* CommandwritePwm = nullptr;

    // Live display.
    QGroupBox* FrameLive = nullptr;
    std::vector<ImageBox*> imgLed;     // "rele 1" .. "rele 5"
    std::vector<ImageBox*> imgLedOhj;  // "Ohj 1" .. "Ohj 5"
    std::vector<QLabel*> LabelPidMeas; // "PWM1" .. "PWM7"

    QPushButton* btnReadAll = nullptr;
    QTimer* Timerupdate = nullptr;
};
