#pragma once
// Sends an EEPROM image file back to the ECU, one word write per line.
#include <cstdint>

// Asks for a file in the program's folder and writes every value in it as a parWord, 5 ms
// apart so the ECU is not flooded. The caption shows each line as it goes; a line that cannot
// be sent stops the upload with the caption saying at which line and why (the writes already
// sent stay sent). Cancelling the dialog sends nothing. Always returns 0.
int16_t uploadEEPROMFile();
