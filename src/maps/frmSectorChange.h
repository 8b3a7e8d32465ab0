#pragma once
// The axis editor: the 32 RPM and 32 load breakpoints of one map number in text boxes, read again
// from the ECU on "Read" and written into its EEPROM on "Write", after which the ECU restarts so
// that the new axes take effect. Opened modally from a map editor's "Sectors", whose grid holds
// the axes it shows.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class frmBaseMap2;

class frmSectorChange : public QDialog {
    Q_OBJECT
  public:
    explicit frmSectorChange(QWidget* owner = nullptr);

    // ---- Public interface, set by the opener ---------------------------------------------------
    QString MapName;
    int16_t MapId = 0;
    QPointer<frmBaseMap2> parent;
    // The boxes from the editor's grid: RPM breakpoints from its fixed row, load breakpoints from
    // its fixed column. Nothing without an editor.
    void update();

    // ---- Handlers ------------------------------------------------------------------------------
    // With the port open asks the ECU for the load and the RPM axis (50 ms and events after
    // each); then, port open or not, waits 500 ms and refreshes the boxes from the editor,
    // which the answers have reached meanwhile.
    void btnRead_Click();
    // Checks all 64 boxes first (empty, or a whole number 0..65535): one that is neither refuses
    // the write, names the box in the caption and sends nothing. Otherwise writes the RPM, then
    // the load breakpoints as words (empty boxes skipped), 15 ms and events after each, then
    // restarts the ECU. With the port closed (also when it closes part-way) the caption says
    // notConnectedText and nothing more is sent. True when the restart went out.
    bool btnWrite_Click();

    // The EEPROM offsets of breakpoint i of map number id.
    static int32_t rpmAxisOffset(int16_t id, int i) { return id * 2500 + 12048 + 2 * i; }
    static int32_t loadAxisOffset(int16_t id, int i) { return id * 2500 + 12112 + 2 * i; }

    // ---- Controls ------------------------------------------------------------------------------
    QLabel* lblRpm = nullptr;
    QLabel* lblLoad = nullptr;
    std::vector<QLineEdit*> txtXSectors;
    std::vector<QLineEdit*> txtYSectors;
    QPushButton* btnRead = nullptr;
    QPushButton* btnWrite = nullptr;
};
