// What the simulated ECU answers besides live data and the EEPROM: restarts, fault events, the
// scope signal, PID and ignition debug values.
#include "sim/ecu_model.h"

#include <gtest/gtest.h>

#include <bit>

using namespace ecusim;
using Bytes = std::vector<std::uint8_t>;

namespace {

const Frame liveRequest{req::reqLiveData, {1}};

// Undoes the four-byte layout, skipping byte 0 of each sample. Testing i + 3 < size leaves out an
// incomplete last group, and it cannot wrap round on short data as size - 3 would.
std::vector<ScopeSample> samplesOf(const Frame& f) {
    std::vector<ScopeSample> out;
    for (std::size_t i = 0; i + 3 < f.data.size(); i += 4)
        out.push_back(scopeSampleFromBytes(f.data[i + 1], f.data[i + 2], f.data[i + 3]));
    return out;
}

// Joins four bytes, high byte first, and takes the result as the bits of a float: 3F 80 00 00
// gives 1.0f. At least four bytes must follow from at, since nothing is checked here.
float singleAt(const Bytes& d, std::size_t at) {
    return std::bit_cast<float>(
        static_cast<std::uint32_t>(d[at] << 24 | d[at + 1] << 16 | d[at + 2] << 8 | d[at + 3]));
}

} // namespace

// The data {255, 0} asks for a restart. The reply is built from the identity and cause set in the
// model, and each restart is counted, whether it was asked for by a frame or made by a direct
// call.
TEST(EcuModel, RestartRequestIsAnsweredWithDeviceStarted) {
    EcuModel model;
    // Turned on first so that the check after the restart proves it was the restart that turned it
    // off.
    model.setScopeStreaming(true);
    const auto reply = model.answer(Frame{req::reqApplyGroup, {255, 0}});
    ASSERT_EQ(reply.size(), 1u);
    EXPECT_EQ(reply[0], deviceStartedMessage(resetCause::external, DeviceIdentity{}));
    EXPECT_EQ(reply[0].data.size(), 10u);
    EXPECT_EQ(model.restarts(), 1);
    EXPECT_FALSE(model.scopeStreaming()) << "a restarted ECU forgets the scope request";

    DeviceIdentity identity;
    identity.softwareThousandths = 1234;
    identity.deviceNumber = 7;
    // Without hardware the next reply must shrink from ten bytes to six.
    identity.hardware.reset();
    model.setDeviceIdentity(identity);
    model.setRestartCause(resetCause::watchdog);
    EXPECT_EQ(model.deviceIdentity(), identity);
    EXPECT_EQ(model.restartCause(), resetCause::watchdog);
    EXPECT_EQ(model.answer(Frame{req::reqApplyGroup, {255, 0}}).at(0).data,
              (Bytes{0x6E, 0x00, 0x04, 0xD2, 0x00, 0x07}));
    // The cause given here goes out in place of the watchdog cause set above. It is the third
    // restart, after the two answered requests.
    EXPECT_EQ(model.restart(resetCause::powerOn).data.at(0), resetCause::powerOn);
    EXPECT_EQ(model.restarts(), 3);
}

// Neighbours of the restart request, such as {254, 0}, and empty data must neither answer nor
// count as a restart.
TEST(EcuModel, OtherApplyCodesAreTakenSilently) {
    EcuModel model;
    for (const Bytes& data : {Bytes{1, 2}, Bytes{1, 1}, Bytes{4, 0}, Bytes{0xEE, 3}, Bytes{254, 0}, Bytes{}})
        EXPECT_TRUE(model.answer(Frame{req::reqApplyGroup, data}).empty()) << ::testing::PrintToString(data);
    EXPECT_EQ(model.restarts(), 0);
}

// The event rides behind a live record in the same reply, so a reply has two frames when it is
// due. With every third record, seven requests give it on the 3rd and the 6th.
TEST(EcuModel, FaultEventFollowsEveryNthLiveRecord) {
    EcuModel model;
    const FaultEvent event{faultKind::injectorClose, 0x0102, 5};
    model.setFaultEventEvery(3, event);
    std::vector<std::size_t> sizes;
    for (int i = 0; i < 7; ++i) {
        const auto reply = model.answer(liveRequest);
        sizes.push_back(reply.size());
        EXPECT_EQ(reply.at(0).command, msg::msgLiveData);
        if (reply.size() == 2) EXPECT_EQ(reply[1], faultEventMessage(event));
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 1, 2, 1, 1, 2, 1}));
    EXPECT_EQ(model.faultEventsSent(), 2);

    // Zero turns the events off, and so does a negative interval. The count of events already sent
    // stays at 2.
    model.setFaultEventEvery(0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(model.answer(liveRequest).size(), 1u);
    model.setFaultEventEvery(-4);
    EXPECT_EQ(model.answer(liveRequest).size(), 1u);
    EXPECT_EQ(model.faultEventsSent(), 2);
}

