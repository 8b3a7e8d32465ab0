// The main window's rules without a window: stored list indices, poll intervals, warning LEDs,
// fuel consumption.
#include "app/mainsettings.h"
#include "basic/numbers.h"
#include "data/globals.h"
#include "platform/errors.h"
#include "support/program_state.h"
#include "support/separators.h"

#include <gtest/gtest.h>

namespace {

struct RestoreCase {
    const char* stored; // nullptr: nothing stored
    int port, speed, refresh, screenSize;
    bool storeScreenSize;
};

TEST(MainSettings, StoredIndicesSelectTheirEntryOrTheDefault) {
    const RestoreCase cases[] = {
        {nullptr, 0, 3, 0, 0, false},                           // first start: COM1, 57600, 10 ms, SMALL
        {"", 0, 3, 0, 0, false},      {"0", 0, 3, 0, 0, false}, // Speed "0" (9600) comes back as 57600
        {"1", 1, 1, 1, 1, false},     {"2", 2, 2, 2, 2, false},
        {"5", 5, 5, 5, 1, true},                                  // ScreenSize 5: MEDIUM, stored back
        {"6", 6, 6, 6, 1, true},      {"11", 11, 3, 11, 1, true}, // beyond the baud list
        {"12", 12, 3, 0, 1, true},                                // beyond the refresh list
        {"24", 24, 3, 0, 1, true},    {"25", 0, 3, 0, 1, true},   // beyond the port list
        {"-1", 0, 3, 0, 1, true}, // typed into the list: the defaults, never a negative interval
        {"abc", 0, 3, 0, 1, true},    {" 4 ", 4, 4, 4, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(nothing)");
        const Value v = c.stored ? Value(c.stored) : Value();
        EXPECT_EQ(restoredPortIndex(v), c.port);
        EXPECT_EQ(restoredSpeedIndex(v), c.speed);
        EXPECT_EQ(restoredRefreshIndex(v), c.refresh);
        bool storeBack = !c.storeScreenSize;
        EXPECT_EQ(restoredScreenSizeIndex(v, &storeBack), c.screenSize);
        EXPECT_EQ(storeBack, c.storeScreenSize);
        EXPECT_GT(pollIntervalMs(restoredRefreshIndex(v)), 0);
    }
}

TEST(MainSettings, UseSoundIsATruthValue) {
    EXPECT_FALSE(restoredUseSound(Value()));
    EXPECT_FALSE(restoredUseSound(Value("0")));
    EXPECT_TRUE(restoredUseSound(Value("1")));
    EXPECT_TRUE(restoredUseSound(Value("-1")));
    EXPECT_TRUE(restoredUseSound(Value("True")));
    EXPECT_FALSE(restoredUseSound(Value("False")));
    EXPECT_FALSE(restoredUseSound(Value("yes please")));
}

TEST(MainSettings, RefreshIndexGivesThePollInterval) {
    const std::pair<int, int> cases[] = {{0, 10}, {1, 25}, {2, 50}, {4, 100}, {8, 200}, {11, 275}};
    for (auto [index, ms] : cases)
        EXPECT_EQ(pollIntervalMs(index), ms) << "index " << index;
}

TEST(MainSettings, WarningWordLightsItsBits) {
    ProgramStateGuard programState;
    const struct {
        int32_t word;
        uint16_t lit; // bit i set: LED i lit
    } cases[] = {
        {0x8001, 0x8001}, // "Warn Active" and "Ign Stop Err"
        {0, 0},           {0x0040, 0x0040},
        {0xFFFF, 0xFFFF}, {0x10000, 0x8000}, // bits above 15 count for LED 15 (sign bit of the 16-bit mask)
        {-1, 0xFFFF},
    };
    for (const auto& c : cases)
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(warningLedLit(c.word, i), ((c.lit >> i) & 1) != 0) << "word " << c.word << " LED " << i;
}

class FuelConsumption : public SeparatorTest {};

TEST_P(FuelConsumption, LitresPerHourWithTwoDecimals) {
    // 4 cylinders, 440 cc/min, 3000 rpm, injection time 5: k = 73.33..., x = 1320.
    const int16_t n = fuelConsumptionHundredths(Value(4), Value(440), 5, 3000);
    EXPECT_EQ(n, 1320);
    EXPECT_EQ(fuelConsumptionText(n), local("13.2 L/h"));
    // EEPROM values never read: 6 cylinders, k = 125.
    EXPECT_EQ(fuelConsumptionHundredths(Value(), Value(), 5, 3000), 3375);
    EXPECT_EQ(fuelConsumptionText(3375), local("33.75 L/h"));
    EXPECT_EQ(fuelConsumptionHundredths(Value(0), Value(0), 5, 3000), 3375);
    // A cylinder count of 4.5 rounds halves to even.
    EXPECT_EQ(fuelConsumptionHundredths(Value(4.5), Value(440), 5, 3000), 1320);
    EXPECT_EQ(fuelConsumptionText(0), "0 L/h");
    EXPECT_EQ(fuelConsumptionText(-5), local("-0.05 L/h"));
}

TEST_P(FuelConsumption, AFigureBeyondSixteenBitsIsRefused) {
    // 8 x 20 x 8000 / 2 x 125 x 60 / 100 / 1000 = 48000 hundredths.
    try {
        fuelConsumptionHundredths(Value(8), Value(), 20, 8000);
        ADD_FAILURE() << "no overflow";
    } catch (const ProgramError& e) {
        EXPECT_EQ(e.number(), errOverflow);
    }
    EXPECT_THROW(fuelConsumptionHundredths(Value("four"), Value(), 5, 3000), ProgramError);
    EXPECT_THROW(fuelConsumptionHundredths(Value(100000), Value(), 5, 3000), ProgramError);
}

INSTANTIATE_FOR_BOTH_SEPARATORS(FuelConsumption);

} // namespace
