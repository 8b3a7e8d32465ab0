// One map editor on its own: its identity and the controls its name shows, the default axes, the
// load-source list, the raw and engineering values through Data, MapItemValue and
// getMapItemValue, the axes through MapXItemValue and MapYItemValue, and its timers.
#include "maps/frmBaseMap2.h"
#include "platform/errors.h"
#include "platform/flexgrid.h"
#include "platform/prompts.h"
#include "support/program_state.h"
#include "support/separators.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Builds one frmBaseMap2 at a time from an Identity and checks what the editor derives from it.
// makeEditor passes the name, number, byte width and scaling to setMapParameters, and the tests
// then write through the raw side (setData, MapItemValue) or through the grid text and read back
// through the other side. A map is 32 x 32, and its grid has one more row and column for the axes,
// so map cell 33 is row 1, column 1 of the values and cell (2, 2) of the grid. The tests that type
// a fraction or compare one go through local(), because each test runs once for each separator.
struct Identity {
    const char* name;
    int16_t number, bytes;
    double scaling;
    float resolution; // 0: keep the step setMapParameters sets
};
const Identity fuel1{"Fuel1 map", 0, 2, 0.001, 0.01f};
const Identity ignition1{"Ignition1 map", 1, 2, 0.1, 0};
const Identity xMap0{"xMap0", 0, 1, 1.0, 0};
const Identity pwmMap3{"pwm map3", 2, 1, 0.1, 0};

// The caller owns the editor. The resolution has to follow setMapParameters, which sets a step of
// its own that would otherwise replace it.
std::unique_ptr<frmBaseMap2> makeEditor(const Identity& id) {
    auto editor = std::make_unique<frmBaseMap2>();
    editor->setMapParameters(QString::fromLatin1(id.name), id.number, id.bytes, 32, 32, id.scaling);
    if (id.resolution != 0) editor->updateResolution(id.resolution);
    editor->setReadWhole(true); // as a whole map file leaves it: only such a map is sent
    return editor;
}

// GoogleTest builds a new fixture object for each test and separator, so the guard held as a
// member spans exactly one test's run.
class MapEditorTest : public SeparatorTest {
  protected:
    ProgramStateGuard programState;
};
INSTANTIATE_FOR_BOTH_SEPARATORS(MapEditorTest);

TEST_P(MapEditorTest, ANewEditorHasTheDefaultAxesAndNoneReceived) {
    const auto editor = makeEditor(fuel1);
    struct Cell {
        int row, col;
        const char* text;
    };
    // Row 0 holds the X axis in steps of 100 and column 0 the Y axis in steps of 250. The corner
    // (0, 0) belongs to neither and stays empty.
    for (const Cell c :
         {Cell{0, 1, "100"}, Cell{0, 32, "3200"}, Cell{1, 0, "250"}, Cell{32, 0, "8000"}, Cell{0, 0, ""}})
        EXPECT_EQ(editor->fg->TextMatrix(c.row, c.col), QString::fromLatin1(c.text)) << c.row << "," << c.col;
    // Axis indexes count from 0 while the grid's start after the header, so X item 31 is the text
    // in column 32.
    EXPECT_EQ(editor->getSectorXItemValue(0), 100);
    EXPECT_EQ(editor->getSectorXItemValue(31), 3200);
    EXPECT_EQ(editor->getSectorYItemValue(31), 8000);
    // The default axes can be read like received ones, but they must not count as received: these
    // flags turn true only through MapXItemValue and MapYItemValue.
    EXPECT_FALSE(editor->SectorXDataRead());
    EXPECT_FALSE(editor->SectorYDataRead());
    EXPECT_EQ(editor->fg->Rows(), 33);
    EXPECT_EQ(editor->fg->Cols(), 33);
    EXPECT_EQ(editor->getMapSize(), 1024);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Fuel1 map"));
    EXPECT_EQ(editor->MapName(), QStringLiteral("Fuel1 map"));
    EXPECT_EQ(editor->FrameFuel->title(), QStringLiteral("Fuel injection MAP"));
}

