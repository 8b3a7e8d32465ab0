#pragma once
// The older, one-channel form of the measurements page: one frame shows the channel chosen in
// its selector, with the channel's scale, corrections, filtering, input type, peak value and
// warning, stored where the measurements page stores them. Its selector has 22 positions: the
// sixteen channels, five unnamed ones and "RPM", each at the same strides. Choosing a channel
// reads nothing; the boxes keep what they show until "read" is pressed.
#include "link/sequence.h"

#include <QString>
#include <QWidget>
#include <span>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

inline constexpr int measParPositions = 22;

// What "read", "Write" and "Reset" say when no channel is chosen (the selector's text was edited).
inline const QString measNoChannelText = QStringLiteral("Choose a channel from the list first.");

class frmVlk4MeasPar : public QWidget {
    Q_OBJECT
  public:
    explicit frmVlk4MeasPar(QWidget* parent = nullptr);

    // The chosen position of ComboMeas(0), -1 when none is.
    int selectedChannel() const;
    // The page's twelve parameters for channel c in request order, bound to its controls.
    std::vector<BoundParameter> channelParameters(int c);

    // "read": the twelve parameters of the chosen channel.
    int16_t btnMeasRead_Click();
    // "Write": the eleven parameters without the peak, then the write-group code.
    int16_t btnMeasWrite_Click();
    // "Reset": the peak box to "0", written; no write-group code.
    int16_t btnReset_Click();

    QGroupBox* FrameMeas = nullptr;    // "Mittaukset"
    std::vector<QComboBox*> ComboMeas; // 0: the channel
    std::vector<QLineEdit*> txtMeas;   // 0..3: scale, low and high correction, filtering
    std::vector<QComboBox*> ComboMeasType;
    std::vector<QLabel*> lblMeas; // 0..4 channel, 5..10 warning
    QLineEdit* txtMeasHighest = nullptr;
    QPushButton* btnReset = nullptr;
    QPushButton* btnMeasRead = nullptr;
    QPushButton* btnMeasWrite = nullptr;
    QGroupBox* FrameWarn = nullptr;          // "Warning"
    std::vector<QComboBox*> ComboWarnEnable; // 0 on, 1 below or above, 2 function
    std::vector<QLineEdit*> txtWarn;         // 0 limit, 1 function value, 2 delay; 3..5 bound to nothing

  private:
    // Runs steps over channel c's parameters; refuses, with a message, when no channel is chosen.
    int16_t runChannel(int c, std::span<const PageStep> steps);
};
