#pragma once
// The main window. Its caption doubles as the program's status line.
#include "link/host.h"

#include <QWidget>
#include <cstdint>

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

private:
    void Form_Load();
};
