/*
 * Checks how live values become the 31-byte live record and how the model hands such records out.
 * The first tests encode a LiveValues directly and look at fixed byte positions; the others let an
 * EcuModel answer requests or make the next record. Each record has room for one channel of each
 * of two groups, so the model steps through the channels from record to record, and seeing one of
 * them again takes several records. The values also drift between records unless the model is told
 * to hold them still, which tests of exact values do first.
 */
#include "sim/ecu_model.h"

#include <gtest/gtest.h>

#include <set>

using namespace ecusim;
using Bytes = std::vector<std::uint8_t>;

namespace {

int word(const Bytes& d, std::size_t at) {
    return d[at] * 256 + d[at + 1];
}
// Takes the same two bytes as two's complement: FF 9C is 65436 as a word and -100 here.
int signedWord(const Bytes& d, std::size_t at) {
    return static_cast<std::int16_t>(word(d, at));
}
// The high four bits of a channel's first byte say which channel it is; the low four and the next
// byte are its 12-bit value. 5A 0B is channel 5 with 0xA0B.
int channelIndex(const Bytes& d, std::size_t at) {
    return d[at] >> 4;
}
int channelValue(const Bytes& d, std::size_t at) {
    return (d[at] & 0x0F) * 256 + d[at + 1];
}

} // namespace

// Nearly every field gets a different value, so two swapped fields show up. Negative numbers are
// used where a field is signed.
TEST(LiveRecord, FieldsSitAtTheirBytes) {
    LiveValues v;
    v.rpm = 3000;
    v.manifoldMbar = 1000;
    v.throttleHalfPercent = 0x7B;
    v.lambdaHundredths = 100;
    v.cellRow = 5;
    v.cellColumn = 7;
    v.statusBits = 0x1234;
    v.idlePid = 0x21;
    v.boostPid = 0x22;
    v.warningBits = 0x4321;
    v.item16 = 0x0A0B;
    v.injectorDuty = 2500;
    v.item14 = -5;
    v.advanceTenths = -100;
    v.item15 = 300;
    v.channelA[5] = 0xA0B;
    v.channelB[channelB::batteryVoltage] = 0x2EE;

    const Bytes d = encodeLiveRecord(v, 5, channelB::batteryVoltage);
    ASSERT_EQ(d.size(), liveRecordLength);
    EXPECT_EQ(word(d, 0), 3000);
    EXPECT_EQ(word(d, 2), 1000);
    // Nothing set above reaches bytes 4 and 5; they stay zero.
    EXPECT_EQ(word(d, 4), 0);
    EXPECT_EQ(d[6], 0x7B);
    EXPECT_EQ(word(d, 7), 100);
    EXPECT_EQ(d[9], 5);
    EXPECT_EQ(d[10], 7);
    EXPECT_EQ(word(d, 11), 0x1234);
    EXPECT_EQ(d[13], 0x21);
    EXPECT_EQ(d[14], 0x22);
    EXPECT_EQ(word(d, 15), 0x4321);
    EXPECT_EQ(word(d, 17), 0x0A0B);
    EXPECT_EQ(word(d, 19), 2500);
    EXPECT_EQ(signedWord(d, 21), -5);
    // -100 tenths is 0xFF9C; checking the bytes themselves fixes their order without help from
    // signedWord.
    EXPECT_EQ(d[23], 0xFF);
    EXPECT_EQ(d[24], 0x9C);
    EXPECT_EQ(signedWord(d, 25), 300);
    EXPECT_EQ(d[27], 0x5A);
    EXPECT_EQ(d[28], 0x0B);
    // The high four bits are the battery channel's index 7, the rest the start of 0x2EE.
    EXPECT_EQ(d[29], 0x72);
    EXPECT_EQ(d[30], 0xEE);
}

// Extra high bits must not spill into the index beside them: without the cut, 0x1ABC on channel 0
// would read as channel 1.
TEST(LiveRecord, ChannelValuesAreCutToTwelveBits) {
    LiveValues v;
    v.channelA[3] = 0xFFFF;
    v.channelB[0] = 0x1ABC;
    const Bytes d = encodeLiveRecord(v, 3, 0);
    EXPECT_EQ(channelIndex(d, 27), 3);
    EXPECT_EQ(channelValue(d, 27), 0xFFF);
    EXPECT_EQ(channelIndex(d, 29), 0);
    EXPECT_EQ(channelValue(d, 29), 0xABC);
}

