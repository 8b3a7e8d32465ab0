// The live record into parameterTable.
#include "data/globals.h"
#include "link/livedata.h"
#include "support/program_state.h"

#include <gtest/gtest.h>

namespace {

// Checks how decodeLiveData spreads a 31-byte live record over the shared parameterTable. Before
// each test SetUp gives the entries a neutral scale and offset and the marker -1. A test then
// fills a zeroed record, decodes it and reads the table, where a remaining -1 means the decoder
// did not reach that entry. Scales and offsets a test needs must be set before decoding, as the
// value is worked out in that call.
class LiveDataTest : public ::testing::Test {
  protected:
    ProgramStateGuard programState;

    void SetUp() override {
        for (auto& p : parameterTable) {
            p.scale = 1;
            p.offset = 0;
            p.raw = -1;
            p.value = -1;
        }
    }
    // Indexes 0 to 30; the last two bytes are the second multiplexed field.
    static std::vector<uint8_t> record() { return std::vector<uint8_t>(31, 0); }
    // High byte first: 3000 is 0x0BB8 and becomes 0B B8.
    static void put16(std::vector<uint8_t>& d, size_t i, int v) {
        d[i] = static_cast<uint8_t>((v >> 8) & 0xFF);
        d[i + 1] = static_cast<uint8_t>(v & 0xFF);
    }
};

TEST_F(LiveDataTest, FieldsTakeTheirFixedOrStandardConversions) {
    auto d = record();
    put16(d, 0, 0x0BB8);
    put16(d, 2, 0x03E8);
    // 0x7B is 123 and item 5 counts in halves, so its raw is already 61.5.
    d[6] = 0x7B;
    put16(d, 7, 0x0064);
    d[9] = 5;
    d[10] = 7;
    put16(d, 19, 1500);
    // Read as signed: 0xFF9C is -100. Item 11 then shows a tenth of it, -10, although its scale is
    // 1.
    put16(d, 23, 0xFF9C);
    put16(d, 21, 0x8000);
    // Channel 7 with the value 0x2EE = 750, which goes to item 3.
    d[29] = 0x72;
    d[30] = 0xEE;
    // Channel 5 with the value 0xA0B = 2571, which goes to item 29 and is halved by its scale.
    d[27] = 0x5A;
    d[28] = 0x0B;
    parameterTable[4].scale = 7; // ignored: manifold pressure is always raw / 1000
    parameterTable[4].offset = 3;
    parameterTable[6].scale = 5; // ignored: lambda is always raw / 100
    parameterTable[29].scale = 0.5;
    decodeLiveData(d);

    EXPECT_DOUBLE_EQ(parameterTable[0].raw, 3000);
    EXPECT_DOUBLE_EQ(parameterTable[0].value, 3000);
    EXPECT_DOUBLE_EQ(parameterTable[4].value, 1.0);
    EXPECT_DOUBLE_EQ(parameterTable[5].raw, 61.5);
    EXPECT_DOUBLE_EQ(parameterTable[6].value, 1.0);
    EXPECT_DOUBLE_EQ(parameterTable[21].raw, 167);
    EXPECT_DOUBLE_EQ(parameterTable[21].value, 167);
    EXPECT_DOUBLE_EQ(parameterTable[7].value, 1.5);
    EXPECT_DOUBLE_EQ(parameterTable[11].raw, -100);
    EXPECT_DOUBLE_EQ(parameterTable[11].value, -10);
    EXPECT_DOUBLE_EQ(parameterTable[14].raw, -32768);
    // SetUp left this scale at 1, so the decoder itself puts 0.01 into the table.
    EXPECT_DOUBLE_EQ(parameterTable[3].scale, 0.01);
    EXPECT_DOUBLE_EQ(parameterTable[3].raw, 750);
    EXPECT_DOUBLE_EQ(parameterTable[3].value, 7.5);
    EXPECT_DOUBLE_EQ(parameterTable[29].raw, 2571);
    EXPECT_DOUBLE_EQ(parameterTable[29].value, 1285.5);
    EXPECT_DOUBLE_EQ(parameterTable[17].raw, -1) << "item 17 is never written";
}

TEST_F(LiveDataTest, BytesThirteenAndFourteenAreThePidOutputs) {
    // Values from 0x80 up would turn negative if a byte were read as signed.
    const struct { uint8_t idle, boost; } cases[] = {{0, 0}, {1, 0x80}, {0x7F, 0xFF}, {0xFF, 0x01}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.idle) << " " << int(c.boost));
        auto d = record();
        d[13] = c.idle;
        d[14] = c.boost;
        // Only item 8 gets a scale and only item 9 an offset, so swapped bytes or settings show: 1
        // and 0x80 must give 0.5 and 118.
        parameterTable[8].scale = 0.5;
        parameterTable[9].offset = -10;
        decodeLiveData(d);
        EXPECT_DOUBLE_EQ(parameterTable[8].raw, c.idle);
        EXPECT_DOUBLE_EQ(parameterTable[8].value, c.idle * 0.5);
        EXPECT_DOUBLE_EQ(parameterTable[9].raw, c.boost);
        EXPECT_DOUBLE_EQ(parameterTable[9].value, c.boost - 10);
    }
}