TEST_P(MapEditorTest, IdentityDecidesRawRangeStepAndTheFuelControls) {
    struct Case {
        Identity id;
        int32_t maxRaw;
        float step;
        bool injScale, veControls;
    };
    // One byte per cell gives a raw ceiling of 255, two bytes 65000 and not 65535. With no
    // resolution given, the step equals the scaling. "my fuel" separates the two name rules: it
    // gets the rescale button, but the VE controls stay hidden, as they belong to Fuel1 map and
    // Fuel2 map.
    const Case cases[] = {
        {fuel1, 65000, 0.01f, true, true},
        {ignition1, 65000, 0.1f, false, false},
        {xMap0, 255, 1.0f, false, false},
        {{"Fuel2 map", 4, 2, 0.001, 0.01f}, 65000, 0.01f, true, true},
        {{"my fuel", 3, 1, 0.1, 0}, 255, 0.1f, true, false},
    };
    for (const Case& c : cases) {
        const auto editor = makeEditor(c.id);
        SCOPED_TRACE(c.id.name);
        EXPECT_EQ(editor->mapData().maxRawValue, c.maxRaw);
        EXPECT_EQ(editor->mapData().editStep, c.step);
        EXPECT_EQ(editor->mapData().mapNumber, c.id.number);
        EXPECT_EQ(editor->mapData().bytesPerCell, c.id.bytes);
        EXPECT_EQ(editor->mapData().scaling, c.id.scaling);
        // isHidden tells whether the control itself was hidden. isVisible would also be false for
        // a control whose window has not been shown.
        EXPECT_EQ(!editor->btnInjScale->isHidden(), c.injScale);
        EXPECT_EQ(!editor->chkVEInfo->isHidden(), c.veControls);
        EXPECT_EQ(!editor->txtInjSize->isHidden(), c.veControls);
        EXPECT_EQ(!editor->txtEngSize->isHidden(), c.veControls);
    }
}

TEST_P(MapEditorTest, TheLoadSourceListReadsNotReadUntilAnswered) {
    const auto editor = makeEditor(ignition1);
    ASSERT_EQ(editor->ComboYSourceItem.size(), 1u);
    QComboBox* source = editor->ComboYSourceItem[0];
    EXPECT_EQ(source->property("index").toInt(), 0);
    ASSERT_EQ(source->count(), 29);
    // No row is selected, so "not read" can only come from the edit line of the box; it is not one
    // of the 29 entries.
    EXPECT_EQ(source->currentText(), QStringLiteral("not read"));
    EXPECT_EQ(source->currentIndex(), -1);
    struct Entry {
        int position;
        const char* text;
    };
    // The spaces around the entries are part of the text, and " - " stands at both 16 and 22, so
    // an entry is identified by its position and not by its text.
    for (const Entry e : {Entry{0, "KTYPE1"}, Entry{10, "MAP"}, Entry{16, " - "}, Entry{20, " input 4"},
                          Entry{21, "RPM "}, Entry{22, " - "}, Entry{25, " PID1 "}, Entry{28, " PID4 "}})
        EXPECT_EQ(source->itemText(e.position), QString::fromLatin1(e.text)) << e.position;
}

