#pragma once
// The ignition debug window ("Ignition Debug"), one instance, created on first use; closing it
// destroys it. The ECU's msgIgnDebug values are written into its debug labels, and when such a
// message arrives while the window does not exist it is created hidden.
#include "platform/singlewindow.h"
#include <QString>

#include <QWidget>
#include <vector>

class QGroupBox;
class QLabel;

class frmIGNDebug : public QWidget, public SingleWindow<frmIGNDebug> {
    Q_OBJECT
    friend class SingleWindow<frmIGNDebug>;

  public:
    // The frame "debug data".
    QGroupBox* Frame3 = nullptr;
    // Debug values: labels 0..15 (caption "-" at design); 1..15 show the values the ECU sends,
    // 0 keeps its caption.
    std::vector<QLabel*> Label4;

    // Sets the caption of Label4(index); a label that does not exist raises error 9.
    void setDebugLabel(int index, const QString& caption);

  private:
    frmIGNDebug();
};
