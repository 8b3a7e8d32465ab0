#pragma once
// The tuning helper ("Tuning helper"), one instance, created on first use; closing it destroys it.
// Every 50 ms it turns the engine speed the main window shows into road speed from the car's
// gearing and tyre size, and times acceleration runs from a start to a stop engine speed. Each
// finished run is listed and appended to the acceleration log beside the car settings file.
#include "carfile.h"
#include "platform/singlewindow.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <QtGlobal>
#include <vector>

class ImageBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

class frmPowerCalc : public QWidget, public SingleWindow<frmPowerCalc> {
    Q_OBJECT
    friend class SingleWindow<frmPowerCalc>;

  public:
    // Upper frame: the car.
    QGroupBox* Frame1 = nullptr;
    QLineEdit* txtCarName = nullptr;
    QLineEdit* txtPera = nullptr;      // final drive ratio
    std::vector<QLineEdit*> txtVaihde; // ratios of gears 1..5 (elements 0..4)
    QLineEdit* txtUsedGear = nullptr;  // gear used for the run
    QLineEdit* txtPaino = nullptr;     // mass, kept in the car file only
    QLineEdit* txtrengas = nullptr;    // tyre diameter in centimetres
    QLineEdit* txtSpeed = nullptr;     // road speed in km/h, written by the tick
    QPushButton* Command3 = nullptr;   // "Load"
    QPushButton* Command2 = nullptr;   // "Save"
    // Lower frame: the run.
    QGroupBox* Frame2 = nullptr;
    QLineEdit* txtStartRPM = nullptr;
    QLineEdit* txtStopRPM = nullptr;
    std::vector<ImageBox*> imgLed;   // element 0: the state lamp
    QLabel* lbltimer = nullptr;      // running time, "0 ms" at design
    QPushButton* Command1 = nullptr; // "Clear Log"
    QListWidget* List1 = nullptr;    // the runs
    QTimer* Timer1 = nullptr;        // 50 ms, running from load
    QTimer* Timer2 = nullptr;        // 190 ms, never switched on

    // The twelve boxes in the order of the car file's lines.
    std::vector<QLineEdit*> carFileBoxes() const;

  public slots:
    void Timer1_Timer();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

  private:
    frmPowerCalc();
    void buildControls();
    // Puts the lines into the boxes in order; boxes without a line keep their text.
    void showCarFile(const QStringList& lines);
    // Appends the last entry of List1, after the date and time, to the acceleration log.
    void SaveAcc();
    void addEntry(const QString& entry);

    bool armed = false;
    bool running = false;
    float startRpm = 0, stopRpm = 0;
    float startSpeed = 0, stopSpeed = 0;
    // Readings of the monotonic clock: counts of 1/counterFrequency second.
    qint64 counterFrequency = 0;
    qint64 startCount = 0, stopCount = 0, nowCount = 0;
    qint64 callOverhead = 0; // two readings back to back, measured at load

    // Whole milliseconds from startCount to `count`, less the cost of a reading.
    qint64 elapsedMs(qint64 count) const;

    // A tick that fails shows its box once; the next box waits for a tick that succeeds or an
    // input box that changes.
    bool tickErrorShown_ = false;
};
