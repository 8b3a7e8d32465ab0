/*
 * Unpacks a live record from fixed byte offsets into fixed items of parameterTable. Most fields go
 * through standard, which applies the item's own offset and scale; a few go through fixed with a
 * value worked out here. The last two fields are multiplexed: a 4-bit channel index picks the item
 * for a 12-bit value, so such an item changes only when a record carries its channel.
 */
#include "livedata.h"

#include "bytes.h"
#include "data/globals.h"

#include <array>

namespace {

void standard(int item, double raw) {
    parameterRecord& p = parameterTable[static_cast<size_t>(item)];
    p.raw = raw;
    // The offset is added before scaling: raw 100, offset -40 and scale 0.5 give 30.
    p.value = (raw + p.offset) * p.scale;
}

void fixed(int item, double raw, double value) {
    parameterRecord& p = parameterTable[static_cast<size_t>(item)];
    p.raw = raw;
    p.value = value;
}

// Items of multiplexed field B by channel index; -1: the channel is not used.
constexpr std::array<int, 16> fieldBItems = {10, 20, 23, -1, -1, -1, 18, 3, 13, 25, -1, 26, -1, 12, 1, 2};
} // namespace

void decodeLiveData(const std::vector<uint8_t>& data) {
    const PayloadReader d(data);
    try {
        standard(0, d.u16(0));
        {
            const int raw = d.u16(2);
            fixed(4, raw, raw / 1000.0);
        }
        standard(5, d.u8(6) / 2.0);
        {
            const int raw = d.u16(7);
            fixed(6, raw, raw / 100.0);
        }
        {
            const int cell = d.u8(9) * 32 + d.u8(10);
            fixed(21, cell, cell);
        }
        standard(7, d.u16(19));
        parameterTable[7].value /= 1000;
        standard(22, d.u16(11));
        standard(8, d.u8(13));
        standard(9, d.u8(14));
        standard(24, d.u16(15));
        standard(16, d.u16(17));
        standard(14, d.s16(21));
        standard(11, d.s16(23));
        parameterTable[11].value /= 10;
        standard(15, d.s16(25));

        const int indexA = d.u8(27) >> 4;
        const int valueA = (d.u8(27) & 0x0F) * 256 + d.u8(28);
        // Channels 3 to 15 land on items 27 to 39; 0 to 2 are dropped.
        if (indexA >= 3) standard(indexA + 24, valueA);

        const int indexB = d.u8(29) >> 4;
        const int valueB = (d.u8(29) & 0x0F) * 256 + d.u8(30);
        const int itemB = fieldBItems[static_cast<size_t>(indexB)];
        // Must come before standard, which uses the scale. Bytes 0x71 0x2C mean channel 7, value
        // 300, item 3: with offset 0 the value becomes 3.
        if (itemB == 3 || itemB == 23) parameterTable[static_cast<size_t>(itemB)].scale = 0.01;
        if (itemB >= 0) standard(itemB, valueB);
    } catch (const ProgramError&) {
        // Only the reads raise: a short record keeps what it had, and nothing is reported.
    }
}
