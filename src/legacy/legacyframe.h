#pragma once
// The older generation's live frame: the readings it carries, decoded into the live-value table,
// and the conversions shared by its decoders.
#include <cstdint>
#include <span>

// The throttle reading as a percentage of the sensor's span between tpsMin and tpsMax, rounded
// halves to even and capped at 100. Differences are taken in 16 bits; when one of them
// overflows, or the percentage does not fit a byte (as with tpsMax at or below tpsMin), the
// reading itself stands in for it, capped likewise.
uint8_t legacyThrottlePercent(uint8_t reading);

// The MAP reading of a 0..5 V sensor in bar, (voltage / 2 + 0.1) in steps of 0.01.
double legacyMapBar(uint8_t reading);
// The MAP reading of the 0.2..3.0 bar sensor (readings 20..240), in steps of 0.01.
double legacyBoschMapBar(uint8_t reading);

// ECUs from version 1.14 on send temperatures 50 degrees up. The version is compared in single
// precision, as it is held.
bool legacyTemperaturesOffset();

// Decodes one frame's data bytes into parameterTable: the throttle, RPM, temperatures, voltage,
// MAP (by the sensor type the EEPROM image names), lambda, injector duty, operating point and
// LED bits always; the PID outputs, K-type temperature, advance and one multiplexed channel when
// the frame reaches them; item 23 set to 16. Items a frame does not reach keep their values.
// False when the frame ends before byte 12: the items decoded so far keep their new values.
bool decodeLegacyFrame(std::span<const uint8_t> data);
