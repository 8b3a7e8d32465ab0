// Program-wide state after start-up: EEPROM image type entries, bit masks, offsets by software
// type, registry settings, names, clock constants, decimal separator, LED pictures, resources.
#include "data/globals.h"
#include "data/ledpictures.h"
#include "data/paramdefs.h"
#include "data/regstrings.h"
#include "platform/errors.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "support/program_state.h"
#include "support/separators.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <set>

namespace {

// Each test starts from an empty registry store, so values written by one never reach another,
// and from cleared globals.
class GlobalsTest : public ::testing::Test {
  protected:
    // gtest builds a new fixture for each test, so programState is constructed before this SetUp
    // runs and destroyed after the test body ends.
    void SetUp() override { clearGlobals(); }
    ProgramStateGuard programState;
};

// A filed entry holds the whole number 0, which is not the same as an empty value: the neighbour
// at 39998 must still report isEmpty(). The globals are cleared before resetGlobals, so the two
// entries can't be left over from an earlier test.
TEST_F(GlobalsTest, StartUpFilesTheTypeEntriesOfTheEEPROMImage) {
    resetGlobals();
    const struct {
        int index;
        const char* descriptor;
    } cases[] = {{39999, "SW_TYPE"}, {40000, "HW_TYPE"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const eeImageEntry& e = eeImage[c.index];
        // The kind is checked apart from the value, so a zero stored as another kind fails here
        // whatever the comparison on the next line makes of it.
        EXPECT_EQ(e.value.kind(), Value::Kind::Whole);
        EXPECT_EQ(e.value, Value(0));
        EXPECT_EQ(e.descriptor, c.descriptor);
        EXPECT_TRUE(e.is16bit);
        EXPECT_EQ(e.offset, 0);
    }
    // Nothing else is filed at start-up; the backup image stays empty.
    EXPECT_TRUE(eeImage[39998].value.isEmpty());
    EXPECT_FALSE(eeImage[39998].is16bit);
    EXPECT_TRUE(eeBackupImage[39999].value.isEmpty());
    EXPECT_FALSE(eeBackupImage[39999].is16bit);
    EXPECT_FALSE(eeBackupMode);
}

TEST_F(GlobalsTest, BitMasksAreSingleBitsWithBit15Negative) {
    initGlobals();
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(bitMask[i], 1 << i) << i;
    // 1 << 15 is 32768, one more than a signed 16-bit number can hold, so the top mask is kept as
    // -32768. Cast to uint16_t it becomes -32768 + 65536 = 32768, which is 0x8000, bit 15 alone.
    EXPECT_EQ(bitMask[15], -32768);
    EXPECT_EQ(uint16_t(bitMask[15]), 0x8000);
}

TEST_F(GlobalsTest, OtherStartUpValues) {
    resetGlobals();
    EXPECT_EQ(mapSize, 160);
    EXPECT_EQ(ecuFeatures, -1);
    EXPECT_EQ(newCommunication, 1);
    EXPECT_EQ(logCount, 0);
    EXPECT_EQ(logBuffer[100][30].text(), QString(10, ' '));
    EXPECT_EQ(swType, 0);
    EXPECT_FLOAT_EQ(oldInjectorSize, 450);
    EXPECT_FLOAT_EQ(newInjectorSize, 550);
}

// ---- EEPROM offsets by software type -------------------------------------------------------

std::set<int32_t> reducedSetKeeps() {
    // The offsets that setEEOffsets(30) leaves alone: 14 listed here, 11 from 977 to 987 and 31
    // even ones from 1900 to 1960, 56 together. The tests below rely on that total, so a change
    // here has to be carried into them.
    std::set<int32_t> s = {513, 514, 515, 950, 1000, 1001, 1002, 1005, 1006, 1028, 1029, 1030, 1032, 1034};
    for (int v = 977; v <= 987; ++v)
        s.insert(v);
    for (int v = 1900; v <= 1960; v += 2)
        s.insert(v);
    return s;
}

TEST_F(GlobalsTest, OffsetTableHoldsTheFullSetInDeclarationOrder) {
    const auto& full = eeOffsetFullSet();
    // Putting the table into a set drops duplicates, so the size matches eeOffsetCount only if
    // that many different offsets are present.
    EXPECT_EQ(std::set<int32_t>(full.begin(), full.end()).size(), size_t(eeOffsetCount));
    EXPECT_EQ(eeOffsetIndex(1), 0);
    // Offset 15 is not in the table, so 16 follows 14 directly: 1 to 14 take the places 0 to 13
    // and 16 takes place 14. Looking up 15 itself gives -1.
    EXPECT_EQ(eeOffsetIndex(16), 14);
    EXPECT_EQ(eeOffsetIndex(1960), eeOffsetCount - 1);
    // 513 .. 515 are declared after 516 and 517.
    EXPECT_EQ(eeOffsetIndex(513), eeOffsetIndex(517) + 1);
    EXPECT_EQ(eeOffsetIndex(15), -1);
    EXPECT_EQ(reducedSetKeeps().size(), 56u);
}

// The order of the calls is the point here. Type 0 first gives every offset its own value; type 30
// then changes 511 to 500 and 512 to 501 and does not write the 56 at all, so they still hold what
// type 0 gave them. Going back to type 0 must undo both changes.
TEST_F(GlobalsTest, SoftwareType0ThenType30) {
    setEEOffsets(0);
    for (int32_t v : eeOffsetFullSet())
        EXPECT_EQ(eeOffset(v), v);
    setEEOffsets(30);
    const auto keeps = reducedSetKeeps();
    for (int32_t v : eeOffsetFullSet()) {
        if (v == 511)
            EXPECT_EQ(eeOffset(v), 500);
        else if (v == 512)
            EXPECT_EQ(eeOffset(v), 501);
        else
            EXPECT_EQ(eeOffset(v), v) << v; // the 56 keep the values of the earlier call
    }
    EXPECT_EQ(keeps.count(511), 0u);
    setEEOffsets(0);
    EXPECT_EQ(eeOffset(511), 511);
    EXPECT_EQ(eeOffset(512), 512);
}

// With no earlier call to fill them, the 56 offsets that type 30 skips stay at the 0 left by
// clearGlobals. What type 30 gives therefore depends on the call before it; compare the test
// above.
TEST_F(GlobalsTest, SoftwareType30First) {
    setEEOffsets(30);
    const auto keeps = reducedSetKeeps();
    int zeros = 0;
    for (int32_t v : eeOffsetFullSet()) {
        if (v == 511)
            EXPECT_EQ(eeOffset(v), 500);
        else if (v == 512)
            EXPECT_EQ(eeOffset(v), 501);
        else if (keeps.count(v)) {
            EXPECT_EQ(eeOffset(v), 0) << v;
            // Counting the zeros also shows that all 56 kept offsets are in the full set. One that
            // was missing from it would never be visited by this loop and would go unnoticed.
            ++zeros;
        } else {
            EXPECT_EQ(eeOffset(v), v) << v;
        }
    }
    EXPECT_EQ(zeros, 56);
    // Neither initGlobals nor resetGlobals has run in this test, yet both type entries must have
    // their descriptors after setEEOffsets.
    EXPECT_EQ(eeImage[39999].descriptor, "SW_TYPE");
    EXPECT_EQ(eeImage[40000].descriptor, "HW_TYPE");
}

TEST_F(GlobalsTest, OtherSoftwareTypesTakeTheFullSet) {
    // Type 30 goes first to leave traces, 500 and 501 at 511 and 512 and zeros at the 56 kept
    // ones, which type 213 must overwrite.
    setEEOffsets(30);
    setEEOffsets(213);
    for (int32_t v : eeOffsetFullSet())
        EXPECT_EQ(eeOffset(v), v);
}

// ---- Registry settings of the older generation ---------------------------------------------

TEST_F(GlobalsTest, MissingRegistryValuesGiveZero) {
    // Both start at 7 because clearGlobals may already have left zeros; only a 0 that initGlobals
    // writes itself can pass.
    injOffType = 7;
    inj8msMode = 7;
    initGlobals();
    EXPECT_EQ(injOffType, 0);
    EXPECT_EQ(inj8msMode, 0);
}

class RegistryWholeTest : public SeparatorTest {
  protected:
    void SetUp() override { clearGlobals(); }
    ProgramStateGuard programState;
};

// A tie goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Text must be a number as a
// whole: "12abc" gives 0, not 12. 1e20 is a number but does not fit 32 bits, and gives 0 too.
TEST_P(RegistryWholeTest, ValuesAreRoundedHalvesToEvenAndNonNumbersGiveZero) {
    const struct {
        QString stored;
        int32_t expected;
    } cases[] = {
        {"3", 3},   {local("2.5"), 2}, {local("3.5"), 4}, {"-1", -1}, {" 7 ", 7},
        {"abc", 0}, {"12abc", 0},      {"1e20", 0},       {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        saveRegString(regSettingsKey(), "InjOff_type", c.stored);
        saveRegString(regSettingsKey(), "Inj8ms_mode", c.stored);
        // The globals are not cleared between rows, so initGlobals must overwrite them each time:
        // "abc" comes after " 7 " and has to turn the 7 into 0.
        initGlobals();
        EXPECT_EQ(injOffType, c.expected);
        EXPECT_EQ(inj8msMode, c.expected);
    }
}
INSTANTIATE_FOR_BOTH_SEPARATORS(RegistryWholeTest);

// ---- Names ---------------------------------------------------------------------------------

TEST_F(GlobalsTest, SoftwareTypeNames) {
    initGlobals();
    // Numbers outside this set must have the name "-" rather than an empty one, so a lookup from 0
    // to 255 has text to show in either case.
    const std::set<int> named = {10, 11, 12, 13, 14, 15, 20, 21, 30, 31, 32, 112, 210, 211, 212, 213};
    for (int i = 0; i < 256; ++i) {
        if (named.count(i)) {
            EXPECT_FALSE(swTypeNames[i].isEmpty()) << i;
            EXPECT_NE(swTypeNames[i], "-") << i;
        } else {
            EXPECT_EQ(swTypeNames[i], "-") << i;
        }
    }
    EXPECT_EQ(swTypeNames[10], swTypeNames[11]);
    for (int i : {14, 15, 213})
        EXPECT_TRUE(swTypeNames[i].contains("large maps")) << i;
}

TEST_F(GlobalsTest, MapSensorLists) {
    EXPECT_TRUE(mapSensorNames.empty());
    initGlobals();
    const std::vector<QString> names = {"Not Selected", "MPX4250", "Bosch 0.2-3.0bar, xx401", "Vacuum"};
    // The two lists belong together by position and are compared exactly, including the trailing
    // space in the third info text.
    const std::vector<QString> infos = {"Suora mittaus, 0-5V", "0-2.5Bar, 0-5V", "0.4-4.65V, 20-240tick ",
                                        "0-1bar, 0-5V"};
    EXPECT_EQ(mapSensorNames, names);
    EXPECT_EQ(mapSensorInfos, infos);
}

TEST_F(GlobalsTest, TickConstants) {
    // Each constant is its count * 1000 / 18432000, for example 768000 / 18432000 = 0.0416667. The
    // argument 3.1 enters none of the expected figures.
    initTickConstants(3.1);
    EXPECT_DOUBLE_EQ(tickTime1014, 1014.0 * 1000.0 / 18432000.0);
    EXPECT_NEAR(tickTime1014, 0.0550130208, 1e-10);
    EXPECT_NEAR(tickTime768, 0.0416666667, 1e-10);
    EXPECT_NEAR(tickTime512, 0.0277777778, 1e-10);
    EXPECT_NEAR(tickTime256, 0.0138888889, 1e-10);
    EXPECT_NEAR(tickTime128, 0.0069444444, 1e-10);
    EXPECT_DOUBLE_EQ(tickTime64, tickTime128 / 2);
}

// ---- Decimal separator ---------------------------------------------------------------------

class DecimalSeparatorTest : public SeparatorTest {
  protected:
    ProgramStateGuard programState;
};

TEST_P(DecimalSeparatorTest, DetectedFromTheSystemFormat) {
    // This fixture does not clear or initialise the globals, so each test has to call
    // detectDecimalSeparator before it uses decimalSeparator or the conversions.
    detectDecimalSeparator();
    EXPECT_EQ(decimalSeparator, QString(systemDecimalPoint()));
}

TEST_P(DecimalSeparatorTest, ConversionsBetweenDotAndTheSystemSeparator) {
    detectDecimalSeparator();
    const bool comma = decimalSeparator == ",";
    const struct {
        QString in;
        QString dot;   // toDotDecimal
        QString local; // toLocalDecimal
    } cases[] = {
        {"1,5", comma ? "1.5" : "1,5", comma ? "1,5" : "1.5"},
        {"1.5", "1.5", comma ? "1,5" : "1.5"},
        {"12", "12", "12"},
        {"", "", ""},
        {"1,5,6", comma ? "1.5.6" : "1,5,6", comma ? "1,5,6" : "1.5.6"},
        {"-0.25", "-0.25", comma ? "-0,25" : "-0.25"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(toDotDecimal(c.in), c.dot);
        EXPECT_EQ(toLocalDecimal(c.in), c.local);
    }
}
INSTANTIATE_FOR_BOTH_SEPARATORS(DecimalSeparatorTest);

// ---- LED pictures and resources ------------------------------------------------------------

TEST_F(GlobalsTest, LedPicturesAreLoadedFromTheResources) {
    initGlobals();
    for (const QImage* img : {&ledGrey, &ledGreen, &ledRed}) {
        ASSERT_FALSE(img->isNull());
        EXPECT_EQ(img->size(), QSize(16, 16));
    }
    const QColor grey = ledGrey.pixelColor(8, 8), green = ledGreen.pixelColor(8, 8),
                 red = ledRed.pixelColor(8, 8);
    // The channel differences are added up, so a slight tint passes but a clear colour does not.
    // Green and red must each lead the other channel by more than 60.
    EXPECT_LT(std::abs(grey.red() - grey.green()) + std::abs(grey.green() - grey.blue()), 20);
    EXPECT_GT(green.green(), green.red() + 60);
    EXPECT_GT(red.red(), red.green() + 60);
    EXPECT_EQ(ledGrey.pixelColor(0, 0).alpha(), 0); // round, on a transparent square
}

TEST(LedPictures, ShippedFilesAreWhatTheDrawingCodeDraws) {
    for (LedColour c : {LedColour::Grey, LedColour::Green, LedColour::Red}) {
        QFile f(ledResourcePath(c));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << ledResourcePath(c).toStdString();
        const QImage shipped = pictureFromBytes(f.readAll()).convertToFormat(QImage::Format_ARGB32);
        const QImage drawn = drawLedPicture(c);
        // This has to stop the test on a mismatch, because the loops below use the drawn picture's
        // size to read pixels from both.
        ASSERT_EQ(shipped.size(), drawn.size());
        int worst = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = shipped.pixel(x, y), b = drawn.pixel(x, y);
                // Keeps the largest difference found in any of the four channels of any pixel, so
                // a single wrong pixel can't be averaged away. Up to 8 of 255 is accepted.
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        EXPECT_LE(worst, 8) << ledResourcePath(c).toStdString();
    }
}

TEST(LedPictures, BytesThatAreNoPictureRaiseInvalidPicture) {
    try {
        // The bytes begin with a real GIF signature, so recognising the first few bytes is not
        // enough to accept them as a picture.
        pictureFromBytes(QByteArray("GIF89a but not really"));
        FAIL() << "no error";
    } catch (const ProgramError& e) {
        EXPECT_EQ(e.number(), 481);
        EXPECT_EQ(e.description(), "Invalid picture");
    }
}

TEST(ProgramFolder, IsSeededWithTheDefaultIniFiles) {
    const QDir folder(programFolder());
    for (const QString& name : {parameterSettingsFileName, injectorSettingsFileName}) {
        SCOPED_TRACE(name.toStdString());
        QFile seeded(folder.filePath(name)), shipped(":/seed/" + name);
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        ASSERT_TRUE(seeded.open(QIODevice::ReadOnly));
        EXPECT_EQ(seeded.readAll(), shipped.readAll());
    }
    // A user who deleted a default file gets it back.
    ASSERT_TRUE(QFile::remove(folder.filePath(injectorSettingsFileName)));
    // programFolder() is called again on purpose: the call itself puts missing default files back,
    // and the folder object from above would only look at the disk.
    EXPECT_TRUE(QFile::exists(QDir(programFolder()).filePath(injectorSettingsFileName)));
}

TEST_F(GlobalsTest, ResetGivesWhatTheShippedFilesGive) {
    ScriptedPrompts prompts;
    loadParameterSettings(programFolder());
    EXPECT_TRUE(prompts.seen.empty());
    // The loaded values are set aside before resetGlobals, which writes the same globals. The
    // sizes are then compared without tolerance.
    const auto loaded = parameterTable;
    const float oldSize = oldInjectorSize, newSize = newInjectorSize;
    resetGlobals();
    EXPECT_EQ(parameterTable, loaded);
    EXPECT_EQ(oldInjectorSize, oldSize);
    EXPECT_EQ(newInjectorSize, newSize);
}

TEST(LogBuffer, CellsHoldExactlyTenCharacters) {
    LogCell cell;
    EXPECT_EQ(cell.text(), "          ");
    cell = "12:00:01";
    EXPECT_EQ(cell.text(), "12:00:01  ");
    // Longer text loses its end, here the last four of 14 characters. Shorter text is filled up
    // with spaces on the right, so the empty text assigned next must leave nothing of these digits
    // behind.
    cell = "12345678901234";
    EXPECT_EQ(cell.text(), "1234567890");
    cell = "";
    EXPECT_EQ(cell.text(), "          ");
}

} // namespace