TEST(EcuModel, ScopeStartTurnsTheStreamOnOnlyWithItsData) {
    // Only exactly {1, 1} starts the stream; a shorter, longer or swapped form does not. Each case
    // gets a new model so that no earlier one can leave the flag set.
    for (const Bytes& data : {Bytes{}, Bytes{1}, Bytes{1, 0}, Bytes{0, 1}, Bytes{1, 1, 1}}) {
        EcuModel model;
        EXPECT_TRUE(model.answer(Frame{req::reqScopeStart, data}).empty());
        EXPECT_FALSE(model.scopeStreaming()) << ::testing::PrintToString(data);
    }
    EcuModel model;
    EXPECT_TRUE(model.answer(Frame{req::reqScopeStart, {1, 1}}).empty()) << "the stream is not an answer";
    EXPECT_TRUE(model.scopeStreaming());
    model.setScopeStreaming(false);
    EXPECT_FALSE(model.scopeStreaming());
}

TEST(EcuModel, ScopeMessagesCarryTheCrankWheel) {
    EcuModel model;
    // The tooth time depends on the engine speed, so the live values are held still to keep the
    // steps equal over all five messages.
    model.setLiveMoving(false);
    EXPECT_EQ(model.scopeSamplesPerMessage(), 32);
    std::vector<ScopeSample> samples;
    for (int m = 0; m < 5; ++m) {
        const Frame f = model.nextScopeMessage();
        EXPECT_EQ(f.command, msg::msgScopeSamples);
        ASSERT_EQ(f.data.size(), 32u * 4u);
        for (std::size_t i = 0; i < f.data.size(); i += 4)
            EXPECT_EQ(f.data[i], 0) << "byte 0 of every sample is unused";
        const auto s = samplesOf(f);
        samples.insert(samples.end(), s.begin(), s.end());
    }
    // Levels alternate, rising edge first; stamps rise by half a tooth, by three halves across
    // the missing tooth, once per turn.
    const int halfTooth = 30'000'000 / (defaultLiveValues().rpm * ScopeSignal::teeth);
    int gaps = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(samples[i].level, i % 2 == 0 ? 1 : 0) << i;
        // Level 0 cannot carry the value 0 in its byte, so low samples start at 1.
        EXPECT_GE(samples[i].value, samples[i].level == 1 ? 0 : 1);
        // The model's clock starts at 0 and the first edge comes after the gap, so sample 0 is
        // measured from 0.
        const int previous = i == 0 ? 0 : samples[i - 1].stamp;
        // The 16-bit stamps wrap. From 65000 to 297 the difference is -64703, and adding 65536
        // gives the true step of 833.
        const int delta = (samples[i].stamp - previous + 65536) % 65536;
        // A turn has 70 edges: 69 steps of half a tooth and one of three halves, together the time
        // of 72 half teeth.
        if (i % ScopeSignal::edgesPerTurn == 0) {
            EXPECT_EQ(delta, 3 * halfTooth) << i;
            ++gaps;
        } else {
            EXPECT_EQ(delta, halfTooth) << i;
        }
    }
    EXPECT_EQ(gaps, 3); // samples 0, 70 and 140 of 160
}

// Starting at 62000 leaves 3536 before the 16-bit stamp wraps. Four samples at the default speed
// span six half teeth, counting the gap before the first one, which is enough to pass the end.
TEST(EcuModel, ScopeStampsWrapAndFollowTheEngineSpeed) {
    EcuModel model;
    model.setLiveMoving(false);
    model.setScopeStamp(62000);
    model.setScopeSamplesPerMessage(4);
    const auto slow = samplesOf(model.nextScopeMessage());
    ASSERT_EQ(slow.size(), 4u);
    EXPECT_LT(slow.back().stamp, slow.front().stamp) << "the 16-bit clock runs round";

    LiveValues v = model.liveValues();
    v.rpm = 6000;
    model.setLiveValues(v);
    const auto fast = samplesOf(model.nextScopeMessage());
    ASSERT_GE(fast.size(), 3u);
    // Samples 1 and 2 are neighbouring edges away from the missing tooth, so both differences are
    // plain half teeth and can be compared.
    EXPECT_LT(fast[2].stamp - fast[1].stamp, slow[2].stamp - slow[1].stamp);
    EXPECT_GE(fast[0].value, slow[0].value) << "more signal at speed";
}

