#pragma once
// The ECU's parameter EEPROM as the simulator keeps it: one byte per offset, numbers stored
// high byte first as the program writes them. Answers reqParamRead with msgParamValue (the
// offset low byte first, then the bytes asked for) and takes reqParamWrite into the image
// (the ECU does not answer a parameter write). Not locked: the model that owns it locks.
#include "sim/sim_frame.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ecusim {

// Where the axes of a map live: 32 breakpoints each, 16 bits high byte first, by map number
// (the 16-bit and the 8-bit map of one number share them).
constexpr int mapNumberCount = 8; // map numbers 0..7
constexpr int axisLength = 32;
constexpr std::size_t rpmAxisOffset(int mapNumber, int index) {
    return static_cast<std::size_t>(mapNumber * 2500 + 12048 + 2 * index);
}
constexpr std::size_t loadAxisOffset(int mapNumber, int index) {
    return static_cast<std::size_t>(mapNumber * 2500 + 12112 + 2 * index);
}
// The demo car's axes, the same for every map: 500..6700 rpm in steps of 200, and a load of
// 200..1130 (mbar) in steps of 30, so the live operating point's cell matches them.
constexpr std::uint16_t defaultRpmBreakpoint(int index) {
    return static_cast<std::uint16_t>(500 + 200 * index);
}
constexpr std::uint16_t defaultLoadBreakpoint(int index) {
    return static_cast<std::uint16_t>(200 + 30 * index);
}

class EepromImage {
  public:
    static constexpr std::size_t size = 40001; // offsets 0 .. 40000
    // Bytes past the end read as this (no memory there).
    static constexpr std::uint8_t beyondEnd = 0xFF;
    // The most value bytes one answer carries: the program's receiver takes frames of up to
    // 2047 data bytes, two of which are the offset.
    static constexpr std::size_t maxAnswerBytes = maxReceivedLength - 2;

    // Zeros, with a demo car's settings (see seedDemoCar).
    EepromImage();

    std::vector<std::uint8_t> read(std::size_t offset, std::size_t count) const;
    // Bytes that fall past the end are dropped.
    void write(std::size_t offset, std::span<const std::uint8_t> bytes);
    void fill(std::uint8_t value);

    // Typed helpers in the program's byte order (high byte first; texts end with a 0 byte).
    void writeWord(std::size_t offset, std::uint16_t value);
    void writeLong(std::size_t offset, std::uint32_t value);
    void writeText(std::size_t offset, const std::string& text);

    // The msgParamValue for a reqParamRead (offset lo/hi, size lo/hi); empty for a request
    // with fewer than 4 data bytes.
    std::optional<Frame> answerRead(const Frame& request) const;
    // Stores a reqParamWrite's value bytes (offset lo/hi, size lo/hi, values); takes at most the
    // bytes the frame carries. False for a frame too short to hold the offset and size.
    bool applyWrite(const Frame& request);

    // What a new user sees: car name "Demo car" (30), car info (50), rpm limits 7000 and 7200
    // (200, 204), 4 cylinders (7500), 440 cc/min injectors (5052), 2000 cc engine (5060), and
    // the default axes of map numbers 0..7.
    void seedDemoCar();

  private:
    std::vector<std::uint8_t> bytes_;
};

} // namespace ecusim
