#pragma once
// The ignition debug window ("Ignition Debug"), one instance, created on first use; closing it
// destroys it. It polls the ECU's debug values (written into its debug labels when msgIgnDebug
// arrives; such a message creates the window hidden when it does not exist), fires a coil or an
// injector a given number of times at a given engine speed, requests one map block by hand, and
// runs the older protocol's "S" debug poll with the main window's live poll held off. While
// newCommunication is not 1 the debug poll and test fire speak the older single-byte protocol.
#include "platform/singlewindow.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class frmIGNDebug : public QWidget, public SingleWindow<frmIGNDebug> {
    Q_OBJECT
    friend class SingleWindow<frmIGNDebug>;

  public:
    ~frmIGNDebug() override;

    // "S" poll and the older protocol's debug values (no framed message fills these labels).
    QGroupBox* Frame1 = nullptr;
    QPushButton* Command1 = nullptr; // "Start"
    QPushButton* Command2 = nullptr; // "stop"
    QLabel* lblIgnErr = nullptr;
    QLabel* lblSparkErr = nullptr;
    QLabel* lblIgnDeb = nullptr;
    QLabel* lblSparkDeb = nullptr;
    QLabel* lblRPMticks = nullptr;
    QLabel* lblEnnakkoTicks = nullptr;

    // Test fire: "Fire sparks, (count*100 sparks)".
    QGroupBox* Frame2 = nullptr;
    QComboBox* ComboDevice = nullptr;          // "none", "COIL", "INJECTOR"
    QComboBox* Comboign = nullptr;             // "none", "1" .. "8"
    QLineEdit* txtSparks = nullptr;            // count, "100"
    QLineEdit* TextTestSpeed = nullptr;        // engine speed, "1000"
    QPushButton* btnCleanSparkPlugs = nullptr; // "TESTAA"

    // The frame "debug data".
    QGroupBox* Frame3 = nullptr;
    QPushButton* Command3 = nullptr; // starts and stops the debug poll; shows the next action
    QLineEdit* Textdeb = nullptr;    // debug poll interval in ms, "50"
    // Debug values: labels 0..15 (caption "-" at design); 1..15 show the values the ECU sends,
    // 0 keeps its caption.
    std::vector<QLabel*> Label4;

    // Manual map-block request.
    QGroupBox* Frame4 = nullptr;
    QLineEdit* TextMap = nullptr; // "2"
    QLineEdit* TextX = nullptr;   // "0"
    QLineEdit* TextY = nullptr;   // "111"
    QPushButton* Command4 = nullptr;

    QTimer* TimeruartDebug = nullptr; // the debug poll
    QTimer* TimerIGN = nullptr;       // the "S" poll, 10 ms

    // Sets the caption of Label4(index); a label that does not exist raises error 9.
    void setDebugLabel(int index, const QString& caption);

  public slots:
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void btnCleanSparkPlugs_Click();
    void TimeruartDebug_Timer();
    void TimerIGN_Timer();

  private:
    frmIGNDebug();
    void buildControls();
    // The test-fire count, with txtSparks rewritten to it; nothing, after a message, when it is
    // negative.
    std::optional<double> testFireCount();
    // The framed test-fire payload for count (device, output, count high, low, period high,
    // low); nothing, after a message, when the speed forms no period.
    std::optional<std::vector<uint8_t>> testFirePayload(double count);
};

// The bytes of the older protocol's debug poll, written one at a time.
inline constexpr uint8_t ignPollBytes[] = {0x53, 0x00, 0xAC};
// The older protocol's request for the debug values ("d", 0, the complement of "d").
inline constexpr uint8_t ignDebugOlderBytes[] = {0x64, 0x00, 0x9B};
