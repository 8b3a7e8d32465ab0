#pragma once
// The main window. Its caption doubles as the program's status line.
#include "link/host.h"

#include <QWidget>
#include <cstdint>
#include <vector>

class QLineEdit;
class QTimer;
class SerialPort;

inline const QString mainWindowCaption = QStringLiteral("Velkora Tuner v1.3 by Penrak");

class frmZorv2 : public QWidget, public LinkHost {
    Q_OBJECT
public:
    explicit frmZorv2(QWidget* parent = nullptr);
    ~frmZorv2() override;

    // The one main window while it exists.
    static frmZorv2* instance();

    // Public members other windows use.
    int32_t BytesReceived = 0;
    bool Connected = false;
    // Clock of the pending EEPROM reads: raised by one on every retry tick.
    int32_t EEtime = 0;
    // Retry timer of unanswered EEPROM reads (400 ms, runs from load to unload).
    QTimer* TimerEEReadUpdater = nullptr;
    // Car name and car info boxes (control arrays of one element), bound to EEPROM texts.
    std::vector<QLineEdit*> txtName;
    std::vector<QLineEdit*> txtInfo;
    // The one serial port to the ECU, created at load; replaceable (the window owns it).
    SerialPort* MSComm1 = nullptr;
    void setMSComm1(SerialPort* port);

    // LinkHost
    SerialPort* comPort() override { return MSComm1; }
    void setStatusCaption(const QString& text) override;
    QString statusCaption() const override;
    void countReceivedByte() override { ++BytesReceived; }

public slots:
    // Receive event of MSComm1.
    void MSComm1_OnComm();
    void TimerEEReadUpdater_Timer();

private:
    void Form_Load();
};
