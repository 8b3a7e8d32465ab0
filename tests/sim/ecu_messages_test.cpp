// The builders of the ECU's messages: each message's bytes, high byte first, and the worked
// examples the program's dispatcher is tested with.
#include "sim/ecu_messages.h"

#include <gtest/gtest.h>

#include <limits>

using namespace ecusim;
using Bytes = std::vector<std::uint8_t>;

// The optional hardware version decides the length. Without it the message is six bytes: the
// cause, a zero, then the software number and the device number as words. With it four more bytes
// follow.
TEST(DeviceStartedMessage, ShortAndLongForms) {
    const Frame shortForm = deviceStartedMessage(resetCause::watchdog, 1234, 7);
    EXPECT_EQ(shortForm.command, msg::msgDeviceStarted);
    // 1234 is 0x04D2, so it travels as 04 D2, and device number 7 as 00 07.
    EXPECT_EQ(shortForm.data, (Bytes{0x6E, 0x00, 0x04, 0xD2, 0x00, 0x07}));

    const Frame longForm = deviceStartedMessage(resetCause::powerOn, 1234, 7, HardwareVersion{1500, 'A', 3});
    // The last four bytes are the hardware: 1500 as 05 DC, the letter as its character code 0x41,
    // then a single byte 3.
    EXPECT_EQ(longForm.data, (Bytes{0x64, 0x00, 0x04, 0xD2, 0x00, 0x07, 0x05, 0xDC, 0x41, 0x03}));

    // Numbers fill both bytes; the program's own range check is its business.
    EXPECT_EQ(deviceStartedMessage(resetCause::reInit, 0xFFFF, 0x0102, HardwareVersion{32768, 'z', 255}).data,
              (Bytes{140, 0x00, 0xFF, 0xFF, 0x01, 0x02, 0x80, 0x00, 'z', 255}));
}

// Building from an identity must give the same bytes as passing the numbers one by one. The fixed
// values on the right also pin what a default DeviceIdentity holds, which the ECU model's tests
// rely on.
TEST(DeviceStartedMessage, IdentityChoosesTheForm) {
    DeviceIdentity identity;
    EXPECT_EQ(deviceStartedMessage(resetCause::external, identity),
              deviceStartedMessage(resetCause::external, 1234, 7, HardwareVersion{1500, 'A', 3}));
    // Clearing the optional hardware switches to the six-byte form. 2001 becomes 07 D1 and 300
    // becomes 01 2C, so both bytes of each word are in use.
    identity.hardware.reset();
    identity.softwareThousandths = 2001;
    identity.deviceNumber = 300;
    EXPECT_EQ(deviceStartedMessage(resetCause::external, identity).data,
              (Bytes{'x', 0x00, 0x07, 0xD1, 0x01, 0x2C}));
}

TEST(FaultEventMessage, KindThenTwoWords) {
    EXPECT_EQ(faultEventMessage(faultKind::ignitionSpark, 0x0102, 5),
              (Frame{msg::msgFaultEvent, {0x49, 0x01, 0x02, 0x00, 0x05}}));
    EXPECT_EQ(faultEventMessage(FaultEvent{faultKind::trigger, 0xABCD, 0xFFFF}).data,
              (Bytes{'t', 0xAB, 0xCD, 0xFF, 0xFF}));
    // The builder passes on kinds it has no name for, here 0x00 and 0x99. The list needs one
    // common element type, hence the explicit uint8_t; int(kind) prints a failing kind as a number
    // instead of a character.
    for (std::uint8_t kind : {faultKind::ignitionCharge, faultKind::injectorClose, faultKind::injectorOpen,
                              std::uint8_t{0x00}, std::uint8_t{0x99}})
        EXPECT_EQ(faultEventMessage(kind, 0, 0).data, (Bytes{kind, 0, 0, 0, 0})) << int(kind);
}

// Short texts are filled up with the pad byte and long ones cut. The length counts bytes, not
// characters: in UTF-8 "Lämpö" takes 7 bytes, so 13 pad bytes follow.
TEST(TextMessage, AlwaysTwentyBytes) {
    const struct {
        std::string text;
        std::uint8_t pad;
        std::string expected;
    } cases[] = {
        {"Hello", ' ', "Hello               "},
        {"", ' ', std::string(20, ' ')},
        {"exactly twenty chars", ' ', "exactly twenty chars"},
        {"longer than twenty characters", ' ', "longer than twenty c"},
        {"Lämpö", 0, std::string("L\xC3\xA4mp\xC3\xB6") + std::string(13, '\0')},
    };
    for (const auto& c : cases) {
        const Frame f = textMessage(c.text, c.pad);
        EXPECT_EQ(f.command, msg::msgText);
        EXPECT_EQ(f.data, Bytes(c.expected.begin(), c.expected.end())) << c.text;
    }
    // Bytes go as they are, including a zero first byte.
    EXPECT_EQ(textMessage(std::string_view("\0AB", 3)).data.at(0), 0);
}

