#pragma once
// The ignition page ("Ignition", tab 2): trigger set-up, cylinders, ignition offset, firing
// order, per-cylinder correction, coil charge time by battery voltage, multispark and ignition
// mode.
#include "parameterpage.h"

#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmVlk4IgnPar : public ParameterPage {
    Q_OBJECT
  public:
    explicit frmVlk4IgnPar(QWidget* parent = nullptr);

    // "read" and "Write" with "IGN read DONE. " and "IGN Write DONE. " and the time after them.
    Sequence readAllSequence() const override;
    Sequence writeAllSequence() const override;

    QGroupBox* FrameMeas = nullptr;
    QGroupBox* FrameTrig = nullptr;      // "Trigger"
    std::vector<QLineEdit*> txtValue;    // 0..32
    std::vector<QLineEdit*> TextTrigDeg; // 0..4
    std::vector<QLabel*> Label1;         // 0..9, the trigger rows
    std::vector<QLabel*> lbtext;         // 0..9, the engine rows
    // Each the single element 0 of its control array.
    QComboBox* ComboTrig = nullptr;
    QComboBox* ComboCamtype = nullptr;
    QComboBox* comboCrankktype = nullptr;
    QComboBox* ComboCamEdge = nullptr;
    QComboBox* CombocrankEdge = nullptr;
    QComboBox* ComboMultispark = nullptr;
    QComboBox* ComboIgnMode = nullptr;
    QPushButton* btnReadIgn = nullptr;  // "read"
    QPushButton* btnWriteIgn = nullptr; // "Write"

  private:
    // The sequences of "read" and "Write".
    Sequence readSequence() const;
    Sequence writeSequence() const;
};
