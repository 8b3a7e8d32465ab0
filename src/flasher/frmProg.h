#pragma once
// The firmware flasher window. The main window hands it the COM port the ECU is on.
#include <QDialog>

class frmProg : public QDialog {
    Q_OBJECT
  public:
    explicit frmProg(QWidget* parent = nullptr);

    // The COM port number (n of COMn) the main window was using.
    int iComPort = 0;
};