TEST_P(MapEditorTest, ControlsTimersAndLayout) {
    const auto editor = makeEditor(fuel1);
    EXPECT_EQ(editor->chkOnlineChanges->text(), QStringLiteral("Realtime changes"));
    EXPECT_EQ(editor->chkInjAnalyzer->text(), QStringLiteral("Inj Analyzer"));
    EXPECT_EQ(editor->btnInjScale->toolTip(),
              QStringLiteral("Skaalaa bensakartta uudelleen eri suuttimille, paineelle..."));
    EXPECT_EQ(editor->imgLoad->toolTip(), QStringLiteral("Hae arvot tiedostosta"));
    EXPECT_EQ(editor->btnYItemSave->text(), QStringLiteral("Change"));
    struct Timer {
        QTimer* timer;
        int interval;
        bool running;
    };
    for (const Timer t : {Timer{editor->Timer1, 200, true}, Timer{editor->TimerHae, 300, true},
                          Timer{editor->TimerVie, 300, false}}) {
        EXPECT_EQ(t.timer->interval(), t.interval) << t.timer->objectName().toStdString();
        EXPECT_EQ(t.timer->isActive(), t.running) << t.timer->objectName().toStdString();
    }
    // Below the frame, each control placed from its neighbour.
    const int frameBottom = editor->FrameFuel->height();
    EXPECT_EQ(editor->chkOnlineChanges->y(), frameBottom + 20);
    // QRect::right() is x + width - 1, so the 1 gives the true edge and the 13 is the gap.
    EXPECT_EQ(editor->btnInjScale->x(), editor->chkOnlineChanges->geometry().right() + 1 + 13);
    EXPECT_EQ(editor->ComboYSourceItem[0]->x(), editor->ComboCopyFrom->x());
    EXPECT_EQ(editor->imgVie->x(), editor->imgHae->x() + 133);
    EXPECT_EQ(editor->imgVie->pos(), editor->imgViepressed->pos());

    editor->resize(900, editor->height());
    // Called directly because Qt holds back the resize event of a hidden widget until it is shown.
    editor->Form_Resize();
    EXPECT_EQ(editor->FrameFuel->width(), 900);
    EXPECT_EQ(editor->fg->width(), 900);
}

TEST_P(MapEditorTest, DataWritesRawAndEngineeringValuesWithoutTouchingColours) {
    const auto editor = makeEditor(fuel1);
    editor->fg->setCellForeColor(2, 2, QColor(0, 0, 255));
    // 1500 x 0.001 = 1.5: one write fills the raw array, the engineering array and the grid text.
    // The blue set beforehand must survive, which is how setData differs from MapItemValue.
    editor->setData(33, 1500);
    EXPECT_EQ(editor->mapData().mapValues.at(1, 1).toDouble(), 1.5);
    EXPECT_EQ(editor->mapData().rawValues.at(1, 1), Value(1500));
    EXPECT_EQ(editor->fg->TextMatrix(2, 2), local("1.5"));
    EXPECT_EQ(editor->Data(33), 1500);
    EXPECT_EQ(editor->fg->cellForeColor(2, 2), QColor(0, 0, 255));
    // A bad index writes nothing and reads 0.
    editor->setData(-1, 7);
    editor->setData(1024, 7);
    EXPECT_EQ(editor->Data(1024), 0);
    EXPECT_EQ(editor->Data(-1), 0);
}

TEST_P(MapEditorTest, GetMapItemValueGivesTheRoundedRawValue) {
    struct Case {
        Identity id;
        const char* typed; // into cell 33
        double index;
        int32_t raw;
    };
    // The raw value is the engineering value divided by the scaling, rounded with halves to even:
    // 40.0 / 0.001 = 40000, while with scaling 1 both 2.5 and 3.5 go to the even neighbour, 2 and
    // 4. Index 32.5 becomes 32 and 33.5 becomes 34, neighbours of the typed cell that still hold
    // 0.
    const Case cases[] =
        {
            {fuel1, "40.0", 33, 40000}, {fuel1, "65", 33, 65000},   {xMap0, "2.5", 33, 2},
            {xMap0, "3.5", 33, 4},      {pwmMap3, "25.5", 33, 255}, {fuel1, "40", 1024, 0},
            {fuel1, "40", -1, 0},       {fuel1, "abc", 33, 0},      {fuel1, "", 33, 0},
            {fuel1, "40", 33.4, 40000}, // the index rounds to the nearest cell, halves to even
            {fuel1, "40", 32.5, 0},     {fuel1, "40", 33.5, 0},
        };
    ScriptedPrompts prompts;
    for (const Case& c : cases) {
        // A new editor for each case, so a refused text finds the cell at 0 and not at the value
        // of the case before.
        const auto editor = makeEditor(c.id);
        // A text that is no number is refused: the cell keeps the 0 it held.
        skipOnError([&] { editor->fg->setTextMatrix(2, 2, local(c.typed)); });
        EXPECT_EQ(editor->getMapItemValue(c.index), c.raw) << c.id.name << " " << c.typed << " @" << c.index;
    }
}

