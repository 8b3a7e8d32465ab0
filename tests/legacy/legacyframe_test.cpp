// The older live frame: the throttle and MAP conversions, which items each frame length reaches,
// the oldest-form byte parser and the older combined live procedure.
#include "data/globals.h"
#include "legacy/eeoffsets.h"
#include "legacy/legacy_bench.h"
#include "legacy/legacyframe.h"
#include "maps/clsInjAnalyser.h"
#include "platform/picturebox.h"

#include <QCheckBox>
#include <QLabel>
#include <array>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

struct FrameCase {
    int tpsMin, tpsMax, reading, percent;
};

class OlderFrame : public ::testing::Test {
  protected:
    ProgramStateGuard programState;
};

TEST_F(OlderFrame, ThrottlePercentOfTheSensorsSpan) {
    const FrameCase cases[] = {
        {0, 0, 0, 0},        {0, 0, 37, 37},        {0, 0, 200, 100}, // no span: the reading stands
        {20, 220, 120, 50},  {20, 220, 240, 100},   {20, 220, 10, 0},
        {20, 220, 20, 0},    {-32768, 100, 50, 50}, // the span overflows 16 bits
        {220, 20, 230, 100},                        // a reversed span: the reading, capped
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tpsMin << " " << c.tpsMax << " " << c.reading);
        tpsMin = int16_t(c.tpsMin);
        tpsMax = int16_t(c.tpsMax);
        EXPECT_EQ(legacyThrottlePercent(uint8_t(c.reading)), c.percent);
    }
}

TEST_F(OlderFrame, MapBySensorType) {
    parameterTable[4].offset = 0;
    parameterTable[4].scale = 1;
    const struct {
        int type, reading;
        double bar;
    } cases[] = {{2, 20, 0.2}, {2, 240, 3.0}, {2, 0, -0.05}, {0, 0, 0.1}, {1, 255, 2.6}, {3, 0, 0.1}};
    Bytes frame(13, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.reading);
        eeImage[eeMapSensorType].value = Value(c.type);
        frame[5] = uint8_t(c.reading);
        ASSERT_TRUE(decodeLegacyFrame(frame));
        EXPECT_DOUBLE_EQ(parameterTable[4].value, c.bar);
        EXPECT_EQ(parameterTable[4].raw, c.reading);
    }
    // The sensor of type 2 ignores the item's offset and scale; the others apply them.
    parameterTable[4].offset = 1;
    parameterTable[4].scale = 2;
    frame[5] = 240;
    eeImage[eeMapSensorType].value = Value(2);
    decodeLegacyFrame(frame);
    EXPECT_DOUBLE_EQ(parameterTable[4].value, 3.0);
    eeImage[eeMapSensorType].value = Value(0);
    frame[5] = 0;
    decodeLegacyFrame(frame);
    EXPECT_DOUBLE_EQ(parameterTable[4].value, 2.2);
}

TEST_F(OlderFrame, TemperaturesDropFiftyFromVersion114) {
    for (auto [version, water] : {std::pair{1.14f, 40.0}, std::pair{1.139f, 90.0}, std::pair{3.386f, 40.0}}) {
        ecuVersion = version;
        Bytes frame(13, 0);
        frame[2] = 90;
        frame[3] = 60;
        ASSERT_TRUE(decodeLegacyFrame(frame));
        EXPECT_EQ(parameterTable[1].raw, water);
        EXPECT_EQ(parameterTable[2].raw, water - 30);
    }
}

