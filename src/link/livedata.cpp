#include "livedata.h"

#include "data/globals.h"

#include <array>

namespace {
// Stops the decoding at the first byte the record does not have.
struct RecordEnded {};

class Record {
  public:
    explicit Record(const std::vector<uint8_t>& d) : d_(d) {}
    int byte(size_t i) const {
        if (i >= d_.size()) throw RecordEnded{};
        return d_[i];
    }
    int u16(size_t i) const { return byte(i) * 256 + byte(i + 1); }
    int s16(size_t i) const {
        const int v = u16(i);
        return v >= 0x8000 ? v - 0x10000 : v;
    }

  private:
    const std::vector<uint8_t>& d_;
};

void standard(int item, double raw) {
    parameterRecord& p = parameterTable[static_cast<size_t>(item)];
    p.raw = raw;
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
    const Record d(data);
    try {
        standard(0, d.u16(0));
        {
            const int raw = d.u16(2);
            fixed(4, raw, raw / 1000.0);
        }
        standard(5, d.byte(6) / 2.0);
        {
            const int raw = d.u16(7);
            fixed(6, raw, raw / 100.0);
        }
        {
            const int cell = d.byte(9) * 32 + d.byte(10);
            fixed(21, cell, cell);
        }
        standard(7, d.u16(19));
        parameterTable[7].value /= 1000;
        standard(22, d.u16(11));
        standard(8, d.byte(13));
        standard(9, d.byte(14));
        standard(24, d.u16(15));
        standard(16, d.u16(17));
        standard(14, d.s16(21));
        standard(11, d.s16(23));
        parameterTable[11].value /= 10;
        standard(15, d.s16(25));

        const int indexA = d.byte(27) >> 4;
        const int valueA = (d.byte(27) & 0x0F) * 256 + d.byte(28);
        if (indexA >= 3) standard(indexA + 24, valueA);

        const int indexB = d.byte(29) >> 4;
        const int valueB = (d.byte(29) & 0x0F) * 256 + d.byte(30);
        const int itemB = fieldBItems[static_cast<size_t>(indexB)];
        if (itemB == 3 || itemB == 23) parameterTable[static_cast<size_t>(itemB)].scale = 0.01;
        if (itemB >= 0) standard(itemB, valueB);
    } catch (const RecordEnded&) {
        // A short record keeps what it had; nothing is reported.
    }
}
