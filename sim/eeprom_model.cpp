/*
 * Keeps the parameter memory as one flat byte vector and translates between it and request frames.
 * The typed writers and the frame handlers all go through read() and write(), which do the
 * clipping at the end of memory, so callers pass offsets unchecked. Frames carry offset and size
 * low byte first, whereas stored words are high byte first.
 */
#include "sim/eeprom_model.h"

#include <algorithm>

namespace ecusim {

EepromImage::EepromImage() : bytes_(size, 0) {
    seedDemoCar();
}

std::vector<std::uint8_t> EepromImage::read(std::size_t offset, std::size_t count) const {
    std::vector<std::uint8_t> out(count, beyondEnd);
    if (offset < size) {
        // Offset 40000 with count 4 copies the single last byte and leaves three beyondEnd bytes,
        // so the result always has the length asked for.
        const std::size_t n = std::min(count, size - offset);
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), n, out.begin());
    }
    return out;
}

void EepromImage::write(std::size_t offset, std::span<const std::uint8_t> bytes) {
    // Must come before the subtraction below, which is unsigned and would wrap for an offset past
    // the end.
    if (offset >= size) return;
    const std::size_t n = std::min(bytes.size(), size - offset);
    std::copy_n(bytes.begin(), n, bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
}

void EepromImage::fill(std::uint8_t value) {
    std::fill(bytes_.begin(), bytes_.end(), value);
}

void EepromImage::writeWord(std::size_t offset, std::uint16_t value) {
    const std::uint8_t b[2]{static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value & 0xFF)};
    write(offset, b);
}

void EepromImage::writeLong(std::size_t offset, std::uint32_t value) {
    const std::uint8_t b[4]{static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    write(offset, b);
}

void EepromImage::writeText(std::size_t offset, const std::string& text) {
    std::vector<std::uint8_t> b(text.begin(), text.end());
    b.push_back(0);
    write(offset, b);
}

std::optional<Frame> EepromImage::answerRead(const Frame& request) const {
    const auto& d = request.data;
    if (d.size() < 4) return std::nullopt;
    const std::size_t offset = d[0] | d[1] << 8;
    // Data C8 00 02 00 asks for 2 bytes at offset 200; with the demo value 7000 there, the
    // answer's data is C8 00 1B 58.
    const std::size_t count = std::min<std::size_t>(d[2] | d[3] << 8, maxAnswerBytes);
    Frame answer{msg::msgParamValue, {d[0], d[1]}};
    const std::vector<std::uint8_t> value = read(offset, count);
    answer.data.insert(answer.data.end(), value.begin(), value.end());
    return answer;
}

bool EepromImage::applyWrite(const Frame& request) {
    const auto& d = request.data;
    if (d.size() < 4) return false;
    const std::size_t offset = d[0] | d[1] << 8;
    // The smaller of the announced size and the bytes present wins: a size of 10 with 3 values
    // stores 3.
    const std::size_t count = std::min<std::size_t>(d[2] | d[3] << 8, d.size() - 4);
    // The result is true even if some or all of these bytes fall past the end and are dropped.
    write(offset, std::span<const std::uint8_t>(d.data() + 4, count));
    return true;
}

// Overwrites just the offsets listed here; other bytes keep what they hold, so calling it again is
// not a full reset.
void EepromImage::seedDemoCar() {
    writeText(30, "Demo car");
    writeText(50, "Velkora simulator, no engine attached");
    writeWord(200, 7000);
    writeWord(204, 7200);
    writeWord(7500, 4);
    writeWord(5052, 440);
    writeWord(5060, 2000);
    for (int map = 0; map < mapNumberCount; ++map) {
        for (int i = 0; i < axisLength; ++i) {
            writeWord(rpmAxisOffset(map, i), defaultRpmBreakpoint(i));
            writeWord(loadAxisOffset(map, i), defaultLoadBreakpoint(i));
        }
    }
}

} // namespace ecusim
