#pragma once
// What the older generation's protocol handlers and live decoders use of the main window beyond
// the link's services (port, caption, poll): its live-display controls, its trend buffers and
// plots, and its newer display routine. The main window implements it; tests may give a stand-in.
#include "basic/value.h"

#include <QString>
#include <cstdint>
#include <vector>

class ImageBox;
class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

class LegacyMainWindow {
  public:
    virtual ~LegacyMainWindow() = default;

    // The window itself: its background flashes red on an alarm.
    virtual QWidget* legacyWindow() = 0;
    // Element i of the value labels (0..12), element k of the multiplexed labels (0..9), status
    // LED i (0..15); nullptr where there is none.
    virtual QLabel* valueLabel(int i) = 0;
    virtual QLabel* muxLabel(int k) = 0;
    virtual ImageBox* statusLed(int i) = 0;
    // Packets per second, the feature-bits label.
    virtual QLabel* packetsLabel() = 0;
    virtual QLabel* featuresLabel() = 0;
    // "Save data to .txt" and "Slow trend refsesh".
    virtual QCheckBox* dataLogBox() = 0;
    virtual QCheckBox* slowTrendBox() = 0;
    // The number the refresh list shows, in milliseconds.
    virtual int refreshListMs() = 0;
    // The buttons an EEPROM backup holds disabled, and the backup button that shows its progress.
    virtual std::vector<QPushButton*> backupLockedButtons() = 0;
    virtual QPushButton* backupButton() = 0;
    // A label of the ignition debug window by control name (the window loaded hidden when it is
    // not loaded); nullptr when the window has no such label.
    virtual QLabel* ignDebugLabel(const QString& name) = 0;

    // The throttle gauge's needle.
    virtual void setThrottleGauge(int32_t value) = 0;
    // One sample into trace `trace` of trend buffer 1 or 2.
    virtual void pushTrendSample(const Value& value, int16_t trace, int16_t buffer) = 0;
    // Redraws the first plot from trend buffer 1, and with `both` the second from trend buffer 2.
    virtual void redrawTrends(bool both) = 0;
    // The once-a-second redraw flag of the slow trend mode: whether it was set; it is cleared.
    virtual bool takeTrendRedrawFlag() = 0;
    // The newer live display, from the live-value table.
    virtual void updateData_new() = 0;
    // One sample of the lambda statistics (lambda, map cell, rpm, load).
    virtual void addLambdaSample(float lambda, float cell, float rpm, float load) = 0;
    // The received-byte count back to 0.
    virtual void clearBytesReceived() = 0;
};
