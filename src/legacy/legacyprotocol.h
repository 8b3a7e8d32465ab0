#pragma once
// The older generation's single-byte protocol on the main window: the dispatcher of its answers,
// its live-frame decoders and display, the version request, the alarm flash, the offline demo,
// the large map window's opener and the EEPROM backup. The main window owns one and forwards its
// members of the same names to it.
//
// Nothing feeds it in the running program: the framed protocol is always selected, no receiver
// splits the older answers, and the demo timers are never started. The answers' command bytes
// and data bytes reach DoCommand directly.
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <span>

class LegacyMainWindow;
class QLabel;
class QTimer;

// The caption a device start of the framed generation puts on the main window, before the time.
inline const QString legacyDeviceStartedText =
    QStringLiteral("Velkora Tuner v1.3 by Penrak,  Velkor4 Device started ");
// The refused map half's box.
inline const QString legacySendFailedTitle = QStringLiteral("Virhe");
inline const QString legacySendFailedText =
    QStringLiteral("Tiedon lähetys epäonnistui. Lähetä data uudelleen");
// The EEPROM backup's outcome.
inline const QString legacyBackupFailedText = QStringLiteral(" EEPROM read error. Save not possible ");
inline const QString legacyBackupSavedText = QStringLiteral(" EEPROM saved to file ");
inline const QString legacyBackupCaption = QStringLiteral("BackUp EEPROM");

class LegacyProtocol : public QObject {
    Q_OBJECT
  public:
    explicit LegacyProtocol(LegacyMainWindow& main, QObject* parent = nullptr);

    // One answer of the older ECU: its command byte and data bytes. The first matching handler
    // runs; a handler stops where its data ends or an address leaves the 3001-byte image, and
    // nothing is reported. Unknown command bytes are ignored.
    void DoCommand(uint8_t command, std::span<const uint8_t> data);

    // An 'R' frame's data bytes into the live-value table, then the newer live display. A frame
    // shorter than 13 bytes updates what it reaches and leaves the display alone.
    void updateData_palottele(std::span<const uint8_t> data);
    // The oldest frame form, one received byte per call: 'R', thirteen bytes, 0xAD. The frame's
    // completion refreshes a reduced display itself. False when the byte made the parser start
    // over (wrong start or end byte, a state out of step) or the refresh failed.
    bool Palottele(int buffer);
    // The older combined live procedure: converts one 'R' frame straight into the labels, LEDs,
    // throttle gauge and trends, then the live-value table, data log, redraw, packet rate,
    // acceleration cell and lambda statistics. Ends silently at the first failing step.
    void legacyUpdateData(std::span<const uint8_t> data);

    // Creates a new large map window, keeps it in fMapsLarge and shows it.
    void showLargeMaps();
    // Reads EEPROM bytes 0..1010 and saves 0..3000 of the older image to "EEPROM_hh_mm_ss.txt"
    // in the program's folder, unless an address of 0..1000 got no answer during the run.
    void legacyEepromBackup();

    // Timers of the main window for the older protocol: none runs unless started.
    QTimer* TimerAlarm = nullptr;           // ends the red flash
    QTimer* TimerGetSettings = nullptr;     // 1000 ms: version request
    QTimer* Timerofflinefeat = nullptr;     // 2000 ms: the demo's version answer, once
    QTimer* TimerOffline = nullptr;         // 500 ms, then the refresh list: the demo's live frames
    std::array<uint8_t, 22> offlineFrame{}; // the demo frame, kept from tick to tick

    void TimerAlarm_Timer();
    void TimerGetSettings_Timer();
    void Timerofflinefeat_Timer();
    void TimerOffline_Timer();

  private:
    void deviceStarted(std::span<const uint8_t> data);
    void flashAlarm();
    void eepromByte(std::span<const uint8_t> data);
    void eepromWord(std::span<const uint8_t> data);
    void ignDebugValues(std::span<const uint8_t> data);
    void ignDebugSamples(std::span<const uint8_t> data);
    void mapHalf(uint8_t command, std::span<const uint8_t> data);
    void mapWriteAck(uint8_t command, std::span<const uint8_t> data);
    void versionAndSettings(std::span<const uint8_t> data);
    void pwmCell(std::span<const uint8_t> data);
    // The refresh after a complete oldest-form frame.
    void showOldFrame();
    // Packets per second: the count shown when the clock's second changes.
    struct PacketRate {
        int16_t count = 0;
        int second = 0;
        void frame(QLabel* label);
    };

    LegacyMainWindow& main_;
    // The oldest-form parser: its state and the frame's values (RPM, water, air, voltage, MAP,
    // throttle, lambda, injector duty, map cell, LED word).
    int16_t oldFrameState = 0;
    std::array<double, 10> oldFrameValues{};
    PacketRate oldFrameRate_;
    // The combined live procedure's redraw count and packet rate.
    int16_t legacyRedrawCount_ = 0;
    PacketRate legacyRate_;
};
