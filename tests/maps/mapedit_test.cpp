// Editing a map in its editor: the step, copy and interpolation keys on the selection, the
// realtime cell writes on key release with their exact frames and pauses, "copy from", the load
// source write, the picture buttons and the map file pictures.
#include "data/globals.h"
#include "link/binding.h"
#include "link/host.h"
#include "link/protocol.h"
#include "maps/frmBaseMap2.h"
#include "maps/frmMaps_V4.h"
#include "maps/mapcoll.h"
#include "partial_reads.h"
#include "platform/flexgrid.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "support/events.h"
#include "support/fake_host.h"
#include "support/files.h"
#include "support/memory_line.h"
#include "support/program_state.h"
#include "support/separators.h"
#include "support/user_input.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Rows = std::vector<std::string>;
const QColor blue(0, 0, 255);
const QColor black(0, 0, 0);

void press(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(w, &e);
}
void release(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false) {
    QKeyEvent e(QEvent::KeyRelease, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(w, &e);
}

// Grid cell (row, col) of map cell (row - 1, col - 1).
int cellIndex(int gridRow, int gridCol) {
    return (gridRow - 1) * 32 + gridCol - 1;
}

class MapEditTest : public SeparatorTest {
  protected:
    MapEditTest() {
        host.port.setPortOpen(true);
        fMaps = new frmMaps_V4;
        markMapsLoadedWhole();
        QObject::connect(fMaps, &QWidget::windowTitleChanged,
                         [this](const QString& t) { mapsCaptions << t; });
    }
    ~MapEditTest() override {
        delete fMaps.data();
        mapColl.clear();
    }

    ProgramStateGuard programState;
    FakeHost host;
    ScriptedPrompts prompts;
    QStringList mapsCaptions;
};
INSTANTIATE_FOR_BOTH_SEPARATORS(MapEditTest);

TEST_P(MapEditTest, StepAndCopyKeysSnapToTheStepAndStopAtTheCellsLimits) {
    struct Case {
        QPointer<frmBaseMap2> frmMaps_V4::*editor;
        int32_t raw;
        int key;
        Qt::KeyboardModifiers modifiers;
        int32_t rawAfter;
        const char* shown; // with "." for the decimal separator
        bool edited;
    };
    const auto none = Qt::NoModifier;
    const Case cases[] = {
        {&frmMaps_V4::fInjMap, 5000, Qt::Key_Plus, none, 5010, "5.01", true},
        {&frmMaps_V4::fInjMap, 5000, Qt::Key_Equal, none, 5010, "5.01", true},
        {&frmMaps_V4::fInjMap, 5000, Qt::Key_Plus, Qt::ShiftModifier, 5010, "5.01", true},
        {&frmMaps_V4::fInjMap, 5000, Qt::Key_Minus, none, 4990, "4.99", true},
        {&frmMaps_V4::fInjMap, 65000, Qt::Key_Plus, none, 65000, "65", true},
        {&frmMaps_V4::fInjMap, 64995, Qt::Key_Plus, none, 65000, "65", true},
        {&frmMaps_V4::fInjMap, 0, Qt::Key_Minus, none, 0, "0", true},
        {&frmMaps_V4::fInjMap, 4, Qt::Key_Minus, none, 0, "0", true},
        {&frmMaps_V4::fInjMap, 5004, Qt::Key_Plus, none, 5010, "5.01", true},
        {&frmMaps_V4::f8bitMap1, 255, Qt::Key_Plus, none, 255, "255", true},
        {&frmMaps_V4::f8bitMap1, 7, Qt::Key_Minus, none, 6, "6", true},
        {&frmMaps_V4::fIgnMap, 32767, Qt::Key_Plus, none, 32768, "3276.8", true},
        {&frmMaps_V4::fIgnMap, 65000, Qt::Key_Plus, none, 65000, "6500", true},
        {&frmMaps_V4::fIgnMap, 40000, Qt::Key_Minus, none, 39999, "3999.9", true},
        // The keypad's plus and minus and other keys are not editing keys.
        {&frmMaps_V4::fInjMap, 5000, Qt::Key_Plus, Qt::KeypadModifier, 5000, "5", false},
        {&frmMaps_V4::fInjMap, 5000, Qt::Key_Minus, Qt::KeypadModifier, 5000, "5", false},
        {&frmMaps_V4::fInjMap, 5000, Qt::Key_B, none, 5000, "5", false},
    };
    for (const Case& c : cases) {
        frmBaseMap2& editor = *(fMaps->*c.editor);
        SCOPED_TRACE(editor.MapName().toStdString() + " " + std::to_string(c.raw) + " key " +
                     std::to_string(c.key));
        editor.setData(int16_t(cellIndex(3, 4)), c.raw);
        editor.fg->setCellForeColor(3, 4, black);
        editor.fg->setCurrentCell(3, 4);
        EXPECT_EQ(editor.fg_KeyDown(c.key, c.modifiers), c.edited);
        EXPECT_EQ(editor.Data(int16_t(cellIndex(3, 4))), c.rawAfter);
        EXPECT_EQ(editor.fg->TextMatrix(3, 4), local(c.shown));
        EXPECT_EQ(editor.fg->cellForeColor(3, 4), c.edited ? blue : black);
    }
}

// A text typed that is no number leaves its cell a number, which the keys then step.
TEST_P(MapEditTest, KeysReachTheGridThroughItsKeyboardAndStepACellTypedWithNoNumber) {
    frmBaseMap2& fuel = *fMaps->fInjMap;
    fuel.setData(int16_t(cellIndex(2, 2)), 5000);
    fuel.setData(int16_t(cellIndex(2, 3)), 7000);
    fuel.fg->setCurrentCell(2, 2);
    fuel.fg->setSelectionEnd(2, 3);
    QAbstractItemModel* model = fuel.fg->model();
    model->setData(model->index(1, 2), "abc", Qt::EditRole);
    EXPECT_EQ(fuel.fg->TextMatrix(2, 3), "7");
    press(fuel.fg, Qt::Key_Plus);
    EXPECT_EQ(fuel.Data(int16_t(cellIndex(2, 2))), 5010);
    EXPECT_EQ(fuel.Data(int16_t(cellIndex(2, 3))), 7010);
    EXPECT_EQ(fuel.fg->TextMatrix(2, 3), local("7.01"));
    EXPECT_EQ(fuel.fg->cellForeColor(2, 3), blue);
    EXPECT_FALSE(fuel.fg->isEditing()) << "an editing key opens no cell editor";
    QCoreApplication::processEvents();
    EXPECT_TRUE(mapsCaptions.contains("Fuel1 map not changed at load 500, 300 rpm: \"abc\" is not a number"))
        << mapsCaptions.join(" | ").toStdString();
    EXPECT_TRUE(prompts.takeMessages().isEmpty());
}

TEST_P(MapEditTest, ShiftedPlusAndMinusKeysStepAsWithoutShift) {
    frmBaseMap2& fuel = *fMaps->fInjMap;
    for (const X11Key& k : shiftedPlusMinusKeys) {
        SCOPED_TRACE(k.name);
        fuel.setData(int16_t(cellIndex(2, 2)), 5000);
        fuel.fg->setCurrentCell(2, 2);
        sendShiftedX11Key(fuel.fg, k);
        EXPECT_EQ(fuel.Data(int16_t(cellIndex(2, 2))), k.plusMinus == 187   ? 5010
                                                       : k.plusMinus == 189 ? 4990
                                                                            : 5000);
    }
}

TEST_P(MapEditTest, KeyACopiesTheCurrentCellOverTheSelection) {
    frmBaseMap2& fuel = *fMaps->fInjMap;
    fuel.setData(int16_t(cellIndex(4, 2)), 7500);
    fuel.fg->setCurrentCell(4, 2);
    fuel.fg->setSelectionEnd(4, 5);
    EXPECT_TRUE(fuel.fg_KeyDown(Qt::Key_A, Qt::NoModifier));
    for (int col = 2; col <= 5; ++col) {
        EXPECT_EQ(fuel.Data(int16_t(cellIndex(4, col))), 7500) << col;
        EXPECT_EQ(fuel.fg->TextMatrix(4, col), local("7.5"));
        EXPECT_EQ(fuel.fg->cellForeColor(4, col), blue);
    }
    EXPECT_EQ(fuel.Data(int16_t(cellIndex(4, 6))), 0);
}

TEST_P(MapEditTest, KeyLInterpolatesDownTheColumnsThenAlongTheRows) {
    struct Corner {
        int row, col;
        int32_t raw;
    };
    struct Expect {
        int row, col;
        int32_t raw;
    };
    struct Case {
        const char* name;
        int row1, col1, row2, col2;
        std::vector<Corner> set;
        std::vector<Expect> expected;
    };
    const Case cases[] = {
        {"one row",
         2,
         3,
         2,
         7,
         {{2, 3, 1000}, {2, 7, 2000}},
         {{2, 3, 1000}, {2, 4, 1250}, {2, 5, 1500}, {2, 6, 1750}, {2, 7, 2000}}},
        {"one column, upwards",
         9,
         1,
         5,
         1,
         {{5, 1, 3000}, {9, 1, 1000}},
         {{6, 1, 2500}, {7, 1, 2000}, {8, 1, 1500}}},
        {"a rectangle blends its corners",
         1,
         1,
         3,
         3,
         {{1, 1, 1000}, {1, 3, 2000}, {3, 1, 3000}, {3, 3, 4000}},
         {{1, 2, 1500}, {2, 1, 2000}, {2, 2, 2500}, {2, 3, 3000}, {3, 2, 3500}}},
        {"2 x 2 only snaps to the step",
         10,
         10,
         11,
         11,
         {{10, 10, 1004}, {10, 11, 2006}, {11, 10, 3000}, {11, 11, 4000}},
         {{10, 10, 1000}, {10, 11, 2010}, {11, 10, 3000}, {11, 11, 4000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmBaseMap2& fuel = *fMaps->fInjMap;
        for (int i = 0; i < 1024; ++i)
            fuel.setData(int16_t(i), 0);
        for (const Corner& k : c.set)
            fuel.setData(int16_t(cellIndex(k.row, k.col)), k.raw);
        fuel.fg->setCurrentCell(c.row1, c.col1);
        fuel.fg->setSelectionEnd(c.row2, c.col2);
        EXPECT_TRUE(fuel.fg_KeyDown(Qt::Key_L, Qt::NoModifier));
        for (const Expect& e : c.expected) {
            EXPECT_EQ(fuel.Data(int16_t(cellIndex(e.row, e.col))), e.raw) << e.row << "," << e.col;
            EXPECT_EQ(fuel.fg->cellForeColor(e.row, e.col), black) << "L leaves the colours";
        }
    }
}

TEST_P(MapEditTest, ReleasingAKeySendsTheSelectedCellsRowByRow) {
    frmBaseMap2& fuel = *fMaps->fInjMap;
    fuel.chkOnlineChanges->setChecked(true);
    fuel.setData(int16_t(cellIndex(3, 4)), 5000);

    RecordingPacer pacer(&host.port);
    fuel.fg->setCurrentCell(3, 4);
    press(fuel.fg, Qt::Key_Plus);
    release(fuel.fg, Qt::Key_Plus);
    EXPECT_EQ(pacer.table(), (Rows{frameRow(reqMapCellWrite, {0, 2, 2, 3, 19, 146})}))
        << "one cell goes at once";
    // The cell holds what the ECU now holds, not the single-precision step's residue.
    EXPECT_EQ(fuel.mapData().rawValues.at(3, 2), Value(int32_t(5010)));
    EXPECT_EQ(fuel.mapData().mapValues.at(3, 2).toDouble(), 5010 * 0.001);
    EXPECT_EQ(fuel.fg->TextMatrix(3, 4), local("5.01"));
    EXPECT_EQ(fuel.fg->cellForeColor(3, 4), blue) << "sending keeps the cell marked";

    // A selection dragged upwards and to the left from grid (5, 5) to (3, 3).
    pacer.clear();
    for (int r = 3; r <= 5; ++r)
        for (int col = 3; col <= 5; ++col)
            fuel.setData(int16_t(cellIndex(r, col)), 1000 * r + col);
    fuel.fg->setCurrentCell(5, 5);
    fuel.fg->setSelectionEnd(3, 3);
    release(fuel.fg, Qt::Key_Plus);
    Rows expected;
    for (uint8_t row = 2; row <= 4; ++row)
        for (uint8_t col = 2; col <= 4; ++col) {
            const int raw = 1000 * (row + 1) + col + 1;
            expected.insert(expected.end(),
                            {frameRow(reqMapCellWrite, {0, 2, row, col, uint8_t(raw >> 8), uint8_t(raw)}),
                             "sleep 15", "pump"});
        }
    EXPECT_EQ(pacer.table(), expected);

    // An 8-bit map sends one value byte; an arrow key sends the cell that is current afterwards.
    frmBaseMap2& xMap0 = *fMaps->f8bitMap1;
    xMap0.chkOnlineChanges->setChecked(true);
    xMap0.setData(int16_t(cellIndex(7, 8)), 255);
    xMap0.setData(int16_t(cellIndex(7, 9)), 17);
    pacer.clear();
    xMap0.fg->setCurrentCell(7, 8);
    press(xMap0.fg, Qt::Key_Plus);
    release(xMap0.fg, Qt::Key_Plus);
    press(xMap0.fg, Qt::Key_Right);
    release(xMap0.fg, Qt::Key_Right);
    EXPECT_EQ(pacer.table(), (Rows{frameRow(reqMapCellWrite, {0, 1, 6, 7, 255}),
                                   frameRow(reqMapCellWrite, {0, 1, 6, 8, 17})}));
}

TEST_P(MapEditTest, ReleasesThatSendNothing) {
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat, ticked, portOpen;
    };
    const Case cases[] = {
        {"Shift held", Qt::Key_Plus, Qt::ShiftModifier, false, true, true},
        {"Shift itself", Qt::Key_Shift, Qt::NoModifier, false, true, true},
        {"auto-repeat", Qt::Key_Plus, Qt::NoModifier, true, true, true},
        {"box unticked", Qt::Key_Plus, Qt::NoModifier, false, false, true},
        {"port closed", Qt::Key_Plus, Qt::NoModifier, false, true, false},
    };
    frmBaseMap2& fuel = *fMaps->fInjMap;
    fuel.fg->setCurrentCell(2, 2);
    fuel.fg->setSelectionEnd(3, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fuel.chkOnlineChanges->setChecked(c.ticked);
        if (host.port.portOpen() != c.portOpen) host.port.setPortOpen(c.portOpen);
        RecordingPacer pacer(&host.port);
        release(fuel.fg, c.key, c.modifiers, c.autoRepeat);
        EXPECT_TRUE(pacer.table().empty());
        if (!host.port.portOpen()) host.port.setPortOpen(true);
    }
}

TEST_P(MapEditTest, ARealtimeSendSkipsCellsThatDoNotConvert) {
    struct Case {
        const char* typed;
        const char* caption;
    };
    // The numbers said in the cell's own units, as the grid shows them.
    const Case cases[] = {
        {"70",
         "Fuel1 map: the cell at load 500, 200 rpm not sent (70 is above 65.535, the most the cell holds)"},
        {"-1", "Fuel1 map: the cell at load 500, 200 rpm not sent (-1 is below 0, the least the cell holds)"},
        {"65.536", "Fuel1 map: the cell at load 500, 200 rpm not sent (65.536 is above 65.535, the most the "
                   "cell holds)"},
    };
    frmBaseMap2& fuel = *fMaps->fInjMap;
    fuel.chkOnlineChanges->setChecked(true);
    QAbstractItemModel* model = fuel.fg->model();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        fuel.setData(int16_t(cellIndex(2, 3)), 1234);
        ASSERT_TRUE(model->setData(model->index(1, 1), local(c.typed), Qt::EditRole));
        fuel.fg->setCurrentCell(2, 2);
        fuel.fg->setSelectionEnd(2, 3);
        RecordingPacer pacer(&host.port);
        release(fuel.fg, Qt::Key_Return);
        EXPECT_EQ(pacer.table(), (Rows{frameRow(reqMapCellWrite, {0, 2, 1, 2, 4, 210}), "sleep 15", "pump"}));
        EXPECT_TRUE(mapsCaptions.contains(local(c.caption))) << mapsCaptions.join(" | ").toStdString();
        EXPECT_EQ(fMaps->windowTitle(), local(c.caption)) << "a frame of another cell leaves the refusal";
        EXPECT_EQ(fuel.fg->TextMatrix(2, 2), local(c.typed)) << "the skipped cell keeps what was typed";
    }

    // A right value typed in the refused cell goes out: its frame replaces the refusal.
    ASSERT_TRUE(model->setData(model->index(1, 1), local("2.25"), Qt::EditRole));
    fuel.fg->setCurrentCell(2, 2);
    RecordingPacer pacer(&host.port);
    release(fuel.fg, Qt::Key_Return);
    EXPECT_EQ(pacer.table(), (Rows{frameRow(reqMapCellWrite, {0, 2, 1, 1, 8, 202})}));
    EXPECT_EQ(fMaps->windowTitle(), "Fuel1 map: the cell at load 500, 200 rpm sent");
}

// A text that reads as no number, taken from the cell editor, is refused at once: the cell keeps
// and shows the number it holds, the maps window's caption (not a box, which would take the keys
// typed on) says in the user's words what was wrong, and the release of the key that closed the
// editor sends nothing. A number typed is kept as the number
// it reads as, shown as the grid shows numbers.
TEST_P(MapEditTest, ATypedTextThatIsNoNumberIsRefusedAndTheCellKeepsItsNumber) {
    const QString other = QString(otherSeparator());
    struct Case {
        QString typed, problem;
    };
    const Case cases[] = {
        {"+", "\"+\" is not a number"},
        {"-", "\"-\" is not a number"},
        {"abc", "\"abc\" is not a number"},
        {"", "no number was typed"},
        {"1" + other + "5",
         "\"1" + other + "5\" is not a number: write its decimal point as \"" + systemDecimalPoint() + "\""},
        {"1e999", "\"1e999\" is too large a number"},
    };
    frmBaseMap2& fuel = *fMaps->fInjMap;
    fuel.chkOnlineChanges->setChecked(true);
    QAbstractItemModel* model = fuel.fg->model();
    fuel.setData(int16_t(cellIndex(2, 3)), 1170);
    fuel.setData(int16_t(cellIndex(2, 4)), 1000);
    fuel.fg->setCurrentCell(2, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        mapsCaptions.clear();
        RecordingPacer pacer(&host.port);
        model->setData(model->index(1, 2), c.typed, Qt::EditRole);
        release(fuel.fg, Qt::Key_Return);
        EXPECT_TRUE(pacer.table().empty()) << "nothing goes to the ECU";
        EXPECT_EQ(fuel.fg->TextMatrix(2, 3), local("1.17"));
        EXPECT_EQ(fuel.Data(int16_t(cellIndex(2, 3))), 1170);
        QCoreApplication::processEvents();
        EXPECT_EQ(mapsCaptions, QStringList{"Fuel1 map not changed at load 500, 300 rpm: " + c.problem})
            << mapsCaptions.join(" | ").toStdString();
        EXPECT_TRUE(prompts.takeMessages().isEmpty()) << "a box said the refusal";
    }
    // The next key released on the grid is the user's again: it sends the cell as it stands.
    {
        RecordingPacer pacer(&host.port);
        press(fuel.fg, Qt::Key_Right);
        release(fuel.fg, Qt::Key_Right);
        EXPECT_EQ(pacer.table(), (Rows{frameRow(reqMapCellWrite, {0, 2, 1, 3, 3, 232})}));
    }

    // Numbers typed: kept as the numbers they read as, sent as they are taken.
    const std::pair<QString, QString> numbers[] = {
        {local("1.170"), local("1.17")}, {" 2 ", "2"}, {"+3", "3"}, {local("2.5E-1"), local("0.25")}};
    for (const auto& [typed, shown] : numbers) {
        SCOPED_TRACE(typed.toStdString());
        RecordingPacer pacer(&host.port);
        model->setData(model->index(1, 2), typed, Qt::EditRole);
        EXPECT_EQ(fuel.fg->TextMatrix(2, 3), shown);
        EXPECT_EQ(pacer.table().size(), 1u) << "the typed number goes out";
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompts.takeMessages().isEmpty());
}

TEST_P(MapEditTest, CopyFromTakesTheOtherEditorsRawValuesAndKeepsTheColours) {
    frmBaseMap2& fuel = *fMaps->fInjMap;
    frmBaseMap2& ignition = *fMaps->fIgnMap;
    for (int i = 0; i < 1024; ++i)
        fuel.setData(int16_t(i), i == 37 ? 5000 : i);
    ignition.fg->setCellForeColor(2, 6, blue);
    ignition.ComboCopyFrom->setCurrentText("Fuel1 map");
    RecordingPacer pacer(&host.port);
    ignition.btnCopyFrom->click();
    EXPECT_EQ(ignition.fg->TextMatrix(2, 6), "500");
    EXPECT_EQ(ignition.mapData().rawValues.at(5, 1), Value(5000.0f));
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(ignition.Data(int16_t(i)), i == 37 ? 5000 : i) << i;
    EXPECT_EQ(ignition.fg->cellForeColor(2, 6), blue);
    EXPECT_EQ(ignition.fg->cellForeColor(2, 7), black);
    EXPECT_TRUE(pacer.table().empty()) << "copying sends nothing";

    // A name typed over the list that names no editor copies nothing, and the caption says so.
    frmBaseMap2& fuel2 = *fMaps->fInjMap2;
    fuel2.setData(5, 77);
    fuel2.ComboCopyFrom->setEditText("no such map");
    fuel2.btnCopyFrom->click();
    EXPECT_EQ(fuel2.Data(5), 77);
    EXPECT_EQ(fuel2.Data(37), 0);
    ASSERT_FALSE(mapsCaptions.isEmpty());
    EXPECT_EQ(mapsCaptions.last(), "Nothing copied into Fuel2 map: \"no such map\" is no map's name");
    EXPECT_TRUE(prompts.seen.empty());
}

// "Realtime changes" on a map not read whole: no key release sends, an arrow key's neither; the
// caption says why, never a box (the user types on). A map read whole sends again.
TEST_P(MapEditTest, RealtimeChangesOfAMapNotReadWholeAreNotSentAndSaidInTheCaption) {
    const QString why = "Ignition1 map realtime changes not sent: map not read whole from the ECU; read it "
                        "again (or load it from a map file) first";
    frmBaseMap2& ign = *fMaps->fIgnMap;
    ign.setReadWhole(false);
    ign.chkOnlineChanges->setChecked(true);
    ign.fg->setCurrentCell(26, 3);
    RecordingPacer pacer(&host.port);
    press(ign.fg, Qt::Key_Plus);
    release(ign.fg, Qt::Key_Plus);
    press(ign.fg, Qt::Key_Down);
    release(ign.fg, Qt::Key_Down);
    release(ign.fg, Qt::Key_Return);
    EXPECT_TRUE(pacer.table().empty());
    EXPECT_TRUE(runQueuedPrompts());
    EXPECT_TRUE(prompts.seen.empty()) << "a box said it";
    ASSERT_FALSE(mapsCaptions.empty());
    EXPECT_EQ(mapsCaptions.last(), why);
    EXPECT_EQ(ign.fg->cellForeColor(26, 3), blue) << "the edit stays in the editor";

    ign.setReadWhole(true);
    release(ign.fg, Qt::Key_Return);
    EXPECT_EQ(pacer.table(), (Rows{frameRow(reqMapCellWrite, {1, 2, 26, 2, 0, 0})}));
    EXPECT_TRUE(prompts.seen.empty());
}

// "copy from" takes the source's read mark with its cells: a copy of a half-read map is not
// sent, a copy of a whole one is the user's to send.
// A copy of a map not read whole is refused and changes nothing; a copy of a whole map makes the
// map whole.
TEST_P(MapEditTest, CopyFromRefusesAMapNotReadWholeAndTakesAWholeOnesMark) {
    frmBaseMap2& ign = *fMaps->fIgnMap;
    frmBaseMap2& ign2 = *fMaps->fIgnMap2;
    for (int i = 0; i < 1024; ++i)
        ign.setData(int16_t(i), i + 1);
    ign.setReadWhole(false);
    ign2.setReadWhole(false);
    ign2.ComboCopyFrom->setCurrentText("Ignition1 map");
    ign2.btnCopyFrom->click();
    EXPECT_EQ(ign2.Data(1023), 0) << "nothing copied";
    EXPECT_FALSE(ign2.readWhole());
    ign2.imgVie->click();
    EXPECT_TRUE(host.port.takeWritten().isEmpty());
    EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the send has returned
    ASSERT_EQ(prompts.seen.size(), 2u);
    EXPECT_EQ(
        prompts.seen[0].text,
        "Ignition1 map not copied into Ignition2 map: map not read whole from the ECU; read it again (or "
        "load it from a map file) first");
    EXPECT_EQ(prompts.seen[1].text,
              "Ignition2 map not sent: map not read whole from the ECU; read it again (or "
              "load it from a map file) first");

    ign2.ComboCopyFrom->setCurrentText("Fuel1 map");
    ign2.btnCopyFrom->click();
    EXPECT_TRUE(ign2.readWhole());
    ign.ComboCopyFrom->setCurrentText("Ignition2 map");
    ign.btnCopyFrom->click();
    EXPECT_TRUE(ign.readWhole());
}

TEST_P(MapEditTest, ChangeWritesTheChosenLoadSourceByte) {
    frmBaseMap2& pwm3 = *fMaps->f8bitMap3;
    pwm3.btnYItemSave->click();
    EXPECT_TRUE(takeSentFrameTexts(host.port).empty()) << "nothing while the list reads \"not read\"";
    pwm3.ComboYSourceItem[0]->setCurrentIndex(3);
    ASSERT_EQ(pwm3.ComboYSourceItem[0]->currentText(), "KNOCK1");
    pwm3.btnYItemSave->click();
    EXPECT_EQ(takeSentFrameTexts(host.port), (Rows{"W 20 70 01 00 03"}));
    EXPECT_TRUE(prompts.seen.empty());
}

// Text typed over the load-source list: "Change" writes the entry it spells exactly, Return
// pressed or not; text that spells none is refused with a message and writes nothing, and the
// list shows again the entry the ECU holds, as last read or written ("not read" without one),
// also when another entry was picked before the text was typed. The live marker keeps to the
// entry the list shows, whatever is typed.
TEST_P(MapEditTest, ChangeTakesTypedTextOnlyWhenItSpellsALoadSource) {
    const int notRead = -1, asLeft = -2;
    struct Case {
        const char* name;
        int read;   // the entry the ECU's answer chose; notRead, or asLeft by the case before
        int picked; // the entry the user then picks in the list, -1 none
        const char* typed;
        Rows frames;
        int after; // the entry chosen afterwards
        bool refused;
    };
    const int throttle = 5, knock1 = 3, map = 10;
    const Case cases[] = {
        {"an entry spelt exactly", throttle, -1, "KNOCK1", {"W 20 70 01 00 03"}, knock1, false},
        {"text that is no entry after a write", asLeft, -1, "garbage", {}, knock1, true},
        {"an entry spelt exactly over \"not read\"", notRead, -1, "MAP", {"W 20 70 01 00 0A"}, map, false},
        {"text that is no entry", throttle, -1, "garbage", {}, throttle, true},
        {"an entry picked, then text that is no entry", throttle, map, "zzz", {}, throttle, true},
        {"an entry picked over \"not read\", then text that is no entry", notRead, map, "zzz", {}, -1, true},
        {"an entry in other letters", map, -1, "throttle", {}, map, true},
        {"an entry without its blanks", map, -1, "RPM", {}, map, true},
        {"the list cleared", throttle, -1, "", {}, throttle, true},
        {"the list cleared after an entry picked", throttle, map, "", {}, throttle, true},
        {"text that is no entry over \"not read\"", notRead, -1, "garbage", {}, -1, true},
    };
    frmBaseMap2& pwm3 = *fMaps->f8bitMap3;
    QComboBox* list = pwm3.ComboYSourceItem[0];
    const int32_t offset = pwm3.loadSourceOffset();
    // The marker lies in the fixed row when the throttle (125) is the load, in grid row 4
    // when the load (1125) is.
    auto markerFollowsThrottle = [&] {
        pwm3.NewMapPoint(420, 1125, 125);
        return pwm3.markerTop() < pwm3.fg->cellTop(1, 0);
    };
    int chosen = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.seen.clear();
        if (c.read == notRead) {
            // As after start-up: nothing read, nothing written.
            eeImage[size_t(offset)] = eeImageEntry();
            list->setCurrentIndex(-1);
            list->setEditText("not read");
        } else if (c.read != asLeft) {
            setControlValue(list, Value(c.read), offset); // as the ECU's answer to a read
        }
        if (c.read != asLeft) chosen = c.read;
        if (c.picked >= 0) {
            // Picked with the keyboard, as the user picks it.
            for (int k = 0; k < 40 && list->currentIndex() != c.picked; ++k)
                pressKey(list, Qt::Key_Down);
            ASSERT_EQ(list->currentIndex(), c.picked);
            chosen = c.picked;
        }
        typeOver(list, c.typed);
        ASSERT_EQ(list->currentText(), c.typed);
        EXPECT_EQ(markerFollowsThrottle(), chosen == throttle) << "typing alone changes no source";
        pwm3.btnYItemSave->click();
        EXPECT_EQ(takeSentFrameTexts(host.port), c.frames);
        EXPECT_EQ(list->currentIndex(), c.after);
        EXPECT_EQ(markerFollowsThrottle(), c.after == throttle);
        if (c.refused) {
            ASSERT_EQ(prompts.seen.size(), 1u);
            EXPECT_EQ(prompts.seen[0].text, QString("Nothing was written. pwm map3: the load source \"") +
                                                c.typed + "\" is none of the sources in its list.");
            EXPECT_EQ(prompts.seen[0].buttons, MsgButtons::OK);
            EXPECT_EQ(list->currentText(), c.after < 0 ? QString("not read") : list->itemText(c.after))
                << "the list shows what the ECU holds";
        } else {
            EXPECT_TRUE(prompts.seen.empty());
        }
        chosen = c.after;
    }
}

TEST_P(MapEditTest, ReadAndSendPicturesShowPressedUntilTheirTimerTicks) {
    struct Case {
        QPushButton* frmBaseMap2::*picture;
        QPushButton* frmBaseMap2::*pressed;
        QTimer* frmBaseMap2::*timer;
        void (frmBaseMap2::*tick)();
        uint8_t firstCommand;
    };
    frmBaseMap2& fuel = *fMaps->fInjMap;
    fuel.setData(0, 1);
    MemoryEcu ecu(host.port); // answers the read whole, so that the map may be sent after it
    const Case cases[] = {
        {&frmBaseMap2::imgHae, &frmBaseMap2::imgHaepressed, &frmBaseMap2::TimerHae,
         &frmBaseMap2::TimerHae_Timer, reqMapRead},
        {&frmBaseMap2::imgVie, &frmBaseMap2::imgViepressed, &frmBaseMap2::TimerVie,
         &frmBaseMap2::TimerVie_Timer, reqMapCellWrite},
    };
    auto onTop = [&](QWidget* w, QWidget* under) {
        const QObjectList& order = fuel.children();
        return order.indexOf(w) > order.indexOf(under);
    };
    for (const Case& c : cases) {
        QPushButton* picture = fuel.*c.picture;
        QPushButton* pressed = fuel.*c.pressed;
        SCOPED_TRACE(picture->objectName().toStdString());
        // The transfer lets events run; a tick meanwhile would put the picture back before the
        // test looks, so it is held off here.
        (fuel.*c.timer)->stop();
        (fuel.*c.timer)->setInterval(3600 * 1000);
        FastPacer pacer;
        picture->click();
        EXPECT_TRUE(onTop(pressed, picture));
        EXPECT_TRUE((fuel.*c.timer)->isActive());
        const std::vector<ecusim::Frame> frames = takeSentFrames(host.port);
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.front().command, c.firstCommand);
        (fuel.*c.tick)();
        EXPECT_TRUE(onTop(picture, pressed));
        EXPECT_FALSE((fuel.*c.timer)->isActive());
    }
}

