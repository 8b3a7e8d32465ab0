#pragma once
// The ignition correction tables ("Ign2", tab 3): engine temperature, intake air temperature,
// K-type temperature, knock and start help, each 16 points and a switch, at 8500.
#include "parameterpage.h"

class CorrectionTables;
class QPushButton;

class frmVlk4Ign2 : public ParameterPage {
    Q_OBJECT
  public:
    explicit frmVlk4Ign2(QWidget* parent = nullptr);

    // "Read" and "Write" with "IGN2 read DONE. " and "IGN2 Write DONE. " and the time after them.
    Sequence readAllSequence() const override;
    Sequence writeAllSequence() const override;

    CorrectionTables* tables = nullptr;
    QPushButton* Command1 = nullptr; // "Read"
    QPushButton* Command2 = nullptr; // "Write"

  private:
    // The sequences of "Read" and "Write".
    Sequence readSequence() const;
    Sequence writeSequence() const;
};
