#pragma once
// What the two large map windows' map transfers share: the texts their refusals and results
// show, the seconds count of their time-out timers, and the older protocol's synchronous read
// of a map's first half that both windows keep.
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>

class QTimer;
class QWidget;
class TextBoxGrid;

// Why a large window's transfer did not start.
inline const QString largeOlderProtocolOffText =
    QStringLiteral("Not sent: the ECU uses the framed protocol, not the older single-byte one");
inline const QString largeNegativeCellText =
    QStringLiteral("Not sent: cell %1 of the map holds %2, below 0. Nothing was sent.");
inline const QString largeCellAboveWordText =
    QStringLiteral("Not sent: cell %1 of the map holds %2, above 65535. Nothing was sent.");
inline const QString largeCellAboveByteText =
    QStringLiteral("Not sent: cell %1 of the map holds %2, above 255. Nothing was sent.");
// The framed window's reads fill no array of its own, so only a settings file of the window's
// size that names the map as saved whole makes a map known there.
inline const QString largeMapUnknownText =
    QStringLiteral("Not sent: only %1 of the map's 1024 cells are known. In this window only \"Hae arvot "
                   "tiedostosta\" with a file of 1024 cells that was saved with the map whole makes a map "
                   "known. Nothing was sent.");
inline const QString largeCellMapUnknownText =
    QStringLiteral("not sent: map not loaded whole with \"Hae arvot tiedostosta\"");
// The results of the map writes.
inline const QString largeFuelStoredText = QStringLiteral("Fuel kartta lähetetty ja talletettu autoon");
inline const QString largeFuelFailedText = QStringLiteral("Fuel kartta lähetys ei onnistunut");
inline const QString largeIgnStoredText = QStringLiteral("Ignition kartta lähetetty ja talletettu autoon");
inline const QString largeIgnFailedText = QStringLiteral("Ignition kartta lähetys ei onnistunut");

// The acknowledgement state once both halves of a write were acknowledged (1 + 10), and the
// state a framed write leaves pending until an acknowledgement sets it to 11.
inline constexpr int32_t largeWriteAcknowledged = 11;
inline constexpr int32_t largeWritePending = 32;

// Why cell index cannot go out as a value of 0 .. highest (255 for one byte, 65535 for two),
// as a refusal text naming the cell; empty when it fits.
QString cellRangeRefusal(int index, int32_t value, int32_t highest);

// A transfer asked for while another runs: the window's caption says so and true comes back.
bool refusedWhileBusy(QWidget* window, bool runStarted);

// One second more on a window's time-out count, which stops at 30000.
void countTimeOutSecond(int16_t& count);

// The older protocol's synchronous reads of a map's first half, which both large windows keep:
// each asks for the half and reads the echo, 160 bytes and the closing complement straight off
// the main window's port, showing each byte in the window's caption, and ends with false on a
// wrong byte or after more than five time-out seconds. The live poll is off while it reads.
// The fuel read stores into fuelMapIn and repaints; the ignition read stores into ignMapIn and
// writes the raw values in red into the grid's first 160 boxes. An ignition read told to skip
// only ends the time-out count and switches the live poll on.
bool readFuelHalfSync(QWidget* window, int16_t& timeOutCount, QTimer* timeOutTimer,
                      const std::function<void()>& repaint);
bool readIgnHalfSync(QWidget* window, TextBoxGrid* grid, bool skip, int16_t& timeOutCount,
                     QTimer* timeOutTimer);