TEST_P(MapEditTest, LoadAndSavePicturesAskForTheMapFile) {
    QTemporaryDir dir;
    frmBaseMap2& fuel = *fMaps->fInjMap;
    fuel.setData(0, 4321);
    const QString path = dir.filePath("tune.txt");
    prompts.pushText(path);
    fuel.imgSave->click();
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].kind, PromptKind::SaveFile);
    EXPECT_EQ(prompts.seen[0].filter, "TXT Files (*.txt)");
    EXPECT_EQ(saveFileName, path);
    ASSERT_TRUE(QFile::exists(path));

    // Loading it from another editor's picture puts the whole file back.
    fuel.setData(0, 1);
    prompts.pushText(path);
    fMaps->fIgnMap->imgLoad->click();
    ASSERT_EQ(prompts.seen.size(), 2u);
    EXPECT_EQ(prompts.seen[1].kind, PromptKind::OpenFile);
    EXPECT_EQ(prompts.seen[1].filter, "Text Files (*.TXT)");
    EXPECT_EQ(openFileName, path);
    EXPECT_EQ(fuel.Data(0), 4321);

    // Cancelled: the name is emptied and nothing is read or written.
    fuel.setData(0, 1);
    fuel.imgLoad->click();
    EXPECT_EQ(openFileName, "");
    EXPECT_EQ(fuel.Data(0), 1);
    fuel.imgSave->click();
    EXPECT_EQ(saveFileName, "");
}

} // namespace
