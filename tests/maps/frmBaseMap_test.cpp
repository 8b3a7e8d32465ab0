// The one-map text-box editor: its identity, layout for the screen sizes, scrolling, the
// editing keys with their selection, the refresh colours, the live cursor, copy-from, the
// injector rescaling and the VE and analyser views.
#include "basic/numbers.h"
#include "data/regstrings.h"
#include "maps/clsInjAnalyser.h"
#include "maps/frmBaseMap2.h"
#include "maps/frmInjScale.h"
#include "onemap_support.h"
#include "platform/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>
#include <set>

namespace {

// Drives frmBaseMap as a user and the ECU would: values arrive through MapItemValue, the sheet's
// mouse and key signals are emitted by hand, and the results are read from Data, the cell texts
// and the cell colours. An editor keeps a received and a working value for each cell; setData and
// the keys change the working one, and updateMap paints the difference. Editors come from the
// fixture's make and belong to the fixture. Several tests also reach shared state, such as the
// fuel axes, fMaps, mapColl, the analyser and the rescale dialog, so the order of setup and
// cleanup matters.
const QColor white(255, 255, 255);
const QColor yellow(255, 255, 0);
const QColor green(0, 255, 0);
const QColor red(255, 0, 0);
const QColor black(0, 0, 0);
const QColor blue(0, 0, 255);

// Collects every cell whose background is exactly this colour. Comparing whole sets also catches a
// cell that was painted but should not have been.
std::set<int> cellsWithBack(const frmBaseMap& e, const QColor& colour) {
    std::set<int> cells;
    for (int i = 0; i < e.txtFuel->count(); ++i)
        if (e.txtFuel->backColor(i) == colour) cells.insert(i);
    return cells;
}

} // namespace

INSTANTIATE_FOR_BOTH_SEPARATORS(OneMapTest);

