#pragma once
// Program-wide state shared by the windows, the ECU link and the file routines, and the
// start-up set-up that gives it its values. Everything lives on the GUI thread; nothing here
// is guarded by a lock.
#include "basic/value.h"

#include <QImage>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

// ---- EEPROM images -------------------------------------------------------------------------
struct eeImageEntry {
    Value value;          // last value received for the offset, or loaded from a map file
    QString descriptor;   // controlDescriptor of the bound control; "" when none
    int32_t offset = 0;   // the entry's index once a reply was filed for it, else 0
    bool is16bit = false; // a raw byte write to this offset sends two bytes
};
inline constexpr int eeImageSize = 40001; // offsets 0 .. 40000
extern std::array<eeImageEntry, eeImageSize> eeImage;
extern std::array<eeImageEntry, eeImageSize> eeBackupImage;
extern bool eeBackupMode;

// ---- Bits and pictures ---------------------------------------------------------------------
// bitMask[i] is the 16-bit word with only bit i set; bitMask[15] is therefore -32768.
extern std::array<int16_t, 16> bitMask;
extern QImage ledGrey;  // LED off
extern QImage ledGreen; // LED on
extern QImage ledRed;   // LED red

// ---- ECU clock constants of the older generation (milliseconds per unit) --------------------
extern double tickTime1014, tickTime768, tickTime512, tickTime256, tickTime128, tickTime64;

// ---- Decimal separator of the system's number format ("." or ",") --------------------------
extern QString decimalSeparator;

// ---- Map arrays ----------------------------------------------------------------------------
extern std::array<int32_t, 2001> mapReadBuffer;
extern std::array<int32_t, 1024> fuelMapIn, fuelMapOut, ignMapIn, ignMapOut, pwmMapIn, pwmMapOut, wboLogMap;
extern std::array<int32_t, 32> fuelRpmAxis, fuelLoadAxis, ignRpmAxis, ignLoadAxis;
extern std::array<uint8_t, 11> miscBytes;
// Known marks of the cells of the older generation's fuel and ignition maps: set when the ECU
// sent the cell; the large map windows read them, edits never set them.
extern std::array<bool, 1024> fuelMapKnown, ignMapKnown;

// ---- Operating point and live state --------------------------------------------------------
extern int16_t mapPlace, accelIndex;
extern int16_t prevMapPlace, prevAccelIndex, tpsMax, tpsMin;
extern int32_t pid1Value, pid2Value;

// ---- Data-log row buffer -------------------------------------------------------------------
// One cell of the data-log buffer: always exactly ten characters. A shorter text is padded with
// blanks on the right, a longer one keeps its first ten characters.
class LogCell {
  public:
    static constexpr int width = 10;
    LogCell() : text_(width, QChar(' ')) {}
    LogCell& operator=(const QString& text);
    const QString& text() const { return text_; }
    operator const QString&() const { return text_; }

  private:
    QString text_;
};
inline constexpr int logBufferRows = 101;   // rows 0 .. 100
inline constexpr int logBufferColumns = 31; // columns 0 .. 30
extern std::array<std::array<LogCell, logBufferColumns>, logBufferRows> logBuffer;
extern int32_t logCount;

// ---- Files, ECU identity, older-generation settings ----------------------------------------
extern QString saveFileName, openFileName;
extern int32_t ecuFeatures;
extern float ecuVersion;
extern int32_t swType;
extern std::array<QString, 256> swTypeNames;
extern float oldInjectorSize, newInjectorSize;
extern int32_t mapSize;
extern bool soundAlarmFlag;
extern int32_t injOffType, inj8msMode;
extern std::array<uint8_t, 3001> legacyEEImage;
extern std::array<QString, 3001> legacyEEReadTimes;
// When the last answer for each offset arrived (milliseconds since the epoch of the program's
// clock; 0 for never), so that a backup can tell answers to its own requests from older ones.
extern std::array<qint64, 3001> legacyEEReadStamps;
extern int32_t writeAckState, writeAckCount;
// Map cell writes (reqMapCellWrite) put on the line by any sender, and msgDeviceStarted answers
// taken in: a map write expects one acknowledgement for every cell sent while it runs, its own
// or another editor's realtime edit, and "Save All" waits for the answer to its restart.
extern int32_t mapCellWritesSent, deviceStartsSeen;
// Parameter writes (reqParamWrite) put on the line, which the ECU does not acknowledge: what a
// silence of the ECU leaves unconfirmed.
extern int32_t paramWritesSent;
extern std::vector<QString> mapSensorNames; // sized to 0 .. 3 by initGlobals
extern std::vector<QString> mapSensorInfos;
extern int16_t newCommunication;

// ---- Live-value channels -------------------------------------------------------------------
struct parameterRecord {
    QString name;
    QString description;
    double warning = 0; // the big-value window turns red above it
    double scale = 0;
    double offset = 0; // added to the raw number before scaling
    double value = 0;  // normally (raw + offset) * scale
    double raw = 0;
    friend bool operator==(const parameterRecord&, const parameterRecord&) = default;
};
inline constexpr int parameterCount = 51; // records 0 .. 50; 0 .. 49 have definitions
extern std::array<parameterRecord, parameterCount> parameterTable;

// ---- EEPROM offsets of the older generation ------------------------------------------------
// 134 constants, each known by its value in the full set, kept in declaration order.
inline constexpr int eeOffsetCount = 134;
extern std::array<int32_t, eeOffsetCount> eeOffsetTable;
// The full-set value of each constant, in declaration order.
const std::array<int32_t, eeOffsetCount>& eeOffsetFullSet();
// Position in eeOffsetTable of the constant whose full-set value is fullSetValue; -1 if none.
int eeOffsetIndex(int32_t fullSetValue);
// The current value of the constant whose full-set value is fullSetValue (0 for an unknown one).
int32_t eeOffset(int32_t fullSetValue);

// ---- Start-up set-up -----------------------------------------------------------------------
// The registry key that holds the program's settings: "Software\Velkora Tuner\Settings".
QString regSettingsKey();

// LED pictures, registry settings of the older generation, bit masks, software-type names,
// EEPROM offsets for software type 0, map-sensor lists and the type entries of eeImage.
void initGlobals();
// Sets eeOffsetTable for a software type (30: the reduced set) and the SW_TYPE/HW_TYPE entries.
void setEEOffsets(int32_t softwareType);
// The argument is not used (start-up passes 3.1).
void initTickConstants(double unused = 3.1);
// Sets decimalSeparator from the system's conversion of "0.5".
void detectDecimalSeparator();
// The number text with decimalSeparator turned into ".".
QString toDotDecimal(const QString& text);
// The number text with "." or "," turned into decimalSeparator.
QString toLocalDecimal(const QString& text);
// An image from the bytes of an image file; raises ProgramError 481 "Invalid picture" when the
// bytes are not one.
QImage pictureFromBytes(const QByteArray& bytes);

// Every global back to the value it has before any set-up runs (tests).
void clearGlobals();
// Every global to the state the program has after start-up: clearGlobals, then initGlobals,
// initTickConstants and detectDecimalSeparator, newCommunication 1, and the channel
// definitions and injector sizes that the shipped default INI files give. Tests call this so
// that each starts from start-up state.
void resetGlobals();