// Each field's value is the low four bits of its first byte and the whole second byte: twelve
// bits, the top one included, whatever the channel in the high four bits.
TEST_F(LiveDataTest, MultiplexedValuesTakeAllTwelveBits) {
    const struct {
        int field; // byte of the field's first byte
        int index; // channel
        int value; // 12 bits
        int item;
        double expected; // item's value at scale 1, offset 0 (items 3 and 23: scale 0.01)
    } cases[] = {
        {27, 3, 0x800, 27, 2048},  {27, 3, 0xFFF, 27, 4095},  {27, 15, 0x800, 39, 2048},
        {27, 15, 0xFFF, 39, 4095}, {27, 8, 0x7FF, 32, 2047},  {29, 7, 0x800, 3, 20.48},
        {29, 7, 0xFFF, 3, 40.95},  {29, 2, 0xFFF, 23, 40.95}, {29, 0, 0x800, 10, 2048},
        {29, 15, 0xFFF, 2, 4095},  {29, 14, 0x800, 1, 2048},  {29, 13, 0xA5A, 12, 2650},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "byte " << c.field << ", channel " << c.index << ", value 0x" << std::hex << c.value);
        // Decoding leaves 0.01 in items 3 and 23, so the scale is put back to 1 for each case;
        // 0x800 must still come out as 20.48 in item 3.
        parameterTable[static_cast<size_t>(c.item)].scale = 1;
        auto d = record();
        d[27] = 0x20; // unused channels in both fields, unless the case puts one
        d[29] = 0x40;
        // Channel 13 with 0xA5A packs to DA 5A and must decode to 2650.
        d[static_cast<size_t>(c.field)] = static_cast<uint8_t>((c.index << 4) | (c.value >> 8));
        d[static_cast<size_t>(c.field) + 1] = static_cast<uint8_t>(c.value & 0xFF);
        decodeLiveData(d);
        EXPECT_DOUBLE_EQ(parameterTable[static_cast<size_t>(c.item)].raw, c.value);
        EXPECT_DOUBLE_EQ(parameterTable[static_cast<size_t>(c.item)].value, c.expected);
    }
}

TEST_F(LiveDataTest, OffsetAndScaleApplyToStandardFields) {
    auto d = record();
    put16(d, 0, 3000);
    parameterTable[0].offset = -100;
    parameterTable[0].scale = 2;
    decodeLiveData(d);
    // The offset is added before scaling: (3000 - 100) * 2 = 5800. The other order would give
    // 5900.
    EXPECT_DOUBLE_EQ(parameterTable[0].value, 5800);
}

TEST_F(LiveDataTest, UnusedMultiplexChannelsChangeNothing) {
    auto d = record();
    d[27] = 0x2F; // field A index 2
    d[28] = 0xFF;
    d[29] = 0x4F; // field B index 4
    d[30] = 0xFF;
    const auto before = parameterTable;
    decodeLiveData(d);
    // Compares whole entries, so a changed scale fails as well. Other items are left out because
    // the zeroed record does write some of them.
    for (int item : {1, 2, 3, 10, 12, 13, 18, 20, 23, 25, 26, 27, 28, 29, 39})
        EXPECT_EQ(parameterTable[static_cast<size_t>(item)], before[static_cast<size_t>(item)]) << item;
}

TEST_F(LiveDataTest, AShortRecordStopsAtTheFirstMissingByte) {
    auto d = record();
    put16(d, 0, 1234);
    put16(d, 11, 0x8001);
    // Keeps bytes 0 to 19, which cuts item 7 in half: its high byte is there, its low byte is not.
    d.resize(20);
    decodeLiveData(d);
    EXPECT_DOUBLE_EQ(parameterTable[0].raw, 1234);
    EXPECT_DOUBLE_EQ(parameterTable[21].raw, 0);
    EXPECT_DOUBLE_EQ(parameterTable[7].raw, -1) << "item 7 needs byte 20";
    EXPECT_DOUBLE_EQ(parameterTable[22].raw, -1) << "fields after the missing one keep their values";
    // An empty record must return without raising anything.
    decodeLiveData({});
}

} // namespace
