#pragma once
// The ignition correction tables ("Ign2", tab 3): engine temperature, intake air temperature,
// K-type temperature, knock and start help, each 16 points and a switch, at 8500. Its ReadAll
// and WriteAll end with "IGN2 read DONE. " and "IGN2 Write DONE. ".
#include "sequencepage.h"

class CorrectionTables;
class QPushButton;

class frmVlk4Ign2 : public SequencePage {
    Q_OBJECT
  public:
    explicit frmVlk4Ign2(QWidget* parent = nullptr);

    CorrectionTables* tables = nullptr;
    QPushButton* Command1 = nullptr; // "Read"
    QPushButton* Command2 = nullptr; // "Write"

  protected:
    Sequence readSequence() const override;
    Sequence writeSequence() const override;
};