TEST_F(OlderFrame, EachLengthReachesItsItems) {
    const std::set<int> always = {0, 1, 2, 3, 4, 5, 6, 7, 20, 21, 22, 23};
    const struct {
        size_t length;
        std::set<int> extra;
    } cases[] = {{13, {}},
                 {14, {}},
                 {15, {8, 9}},
                 {16, {8, 9, 10}},
                 {17, {8, 9, 10, 11}},
                 {18, {8, 9, 10, 11}},
                 {19, {8, 9, 10, 11, 24}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        for (auto& r : parameterTable) {
            r.scale = 1;
            r.offset = 0;
            r.value = r.raw = -1;
        }
        Bytes frame(c.length, 1);
        if (c.length > 17) frame[17] = 0xC3; // channel 12: item 24
        ASSERT_TRUE(decodeLegacyFrame(frame));
        std::set<int> changed;
        for (int i = 0; i < parameterCount; ++i)
            if (parameterTable[size_t(i)].value != -1) changed.insert(i);
        std::set<int> expected = always;
        expected.insert(c.extra.begin(), c.extra.end());
        EXPECT_EQ(changed, expected);
    }
    EXPECT_EQ(parameterTable[24].raw, 3 * 256 + 1);
    // Channel 11 is item 23, which the frame's end overwrites.
    Bytes frame(19, 1);
    frame[17] = 0xB2;
    decodeLegacyFrame(frame);
    EXPECT_EQ(parameterTable[23].raw, 2 * 256 + 1);
    EXPECT_EQ(parameterTable[23].value, 16);
    // Short frames update what they reach and say so.
    parameterTable[7].value = -1;
    EXPECT_FALSE(decodeLegacyFrame(Bytes(12, 1)));
    EXPECT_EQ(parameterTable[7].value, 1);
    EXPECT_FALSE(decodeLegacyFrame(Bytes(3, 1)));
}

TEST_F(OlderFrame, ValuesOfAFullFrame) {
    for (auto& r : parameterTable) {
        r.scale = 1;
        r.offset = 0;
    }
    parameterTable[0].offset = 100;
    parameterTable[6].scale = 1;
    const Bytes frame = {0x0B, 0xB8, 90,   30, 125, 51, 37, 128,  40,  0x37,
                         0x21, 0x80, 0x01, 7,  9,   20, 61, 0x2F, 0x10};
    ASSERT_TRUE(decodeLegacyFrame(frame));
    EXPECT_EQ(parameterTable[0].value, 3100); // the offset is added here
    EXPECT_DOUBLE_EQ(parameterTable[3].value, 12.5);
    EXPECT_DOUBLE_EQ(parameterTable[6].value, 15);
    EXPECT_EQ(parameterTable[5].raw, 37);
    EXPECT_EQ(parameterTable[5].value, 37);
    EXPECT_EQ(parameterTable[20].value, 0x37);
    EXPECT_EQ(parameterTable[21].value, 0x21);
    EXPECT_EQ(parameterTable[22].value, 0x8001);
    EXPECT_EQ(parameterTable[10].value, 100);
    EXPECT_DOUBLE_EQ(parameterTable[11].value, 12.2);
    EXPECT_EQ(parameterTable[14].raw, 0xF10);
}

// The decoders that draw into the main window.
class OlderLiveDisplay : public ::testing::Test {
  protected:
    bool feed(const Bytes& bytes) {
        bool all = true;
        for (uint8_t b : bytes)
            all = bench.window.Palottele(b) && all;
        return all;
    }
    QString label(int i) { return bench.window.lblValue[size_t(i)]->text(); }
    LegacyBench bench;
};

TEST_F(OlderLiveDisplay, TheOldestFrameShowsItsValuesAndABadEndChangesNoLabel) {
    const Bytes frame = {'R', 0x0F, 0xA0, 90, 30, 100, 51, 255, 128, 40, 3, 'R', 0xFF, 0xFF, 0xAD};
    EXPECT_TRUE(feed(frame));
    EXPECT_EQ(label(0), "4000");
    EXPECT_EQ(label(1), "90");
    EXPECT_EQ(label(5), "100");
    EXPECT_EQ(label(8), "82"); // an 'R' inside the frame is data
    EXPECT_EQ(label(9), "-1");
    EXPECT_EQ(mapPlace, 82);
    EXPECT_EQ(accelIndex, 3);
    for (ImageBox* led : bench.window.imgLed)
        EXPECT_EQ(led->picture(), ledGreen);

    Bytes bad = frame;
    bad[1] = 0x10;
    bad[14] = 0xAC;
    for (size_t i = 0; i + 1 < bad.size(); ++i)
        EXPECT_TRUE(bench.window.Palottele(bad[i]));
    EXPECT_FALSE(bench.window.Palottele(bad[14]));
    EXPECT_EQ(label(0), "4000");
    // The parser starts over: a stray byte is refused, a whole frame is taken.
    EXPECT_FALSE(bench.window.Palottele(0x00));
    Bytes word = frame;
    word[12] = 0x80;
    word[13] = 0x00;
    EXPECT_TRUE(feed(word));
    EXPECT_EQ(label(9), "-32768");
}

TEST_F(OlderLiveDisplay, TheOldestFramesLogRowBlanksTheLaterColumns) {
    bench.window.chkDatalog->setChecked(true);
    for (auto& cell : logBuffer[0])
        cell = "stale";
    ASSERT_TRUE(feed({'R', 0x0F, 0xA0, 90, 30, 100, 51, 255, 128, 40, 3, 7, 0, 1, 0xAD}));
    ASSERT_EQ(logCount, 1);
    EXPECT_EQ(logBuffer[0][0].text(), "14.05.09  ");
    EXPECT_EQ(logBuffer[0][1].text(), "4000      ");
    for (size_t c = 11; c <= 27; ++c)
        EXPECT_EQ(logBuffer[0][c].text(), QString(10, ' '));
    EXPECT_EQ(logBuffer[0][28].text(), "stale     ");
}

TEST_F(OlderLiveDisplay, AnOlderFrameReachesTheNewerDisplay) {
    parameterTable[0].offset = 0;
    parameterTable[0].scale = 1;
    bench.window.updateData_palottele(Bytes{0x0F, 0xA0, 90, 30, 125, 51, 37, 128, 40, 0x37, 0x21, 0, 1});
    EXPECT_EQ(label(0), "4000");
    bench.window.updateData_palottele(Bytes{0x10, 0x00, 90});
    EXPECT_EQ(label(0), "4000");
}

TEST_F(OlderLiveDisplay, TheCombinedProcedureConvertsAndReadsTheLabelsBack) {
    parameterTable[0].offset = 100;
    parameterTable[0].scale = 1;
    parameterTable[14].scale = 2;
    parameterTable[14].offset = 5;
    bench.window.chkDatalog->setChecked(true);
    bench.window.legacyUpdateData(
        Bytes{0x0B, 0xB8, 90, 30, 125, 51, 37, 128, 40, 0x37, 0x21, 0x80, 0x01, 7, 9, 20, 61, 0x20, 100});
    EXPECT_EQ(label(0), "2900");
    EXPECT_EQ(bench.window.lblValueMux[2]->text(), "205");
    EXPECT_EQ(bench.window.lblValueMux[2]->toolTip(), parameterTable[14].name + " 2 -> 100");
    EXPECT_EQ(parameterTable[14].raw, 100);
    EXPECT_EQ(parameterTable[14].value, 205);
    EXPECT_EQ(accelIndex, 7);
    EXPECT_EQ(mapPlace, 801);
    EXPECT_EQ(bench.window.lblValue[3]->toolTip(), "125");
    EXPECT_EQ(parameterTable[3].value, 12.5);
    EXPECT_EQ(parameterTable[22].value, 0x8001);
    EXPECT_EQ(logCount, 1);

    // Channel 12 has no label: the refresh ends at its caption.
    bench.window.legacyUpdateData(
        Bytes{0x0B, 0xB8, 90, 30, 125, 51, 37, 128, 40, 0x37, 0x21, 0x80, 0x01, 7, 9, 20, 61, 0xC0, 100});
    EXPECT_EQ(logCount, 1);
    EXPECT_EQ(parameterTable[24].raw, 0);
}

// A frame without the PID outputs on a window no longer frame has reached: the labels of the
// later bytes are still empty, yet the refresh runs to its end.
TEST_F(OlderLiveDisplay, AFourteenByteFrameOnAFreshWindowStillCompletesTheRefresh) {
    parameterTable[0].offset = 0;
    parameterTable[0].scale = 1;
    pid1Value = 11;
    pid2Value = 12;
    parameterTable[10].value = parameterTable[11].value = -1;
    const QString label8 = label(8), label9 = label(9);
    bench.window.chkDatalog->setChecked(true);
    resetInjAnalyser();
    injAnalyser().setLogData(true);
    ASSERT_TRUE(bench.window.lblPackets->text().isEmpty());
    // RPM 3000, throttle 37 %, lambda byte 128, acceleration cell 3 and map cell 37.
    bench.window.legacyUpdateData(Bytes{0x0B, 0xB8, 90, 30, 125, 51, 37, 128, 40, 0x03, 37, 0, 0, 7});
    EXPECT_EQ(logCount, 1) << "the data-log row";
    EXPECT_EQ(bench.window.lblPackets->text(), "0") << "the packet count of the second before";
    EXPECT_EQ(injAnalyser().cellStats(37).sampleCount, 1) << "the lambda sample";
    EXPECT_EQ(prevAccelIndex, 3) << "the acceleration cell marked";
    // What the frame does not reach stays as it was.
    EXPECT_EQ(label(8), label8);
    EXPECT_EQ(label(9), label9);
    EXPECT_EQ(pid1Value, 11);
    EXPECT_EQ(pid2Value, 12);
    EXPECT_EQ(parameterTable[10].value, -1);
    EXPECT_EQ(parameterTable[11].value, -1);
    EXPECT_EQ(logBuffer[0][9].text(), QStringLiteral("11").leftJustified(10));
    EXPECT_EQ(logBuffer[0][11].text(), QStringLiteral("-1").leftJustified(10));
    resetInjAnalyser();
}

TEST_F(OlderLiveDisplay, TheCombinedProceduresLogRowHoldsTheFirst27ItemsInTenCharacters) {
    parameterTable[0].offset = 100;
    parameterTable[0].scale = 1;
    parameterTable[14].scale = 2;
    parameterTable[14].offset = 5;
    parameterTable[24].value = 12345.678901; // longer than a field: cut
    parameterTable[25].value = -3;
    parameterTable[26].value = 0.25;
    bench.window.chkDatalog->setChecked(true);
    for (auto& cell : logBuffer[0])
        cell = "stale";
    bench.window.legacyUpdateData(
        Bytes{0x0B, 0xB8, 90, 30, 125, 51, 37, 128, 40, 0x37, 0x21, 0x80, 0x01, 7, 9, 20, 61, 0x20, 100});
    ASSERT_EQ(logCount, 1);
    // The time, then items 0 to 26: RPM less its offset, the labels read back, the PID outputs,
    // the multiplexed labels 0 to 7 (design captions but the channel that arrived), the cells,
    // the LED word and the frame's fixed 16.
    const QStringList expected = {"14:05:09", "2900", "90",    "30", "12.5",       "0.6",  "37",
                                  "15",       "40",   "7",     "9",  "100",        "12.2", "0",
                                  "1",        "205",  "3",     "4",  "5",          "6",    "7",
                                  "7",        "801",  "32769", "16", "12345.6789", "-3",   "0.25"};
    for (size_t c = 0; c < size_t(expected.size()); ++c)
        EXPECT_EQ(logBuffer[0][c].text(), expected[qsizetype(c)].leftJustified(10, ' ', true)) << c;
    EXPECT_EQ(logBuffer[0][28].text(), "stale     ") << "columns from 28 on are not written";
}

TEST_F(OlderLiveDisplay, TheCombinedProcedureRedrawsEverySixthFrameOrOncePerSecondsFlag) {
    const Bytes frame{0x0B, 0xB8, 90, 30, 125, 51, 37, 128, 40, 0x37, 0x21, 0, 0, 7, 9, 20, 61};
    PictureBox* plots[] = {bench.window.picTrend, bench.window.picTrend2};
    const auto redrawn = [&](const std::array<long long, 2>& before) {
        return plots[0]->clearCount() > before[0] && plots[1]->clearCount() > before[1];
    };
    const auto counts = [&] {
        return std::array<long long, 2>{plots[0]->clearCount(), plots[1]->clearCount()};
    };
    bench.window.chkSlowTrend->setChecked(false);
    std::vector<int> redrawnAt;
    for (int n = 1; n <= 13; ++n) {
        const auto before = counts();
        bench.window.legacyUpdateData(frame);
        if (redrawn(before)) redrawnAt.push_back(n);
    }
    EXPECT_EQ(redrawnAt, (std::vector<int>{7, 13})) << "the 7th frame, then every 6th";

    // Slow trend: one redraw of both plots per flag of the trend timer, not one per frame.
    bench.window.chkSlowTrend->setChecked(true);
    auto before = counts();
    for (int n = 0; n < 8; ++n)
        bench.window.legacyUpdateData(frame);
    EXPECT_EQ(counts(), before);
    bench.window.TimerTrendRefresh_Timer();
    for (int n = 0; n < 3; ++n)
        bench.window.legacyUpdateData(frame);
    EXPECT_EQ(counts(), (std::array<long long, 2>{before[0] + 1, before[1] + 1}));
}

// Packets a second: the first frame of a new second shows the count of the second before and
// starts the count again at 0; each further frame of the same second adds 1.
TEST_F(OlderLiveDisplay, TheCombinedProcedureShowsTheFramesOfTheSecondBefore) {
    const Bytes frame{0x0B, 0xB8, 90, 30, 125, 51, 37, 128, 40, 0x37, 0x21, 0, 0, 7, 9, 20, 61};
    const struct {
        int second, frames;
        const char* shown; // after the second's frames
    } seconds[] = {{9, 5, "0"}, {10, 3, "4"}, {11, 1, "2"}, {13, 2, "0"}, {14, 1, "1"}};
    for (const auto& s : seconds) {
        SCOPED_TRACE(s.second);
        bench.now.setTime(QTime(14, 5, s.second));
        for (int n = 0; n < s.frames; ++n)
            bench.window.legacyUpdateData(frame);
        EXPECT_EQ(bench.window.lblPackets->text(), QString(s.shown));
    }
}

TEST_F(OlderLiveDisplay, ClosedThrottleAtSpeedAddsNoLambdaSample) {
    parameterTable[0].offset = 0;
    parameterTable[0].scale = 1;
    const struct {
        int throttle, rpm;
        bool sample;
    } cases[] = {
        {1, 2500, false}, // closed throttle above 2000 RPM: overrun
        {2, 2500, true},
        {1, 2000, true},
        {0, 1500, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.throttle << "% at " << c.rpm);
        resetInjAnalyser();
        injAnalyser().setLogData(true);
        // Map cell 37 (byte 9's high nibble 0, byte 10 37), lambda byte 128: 15; a whole frame.
        bench.window.legacyUpdateData(Bytes{uint8_t(c.rpm >> 8), uint8_t(c.rpm & 0xFF), 90, 30, 125, 51,
                                            uint8_t(c.throttle), 128, 40, 0x00, 37, 0, 0, 7, 9, 20, 61});
        EXPECT_EQ(label(5), QString::number(c.throttle));
        const lambdaCellStat& cell = injAnalyser().cellStats(37);
        EXPECT_EQ(cell.sampleCount, c.sample ? 1 : 0);
        if (c.sample) {
            EXPECT_EQ(injAnalyser().statisticsColumns(), 16) << "the older path's sample";
            EXPECT_EQ(cell.lambdaMean, 15);
            EXPECT_FLOAT_EQ(cell.loadOffsetMean, 0.6f - 0.3f) << "MAP 0.6 over cell 37's row 2";
        }
    }
    resetInjAnalyser();
}

} // namespace
