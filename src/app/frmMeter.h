#pragma once
// Test windows of the needle meter: frmMeter sweeps a meter of a chosen preset through its
// scale in 100 steps of 100 ms; frmTestform counts a meter up by 1 every 33 ms.
#include <QWidget>

class QComboBox;
class QTimer;
class ZorvMeter;

class frmMeter : public QWidget {
    Q_OBJECT
  public:
    explicit frmMeter(QWidget* parent = nullptr);

    QComboBox* Combo1 = nullptr; // "Boost", "Rpm", "Throttle": the preset of the meter
    QTimer* Timer1 = nullptr;    // 100 ms, running from the start
    ZorvMeter* ZorvMeter1 = nullptr;
    // The value being swept.
    double valu = 0;

  public slots:
    void Combo1_Click();
    void Timer1_Timer();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    bool resizing_ = false;
};

class frmTestform : public QWidget {
    Q_OBJECT
  public:
    explicit frmTestform(QWidget* parent = nullptr);

    ZorvMeter* ZorvMeter1 = nullptr;
    QTimer* Timer1 = nullptr; // 33 ms, running from the start

  public slots:
    void Timer1_Timer();
};