// The size asked for is forced into 1 to 511. At the top a message holds 511 * 4 = 2044 data
// bytes; zero and negative numbers become 1, so a message is never empty.
TEST(EcuModel, ScopeMessageSizeStaysWithinTheReceiver) {
    EcuModel model;
    const struct {
        int asked, kept;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {100, 100}, {511, 511}, {512, 511}, {100000, 511}};
    for (const auto& c : cases) {
        model.setScopeSamplesPerMessage(c.asked);
        EXPECT_EQ(model.scopeSamplesPerMessage(), c.kept) << c.asked;
        EXPECT_EQ(model.nextScopeMessage().data.size(), static_cast<std::size_t>(c.kept) * 4u);
    }
}

TEST(EcuModel, PidRequestIsAnsweredWithThatPidsValues) {
    EcuModel model;
    auto reply = model.answer(Frame{req::reqPidValues, {2, 0}});
    ASSERT_EQ(reply.size(), 1u);
    EXPECT_EQ(reply[0].command, msg::msgPidValues);
    // A reference into reply, so it must not be used once reply is assigned again below.
    const Bytes& d = reply[0].data;
    ASSERT_EQ(d.size(), 20u);
    EXPECT_EQ(Bytes(d.begin(), d.begin() + 4), (Bytes{2, 0, 0, 0}));
    const auto expected = EcuModel::defaultPidValues(2);
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(singleAt(d, 4 + 4 * k), expected[k]) << k;
    // Different defaults let a reply with the wrong PID's values be noticed.
    EXPECT_NE(EcuModel::defaultPidValues(0), EcuModel::defaultPidValues(1));

    // The number of values may change: six singles give 4 + 6 * 4 = 28 bytes, with the last one at
    // byte 24.
    model.setPidValues(1, {0.5f, -1.25f, 3.0f, 4.0f, 5.5f, 1e6f});
    EXPECT_EQ(model.pidValues(1).size(), 6u);
    reply = model.answer(Frame{req::reqPidValues, {1, 0}});
    ASSERT_EQ(reply.at(0).data.size(), 28u);
    EXPECT_EQ(singleAt(reply[0].data, 4), 0.5f);
    EXPECT_EQ(singleAt(reply[0].data, 24), 1e6f);
    EXPECT_EQ(model.pidValues(2), expected) << "other PIDs keep theirs";

    EXPECT_TRUE(model.answer(Frame{req::reqPidValues, {}}).empty());
}

// Each value takes two bytes, so the 15 defaults give 30. The model sends however many values were
// set, and answers only when the data is exactly {1}.
TEST(EcuModel, IgnitionDebugRequestIsAnsweredWithItsValues) {
    EcuModel model;
    ASSERT_EQ(EcuModel::defaultIgnDebugValues().size(), 15u);
    auto reply = model.answer(Frame{req::reqIgnDebug, {1}});
    ASSERT_EQ(reply.size(), 1u);
    EXPECT_EQ(reply[0], ignDebugMessage(EcuModel::defaultIgnDebugValues()));
    EXPECT_EQ(reply[0].data.size(), 30u);

    model.setIgnDebugValues({7, 0xABCD});
    EXPECT_EQ(model.answer(Frame{req::reqIgnDebug, {1}}).at(0).data, (Bytes{0, 7, 0xAB, 0xCD}));
    model.setIgnDebugValues(std::vector<std::uint16_t>(16, 1)); // one more than the window has
    EXPECT_EQ(model.answer(Frame{req::reqIgnDebug, {1}}).at(0).data.size(), 32u);
    EXPECT_EQ(model.ignDebugValues().size(), 16u);

    for (const Bytes& data : {Bytes{}, Bytes{0}, Bytes{1, 1}})
        EXPECT_TRUE(model.answer(Frame{req::reqIgnDebug, data}).empty()) << ::testing::PrintToString(data);
}
