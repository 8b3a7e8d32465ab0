#pragma once
// The axis editor: the 32 RPM and 32 load breakpoints of one map number in text boxes, read again
// from the ECU on "Read" and written into its EEPROM on "Write", after which the ECU restarts so
// that the new axes take effect. Opened modally from a map editor's "Sectors", whose grid holds
// the axes it shows.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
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
    // its fixed column, noting for each axis whether what they got was known to be the ECU's.
    // Nothing without an editor.
    void update();
    // Lays the boxes out for a screen `pixels` wide (the width it leaves to windows): as
    // designed, 615 twips wide in bold 8.25 points, where that window fits; else 570 twips wide
    // in bold 7.5 points, which still show 65535 whole and keep a row of 32 on a screen 1280
    // pixels wide; on a screen narrower still the dialog scrolls sideways to every box. The
    // dialog is laid out for its owner's screen when it is made.
    void fitScreenWidth(int pixels);

    // ---- Handlers ------------------------------------------------------------------------------
    // The caption always tells the outcome of the last "Read" or "Write".
    //
    // With the port open asks the ECU for the load and the RPM axis (50 ms and events after
    // each), waits up to 500 ms for both (letting events run), refreshes the boxes from the
    // editor, which the answers have reached, and says how many of the two axes came, naming
    // each that did not ("Downloading data: 1 of 2 axes received, RPM sectors not read whole").
    // With the port closed waits 500 ms, refreshes the boxes and says notConnectedText.
    void btnRead_Click();
    // Refuses while an axis the boxes show did not come whole from the ECU (the map's read or
    // this dialog's own "Read") or a map file saved from this map when the boxes were filled
    // from it (an answer that came later is in the grid, not in the boxes): the caption and a
    // message say to read it first, nothing is sent. Checks all 64 boxes next (empty, or a whole number
    // 0..65535): one that is neither refuses the write, names the box in the caption and sends nothing.
    // Otherwise writes the RPM, then the load breakpoints as words (empty boxes skipped), 15 ms and events
    // after each, then restarts the ECU and says how many were written. With the port closed
    // (also when it closes part-way) the caption says why and nothing more is sent. True when
    // the restart went out.
    bool btnWrite_Click();

    // Whether "Write" takes value as a breakpoint: a whole number 0..65535. A map file gives the
    // axes no value this refuses.
    static bool writableBreakpoint(double value);
    // "\"70000\" is not a whole number 0..65535", of a breakpoint's text that is refused.
    static QString notWritableText(const QString& text);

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

  private:
    // The captions of the axes the editor's grid shows that are not known to be the ECU's or a
    // map file's (the editor's read marks; both without an editor).
    QStringList unknownAxes() const;
    // The same of the axes as the boxes got them at the last update.
    QStringList axesNotFilledKnown() const;

    bool rpmFilledKnown_ = false;
    bool loadFilledKnown_ = false;
};
