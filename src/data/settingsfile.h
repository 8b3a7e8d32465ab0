#pragma once
// The settings file of the older generation's map windows: the fuel and ignition maps in one of
// three sizes, the nine misc bytes, the PWM map and the parameter list of eeImage.
//
//   "Injection" | "Injection_320" | "Injection_1024"   fuel rows (10 x 16, 16 x 20 or 32 x 32)
//   "Ignition"  | "Ignition_320"  | "Ignition_1024"    ignition rows, laid out the same
//   "Misc"                                            miscBytes[1] .. miscBytes[9]
//   "PWM"                                             10 rows of 16
//   "PARAMS"                                          index#offset#value#descriptor lines
//   "WHOLE#" header "#"                               a map section saved whole (see below)
//
// Rows are printed lists (sign position, digits, one blank; a 32-value row has a print-zone gap
// after its 24th value). Windows-1252 text with CRLF line ends.
#include "globals.h"

#include <QString>
#include <cstdint>

// Status codes of loadSettingsFile. 0 is a complete read; the others tell where reading stopped.
enum SettingsFileStatus : int16_t {
    settingsFileRead = 0,
    settingsFileNotOpened = -1,    // the file could not be opened: nothing was read
    settingsNoFirstField = 1,      // an empty file
    settingsNoInjectionHeader = 2, // the first field contains no "Injection"
    settingsNoIgnitionField = 3,   // the file ends after the fuel map
    settingsNoIgnitionHeader = 4,  // not "Ignition", "Ignition_320" or "Ignition_1024"
    settingsNoMiscField = 5,       // the file ends after the ignition map
    settingsNoMiscHeader = 6,      // not "Misc"
    settingsNoPwmField = 7,        // the file ends after the misc row (an old-type file)
    settingsNoPwmHeader = 8,       // not "PWM"
    settingsNotClosed = 10,        // kept for the callers' tables; reading whole files never returns it
    settingsBadFuelValues = 11,    // too few fuel values, or one that is not a 32-bit number
    settingsBadIgnitionValues = 12,
    settingsBadMiscValues = 13, // too few misc values, or one outside 0 to 255
    settingsBadPwmValues = 14,
};

// One parameter line: index, offset field, value text and descriptor joined by "#". The value is
// written as the system writes it (system decimal separator), an empty value as nothing.
QString settingsParameterLine(int index, const eeImageEntry& entry);
// Whether an entry of eeImage goes into the parameter list: it has a value other than the empty
// text, or a descriptor.
bool settingsParameterListed(const eeImageEntry& entry);

// The maps the writer holds whole: every cell read or loaded whole, none left from before. A map
// the file holds otherwise is its values, but not a map to send as the ECU's.
struct SettingsWholeMaps {
    bool fuel = false;
    bool ignition = false;
};

// Writes the file named by saveFileName from fuelMapOut, ignMapOut (size 160, 320 or 1024; with
// any other size both maps are left out and the file begins with "Misc"), miscBytes[1..9],
// pwmMapOut[0..159] and the entries 0 to 20000 of eeImage, then, after the parameter list, a
// line "WHOLE#" + section header + "#" for each map section in `whole`. That line has the shape
// of a parameter line with an empty value, which every reader of the list passes over, so files
// with it load in the program as it was before. The file is replaced through a temporary file,
// so a failure leaves an existing file as it was; it shows "Error save: " + description + number.
void saveSettingsFile(int16_t size, SettingsWholeMaps whole = {});

// The map sections a load read whole: the cell count of the fuel and of the ignition section
// (160, 320 or 1024), 0 for a section not read whole; and whether the file names that section
// as saved whole (only for a section read whole, and only when the file was read to its end).
struct SettingsFileSections {
    int fuelCells = 0;
    int ignitionCells = 0;
    bool fuelSavedWhole = false;
    bool ignitionSavedWhole = false;
};

// Reads the file named by openFileName into fuelMapIn, ignMapIn, miscBytes[1..9] and pwmMapIn and
// returns a SettingsFileStatus; values read before a failure stay. When sections is given, it
// tells which map sections were read whole. With withParams, each
// parameter line whose value field is not empty goes to the older settings window
// (legacyUpdateReadEE: the number the value field begins with, the number the index field begins
// with, both read with "." and rounded halves to even, and false); a fault there shows
// " Error while reading parameter data", fewer than nine lines after "PARAMS" show
// "error: parameter data not valid", and the result is 0 either way. eeImage is not changed.
int16_t loadSettingsFile(bool withParams, SettingsFileSections* sections = nullptr);
