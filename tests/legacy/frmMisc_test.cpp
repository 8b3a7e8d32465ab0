// The older settings window: the values handed to it, its acceleration cells and lambda type.
#include "data/globals.h"
#include "legacy/frmMisc.h"
#include "link/binding.h"
#include "support/separators.h"
#include "support/window_test.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Single values go into the loaded window through UpdateReadEE, and the tests then look at
// legacyEEImage, the acceleration cells and the lambda options. The red cell mark is driven
// separately, by setting accelIndex and calling showAccelCell, which keeps its place in
// prevAccelIndex. frmMisc::load() hands back the window already loaded, so calls within a test
// build on one another until frmMisc::unload() drops it.
class OlderSettingsWindow : public WindowTest<frmMisc, SeparatorTest> {};

TEST_P(OlderSettingsWindow, ValuesGoIntoTheByteImageOnlyWhenTheyAreBytes) {
    // Both rows for offset 700 pass bit16 as false, yet the mark set here does not change the
    // outcome: 12 fits a byte and is stored, 4000 does not and leaves 33.
    eeImage[700].is16bit = true;
    const struct {
        const char* name;
        int32_t value, offset;
        bool bit16;
        std::optional<int> stored; // legacyEEImage at the offset afterwards (starts at 33)
    } cases[] = {
        {"byte", 200, 30, false, 200},
        {"zero", 0, 30, false, 0},
        {"too large for a byte", 256, 30, false, 33},
        {"negative", -1, 30, false, 33},
        {"word below 256", 255, 30, true, 255},
        {"word of 300", 300, 504, true, 33},
        {"offset marked 16-bit, small", 12, 700, false, 12},
        {"offset marked 16-bit, large", 4000, 700, false, 33},
        {"last offset of the image", 9, 3000, false, 9},
        {"beyond the image", 9, 3001, false, std::nullopt},
        {"negative offset", 9, -1, false, std::nullopt},
        {"beyond the EEPROM image", 9, 40001, false, std::nullopt},
    };
    frmMisc& w = frmMisc::load();
    for (const auto& c : cases) {
        // Several rows share offset 30, so without the refill "too large for a byte" would find
        // the 0 of the row before it instead of 33.
        legacyEEImage.fill(33);
        w.UpdateReadEE(c.value, c.offset, c.bit16);
        if (c.stored) {
            EXPECT_EQ(legacyEEImage[size_t(c.offset)], *c.stored) << c.name;
        } else {
            // These offsets have no cell to index, so the test scans the whole image for a stray
            // write.
            EXPECT_TRUE(std::all_of(legacyEEImage.begin(), legacyEEImage.end(), [](uint8_t b) {
                return b == 33;
            })) << c.name;
        }
    }
}

TEST_P(OlderSettingsWindow, AccelerationCellsAndLambdaTypeShowTheirValues) {
    frmMisc& w = frmMisc::load();
    ASSERT_EQ(w.txtAccel.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(w.txtAccel[size_t(i)]->objectName(), "txtAccel");
        EXPECT_EQ(w.txtAccel[size_t(i)]->property("index").toInt(), i);
    }
    // The cell number is the offset less 350, so 352 reaches cell 2 and 359 cell 9.
    w.UpdateReadEE(72, 352, false); // 72 units of 1/72 ms
    EXPECT_EQ(w.txtAccel[2]->text(), "1");
    w.UpdateReadEE(100, 350, false); // 1.3888... rounded to four decimals
    EXPECT_EQ(w.txtAccel[0]->text(), local("1.3889"));
    w.UpdateReadEE(300, 359, true); // shown though too large for the image
    EXPECT_EQ(w.txtAccel[9]->text(), local("4.1667"));

    ASSERT_EQ(w.optLambdaType.size(), 2u);
    EXPECT_EQ(w.optLambdaType[0]->text(), "WideBand (0-5v)");
    EXPECT_EQ(w.optLambdaType[1]->text(), "NarrowBand (0-1v)");
    // Value and option order run opposite ways: 0 checks the second option, and 3 checks the
    // first.
    w.UpdateReadEE(0, 518, false);
    EXPECT_EQ(legacyLambdaType, 0);
    EXPECT_FALSE(w.optLambdaType[0]->isChecked());
    EXPECT_TRUE(w.optLambdaType[1]->isChecked());
    w.UpdateReadEE(3, 518, false);
    EXPECT_EQ(legacyLambdaType, 3);
    EXPECT_TRUE(w.optLambdaType[0]->isChecked());
    EXPECT_FALSE(w.optLambdaType[1]->isChecked());
    w.UpdateReadEE(0, 518, true);
    EXPECT_TRUE(w.optLambdaType[1]->isChecked());

    // Another offset changes none of these controls.
    w.UpdateReadEE(5, 30, false);
    EXPECT_EQ(w.txtAccel[2]->text(), "1");
    EXPECT_TRUE(w.optLambdaType[1]->isChecked());
}

TEST_P(OlderSettingsWindow, TheAccelerationCellMarkFollowsTheIndex) {
    frmMisc& w = frmMisc::load();
    const QColor white(255, 255, 255), red(255, 0, 0);
    // Gives one character per cell, with '.' for a cell that has no colour of its own yet.
    auto colours = [&] {
        QString s;
        for (QLineEdit* cell : w.txtAccel) {
            const QColor c = controlBackColor(cell);
            s += !c.isValid() ? '.' : c == white ? 'w' : c == red ? 'r' : '?';
        }
        return s;
    };
    accelIndex = 3;
    w.showAccelCell(); // the first call whitens cell 0
    EXPECT_EQ(colours(), "w..r......");
    EXPECT_EQ(prevAccelIndex, 3);
    accelIndex = 5;
    w.showAccelCell();
    EXPECT_EQ(colours(), "w..w.r....");
    EXPECT_EQ(prevAccelIndex, 5);
    // An index outside 0 to 9 leaves both the mark and prevAccelIndex alone, so 5 still names the
    // red cell.
    for (int16_t outside : {int16_t(10), int16_t(-1)}) {
        accelIndex = outside;
        w.showAccelCell();
        EXPECT_EQ(colours(), "w..w.r....") << outside;
        EXPECT_EQ(prevAccelIndex, 5);
    }
    // A previous index that names no cell ends the call before anything is painted.
    prevAccelIndex = 12;
    accelIndex = 7;
    w.showAccelCell();
    EXPECT_EQ(colours(), "w..w.r....");
    EXPECT_EQ(prevAccelIndex, 12);
}

TEST_P(OlderSettingsWindow, TheAccelerationCellsFollowTheFeatureBit) {
    // The cells sit on the "Injection" page, which is enabled while its tab is selected.
    const auto injectionPage = [] {
        frmMisc& w = frmMisc::load();
        w.tbsOptions->setCurrentIndex(1);
        return &w;
    };
    // Clears bit 4 and leaves the other bits set; -1 further down sets them all.
    ecuFeatures = ~(1 << 4);
    for (QLineEdit* cell : injectionPage()->txtAccel)
        EXPECT_FALSE(cell->isEnabled());
    // Without the unload, the second half would get the window that was loaded under the cleared
    // bit.
    frmMisc::unload();
    ecuFeatures = -1;
    for (QLineEdit* cell : injectionPage()->txtAccel)
        EXPECT_TRUE(cell->isEnabled());
}

INSTANTIATE_FOR_BOTH_SEPARATORS(OlderSettingsWindow);

} // namespace
