#pragma once
// The simulator's own view of the serial frame: 0xBB, command, length high, length low, data,
// check byte. Kept apart from the program's link code on purpose, so that tests which put the
// two against each other check two independent implementations of the same bytes.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ecusim {

constexpr std::uint8_t frameStart = 0xBB;
// The receiver gives up on a frame whose length high byte is this or more (lengths 0..2047).
constexpr std::uint8_t maxLengthHighByte = 7;
constexpr std::size_t maxReceivedLength = 2047;
constexpr std::size_t maxEncodedLength = 0xFFFF;

// Host requests (program to ECU).
namespace req {
constexpr std::uint8_t reqLiveData = 0x78;     // 'x', data [1]
constexpr std::uint8_t reqParamRead = 0x52;    // 'R', offset lo/hi, size lo/hi
constexpr std::uint8_t reqParamWrite = 0x57;   // 'W', offset lo/hi, size lo/hi, value bytes
constexpr std::uint8_t reqMapRead = 0x66;      // 'f', map, kind, block, fourth byte
constexpr std::uint8_t reqMapCellWrite = 0x71; // 'q', map, kind, row, column, value (1 or 2 bytes)
constexpr std::uint8_t reqApplyGroup = 0x75;   // 'u', code, second byte
constexpr std::uint8_t reqScopeStart = 0x73;   // 's', 1, 1
constexpr std::uint8_t reqPidValues = 0x70;    // 'p', PID number, 0
constexpr std::uint8_t reqIgnDebug = 0x64;     // 'd', 1
constexpr std::uint8_t reqTestFire = 0x21;     // '!', device, output, count hi/lo, period hi/lo
constexpr std::uint8_t reqBluetooth = 0x96;    // sub-command and its arguments
constexpr std::uint8_t reqBootloader = 0x46;   // 'F', four guard bytes
} // namespace req

// ECU messages (ECU to program). The same byte value may mean a different request.
namespace msg {
constexpr std::uint8_t msgDeviceStarted = 0xAA;
constexpr std::uint8_t msgLiveData = 0x52;
constexpr std::uint8_t msgParamValue = 0x54;
constexpr std::uint8_t msgIgnDebug = 0x51;
constexpr std::uint8_t msgWriteAck = 0x77;
constexpr std::uint8_t msgMapBlock = 0x66;
constexpr std::uint8_t msgFaultEvent = 0x53;
constexpr std::uint8_t msgC0 = 0xC0;
constexpr std::uint8_t msgScopeSamples = 0x73;
constexpr std::uint8_t msgText = 0x8C;
constexpr std::uint8_t msgPidValues = 0x70;
} // namespace msg

struct Frame {
    std::uint8_t command = 0;
    std::vector<std::uint8_t> data;

    bool operator==(const Frame&) const = default;
};

// A frame the simulator took off the line, with the moment it was complete.
struct ReceivedFrame : Frame {
    std::chrono::steady_clock::time_point time;
};

// (command + length + sum of data) mod 256; the length's high byte drops out of the sum.
std::uint8_t checkByte(std::uint8_t command, std::span<const std::uint8_t> data);

// The whole frame on the line. Throws std::length_error for more than 65535 data bytes.
std::vector<std::uint8_t> encodeFrame(std::uint8_t command, std::span<const std::uint8_t> data);
std::vector<std::uint8_t> encodeFrame(const Frame& frame);

// Incremental decoder that behaves like the program's receiver: it hunts for 0xBB, drops bytes
// outside frames, abandons a frame whose length high byte is 8 or more, drops a frame whose
// check byte does not match, and after any of these hunts for the next 0xBB. A 0xBB inside a
// frame is data.
class FrameDecoder {
  public:
    // One byte in; a frame out when this byte completed a good one.
    std::optional<Frame> push(std::uint8_t byte);
    // Any number of bytes in; every good frame they completed, in order.
    std::vector<Frame> feed(std::span<const std::uint8_t> bytes);

    // Back to hunting; counters are kept.
    void reset();
    bool inFrame() const { return position_ != 0; }

    std::uint64_t checkErrors() const { return checkErrors_; }
    std::uint64_t abandonedFrames() const { return abandoned_; }
    // Bytes that arrived while hunting and were not a start byte.
    std::uint64_t droppedBytes() const { return dropped_; }

  private:
    std::size_t position_ = 0; // 0 hunting, 1 command, 2 length high, 3 length low, 4.. data and check
    std::uint8_t command_ = 0;
    std::size_t length_ = 0;
    unsigned sum_ = 0;
    std::vector<std::uint8_t> data_;
    std::uint64_t checkErrors_ = 0;
    std::uint64_t abandoned_ = 0;
    std::uint64_t dropped_ = 0;
};

} // namespace ecusim
