/*
 * Packs plain values into the data bytes of the ECU's messages and, for scope samples, also turns
 * bytes back into values. A builder starts a Frame with its message code and any fixed leading
 * bytes, then appends its numbers through appendWord or appendSingle, which settle the
 * high-byte-first order in one place. Nothing here keeps state, so the builders depend on their
 * arguments alone and can be called in any order.
 */
#include "sim/ecu_messages.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>

namespace ecusim {

namespace {

// Splits by shifting, so the result does not depend on the host's byte order: 1234 is 0x04D2 and
// goes out as 04 D2.
void appendWord(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

// The bit pattern is sent, not a rounded number: 1.5 is 0x3FC00000 and goes out as 3F C0 00 00.
// Each cast keeps only the low eight bits of the shifted value.
void appendSingle(std::vector<std::uint8_t>& out, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    out.push_back(static_cast<std::uint8_t>(bits >> 24));
    out.push_back(static_cast<std::uint8_t>(bits >> 16));
    out.push_back(static_cast<std::uint8_t>(bits >> 8));
    out.push_back(static_cast<std::uint8_t>(bits));
}

} // namespace

Frame deviceStartedMessage(std::uint8_t cause, std::uint16_t softwareThousandths,
                           std::uint16_t deviceNumber) {
    Frame f{msg::msgDeviceStarted, {cause, 0}};
    appendWord(f.data, softwareThousandths);
    appendWord(f.data, deviceNumber);
    return f;
}

Frame deviceStartedMessage(std::uint8_t cause, std::uint16_t softwareThousandths, std::uint16_t deviceNumber,
                           const HardwareVersion& hardware) {
    // The long form extends the short one, so the first six bytes are the same in both. The order
    // of the appends is the message layout.
    Frame f = deviceStartedMessage(cause, softwareThousandths, deviceNumber);
    appendWord(f.data, hardware.thousandths);
    f.data.push_back(hardware.letter);
    f.data.push_back(hardware.number);
    return f;
}

Frame deviceStartedMessage(std::uint8_t cause, const DeviceIdentity& identity) {
    if (identity.hardware)
        return deviceStartedMessage(cause, identity.softwareThousandths, identity.deviceNumber,
                                    *identity.hardware);
    return deviceStartedMessage(cause, identity.softwareThousandths, identity.deviceNumber);
}

Frame faultEventMessage(std::uint8_t kind, std::uint16_t first, std::uint16_t second) {
    Frame f{msg::msgFaultEvent, {kind}};
    appendWord(f.data, first);
    appendWord(f.data, second);
    return f;
}

Frame faultEventMessage(const FaultEvent& event) {
    return faultEventMessage(event.kind, event.first, event.second);
}

Frame textMessage(std::string_view text, std::uint8_t pad) {
    // The whole field is filled with pad first, so a short text needs no second pass after the
    // copy.
    Frame f{msg::msgText, std::vector<std::uint8_t>(textMessageLength, pad)};
    const std::size_t n = std::min(text.size(), textMessageLength);
    for (std::size_t i = 0; i < n; ++i)
        f.data[i] = static_cast<std::uint8_t>(text[i]);
    return f;
}

// Level 0 stops at 155 because 155 + 100 is 255, the largest byte. It starts at 1 because a value
// of 0 would give byte 100, which reads back as level 1 with value 100.
std::uint8_t scopeLevelByte(int level, int value) {
    if (level == 1 && value >= 0 && value <= 100) return static_cast<std::uint8_t>(value);
    if (level == 0 && value >= 1 && value <= 155) return static_cast<std::uint8_t>(value + 100);
    throw std::invalid_argument("scope sample level " + std::to_string(level) + " value " +
                                std::to_string(value) + " does not fit the level byte");
}

ScopeSample scopeSampleFromBytes(std::uint8_t levelByte, std::uint8_t stampHigh, std::uint8_t stampLow) {
    ScopeSample s;
    // Byte 100 gives level 1 with value 100, and byte 101 gives level 0 with value 1.
    s.level = levelByte > 100 ? 0 : 1;
    s.value = levelByte > 100 ? levelByte - 100 : levelByte;
    s.stamp = static_cast<std::uint16_t>(stampHigh << 8 | stampLow);
    return s;
}

Frame scopeSamplesMessage(std::span<const ScopeSample> samples) {
    Frame f{msg::msgScopeSamples, {}};
    f.data.reserve(samples.size() * 4);
    for (const ScopeSample& s : samples) {
        f.data.push_back(0);
        // One sample that does not fit makes this throw, and then no frame is returned, not even
        // with the samples before it.
        f.data.push_back(scopeLevelByte(s.level, s.value));
        appendWord(f.data, s.stamp);
    }
    return f;
}

Frame pidValuesMessage(std::uint8_t pidNumber, std::span<const float> values) {
    Frame f{msg::msgPidValues, {pidNumber, 0, 0, 0}};
    f.data.reserve(4 + values.size() * 4);
    for (float v : values)
        appendSingle(f.data, v);
    return f;
}

Frame ignDebugMessage(std::span<const std::uint16_t> values) {
    Frame f{msg::msgIgnDebug, {}};
    f.data.reserve(values.size() * 2);
    for (std::uint16_t v : values)
        appendWord(f.data, v);
    return f;
}

Frame writeAckMessage() {
    return Frame{msg::msgWriteAck, {}};
}

Frame mapBlockMessage(std::uint8_t mapNumber, std::uint8_t kind, std::uint8_t block, std::uint8_t fourth,
                      std::span<const std::uint16_t> values) {
    Frame f{msg::msgMapBlock, {mapNumber, kind, block, fourth}};
    f.data.reserve(4 + values.size() * 2);
    for (std::uint16_t v : values) {
        // For kind 1 the high byte is dropped without an error: 0x0123 goes out as 23. Sixteen
        // values thus make 20 data bytes for kind 1 and 36 for any other kind.
        if (kind == 1)
            f.data.push_back(static_cast<std::uint8_t>(v & 0xFF));
        else
            appendWord(f.data, v);
    }
    return f;
}

Frame c0Message(std::vector<std::uint8_t> data) {
    return Frame{msg::msgC0, std::move(data)};
}

} // namespace ecusim
