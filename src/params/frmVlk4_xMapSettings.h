#pragma once
// The extra-map rules page ("xMap", tab 9): the ON/OFF rules of the ECU's two extra maps, four
// rules a map, each comparing one input item with a value by a chosen function.
#include "parameterpage.h"

#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmVlk4_xMapSettings : public ParameterPage {
    Q_OBJECT
  public:
    explicit frmVlk4_xMapSettings(QWidget* parent = nullptr);

    // The two map frames, and one frame a rule (k = 0..7, the four of xMap 1 first, each map's
    // from the top down).
    QGroupBox* FramexMap1 = nullptr;
    QGroupBox* FramexMap2 = nullptr;
    std::vector<QGroupBox*> FrameRule;
    std::vector<QComboBox*> Comboinputitem;  // 0..7
    std::vector<QComboBox*> ComboOutputFunc; // 0..7
    std::vector<QLineEdit*> txtOutput;       // 0..7
    std::vector<QLabel*> lblRule;            // "Input Item", "Func", "Value" of each rule: 3k..3k+2
    QPushButton* btnReadOutput = nullptr;
    QPushButton* btnWriteOutput = nullptr;
};
