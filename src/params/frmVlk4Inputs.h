#pragma once
// The inputs page ("Inputs", tab 7): active level and pull-up resistor of the ECU's five
// digital inputs, the inputs that activate map 2 and switch the protections off, and the live
// state of the five inputs in two LED columns. Its write restarts the ECU.
#include "parameterpage.h"

#include <vector>

class ImageBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

class frmVlk4Inputs : public ParameterPage {
    Q_OBJECT
  public:
    explicit frmVlk4Inputs(QWidget* parent = nullptr);

    // The write of "Write" with its progress captions, as one list: the restart code goes out
    // once, after the last step, when a value was written.
    Sequence writeSequence() const;
    // writeSequence, then "INPUTS Writing DONE. " and the time.
    Sequence writeAllSequence() const override;

    // One tick of TimerUpdate: live item 38 on the ten LEDs.
    void TimerUpdate_Timer();

    std::vector<QGroupBox*> FrameInput;       // 0..4, "input 1" .. "input 5"
    std::vector<QLabel*> Label2;              // 0..9: "Aktiivinen taso", "Ylösvetovastus" of each input
    std::vector<QComboBox*> ComboActivelevel; // 0..4
    std::vector<QComboBox*> ComboPullUp;      // 0..4
    QGroupBox* FrameMap2 = nullptr;
    std::vector<QComboBox*> ComboMAP2IO; // 0
    QGroupBox* FrameWarnings = nullptr;
    std::vector<QComboBox*> ComboWarningsOff; // 0
    QGroupBox* FrameLeds = nullptr;
    QLabel* Label1 = nullptr;
    std::vector<ImageBox*> imgLed;    // 0..4: input state
    std::vector<QLabel*> Label4;      // 0..4
    std::vector<ImageBox*> imgActLed; // 0..4: activity
    QPushButton* btnRead = nullptr;
    QPushButton* btnWrite = nullptr;
    QTimer* TimerUpdate = nullptr;
};
