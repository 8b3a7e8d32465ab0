#pragma once
// The older generation's settings window ("Misc"), one instance. It is never shown while the
// framed protocol is selected, yet live code uses it: every parameter answer passes through its
// UpdateReadEE and every live record moves its acceleration-cell mark. The first such use loads
// it hidden, and its load asks the ECU for the lambda-type byte at offset 518.
#include "platform/singlewindow.h"

#include <QWidget>
#include <cstdint>
#include <vector>

class QGroupBox;
class QLineEdit;
class QRadioButton;

// The last value received for the lambda-type setting (non-zero: wideband); read only by the
// older generation's live decoder.
extern int32_t legacyLambdaType;

class frmMisc : public QWidget, public SingleWindow<frmMisc> {
    Q_OBJECT
    friend class SingleWindow<frmMisc>;

  public:
    // Loads it (hidden) on first use; later calls return the same window.
    static frmMisc& load();

    // Routes every EEPROM value handed to the older settings window (parameter answers, the
    // settings-file reader) to UpdateReadEE, loading the window hidden when it is not loaded.
    // Installed at start-up and again by the window's own load.
    static void routeLegacyEEUpdates();

    // Frame "Acceleration pump": the acceleration-pump cells 0..9 (one per 10 % of throttle).
    QGroupBox* frameAccel = nullptr;
    std::vector<QLineEdit*> txtAccel;
    // Frame "Lambda type": 0 "WideBand (0-5v)", 1 "NarrowBand (0-1v)".
    QGroupBox* frameLambdaType = nullptr;
    std::vector<QRadioButton*> optLambdaType;

    // One EEPROM value (arvo) received for offset osote; bit16 when it is a 16-bit value. Puts
    // a value of 0..255 into legacyEEImage (offsets 0..3000) and shows it in the window's
    // control for that offset. Every failing step is skipped; nothing reaches the caller.
    void UpdateReadEE(int32_t arvo, int32_t osote, bool bit16);

    // Marks the acceleration cell of the current operating point: when accelIndex is 0..9,
    // cell prevAccelIndex turns white, cell accelIndex red, and prevAccelIndex = accelIndex.
    // Any other accelIndex changes nothing; an error ends the call silently. A cell already
    // marked is left alone, so a record that stays in the same cell costs nothing.
    void showAccelCell();
    // The live display's mark after a record: a cell of the scale (accelIndex 0..9) loads the
    // window (hidden) when it is not loaded and marks it; any other accelIndex reaches only a
    // window already loaded.
    static void markAccelCell();

  private:
    frmMisc();

    int16_t markedCell_ = -1; // the cell this window last marked red
};