TEST_P(MapEditorTest, ReceivedCellsAndAxesTurnBlack) {
    const auto editor = makeEditor(fuel1);
    editor->fg->setCellForeColor(2, 2, QColor(0, 0, 255));
    editor->fg->setCellForeColor(0, 32, QColor(0, 0, 255));
    // Unlike setData, a received value also turns its cell black, the colour of a value that
    // agrees with the ECU.
    editor->MapItemValue(33, 1500);
    EXPECT_EQ(editor->mapData().mapValues.at(1, 1).toDouble(), 1.5);
    EXPECT_EQ(editor->mapData().rawValues.at(1, 1), Value(1500));
    EXPECT_EQ(editor->fg->cellForeColor(2, 2), QColor(Qt::black));
    editor->MapItemValue(5000, 1); // no such cell: nothing happens

    editor->MapXItemValue(31, 7000);
    // Each axis has its own flag: one received X item sets the X flag and leaves Y unread.
    EXPECT_TRUE(editor->SectorXDataRead());
    EXPECT_FALSE(editor->SectorYDataRead());
    EXPECT_EQ(editor->fg->TextMatrix(0, 32), QStringLiteral("7000"));
    EXPECT_EQ(editor->fg->cellForeColor(0, 32), QColor(Qt::black));
    editor->MapYItemValue(0, 40000);
    EXPECT_TRUE(editor->SectorYDataRead());
    EXPECT_EQ(editor->fg->TextMatrix(1, 0), QStringLiteral("40000"));
    EXPECT_EQ(editor->getSectorXItemValue(31), 7000);
    EXPECT_EQ(editor->getSectorYItemValue(0), 40000) << "the ECU's unsigned word, kept above 32767";
    // The values lie on both sides of the signed 16-bit limit, so an axis item passed through
    // int16_t would come back negative from 32768 up.
    for (int value : {32767, 32768, 65535, 0}) {
        editor->MapXItemValue(5, value);
        EXPECT_EQ(editor->getSectorXItemValue(5), value);
    }
    // Axis items are read back from the grid text: a fraction becomes a whole number, a text that
    // is no number gives 0, and so does an index past the 32 items.
    editor->fg->setTextMatrix(0, 1, local("12.5"));
    EXPECT_EQ(editor->getSectorXItemValue(0), 12);
    editor->fg->setTextMatrix(0, 1, QStringLiteral("rpm"));
    EXPECT_EQ(editor->getSectorXItemValue(0), 0);
    EXPECT_EQ(editor->getSectorXItemValue(40), 0);
}

TEST_P(MapEditorTest, IdentityAgainRemakesEveryArrayButTheMapValues) {
    const auto editor = makeEditor(fuel1);
    editor->setData(33, 1500);
    editor->MapXItemValue(0, 900);
    // Only the scaling changes. Data works from the engineering value kept in mapValues, so the
    // same 1.5 now reads 1.5 / 0.002 = 750 although the raw array was emptied.
    editor->setMapParameters(QStringLiteral("Fuel1 map"), 0, 2, 32, 32, 0.002);
    EXPECT_EQ(editor->mapData().mapValues.at(1, 1).toDouble(), 1.5);
    EXPECT_TRUE(editor->mapData().rawValues.at(1, 1).isEmpty());
    EXPECT_EQ(editor->Data(33), 750);
    // The load handler ran once: the received axis stays.
    EXPECT_EQ(editor->fg->TextMatrix(0, 1), QStringLiteral("900"));
    EXPECT_TRUE(editor->SectorXDataRead());

    // 200 x 200 would be 40000 cells, more than a signed 16-bit count can hold; the size then
    // reads 0.
    editor->setMapParameters(QStringLiteral("big"), 0, 2, 200, 200, 1.0);
    EXPECT_EQ(editor->getMapSize(), 0);
}

} // namespace
