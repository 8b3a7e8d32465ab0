#pragma once
// The anti-lag, launch and flat-shift page ("ALS", tab 8), each group with its own read and
// write button; no write of the page applies a group.
#include "parameterpage.h"

#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmVlk4ALSpar : public ParameterPage {
    Q_OBJECT
  public:
    explicit frmVlk4ALSpar(QWidget* parent = nullptr);

    // Anti-lag: TextALSpar(0..12) at 800 + 4i, (13) "Max ALS RPM" at 822, (14) "Max Water Temp"
    // at 850.
    QGroupBox* FrameALS = nullptr;
    std::vector<QLineEdit*> TextALSpar; // 0..14
    std::vector<QComboBox*> ComboALSio; // 0
    std::vector<QLabel*> lblALS;        // the rows' labels, top down
    QPushButton* btnRead = nullptr;
    QPushButton* btnWrite = nullptr;

    // Launch control.
    QGroupBox* FrameLaunch = nullptr;
    std::vector<QComboBox*> ComboLaunchIO; // 0
    std::vector<QLineEdit*> TextLaunchPar; // 0..6
    std::vector<QLabel*> lblLaunch;        // the rows' labels, top down
    QPushButton* btnReadLaunch = nullptr;
    QPushButton* btnWriteLaunch = nullptr;
    QPushButton* btnReadAll = nullptr;

    // Flat shift; its write button is named "s".
    QGroupBox* FrameFlat = nullptr;
    std::vector<QComboBox*> ComboFlatIO;  // 0
    std::vector<QLineEdit*> txtFlatShift; // 0..1
    std::vector<QLabel*> lblFlat;         // the rows' labels, top down
    QPushButton* bnReadFltshift = nullptr;
    QPushButton* s = nullptr;
};
