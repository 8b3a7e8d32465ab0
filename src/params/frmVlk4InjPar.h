#pragma once
// The injection page ("Injection", tab 4): injection mode, start-help time, injector opening
// times, map-2 correction, injector size, fuel pressure, engine displacement, per-cylinder
// correction and order, and five injection correction tables at 6000. Its ReadAll and WriteAll
// end with "INJ read DONE. " and "Injection Write DONE. ".
#include "sequencepage.h"

#include <vector>

class CorrectionTables;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmVlk4InjPar : public SequencePage {
    Q_OBJECT
  public:
    explicit frmVlk4InjPar(QWidget* parent = nullptr);

    QGroupBox* FrameInjection = nullptr;     // "Injection"
    QComboBox* Combomode = nullptr;          // element 0
    std::vector<QLineEdit*> txtValue;        // 0 start-help time, 1 map-2 correction
    std::vector<QLineEdit*> txtopenTime;     // 0..5
    QLineEdit* txtInjSize = nullptr;         // element 0
    QLineEdit* txtFuelPressure = nullptr;    // element 0
    QLineEdit* txtEngDisplacement = nullptr; // element 0
    std::vector<QLineEdit*> TextInjCor;      // 0..11
    std::vector<QLineEdit*> TextInjOrder;    // 0..11
    std::vector<QLabel*> lbtext;             // 0..3
    std::vector<QLabel*> Label1;             // 0..4
    CorrectionTables* tables = nullptr;
    QPushButton* Command1 = nullptr; // "Read"
    QPushButton* Command2 = nullptr; // "Write"

  protected:
    Sequence readSequence() const override;
    Sequence writeSequence() const override;
};
