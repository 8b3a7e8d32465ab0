#pragma once
// The idle, lambda and boost page ("Idle", tab 10): idle control, the lambda closed loop, the
// boost controller's setpoints and the throttle enrichment, each group with its own read and
// write button.
#include "parameterpage.h"

#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmVlk4IdlePar : public ParameterPage {
    Q_OBJECT
  public:
    explicit frmVlk4IdlePar(QWidget* parent = nullptr);

    // Idle control.
    QGroupBox* FrameIdle = nullptr;
    std::vector<QComboBox*> ComboIdleMode;   // 0
    std::vector<QLineEdit*> TextIdle;        // 0..7
    std::vector<QComboBox*> ComboIdleRaceIO; // 0
    std::vector<QLabel*> lblIdle;            // the ten rows' labels
    QPushButton* btnReadIdle = nullptr;
    QPushButton* btnWriteIdle = nullptr;

    // Lambda closed loop.
    QGroupBox* FrameLambda = nullptr;
    std::vector<QComboBox*> ComboLamdbaControlMode; // 0
    std::vector<QLineEdit*> txtLambdacontrol;       // 0..3
    std::vector<QLabel*> lblLambda;                 // the five rows' labels
    QPushButton* btnReadLam = nullptr;
    QPushButton* btnWriteLam = nullptr;

    // Boost controller setpoints, one column per 500 rpm.
    QGroupBox* FrameBoost = nullptr;
    std::vector<QLineEdit*> txtBoostSetNormal; // 0..19
    std::vector<QLineEdit*> txtBoostSetRace;   // 0..19
    std::vector<QComboBox*> ComboRaceBoostIO;  // 0
    std::vector<QLabel*> lblBoostRpm;          // "500" .. "10000"
    QPushButton* btnReadBoost = nullptr;
    QPushButton* btnWriteBoost = nullptr;

    // Throttle enrichment, one column per 25 %/s.
    QGroupBox* FrameThrEnrich = nullptr;
    std::vector<QLineEdit*> txtThrAE; // 0..9
    std::vector<QLabel*> lblThrRate;  // "25" .. "250"
    QPushButton* btnReadThrEnrich = nullptr;
    QPushButton* btnWriteThrEnrich = nullptr;
    QPushButton* btnReadAll = nullptr;
};
