/*
 * Turns the bytes of one live frame into raw and scaled entries of parameterTable, without
 * touching any control. decodeLegacyFrame walks the frame in order and passes most readings
 * through setItem, while throttle, MAP and lambda have conversions of their own. The results
 * depend on shared state that must be set beforehand: the throttle limits, the ECU version and the
 * sensor type in the EEPROM image. A missing byte raises an error that ends the decoding and
 * becomes a false result.
 */
#include "legacyframe.h"

#include "basic/numbers.h"
#include "data/globals.h"
#include "legacy/eeoffsets.h"
#include "platform/errors.h"

#include <cmath>

namespace {
// a - b as the 16-bit arithmetic of the ECU's tables gives it: out of range is an overflow.
int32_t difference16(int32_t a, int32_t b) {
    const int32_t d = a - b;
    if (d < -32768 || d > 32767) throw overflowError();
    return d;
}

// Byte i of a frame; raises error 9 past its end.
double frameByte(std::span<const uint8_t> data, size_t i) {
    if (i >= data.size()) throw subscriptOutOfRange();
    return data[i];
}

// The offset is added before scaling: raw 30 with offset 2 and scale 0.5 gives 16. The index is
// not checked here; the highest a caller can form is 12 + 15 = 27.
void setItem(int item, double raw) {
    parameterRecord& r = parameterTable[size_t(item)];
    r.raw = raw;
    r.value = (raw + r.offset) * r.scale;
}

bool mapSensorIsBosch() {
    const Value& type = eeImage[size_t(eeOffset(eeMapSensorType))].value;
    return type.isNumeric() && type.toDouble() == 2;
}
} // namespace

uint8_t legacyThrottlePercent(uint8_t reading) {
    uint8_t percent = reading;
    try {
        const int32_t above = reading >= tpsMin ? difference16(reading, tpsMin) : 0;
        const int32_t span = difference16(tpsMax, tpsMin);
        // With limits 20 and 220, a reading of 120 gives 100 / 200.001 * 100, rounded to 50. The
        // 0.001 keeps equal limits from dividing by zero; a reading one above them gives 100000,
        // which overflows the byte and falls back to the reading.
        percent = toByte(above / (span + 0.001) * 100);
    } catch (const std::exception&) {
        percent = reading;
    }
    return percent > 100 ? 100 : percent;
}

double legacyMapBar(uint8_t reading) {
    // Reading 102 is 2 V, so 2.2 / 0.02 = 110 steps, or 1.1 bar; 255 gives 2.6.
    return roundHalfEven((reading * 5 / 255.0 + 0.2) / 0.02) / 100;
}

double legacyBoschMapBar(uint8_t reading) {
    return roundHalfEven((((reading - 20) / 220.0) * 2.8 + 0.2) * 100) / 100;
}

bool legacyTemperaturesOffset() {
    // The f suffix matters: 1.14 in single precision is slightly below the double 1.14, so a
    // double constant would exclude version 1.14 itself.
    return ecuVersion >= 1.14f;
}

bool decodeLegacyFrame(std::span<const uint8_t> data) {
    skipOnError([&] { parameterTable[5].raw = frameByte(data, 6); });
    try {
        const auto at = [&](size_t i) { return frameByte(data, i); };
        parameterRecord& throttle = parameterTable[5];
        throttle.value = (legacyThrottlePercent(uint8_t(at(6))) + throttle.offset) * throttle.scale;

        setItem(0, at(0) * 256 + at(1));
        const double temperatureShift = legacyTemperaturesOffset() ? 50 : 0;
        setItem(1, at(2) - temperatureShift);
        setItem(2, at(3) - temperatureShift);
        setItem(3, at(4) / 10);

        parameterRecord& map = parameterTable[4];
        map.raw = at(5);
        // The Bosch result is already final, so the item's offset and scale apply only to the
        // other sensor.
        map.value = mapSensorIsBosch() ? legacyBoschMapBar(uint8_t(map.raw))
                                       : (legacyMapBar(uint8_t(map.raw)) + map.offset) * map.scale;

        parameterRecord& lambda = parameterTable[6];
        lambda.raw = at(7);
        lambda.value =
            std::floor(((lambda.raw / 256 * 5 * 2 + 10) + lambda.offset) * lambda.scale * 100) / 100;

        setItem(7, at(8));
        setItem(20, at(9));
        parameterTable[21].raw = parameterTable[21].value = at(10);
        setItem(22, at(11) * 256 + at(12));

        if (data.size() > 14) {
            setItem(8, at(13));
            setItem(9, at(14));
        }
        if (data.size() > 15) setItem(10, at(15) * 4 * 1.25);
        if (data.size() > 16) setItem(11, at(16) / 5);
        if (data.size() > 18) {
            // Bytes 0x25 and 0x80 give channel 2 and 5 * 256 + 128 = 1408, stored in item 14.
            const int channel = int(at(17)) / 16;
            setItem(12 + channel, (at(17) - 16 * channel) * 256 + at(18));
        }
        // Item 23 is the LED page marker: a channel packed for it is overwritten.
        parameterTable[23].value = 16;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
