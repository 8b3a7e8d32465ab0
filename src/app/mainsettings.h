#pragma once
// The main window's rules that need no window: which list entries the stored registry values
// select at start-up, the poll interval of a refresh entry, the warning LEDs of a warning word
// and the fuel-consumption figure.
#include "basic/value.h"

#include <QString>
#include <cstdint>

inline constexpr int portListCount = 25;    // "COM1" .. "COM25"
inline constexpr int baudListCount = 7;     // "9600" .. "256000"
inline constexpr int refreshListCount = 12; // "10" .. "275"
inline constexpr int mapSizeListCount = 3;  // "SMALL", "MEDIUM", "LARGE"
inline constexpr int baudIndex57600 = 3;

// A stored list index read as a whole number: a missing value counts as 0. False for a text
// that is no number.
bool storedListIndex(const Value& stored, int& index);

// The entry each list shows for the stored value. A value that is no whole number or lies
// outside the list gives the list's default (COM1, 57600, refresh 10): typing into a list's
// edit field stores -1, which must not reach the poll interval or the port number.
int restoredPortIndex(const Value& stored);
int restoredSpeedIndex(const Value& stored); // 0 ("9600" in old stores) also gives 57600
int restoredRefreshIndex(const Value& stored);
// ScreenSize outside 0..2 becomes 1 ("MEDIUM"), and 1 is to be stored back.
int restoredScreenSizeIndex(const Value& stored, bool* storeBack = nullptr);
// "1"/"0" (any number: not 0 is on) or "True"/"False"; anything else is off.
bool restoredUseSound(const Value& stored);

// Poll interval of a refresh-list entry: index x 25 ms, 10 ms for index 0.
int pollIntervalMs(int refreshIndex);

// Warning LED i (0..15) is lit when bit i of the warning word is set; bit 15 is the 16-bit
// mask's sign bit, so any bit from 15 upward lights LED 15.
bool warningLedLit(int32_t warningWord, int led);

// Fuel consumption in hundredths of a litre per hour from the EEPROM values of the number of
// cylinders (offset 7500) and the injector size in cc/min (offset 5052), either of them 0 or
// never read giving 6 cylinders or k = 125, and the live injection time and RPM. Raises the
// conversion error (overflow, type mismatch) when a value does not fit.
int16_t fuelConsumptionHundredths(const Value& cylinders, const Value& injectorSize, double injectionTime,
                                  double rpm);
// "13.2 L/h" with the system's decimal separator.
QString fuelConsumptionText(int16_t hundredths);
