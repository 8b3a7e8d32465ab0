// The simulated parameter EEPROM: reads answered with the offset low byte first and the bytes
// as stored, writes taken into the image, and the edges of the image.
#include "sim/ecu_model.h"
#include "sim/eeprom_model.h"

#include <gtest/gtest.h>

using namespace ecusim;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Offset and size both go low byte first: offset 5052 is 0x13BC and is sent as 0xBC, 0x13.
Frame readRequest(int offset, int size) {
    return Frame{req::reqParamRead,
                 {std::uint8_t(offset & 0xFF), std::uint8_t(offset >> 8), std::uint8_t(size & 0xFF),
                  std::uint8_t(size >> 8)}};
}

// The size field is taken from the value itself, so the two agree. Tests that need them to differ
// build the frame by hand.
Frame writeRequest(int offset, const Bytes& value) {
    Frame f{req::reqParamWrite,
            {std::uint8_t(offset & 0xFF), std::uint8_t(offset >> 8), std::uint8_t(value.size() & 0xFF),
             std::uint8_t(value.size() >> 8)}};
    f.data.insert(f.data.end(), value.begin(), value.end());
    return f;
}

} // namespace

TEST(EepromImage, ReadAnswerCarriesTheOffsetLowByteFirstThenTheStoredBytes) {
    EepromImage ee;
    ee.writeWord(5052, 440);
    ee.writeLong(300, 100000);
    // Offsets are low byte first, but stored numbers are high byte first: 440 is 0x01B8 and reads
    // as 0x01, 0xB8. The image ends with byte 40000, so a read of three from there gets one stored
    // byte and two 0xFF. Offset 0x8000 has its top bit set and must not turn negative.
    const struct {
        int offset, size;
        Bytes expected;
    } cases[] = {
        {5052, 2, {0xBC, 0x13, 0x01, 0xB8}},
        {300, 4, {0x2C, 0x01, 0x00, 0x01, 0x86, 0xA0}},
        {300, 0, {0x2C, 0x01}},
        {40000, 3, {0x40, 0x9C, 0x00, 0xFF, 0xFF}}, // past the end: no memory
        {0x8000, 1, {0x00, 0x80, 0x00}},
    };
    for (const auto& c : cases) {
        const auto answer = ee.answerRead(readRequest(c.offset, c.size));
        ASSERT_TRUE(answer) << c.offset;
        EXPECT_EQ(answer->command, msg::msgParamValue);
        EXPECT_EQ(answer->data, c.expected) << c.offset;
    }
    // Three data bytes cannot hold both offset and size, so there is no answer.
    EXPECT_FALSE(ee.answerRead(Frame{req::reqParamRead, {1, 2, 3}}));
    // An answer never exceeds what the program's receiver takes.
    EXPECT_EQ(ee.answerRead(readRequest(0, 0xFFFF))->data.size(), maxReceivedLength);
}

TEST(EepromImage, WritesGoIntoTheImage) {
    EepromImage ee;
    // Zeroing the image makes bytes that a write did not touch recognisable.
    ee.fill(0);
    EXPECT_TRUE(ee.applyWrite(writeRequest(30, {'A', 'b', 'c', 0})));
    EXPECT_EQ(ee.read(30, 5), (Bytes{'A', 'b', 'c', 0, 0}));
    // A size larger than the bytes the frame carries takes only those.
    EXPECT_TRUE(ee.applyWrite(Frame{req::reqParamWrite, {0x64, 0x00, 0x04, 0x00, 0x11, 0x22}}));
    EXPECT_EQ(ee.read(100, 4), (Bytes{0x11, 0x22, 0, 0}));
    // Bytes past the end are dropped.
    EXPECT_TRUE(ee.applyWrite(writeRequest(39999, {1, 2, 3})));
    // Value 1 lands at 39999 and 2 at 40000, the last byte. The third has no place and reads back
    // as 0xFF.
    EXPECT_EQ(ee.read(39999, 3), (Bytes{1, 2, 0xFF}));
    EXPECT_FALSE(ee.applyWrite(Frame{req::reqParamWrite, {0x64, 0x00, 0x01}}));
}

TEST(EepromImage, StartsWithADemoCar) {
    EepromImage ee;
    EXPECT_EQ(ee.read(30, 9), (Bytes{'D', 'e', 'm', 'o', ' ', 'c', 'a', 'r', 0}));
    // High byte first, 0x1B58 is 7000.
    EXPECT_EQ(ee.read(200, 2), (Bytes{0x1B, 0x58}));
    EXPECT_EQ(ee.read(7500, 2), (Bytes{0x00, 0x04}));
}

TEST(EcuModel, AnswersParameterReadsAndTakesWritesSilently) {
    EcuModel model;
    model.fillEeprom(0);
    // An accepted write gives no frames back; only the counter and the image show that it was
    // taken.
    EXPECT_TRUE(model.answer(writeRequest(100, {0x03, 0xE8})).empty());
    EXPECT_EQ(model.eepromWrites(), 1);
    EXPECT_EQ(model.eeprom(100, 2), (Bytes{0x03, 0xE8}));
    const auto answer = model.answer(readRequest(100, 2));
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0], (Frame{msg::msgParamValue, {0x64, 0x00, 0x03, 0xE8}}));
    model.setEeprom(7, {9});
    EXPECT_EQ(model.answer(readRequest(7, 1)).at(0).data, (Bytes{7, 0, 9}));
    // A malformed read gives an empty list, not an error.
    EXPECT_TRUE(model.answer(Frame{req::reqParamRead, {}}).empty());
    EXPECT_EQ(model.liveRecordsSent(), 0);
}