// One byte holds both level and value: up to 100 it means level 1 with that value, above 100 it
// means level 0 with the value plus 100. Level 0 with 20 thus becomes 120, and its largest value
// is 155, which gives 255.
TEST(ScopeSamples, LevelByteCarriesLevelAndValue) {
    const struct {
        int level, value;
        std::uint8_t byte;
    } cases[] = {{1, 0, 0}, {1, 100, 100}, {0, 1, 101}, {0, 155, 255}, {1, 42, 42}, {0, 20, 120}};
    for (const auto& c : cases) {
        EXPECT_EQ(scopeLevelByte(c.level, c.value), c.byte) << c.level << " " << c.value;
        // Decoding must undo the encoding exactly; 0x12 and 0x34 join to the stamp 0x1234.
        const ScopeSample back = scopeSampleFromBytes(c.byte, 0x12, 0x34);
        EXPECT_EQ(back, (ScopeSample{c.level, c.value, 0x1234}));
    }
    // Level 0 with value 0 would read back as level 1, value 100.
    for (auto [level, value] : {std::pair{0, 0}, {0, 156}, {1, 101}, {1, -1}, {2, 5}, {-1, 5}})
        EXPECT_THROW(scopeLevelByte(level, value), std::invalid_argument) << level << " " << value;
}

// Each sample is a zero byte, the level byte and the stamp as a word. {0, 41, 100} gives 0, 141,
// 0x00, 0x64.
TEST(ScopeSamples, FourBytesASample) {
    const ScopeSample samples[] = {{1, 80, 500}, {0, 41, 100}, {1, 0, 0xFFFF}};
    EXPECT_EQ(scopeSamplesMessage(samples),
              (Frame{msg::msgScopeSamples, {0, 80, 0x01, 0xF4, 0, 141, 0x00, 0x64, 0, 0, 0xFF, 0xFF}}));
    EXPECT_TRUE(scopeSamplesMessage({}).data.empty());
    // The first sample is valid, the second is not. One bad sample makes the whole call throw, so
    // no shortened message comes back.
    const ScopeSample bad[] = {{1, 10, 0}, {0, 0, 0}};
    EXPECT_THROW(scopeSamplesMessage(bad), std::invalid_argument);
    EXPECT_LE(maxScopeSamplesPerMessage * 4, maxReceivedLength);
}

// Byte 0 is the PID's number and the next three are zero; the IEEE 754 singles start at byte 4.
// Four values make 4 + 4 * 4 = 20 bytes, six make 28.
TEST(PidValuesMessage, FourUnreadBytesThenBigEndianSingles) {
    const float four[] = {1.0f, -2.5f, 0.0f, 1e-3f};
    EXPECT_EQ(pidValuesMessage(2, four),
              (Frame{msg::msgPidValues, {2,    0,    0, 0, 0x3F, 0x80, 0x00, 0x00, 0xC0, 0x20,
                                         0x00, 0x00, 0, 0, 0,    0,    0x3A, 0x83, 0x12, 0x6F}}));
    const float six[] = {1, 2, 3, 4, 5, std::numeric_limits<float>::infinity()};
    const Bytes data = pidValuesMessage(0, six).data;
    ASSERT_EQ(data.size(), 28u);
    // Byte 20 is where the fifth value starts, 4 + 4 * 4. Infinity goes out as its plain bit
    // pattern 7F 80 00 00.
    EXPECT_EQ(Bytes(data.begin() + 20, data.end()), (Bytes{0x40, 0xA0, 0, 0, 0x7F, 0x80, 0, 0}));
}

TEST(IgnDebugMessage, SixteenBitValues) {
    const std::uint16_t values[] = {1, 0x1234, 0xFFFF};
    EXPECT_EQ(ignDebugMessage(values), (Frame{msg::msgIgnDebug, {0x00, 0x01, 0x12, 0x34, 0xFF, 0xFF}}));
    EXPECT_TRUE(ignDebugMessage({}).data.empty());
}

TEST(WriteAckAndC0Messages, CodesAndData) {
    EXPECT_EQ(writeAckMessage(), (Frame{msg::msgWriteAck, {}}));
    EXPECT_EQ(c0Message(), (Frame{msg::msgC0, {}}));
    EXPECT_EQ(c0Message({1, 2, 3}), (Frame{msg::msgC0, {1, 2, 3}}));
}

// The four header bytes repeat the arguments in order. The map and the kind then decide whether
// each value takes one byte or two.
TEST(MapBlockMessage, HeaderThenValuesInTheKindsWidth) {
    std::vector<std::uint16_t> values(32);
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = static_cast<std::uint16_t>(500 + 200 * k);

    // A load axis of map 0: 32 words.
    const Frame axis = mapBlockMessage(0, 10, 0, 0, values);
    EXPECT_EQ(axis.command, msg::msgMapBlock);
    ASSERT_EQ(axis.data.size(), 4u + 64u);
    EXPECT_EQ(Bytes(axis.data.begin(), axis.data.begin() + 6), (Bytes{0x00, 0x0A, 0x00, 0x00, 0x01, 0xF4}));
    // The last value is 500 + 200 * 31 = 6700, or 0x1A2C, so the message ends with 0x2C.
    EXPECT_EQ(axis.data.back(), (6700 & 0xFF));

    // Row 5 of the 8-bit map 3: one byte per cell, the low byte.
    const Frame row = mapBlockMessage(3, 1, 5, 100, values);
    ASSERT_EQ(row.data.size(), 4u + 32u);
    EXPECT_EQ(Bytes(row.data.begin(), row.data.begin() + 6),
              (Bytes{0x03, 0x01, 0x05, 0x64, 500 & 0xFF, 700 & 0xFF}));

    // A 16-bit row.
    const std::uint16_t cells[] = {65000, 1};
    // 65000 is 0xFDE8. Two cells give only four value bytes: the length follows the values handed
    // in, not a full row of 32.
    EXPECT_EQ(mapBlockMessage(0, 2, 31, 100, cells).data, (Bytes{0, 2, 31, 100, 0xFD, 0xE8, 0x00, 0x01}));
}
