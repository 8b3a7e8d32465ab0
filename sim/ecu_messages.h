#pragma once
// Builders of the ECU's messages: pure functions from values to the message's data bytes, in
// the byte order the ECU uses (every number high byte first). They check nothing the program
// would check, so tests can also build the awkward messages a faulty ECU might send; where a
// value cannot be put into the message's bytes at all they throw std::invalid_argument.
#include "sim/sim_frame.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ecusim {

// Why the ECU (re)started: the first data byte of msgDeviceStarted.
namespace resetCause {
constexpr std::uint8_t watchdog = 0x6E; // 'n'
constexpr std::uint8_t powerOn = 0x64;  // 'd'
constexpr std::uint8_t external = 0x78; // 'x', also a restart the program asked for
constexpr std::uint8_t other = 130;
constexpr std::uint8_t reInit = 140;
} // namespace resetCause

struct HardwareVersion {
    std::uint16_t thousandths = 1500; // version × 1000; the program takes 0..32767
    std::uint8_t letter = 'A';
    std::uint8_t number = 3;

    bool operator==(const HardwareVersion&) const = default;
};

// What the ECU says about itself when it starts.
struct DeviceIdentity {
    std::uint16_t softwareThousandths = 1234; // software version × 1000
    std::uint16_t deviceNumber = 7;
    // Without it the message has the short 6-byte form.
    std::optional<HardwareVersion> hardware = HardwareVersion{};

    bool operator==(const DeviceIdentity&) const = default;
};

// msgDeviceStarted: cause, an unused 0 byte, software version × 1000, device number (6 bytes);
// with hardware: then hardware version × 1000, letter and number (10 bytes).
Frame deviceStartedMessage(std::uint8_t cause, std::uint16_t softwareThousandths, std::uint16_t deviceNumber);
Frame deviceStartedMessage(std::uint8_t cause, std::uint16_t softwareThousandths, std::uint16_t deviceNumber,
                           const HardwareVersion& hardware);
Frame deviceStartedMessage(std::uint8_t cause, const DeviceIdentity& identity);

// The kinds of fault the ECU reports; any other byte is an unnamed fault.
namespace faultKind {
constexpr std::uint8_t ignitionSpark = 'I';
constexpr std::uint8_t ignitionCharge = 'i';
constexpr std::uint8_t injectorClose = 'F';
constexpr std::uint8_t injectorOpen = 'f';
constexpr std::uint8_t trigger = 't';
} // namespace faultKind

struct FaultEvent {
    std::uint8_t kind = faultKind::trigger;
    std::uint16_t first = 0;
    std::uint16_t second = 0;

    bool operator==(const FaultEvent&) const = default;
};

// msgFaultEvent: kind, first value, second value (5 bytes).
Frame faultEventMessage(std::uint8_t kind, std::uint16_t first, std::uint16_t second);
Frame faultEventMessage(const FaultEvent& event);

// msgText: always textMessageLength bytes; a longer text is cut, a shorter one filled with pad.
// The bytes are taken as they are (the program reads them as Windows-1252).
constexpr std::size_t textMessageLength = 20;
Frame textMessage(std::string_view text, std::uint8_t pad = ' ');

// One sample of the crank and cam signal. The level byte carries both: 100 or less is level 1
// with that value, above 100 is level 0 with value = byte - 100; so level 1 takes values 0..100
// and level 0 values 1..155.
struct ScopeSample {
    int level = 1;
    int value = 0;
    std::uint16_t stamp = 0; // timer ticks (µs); the clock runs round at 65536

    bool operator==(const ScopeSample&) const = default;
};

// The level byte of a sample; std::invalid_argument for a level/value the byte cannot carry.
std::uint8_t scopeLevelByte(int level, int value);
// The inverse of scopeLevelByte.
ScopeSample scopeSampleFromBytes(std::uint8_t levelByte, std::uint8_t stampHigh, std::uint8_t stampLow);
// msgScopeSamples: 4 bytes a sample: an unused 0, the level byte, the stamp.
Frame scopeSamplesMessage(std::span<const ScopeSample> samples);
// The most samples the program's receiver takes in one message.
constexpr std::size_t maxScopeSamplesPerMessage = maxReceivedLength / 4;

// msgPidValues: four bytes the program does not read (the PID number, then zeros), then each
// value as an IEEE-754 single, high byte first. The program shows four or six values.
Frame pidValuesMessage(std::uint8_t pidNumber, std::span<const float> values);

// msgIgnDebug: the values, 16 bits each. The program's window takes 15.
Frame ignDebugMessage(std::span<const std::uint16_t> values);

// msgWriteAck: no data.
Frame writeAckMessage();

// msgMapBlock: map number, kind, block, fourth byte, then the values: one byte each for kind 1
// (the low byte), two bytes each for any other kind.
Frame mapBlockMessage(std::uint8_t mapNumber, std::uint8_t kind, std::uint8_t block, std::uint8_t fourth,
                      std::span<const std::uint16_t> values);

// msgC0: the program takes it and does nothing.
Frame c0Message(std::vector<std::uint8_t> data = {});

} // namespace ecusim