TEST_P(OneMapTest, MapParametersDecideTheLimitsStepAndTheFuelControls) {
    struct Case {
        const char* name;
        int16_t bytes;
        double scaling;
        int32_t maxRaw;
        bool injScale, veControls;
    };
    // The rescale button follows part of the name and depends on case: "Fuel" and "fuel" count,
    // "FUEL" does not. The VE controls need the exact name, so the trailing space in "Fuel1 map "
    // hides them.
    const Case cases[] = {
        {"Fuel1 map", 2, 0.001, 65000, true, true},     {"Fuel2 map", 2, 0.001, 65000, true, true},
        {"Ignition1 map", 2, 0.1, 65000, false, false}, {"xMap0", 1, 1.0, 255, false, false},
        {"my fuel map", 2, 0.001, 65000, true, false},  {"FUEL map", 2, 0.001, 65000, false, false},
        {"Fuel1 map ", 1, 0.1, 255, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmBaseMap& e = make(c.name, 3, c.bytes, c.scaling);
        EXPECT_EQ(e.windowTitle(), c.name);
        EXPECT_EQ(e.MapName(), c.name);
        EXPECT_EQ(e.maxRawValue(), c.maxRaw);
        // The step here is in raw units and starts at 1 whatever the scaling, unlike the
        // engineering step of frmBaseMap2.
        EXPECT_EQ(e.editStep(), 1);
        EXPECT_EQ(e.getMapSize(), 1024);
        EXPECT_EQ(mapSize, 1024);
        EXPECT_EQ(!e.btnInjScale->isHidden(), c.injScale);
        for (QWidget* w : std::initializer_list<QWidget*>{e.chkVEInfo, e.txtInjSize, e.txtEngSize})
            EXPECT_EQ(!w->isHidden(), c.veControls) << w->objectName().toStdString();
        EXPECT_TRUE(e.MapIdentifier(3, c.bytes));
        EXPECT_TRUE(e.MapIdentifier(3, 10)) << "a read counts the axes";
        EXPECT_TRUE(e.MapIdentifier(3, 11)) << "a read counts the axes";
        // 3 - bytes is the other width, 2 for 1 and 1 for 2, so the right map number with the
        // wrong width is refused.
        EXPECT_FALSE(e.MapIdentifier(3, 3 - c.bytes));
        EXPECT_FALSE(e.MapIdentifier(4, c.bytes));
    }
    frmBaseMap& fuel = make("Fuel1 map", 0, 2, 0.001);
    // The raw step is the resolution divided by the scaling, rounded to a whole number: 0.01 /
    // 0.001 = 10, and 0.0125 / 0.001 = 12.5 becomes 13.
    for (auto [resolution, step] : {std::pair{0.01f, 10}, std::pair{0.0125f, 13}, std::pair{0.1f, 100}}) {
        fuel.updateResolution(resolution);
        EXPECT_EQ(fuel.editStep(), step) << resolution;
    }
    // The target depends on the cell index in three bands, and the upper limits are inclusive: 224
    // still gives 14.7 and 384 still gives 13.0. As 224 is 7 x 32, that band ends on the first
    // cell of a row and not on the last.
    EXPECT_EQ(fuel.afrTarget(0), 14.7f);
    EXPECT_EQ(fuel.afrTarget(224), 14.7f);
    EXPECT_EQ(fuel.afrTarget(225), 13.0f);
    EXPECT_EQ(fuel.afrTarget(384), 13.0f);
    EXPECT_EQ(fuel.afrTarget(385), 11.5f);
    EXPECT_EQ(fuel.afrTarget(1023), 11.5f);
}

TEST_P(OneMapTest, ScreenSizeSetsCellSizeAndFonts) {
    struct Case {
        const char* stored;
        double width, height, cellPoints;
        bool bold;
    };
    // An unknown setting such as "7" falls back to the sizes and font of "1".
    const Case cases[] = {{"0", 440, 160, 6, false},
                          {"1", 645, 285, 7, false},
                          {"2", 645, 315, 8, true},
                          {"7", 645, 285, 7, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Stored before make, so that the new editor lays itself out from it.
        saveRegString(regSettingsKey(), QStringLiteral("ScreenSize"), QString::fromLatin1(c.stored));
        frmBaseMap& e = make("Ignition1 map", 1, 2, 0.1);
        EXPECT_EQ(e.txtFuel->count(), 1024);
        // Cells are spaced 1.1 times their size. Cell 33 is in column 1 and row 1, so at setting
        // "0" it starts at 484, 176.
        EXPECT_EQ(e.txtFuel->cellRect(33), QRectF(1.1 * c.width, 1.1 * c.height, c.width, c.height));
        EXPECT_EQ(e.txtFuel->cellFont().pointSizeF(), c.cellPoints);
        EXPECT_EQ(e.txtFuel->cellFont().bold(), c.bold);
        EXPECT_EQ(e.cellHeight(), c.height);
    }
}

TEST_P(OneMapTest, LoadWritesTheAxesAndScrollingShiftsSheetAndLabels) {
    // The axis arrays are shared by the whole program. Filling them with -1 makes sure the values
    // checked below were written by this editor and not left by an earlier one.
    fuelRpmAxis.fill(-1);
    fuelLoadAxis.fill(-1);
    frmBaseMap& e = make("Fuel1 map");
    for (int i = 0; i < 32; ++i) {
        // The rpm axis runs across here and the load axis down, so the column of a cell gives its
        // rpm; frmBaseMap2 puts the 250 steps on its rows.
        EXPECT_EQ(fuelRpmAxis[size_t(i)], 250 * (i + 1));
        EXPECT_EQ(fuelLoadAxis[size_t(i)], 100 * (i + 1));
        EXPECT_EQ(!e.lblRpmF[size_t(i)]->isHidden(), i < 24) << i;
        EXPECT_EQ(!e.lblMapF[size_t(i)]->isHidden(), i < 26) << i;
    }
    EXPECT_EQ(e.lblRpmF[23]->text(), "6000");
    EXPECT_EQ(e.lblMapF[25]->text(), "2600");
    // The scroll range is what does not fit: 32 - 24 visible columns = 8 and 32 - 26 visible rows
    // = 6.
    EXPECT_EQ(e.HScroll1->maximum(), 8);
    EXPECT_EQ(e.VScroll1->maximum(), 6);

    e.HScroll1->setValue(8);
    // The labels stay in place and change their captions: after 8 columns label 0 shows the ninth
    // step, 9 x 250 = 2250, while the sheet itself moves left by 8 spacings.
    EXPECT_EQ(e.lblRpmF[0]->text(), "2250");
    EXPECT_EQ(e.lblRpmF[23]->text(), "8000");
    EXPECT_NEAR(controls::leftOf(e.FrameFuel2), -8 * 645 * 1.1, 15);
    e.VScroll1->setValue(6);
    EXPECT_EQ(e.lblMapF[0]->text(), "700");
    EXPECT_EQ(e.lblMapF[25]->text(), "3200");
    EXPECT_NEAR(controls::topOf(e.FrameFuel2), -6 * 285 * 1.1, 15);
    EXPECT_EQ(e.lblRpmF[31]->text(), "8000") << "hidden labels keep their load captions";
}

TEST_P(OneMapTest, ShiftClicksMarkARectangleAndShowItInTheCaption) {
    struct Case {
        int first, last;
        int16_t start, end;
        GridRangeRect rect;
        const char* caption;
        std::set<int> green;
    };
    // rangeStart, rangeEnd and the columns count from 1, the rows from 0. Cells 34 and 99 are
    // therefore 35 and 100, columns 3 to 4 and rows 1 to 3. Cells 31 and 95 lie in the last
    // column, which must read 32 and not 0 of the next row. Clicking 40 and then 5 gives the same
    // kind of range, with the ends put in order.
    const Case cases[] = {
        {34, 99, 35, 100, {3, 4, 1, 3}, "X= 3 - 4 Y = 1 - 3 h:285", {34, 35, 66, 67, 98}},
        {31, 95, 32, 96, {32, 32, 0, 2}, "X= 32 - 32 Y = 0 - 2 h:285", {31, 63}},
        {40, 5, 6, 41, {6, 9, 0, 1}, "X= 6 - 9 Y = 0 - 1 h:285", {6, 7, 8, 37, 38, 39, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        frmBaseMap& e = make("xMap0", 0, 1, 1.0);
        markRange(e, c.first, c.last);
        EXPECT_EQ(e.keys().rangeStart, c.start);
        EXPECT_EQ(e.keys().rangeEnd, c.end);
        const GridRangeRect& r = e.keys().rect;
        EXPECT_EQ((std::vector<int>{r.firstCol, r.lastCol, r.firstRow, r.lastRow}),
                  (std::vector<int>{c.rect.firstCol, c.rect.lastCol, c.rect.firstRow, c.rect.lastRow}));
        ASSERT_FALSE(captions.isEmpty());
        EXPECT_EQ(captions.last(), c.caption);
        // The last clicked cell is missing from the green set because it carries the yellow
        // background.
        EXPECT_EQ(cellsWithBack(e, green), c.green);
        EXPECT_EQ(e.txtFuel->backColor(c.last), yellow);
    }
}

TEST_P(OneMapTest, EditingKeysChangeTheMarkedRectangleOrTheCell) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int32_t>> values; // cell, value before
        int first, last;                             // marked range, or -1 for the single cell first
        int key;
        std::vector<std::pair<int, int32_t>> after;
        std::set<int> changed;
    };
    // The keys are 187 for +, 189 for -, 65 for A and 76 for L, with a step of 0.01 / 0.001 = 10.
    // L keeps the corners and interpolates between them: with 0 and 20 above 40 and 80, the sides
    // of the middle row become 20 and 50 and the centre 35. A value below 65000 takes its full
    // step, so 64996 goes to 65006, and only a value already at or above the ceiling is set to
    // 65000.
    const Case cases[] = {
        {"columns 32 / 32", {}, 31, 95, 187, {{31, 110}, {63, 110}, {95, 110}}, {31, 63, 95}},
        {"A copies the top-left cell",
         {{34, 7}},
         34,
         67,
         65,
         {{34, 7}, {35, 7}, {66, 7}, {67, 7}},
         {35, 66, 67}},
        {"L along a row", {{0, 100}, {1, 7}, {2, 9}, {3, 130}}, 0, 3, 76, {{1, 110}, {2, 120}}, {1, 2}},
        {"L down and across",
         {{0, 0}, {2, 20}, {64, 40}, {66, 80}},
         0,
         66,
         76,
         {{1, 10}, {32, 20}, {33, 35}, {34, 50}, {65, 60}},
         {1, 32, 33, 34, 65}},
        {"+ past the ceiling", {{5, 64996}}, 5, -1, 187, {{5, 65006}}, {5}},
        {"+ at or above the ceiling", {{5, 65006}}, 5, -1, 187, {{5, 65000}}, {5}},
        {"- stops at 0", {{5, 5}}, 5, -1, 189, {{5, 0}}, {5}},
        {"- on a rectangle", {{0, 15}, {1, 3}}, 0, 1, 189, {{0, 5}, {1, 0}}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmBaseMap& e = make("Fuel1 map", 0, 2, 0.001);
        e.updateResolution(0.01f);
        // Every cell starts at a received 100, so any cell a key touches by mistake shows up in
        // the changed set.
        for (int i = 0; i < 1024; ++i)
            e.MapItemValue(i, 100);
        for (auto [cell, value] : c.values)
            e.MapItemValue(cell, value);
        e.updateMap();
        std::array<int32_t, 1024> before{};
        for (int i = 0; i < 1024; ++i)
            before[size_t(i)] = e.Data(int16_t(i));
        if (c.last >= 0)
            markRange(e, c.first, c.last);
        else
            emit e.txtFuel->MouseDown(c.first, 1, 0, 0, 0);
        // The index passed is the first clicked cell; with a marked rectangle the key still works
        // on the whole rectangle.
        emit e.txtFuel->KeyDown(c.first, c.key, 0);
        EXPECT_TRUE(e.changed());
        std::set<int> changed;
        for (int i = 0; i < 1024; ++i)
            if (e.Data(int16_t(i)) != before[size_t(i)]) changed.insert(i);
        EXPECT_EQ(changed, c.changed);
        for (auto [cell, value] : c.after) {
            EXPECT_EQ(e.Data(int16_t(cell)), value) << cell;
            // The colour compares with the received value, not with the value before the key, so a
            // cell brought back to what was received would be black again.
            EXPECT_EQ(e.txtFuel->foreColor(cell), e.receivedValue(cell) == value ? black : blue) << cell;
        }
        // Sent last, because the release clears the flag that is checked above.
        emit e.txtFuel->KeyUp(c.first, c.key, 0);
        EXPECT_FALSE(e.changed()) << "every release clears the changed flag";
    }
}

TEST_P(OneMapTest, ArrowsMoveTheFocusAndCtrlArrowsStep) {
    frmBaseMap& e = make("Ignition1 map", 1, 2, 0.1);
    e.MapItemValue(40, 50);
    e.txtFuel->setCellFocus(40);
    // The steps build on each other. From cell 40, up goes to 40 - 32 = 8, and a second up stays
    // there because 8 is in the top row. With shift 2, Ctrl, the focus stays and the value moves
    // by the step of 1.
    const struct {
        int code, shift, focus;
        int32_t value40;
    } steps[] = {{38, 0, 8, 50},  {38, 0, 8, 50},  {40, 0, 40, 50}, {37, 0, 39, 50},
                 {39, 0, 40, 50}, {38, 2, 40, 51}, {40, 2, 40, 50}, {40, 2, 40, 49}};
    for (const auto& s : steps) {
        emit e.txtFuel->KeyDown(e.txtFuel->focusIndex(), s.code, s.shift);
        EXPECT_EQ(e.txtFuel->focusIndex(), s.focus) << s.code << "/" << s.shift;
        EXPECT_EQ(e.Data(40), s.value40) << s.code << "/" << s.shift;
    }
    // A complete selection: an arrow without Shift clears it and does not move the focus.
    markRange(e, 34, 99);
    ASSERT_FALSE(cellsWithBack(e, green).empty());
    const int focus = e.txtFuel->focusIndex();
    emit e.txtFuel->KeyDown(focus, 37, 0);
    EXPECT_TRUE(cellsWithBack(e, green).empty());
    EXPECT_EQ(e.txtFuel->focusIndex(), focus);
    ASSERT_FALSE(captions.empty());
    // Range ends count from 1, so 0 means that nothing is marked.
    EXPECT_EQ(captions.last(), "alku 0 Loppu 0 ");
}

TEST_P(OneMapTest, CellsShowScaledValuesInBlackBlueOrRed) {
    struct Case {
        int cell;
        int32_t received, working;
        const char* text; // "." for the system separator
        QColor colour;
    };
    // Red marks an injection time longer than two revolutions, 120000 / rpm in ms. Column 32 is
    // 8000 rpm, which allows 15 ms: 12 is black, 16 is red even though it equals the received
    // value. Cell 62 is at 7750 rpm, allowing about 15.5 ms, so 15 is only blue. The text stops at
    // the raw ceiling, 65 for 70000, while the value underneath is kept whole.
    const Case cases[] = {
        {0, 12000, 12000, "12", black},  {1, 12000, 12500, "12.5", blue}, {31, 12000, 12000, "12", black},
        {63, 16000, 16000, "16", red},   {62, 16000, 15000, "15", blue},  {95, 70000, 70000, "65", red},
        {96, 40000, 40000, "40", black},
    };
    frmBaseMap& e = make("Ignition1 map", 1, 2, 0.001);
    for (const Case& c : cases) {
        e.MapItemValue(c.cell, c.received);
        // Must follow MapItemValue, which sets the working value together with the received one.
        e.setData(int16_t(c.cell), c.working);
    }
    e.updateMap();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(e.txtFuel->text(c.cell), local(c.text));
        EXPECT_EQ(e.txtFuel->foreColor(c.cell), c.colour);
        EXPECT_TRUE(e.txtFuel->isLocked(c.cell));
        EXPECT_EQ(e.getMapItemValue(c.cell), c.working) << "no 16-bit cut";
    }
    EXPECT_EQ(e.getMapItemValue(1024), 0);
    EXPECT_EQ(e.getMapItemValue(-1), 0);
    EXPECT_EQ(e.Data(2000), 0);
    e.MapItemValue(5000, 1); // no such cell: nothing

    // A received value shows black; a step turns it blue.
    e.MapItemValue(5, 300);
    e.updateMap();
    EXPECT_EQ(e.txtFuel->foreColor(5), black);
    emit e.txtFuel->MouseDown(5, 1, 0, 0, 0);
    emit e.txtFuel->KeyDown(5, 187, 0);
    EXPECT_EQ(e.Data(5), 301);
    EXPECT_EQ(e.receivedValue(5), 300);
    EXPECT_EQ(e.txtFuel->foreColor(5), blue);
}

TEST_P(OneMapTest, TheLiveCursorLeavesATrailOnlyWhileTraced) {
    frmBaseMap& e = make("Ignition1 map", 1, 2, 0.1);
    for (int cell : {10, 11, 12})
        e.updateMapPlace(cell);
    // Without the trace, each move takes the red off the cell before.
    EXPECT_EQ(cellsWithBack(e, red), (std::set<int>{12}));
    e.chkTrace->setChecked(true);
    for (int cell : {13, 14, 14})
        e.updateMapPlace(cell);
    // Cell 12 was the live cell when tracing began, so it stays as the start of the trail.
    EXPECT_EQ(cellsWithBack(e, red), (std::set<int>{12, 13, 14}));
    e.updateMapPlace(5000); // no such cell: nothing painted
    // click() also emits clicked, as a user's click does; setChecked changes the state without
    // that signal.
    e.chkTrace->click();
    EXPECT_TRUE(cellsWithBack(e, red).empty());
}

TEST_P(OneMapTest, CopyFromTakesAnotherEditorsWorkingValues) {
    frmBaseMap2& source = *fMaps->fInjMap;
    // Cell i holds 1000 + i, so a copy shifted by one cell would show. Cell 31 holds 40000 to
    // prove that values above 32767 survive the copy.
    for (int i = 0; i < 1024; ++i)
        source.setData(int16_t(i), i == 31 ? 40000 : 1000 + i);
    frmBaseMap& e = make("Copy map", 9, 2, 0.001, true);
    // The same value the source holds in cell 8. The copy changes working values only, so cell 8
    // ends black, while cell 9, with nothing received, ends blue.
    e.MapItemValue(8, 1008);
    // maps/frmBaseMap2 editors are offered by name, so the list has to be filled before a source
    // can be picked.
    e.initCopyFrom();
    ASSERT_EQ(e.ComboCopyFrom->count(), 9);
    EXPECT_EQ(e.ComboCopyFrom->currentText(), "Fuel1 map");
    e.btnCopyFrom->click();
    EXPECT_EQ(e.Data(31), 40000);
    EXPECT_EQ(e.Data(1023), 2023);
    EXPECT_EQ(e.receivedValue(31), 0);
    EXPECT_EQ(e.txtFuel->foreColor(31), red) << "40 ms is over two revolutions' time at 8000 rpm";
    EXPECT_EQ(e.txtFuel->foreColor(9), blue);
    EXPECT_EQ(e.txtFuel->foreColor(8), black);
    // The other editors reach this one through mapColl too.
    EXPECT_EQ(mapColl.Item(QStringLiteral("copy map"))->getMapItemValue(31), 40000);

    // Made editable so that a name outside the list can be entered.
    e.ComboCopyFrom->setEditable(true);
    e.ComboCopyFrom->setEditText(QStringLiteral("no such map"));
    e.setData(7, 1);
    e.btnCopyFrom->click();
    EXPECT_EQ(e.Data(7), 1) << "a name mapColl does not hold copies nothing";
}

TEST_P(OneMapTest, InjectorRescalingWorksOnTheAttachedEditor) {
    frmBaseMap& e = make("Fuel1 map", 0, 2, 0.001);
    for (int i = 0; i < 1024; ++i)
        e.setData(int16_t(i), i == 3 ? 20000 : 1000);
    e.btnInjScale->click();
    frmInjScale& dialog = injScaleDialog();
    EXPECT_EQ(dialog.map(), static_cast<MapEditor*>(&e));
    // Half the injector size needs twice the time: 1000 x 500 / 250 = 2000. Cell 3 would reach
    // 40000 and is held at 35000. The result is written as received too, which is why cell 0 is
    // black.
    dialog.txtInjectorOld->setText(QStringLiteral("500"));
    dialog.txtInjectorNew->setText(QStringLiteral("250"));
    dialog.btnInjectorChange_Click();
    EXPECT_EQ(e.Data(0), 2000);
    EXPECT_EQ(e.Data(3), 35000);
    EXPECT_EQ(e.receivedValue(0), 2000);
    EXPECT_EQ(e.txtFuel->foreColor(0), black);
    // Destroys the editor, so e must not be used from here on. The dialog outlives it and has to
    // drop its pointer; unloading it afterwards keeps it out of later tests.
    editors.clear();
    EXPECT_EQ(dialog.map(), nullptr) << "a destroyed editor is let go";
    unloadInjScale();
}

TEST_P(OneMapTest, VeOfTheFuelMapsFromInjectionTimeSizesAndLoad) {
    eeImage[5052].value = Value(450);
    eeImage[5060].value = Value(2000);
    frmBaseMap& e = make("Fuel1 map", 0, 2, 0.001);
    // A size box reading 0 is filled from eeImage during the calculation, 450 and 2000 here.
    e.txtInjSize->setText(QStringLiteral("0"));
    e.txtEngSize->setText(QStringLiteral("0"));
    e.setData(0, 5000);
    const QString text = e.CalculateVEfromMS(0);
    EXPECT_EQ(e.txtInjSize->text(), "450");
    EXPECT_EQ(e.txtEngSize->text(), "2000");
    // veValue is in tenths of a percent, so 9983 is the 998.3 at the end of the text.
    EXPECT_EQ(e.veValue(0), 9983);
    EXPECT_TRUE(text.startsWith(local("R:250 M:100 afr:14.7 MasF:202.5 airmass:20.28"))) << text;
    EXPECT_TRUE(text.endsWith(local(" VE: 998.3"))) << text;

    e.updateMap();
    EXPECT_EQ(e.txtFuel->toolTip(0), text + " ");
    // The tick changes what the cells show and not the map: the text goes from 5, the 5000 x 0.001
    // of the cell, to the VE and back.
    e.chkVEInfo->click();
    EXPECT_EQ(e.txtFuel->text(0), local("998.3"));
    e.chkVEInfo->click();
    EXPECT_EQ(e.txtFuel->text(0), "5");

    frmBaseMap& other = make("Ignition1 map", 1, 2, 0.1);
    other.updateMap();
    EXPECT_EQ(other.txtFuel->toolTip(0), "") << "tooltips only on the two fuel maps";
}

TEST_P(OneMapTest, AnalyserColoursFollowTheProposal) {
    struct Case {
        float proposal;
        QColor colour;
    };
    // The colour goes from green at 0 through orange to full red at 5. A negative proposal warms
    // too: -2 lies between 0.75 and 5.
    for (const Case& c :
         {Case{0.5f, QColor(148, 255, 0)}, Case{-2, QColor(255, 115, 0)}, Case{5, QColor(255, 0, 0)},
          Case{0, QColor(23, 255, 0)}, Case{0.75f, QColor(255, 202, 0)}})
        EXPECT_EQ(proposalColour(c.proposal), c.colour) << c.proposal;

    frmBaseMap& e = make("Fuel1 map", 0, 2, 0.001);
    e.MapItemValue(3, 4000);
    // Ticked before the samples are added, because with the box off the analyser takes none.
    e.chkInjAnalyzer->click();
    injAnalyser().addValuesNew(15, 3, 1000, 0, 32);
    injAnalyser().addValuesNew(15.5f, 3, 1000, 0, 32);
    // Called directly, so the test need not wait for the interval. The cell shows the mean of its
    // samples, (15 + 15.5) / 2 = 15.25.
    e.Timer1_Timer();
    EXPECT_EQ(e.txtFuel->text(3), numberText(15.25f));
    const float p = injAnalyser().Proposal(3);
    EXPECT_EQ(e.txtFuel->backColor(3), proposalColour(p));
    // The correction is cut to two decimals with floor, so a negative value goes down: -1.234
    // would read -1.24.
    EXPECT_EQ(e.txtFuel->toolTip(3), "target: " + injAnalyser().Setpointget(3).toText() +
                                         "AFR Cor:" + numberText(std::floor(p * 100) / 100));
    EXPECT_EQ(e.txtFuel->text(4), "0");
    EXPECT_EQ(e.txtFuel->backColor(4), white) << "no samples";
    // Unticking stops the sampling and shows the map again.
    e.chkInjAnalyzer->click();
    const float before = injAnalyser().LambdaAvg(3);
    injAnalyser().addValuesNew(20, 3, 1000, 0, 32);
    EXPECT_EQ(injAnalyser().LambdaAvg(3), before);
    EXPECT_EQ(e.txtFuel->text(3), "4");
    EXPECT_EQ(e.txtFuel->backColor(3), white);
    EXPECT_EQ(e.Timer1->interval(), 1000);
}

TEST_P(OneMapTest, WithoutAMapsWindowEverythingStillWorks) {
    // Deleted before the editor is made, so neither its setup nor its later work can lean on the
    // window.
    delete fMaps.data();
    frmBaseMap& e = make("xMap0", 0, 1, 1.0);
    markRange(e, 1, 40);
    emit e.txtFuel->KeyDown(1, 187, 0);
    EXPECT_EQ(e.Data(1), 1);
    // The scrolling and the copy have no expectation of their own; getting past them without the
    // window is the check.
    e.HScroll1->setValue(3);
    e.VScroll1->setValue(2);
    e.btnCopyFrom->click();
    // With the port closed both transfers must report failure by returning false.
    host.port.setPortOpen(false);
    EXPECT_FALSE(e.sendMapToEcu());
    EXPECT_FALSE(e.readMapFromEcu()) << "nothing of the map read";
}

TEST_P(OneMapTest, DesignedControlsAndTimers) {
    frmBaseMap& e = make("Fuel1 map");
    EXPECT_EQ(e.chkOnlineChanges->text(), "Realtime changes");
    EXPECT_EQ(e.chkTrace->text(), "Trace map");
    EXPECT_EQ(e.btnCopyFrom->text(), "copy from");
    EXPECT_EQ(e.btnYItemSave->text(), "Change");
    // The Finnish tooltips are compared letter by letter, since they are texts the user sees.
    EXPECT_EQ(e.btnInjScale->toolTip(), "Skaalaa bensakartta uudelleen eri suuttimille, paineelle...");
    EXPECT_EQ(e.imgLoad->toolTip(), "Hae arvot tiedostosta");
    EXPECT_EQ(e.imgSave->toolTip(), "Tallenna arvot tiedostoon");
    QComboBox* source = e.ComboYSourceItem[0];
    ASSERT_EQ(source->count(), 29);
    EXPECT_EQ(source->itemText(17), " input 1");
    EXPECT_EQ(source->currentIndex(), -1);
    EXPECT_EQ(source->currentText(), "not read");
    // The timers start in different states: TimerHae and Timer1 run from the beginning, while
    // TimerVie waits.
    EXPECT_TRUE(e.TimerHae->isActive());
    EXPECT_FALSE(e.TimerVie->isActive());
    EXPECT_TRUE(e.Timer1->isActive());
}