TEST(EcuModel, AnswersLiveDataRequestWithARecord) {
    EcuModel model;
    const auto reply = model.answer(Frame{req::reqLiveData, {1}});
    ASSERT_EQ(reply.size(), 1u);
    EXPECT_EQ(reply[0].command, msg::msgLiveData);
    ASSERT_EQ(reply[0].data.size(), liveRecordLength);
    EXPECT_EQ(word(reply[0].data, 0), defaultLiveValues().rpm);
    EXPECT_EQ(model.liveRecordsSent(), 1);
}

// An unknown command gets an empty reply, not an error, and is not counted as a record.
TEST(EcuModel, IgnoresRequestsItDoesNotKnow) {
    EcuModel model;
    for (std::uint8_t command : {std::uint8_t{0x41}, std::uint8_t{0x00}})
        EXPECT_TRUE(model.answer(Frame{command, {1, 2, 3}}).empty()) << int(command);
    EXPECT_EQ(model.liveRecordsSent(), 0);
}

// The reboot request is the simulator's business (its bootloader): the firmware model sends no
// frame for it, whatever the guard.
TEST(EcuModel, AnswersTheRebootRequestWithNoFrame) {
    EcuModel model;
    for (const std::vector<std::uint8_t>& data :
         {std::vector<std::uint8_t>{0x56, 0x4C, 0x4B, 0x34}, std::vector<std::uint8_t>{1, 2, 3}})
        EXPECT_TRUE(model.answer(Frame{req::reqBootloader, data}).empty());
    EXPECT_EQ(model.liveRecordsSent(), 0);
    EXPECT_EQ(model.restarts(), 0);
}

// Sets keep only different values, so more than 10 entries out of 20 records proves real movement.
// The bounds hold throughout: throttle up to 200 half percent, which is 100 %, and cell rows and
// columns from 0 to 31.
TEST(EcuModel, LiveValuesMoveFromRecordToRecord) {
    EcuModel model;
    std::set<int> rpms, loads, advances;
    for (int i = 0; i < 20; ++i) {
        const Bytes d = model.nextLiveRecord();
        ASSERT_EQ(d.size(), 31u);
        rpms.insert(word(d, 0));
        loads.insert(word(d, 2));
        advances.insert(signedWord(d, 23));
        EXPECT_GE(word(d, 0), 800);
        EXPECT_LE(word(d, 0), 7000);
        EXPECT_LE(d[6], 200);
        EXPECT_LE(d[9], 31);
        EXPECT_LE(d[10], 31);
    }
    EXPECT_GT(rpms.size(), 10u);
    EXPECT_GT(loads.size(), 10u);
    EXPECT_GT(advances.size(), 10u);
}

TEST(EcuModel, HeldStillTheRecordRepeatsSetValues) {
    EcuModel model;
    // Must be off before records are compared with the values set; otherwise they would drift away
    // from them.
    model.setLiveMoving(false);
    LiveValues v = defaultLiveValues();
    v.rpm = 4321;
    v.lambdaHundredths = 87;
    model.setLiveValues(v);
    for (int i = 0; i < 3; ++i) {
        const Bytes d = model.nextLiveRecord();
        EXPECT_EQ(word(d, 0), 4321);
        EXPECT_EQ(word(d, 7), 87);
    }
    EXPECT_EQ(model.liveValues(), v);
}

// The two groups cycle independently. Group A runs through 3 to 15, thirteen channels; group B has
// eleven with gaps in its numbering, so the twelfth record is back at channel 0.
TEST(EcuModel, MultiplexedFieldsCycleThroughTheirChannels) {
    EcuModel model;
    std::vector<int> indicesA, indicesB;
    for (int i = 0; i < 13; ++i) {
        const Bytes d = model.nextLiveRecord();
        indicesA.push_back(channelIndex(d, 27));
        indicesB.push_back(channelIndex(d, 29));
    }
    EXPECT_EQ(indicesA, (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(indicesB, (std::vector<int>{0, 1, 2, 6, 7, 8, 9, 11, 13, 14, 15, 0, 1}));
}

TEST(EcuModel, BatteryAndSupplyCarryHundredthsOfAVolt) {
    EcuModel model;
    model.setLiveMoving(false);
    // Eleven records are one full round of group B, so both voltage channels come up once. 1380
    // stands for 13.80 V and 500 for 5.00 V.
    for (int i = 0; i < 11; ++i) {
        const Bytes d = model.nextLiveRecord();
        if (channelIndex(d, 29) == channelB::batteryVoltage) {
            EXPECT_EQ(channelValue(d, 29), 1380);
        }
        if (channelIndex(d, 29) == channelB::supplyVoltage) {
            EXPECT_EQ(channelValue(d, 29), 500);
        }
    }
}
