#pragma once
// The ignition page ("Ignition", tab 2): trigger set-up, cylinders, ignition offset, firing
// order, per-cylinder correction, coil charge time by battery voltage, multispark and ignition
// mode. Its ReadAll and WriteAll end with "IGN read DONE. " and "IGN Write DONE. ".
#include "sequencepage.h"

#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmVlk4IgnPar : public SequencePage {
    Q_OBJECT
  public:
    explicit frmVlk4IgnPar(QWidget* parent = nullptr);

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

  protected:
    Sequence readSequence() const override;
    Sequence writeSequence() const override;
};
