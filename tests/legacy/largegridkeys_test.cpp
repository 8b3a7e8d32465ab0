// Cell editing of both large map windows' fuel and ignition grids: marking a range with Shift,
// the range and single-cell keys, the step limits, interpolation and the realtime sends.
#include "data/globals.h"
#include "legacy/frmMaps_Large.h"
#include "legacy/frmMaps_LargeV4.h"
#include "legacy/largetransfer.h"
#include "legacy/mapmarks.h"
#include "link/compacket.h"
#include "link/protocol.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "platform/textboxgrid.h"
#include "support/fake_host.h"
#include "support/memory_line.h"
#include "support/program_state.h"
#include "support/user_input.h"

#include <QCheckBox>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <vector>

namespace {

const QColor green(0, 255, 0);
const QColor yellow(255, 255, 0);

// The cells whose working-copy value differs from before.
std::set<int> changedCells(const std::array<int32_t, 1024>& before, const std::array<int32_t, 1024>& after) {
    std::set<int> changed;
    for (int i = 0; i < 1024; ++i)
        if (before[size_t(i)] != after[size_t(i)]) changed.insert(i);
    return changed;
}

// Cells are numbered row by row, so a cell is row * columns + column, and both ends of rows and
// columns are included. With 32 columns, rows 0..1 and columns 5..15 give 5..15 and 37..47. A
// first column right of the last one gives an empty set.
std::set<int> rectangleCells(int columns, int firstRow, int lastRow, int firstCol, int lastCol) {
    std::set<int> cells;
    for (int r = firstRow; r <= lastRow; ++r)
        for (int c = firstCol; c <= lastCol; ++c)
            cells.insert(r * columns + c);
    return cells;
}

// Both ends count, so 5..47 is 43 cells, running on across the row ends without regard to columns.
std::set<int> runCells(int first, int last) {
    std::set<int> cells;
    for (int i = first; i <= last; ++i)
        cells.insert(i);
    return cells;
}

// The usual way to mark: click the first cell, press Shift on it, Shift+click the last cell.
void markRange(TextBoxGrid* grid, int first, int last) {
    // The signals are emitted by hand, so neither window has to be shown or focused. The third
    // argument is the modifier mask, 1 for Shift, and key code 16 is the Shift key itself.
    emit grid->MouseDown(first, 1, 0, 0, 0);
    emit grid->KeyDown(first, 16, 1);
    emit grid->MouseDown(last, 1, 1, 0, 0);
}

// Holds at most one window of each kind over the shared working copies and marks. The windows are
// declared last and also reset by hand in the destructor, so they are gone before the marks are
// reset and before the host, pacer, prompts and state guard below them are destroyed.
class LargeGridKeysTest : public ::testing::Test {
  protected:
    LargeGridKeysTest() {
        // The marks live outside the windows, so they are reset on the way in and on the way out.
        // Filling both maps with 100 gives a plain start value: one plus makes 101 in the older
        // window and 110 in the framed fuel grid.
        resetMapMarks();
        fuelMapOut.fill(100);
        ignMapOut.fill(100);
    }
    ~LargeGridKeysTest() override {
        large.reset();
        v4.reset();
        resetMapMarks();
    }
    frmMaps_Large& loadLarge() {
        // The new window is built before the assignment destroys the previous one, so the two
        // overlap for a moment when a test loads in a loop. References and grid pointers from an
        // earlier call are invalid afterwards.
        large = std::make_unique<frmMaps_Large>();
        large->Form_Load(15375);
        // Its first reads, 100 ms after the load, would add frames to a recorded key on a slow
        // machine.
        large->TimerInitialGetData->stop();
        return *large;
    }
    frmMaps_LargeV4& loadV4() {
        v4 = std::make_unique<frmMaps_LargeV4>();
        v4->Form_Load(15375);
        v4->TimerInitialGetData->stop();
        return *v4;
    }
    void openLine(QCheckBox* online) {
        // Call this after loading the window, whose check box it needs. The final takeWritten
        // empties the port's record, so that what a test reads next comes from its own key press.
        if (!host.port.portOpen()) host.port.setPortOpen(true);
        online->setChecked(true);
        host.port.takeWritten();
    }

    ProgramStateGuard programState;
    ScriptedPrompts prompts;
    RecordingPacer pacer;
    FakeHost host;
    std::unique_ptr<frmMaps_Large> large;
    std::unique_ptr<frmMaps_LargeV4> v4;
};

TEST_F(LargeGridKeysTest, PlusStepsTheMarkedRunInTheOlderWindowAndTheRectangleInTheFramedOne) {
    // Cell 47 is row 2, column 7 with the older window's 20 columns but row 1, column 15 with the
    // framed window's 32, so the same two clicks describe different rectangles. The older window
    // steps the run from first to last even where no rectangle exists: 10 is column 10 and 23 is
    // column 3 of the next row, yet all 14 cells change. In the framed window 10..35 has the same
    // shape and changes nothing.
    struct Case {
        bool framed;
        int first, last;
        std::set<int> stepped;
    };
    const std::vector<Case> cases = {
        {false, 5, 47, runCells(5, 47)},
        {true, 5, 47, rectangleCells(32, 0, 1, 5, 15)},
        // The start's column lies right of the end's: nothing is marked.
        {false, 10, 23, runCells(10, 23)},
        {true, 10, 35, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.framed ? "framed " : "older ") << c.first << ".." << c.last);
        // The previous case has stepped cells of this global map, so it is filled again before the
        // next window is loaded.
        fuelMapOut.fill(100);
        TextBoxGrid* grid = c.framed ? loadV4().txtFuel : loadLarge().txtFuel;
        QWidget* window = c.framed ? static_cast<QWidget*>(v4.get()) : large.get();
        markRange(grid, c.first, c.last);
        const auto before = fuelMapOut;
        // The key is reported for cell 0, which lies in none of the ranges. It must stay
        // unchanged, which shows that the marks and not the reporting cell decide what is stepped.
        // Code 187 is plus and 189 is minus.
        emit grid->KeyDown(0, 187, 0);
        // The caption counts cells from 1, so a range 5..47 reads 6 and 48.
        EXPECT_EQ(window->windowTitle(),
                  QStringLiteral("alku %1 Loppu %2 ").arg(c.first + 1).arg(c.last + 1));
        EXPECT_EQ(changedCells(before, fuelMapOut), c.stepped);
        for (int i : c.stepped)
            EXPECT_EQ(fuelMapOut[size_t(i)], c.framed ? 110 : 101) << i;
    }
}

TEST_F(LargeGridKeysTest, TheOlderWindowMarksTheRectangleGreenButStepsTheWholeRun) {
    // With 20 columns, 5 is row 0, column 5 and 47 is row 2, column 7. That makes nine marked
    // cells, although a plus would step all 43 from 5 to 47.
    frmMaps_Large& w = loadLarge();
    markRange(w.txtFuel, 5, 47);
    // Colour and tool tip are checked on every cell of the grid. The tool tip holds the mark as
    // "1" or "0", which is why cell 47 still counts as marked although it is yellow.
    for (int i = 0; i < largeMapCells; ++i) {
        const bool marked = rectangleCells(20, 0, 2, 5, 7).count(i) != 0;
        // The Shift+click paints its own cell yellow after the marks.
        const QColor expected = i == 47 ? yellow : marked ? green : QColor(255, 255, 255);
        EXPECT_EQ(w.txtFuel->backColor(i), expected) << i;
        EXPECT_EQ(w.txtFuel->toolTip(i), marked ? "1" : "0") << i;
    }
    // An arrow without Ctrl clears the marks and does not move; the next one moves.
    w.txtFuel->setCellFocus(47);
    emit w.txtFuel->KeyDown(47, 39, 0);
    // Range ends are stored counted from 1, which leaves 0 free to mean that there is no range.
    EXPECT_EQ(w.fuelEditor().rangeStart, 0);
    EXPECT_EQ(w.txtFuel->backColor(5), QColor(255, 255, 255));
    EXPECT_EQ(w.windowTitle(), "alku 0 Loppu 0 ");
    EXPECT_EQ(w.txtFuel->focusIndex(), 47);
    emit w.txtFuel->KeyDown(47, 39, 0);
    EXPECT_EQ(w.txtFuel->focusIndex(), 48);
    EXPECT_EQ(w.txtFuel->backColor(48), yellow);
    EXPECT_EQ(w.txtFuel->backColor(47), QColor(255, 255, 255));
}

TEST_F(LargeGridKeysTest, AFramedGridStepsOnlyItsOwnRectangle) {
    // Both ranges exist at the same time. Cells 200 and 300 are row 6, column 8 and row 9, column
    // 12, so the ignition rectangle is 4 rows by 5 columns. The plus is reported for cell 3,
    // outside both rectangles.
    frmMaps_LargeV4& w = loadV4();
    markRange(w.txtFuel, 5, 47);
    markRange(w.txtIgn, 200, 300);
    const auto fuelBefore = fuelMapOut;
    const auto ignBefore = ignMapOut;
    emit w.txtFuel->KeyDown(3, 187, 0);
    EXPECT_EQ(changedCells(fuelBefore, fuelMapOut), rectangleCells(32, 0, 1, 5, 15));
    EXPECT_EQ(changedCells(ignBefore, ignMapOut), std::set<int>{});
    emit w.txtIgn->KeyDown(3, 187, 0);
    EXPECT_EQ(changedCells(ignBefore, ignMapOut), rectangleCells(32, 6, 9, 8, 12));
}

TEST_F(LargeGridKeysTest, SingleCellStepsStopAtEachGridsLimits) {
    // Each entry of values is what the cell holds after the key at the same position, so a row
    // follows a cell through several presses.
    struct Case {
        const char* name;
        bool framed, fuel;
        int32_t offsetType;
        const char* offset;
        int32_t start;
        std::vector<int> keys;
        std::vector<int32_t> values;
    };
    // With offset type 1 the older fuel ceiling is 255 less the offset: 5 gives 250, and 4.5 gives
    // 250.5, which ends as 250. An offset of 300 would go below zero and gives 0, while -20 does
    // not raise the ceiling above 255. Type 0 ignores the offset box. Ignition in the older window
    // is not tied to the offset. Framed fuel moves by 10, so 7 goes down to 0 and not to -3;
    // framed ignition moves by 1 and stops at 500.
    const std::vector<Case> cases = {
        {"older fuel, offset 5", false, true, 1, "5", 249, {187, 187}, {250, 250}},
        {"older fuel above the ceiling", false, true, 1, "5", 253, {187}, {250}},
        {"older fuel, offset 300", false, true, 1, "300", 5, {187, 187, 189}, {0, 0, 0}},
        {"older fuel, offset negative", false, true, 1, "-20", 254, {187, 187}, {255, 255}},
        {"older fuel, fractional offset", false, true, 1, "4.5", 249, {187, 187}, {250, 250}},
        {"older fuel, no offset", false, true, 0, "5", 254, {187, 187}, {255, 255}},
        {"older ignition", false, false, 1, "5", 1, {187, 189, 189, 189}, {2, 1, 0, 0}},
        {"framed fuel", true, true, 0, "", 64995, {187, 187}, {65005, 65000}},
        {"framed fuel down", true, true, 0, "", 7, {189, 189}, {0, 0}},
        {"framed ignition", true, false, 0, "", 499, {187, 187, 38}, {500, 500, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The offset type is a global, so each case sets it, even the framed ones that have no
        // offset text.
        injOffType = c.offsetType;
        const int cell = 3;
        auto& values = c.fuel ? fuelMapOut : ignMapOut;
        TextBoxGrid* grid = nullptr;
        if (c.framed) {
            loadV4();
            grid = c.fuel ? v4->txtFuel : v4->txtIgn;
        } else {
            loadLarge();
            // Box 2 of the Misc frame holds the injection offset as text, and the older fuel step
            // takes its ceiling from there. It has to be filled before the first key.
            large->txtMisc[2]->setText(QString::fromLatin1(c.offset));
            grid = c.fuel ? large->txtFuel : large->txtIgn;
        }
        values[cell] = c.start;
        for (size_t k = 0; k < c.keys.size(); ++k) {
            // 38 is Ctrl+Up, which counts as the plus key.
            emit grid->KeyDown(cell, c.keys[k], c.keys[k] == 38 ? 2 : 0);
            EXPECT_EQ(values[cell], c.values[k]) << "key " << k;
        }
        // Stepping by key must leave the cell locked.
        EXPECT_TRUE(grid->isLocked(cell));
    }
}

TEST_F(LargeGridKeysTest, TheOlderWindowSendsSingleByteFramesForCellsBelow240) {
    // Protocol 0 is the one these short frames belong to; with 1 the older window refuses to send.
    newCommunication = 0;
    frmMaps_Large& w = loadLarge();
    openLine(w.chkOnlineChanges);
    // The value is already at 255 and plus cannot raise it, yet the frame still goes out. It holds
    // a letter byte, the cell twice, the value twice and the letter's complement: 0x67 and 0x98
    // add up to 0xFF.
    fuelMapOut[3] = 255;
    w.txtFuel_Keydown(3, 187, 0);
    EXPECT_EQ(host.port.takeWritten(), QByteArray::fromHex("6703 03ff ff98"));
    // Cell 239 (0xEF) is the last one that is sent. Minus takes 7 to 6, and the frame closes with
    // 0x96, the complement of 0x69.
    ignMapOut[239] = 7;
    emit w.txtIgn->KeyDown(239, 189, 0);
    EXPECT_EQ(host.port.takeWritten(), QByteArray::fromHex("69ef ef06 0696"));
    // Changed and redrawn, but never sent.
    w.txtFuel_Keydown(250, 187, 0);
    EXPECT_EQ(fuelMapOut[250], 101);
    // Cell 251 still holds the 100 both cells started from, so differing texts show that cell 250
    // was redrawn.
    EXPECT_NE(w.txtFuel->text(250), w.txtFuel->text(251));
    EXPECT_TRUE(host.port.takeWritten().isEmpty());
}

TEST_F(LargeGridKeysTest, TheOlderWindowSendsNothingUnlessItsConditionsHold) {
    // Each row breaks one condition and keeps the other two, so a missing check shows up under its
    // own name. Only the protocol refusal replaces the caption; the other two leave the usual
    // range text.
    struct Case {
        const char* name;
        bool open, ticked;
        int16_t protocol;
        QString caption;
    };
    const std::vector<Case> cases = {
        {"port closed", false, true, 0, "alku 0 Loppu 0 "},
        {"box unticked", true, false, 0, "alku 0 Loppu 0 "},
        {"framed protocol", true, true, 1, "not sent: the ECU uses the framed protocol"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newCommunication = c.protocol;
        frmMaps_Large& w = loadLarge();
        if (host.port.portOpen() != c.open) host.port.setPortOpen(c.open);
        w.chkOnlineChanges->setChecked(c.ticked);
        w.txtFuel_Keydown(10, 187, 0);
        // The step itself does not depend on the line: the working copy changes in all three
        // cases.
        EXPECT_EQ(fuelMapOut[10], 101);
        EXPECT_TRUE(host.port.takeWritten().isEmpty());
        EXPECT_EQ(w.windowTitle(), c.caption);
        // Puts the cell back for the next case, since the map is global and loading a window does
        // not reset it here.
        fuelMapOut[10] = 100;
    }
}

TEST_F(LargeGridKeysTest, TheAgentsCallStepsAMarkedRangeAndSendsNothing) {
    // Protocol, port, check box and cell numbers below 240 would all allow a send, so the silent
    // line comes from calling the method directly with a range marked.
    newCommunication = 0;
    frmMaps_Large& w = loadLarge();
    openLine(w.chkOnlineChanges);
    markRange(w.txtFuel, 20, 22);
    w.txtFuel_Keydown(100, 187, 0);
    const auto stepped = fuelMapOut;
    EXPECT_EQ(stepped[20], 101);
    EXPECT_EQ(stepped[22], 101);
    // Cell 100 is the one named in the call. It keeps its value because the marked range takes
    // precedence over it.
    EXPECT_EQ(stepped[100], 100);
    EXPECT_TRUE(host.port.takeWritten().isEmpty());
}

TEST_F(LargeGridKeysTest, FramedRealtimeSendIsOneMapCellWriteOnlyForAKnownMap) {
    frmMaps_LargeV4& w = loadV4();
    openLine(w.chkOnlineChanges);
    // The map is not yet known, so the step from 299 to 300 is kept in the working copy while the
    // send is refused and the caption says why.
    ignMapOut[33] = 299;
    emit w.txtIgn->KeyDown(33, 187, 0);
    EXPECT_EQ(ignMapOut[33], 300);
    EXPECT_TRUE(host.port.takeWritten().isEmpty());
    EXPECT_EQ(w.windowTitle(), largeCellMapUnknownText);

    // Index 1 is the ignition map and 0 the fuel map, matching the first data byte of their
    // packets. set() without an argument marks all cells of the map as known.
    mapKnownCells[1].set();
    emit w.txtIgn->KeyDown(33, 187, 0);
    // Cell 33 is row 1, column 1 with 32 columns. The new value 301 goes out high byte first: 1 *
    // 256 + 45.
    const uint8_t data[] = {1, 2, 1, 1, 1, 45};
    EXPECT_EQ(host.port.takeWritten(), comPacket(reqMapCellWrite, data, 6));
    EXPECT_EQ(w.windowTitle(), " Sending X: 1 Y: 1 val 301 1 45");

    // The fuel map is another map: still unknown.
    emit w.txtFuel->KeyDown(33, 187, 0);
    EXPECT_TRUE(host.port.takeWritten().isEmpty());
    mapKnownCells[0].set();
    // The last cell, 31 * 32 + 31, tests the largest coordinates. 64990 plus 10 is 65000, or
    // 0xFDE8.
    fuelMapOut[1023] = 64990;
    emit w.txtFuel->KeyDown(1023, 187, 0);
    const uint8_t fuel[] = {0, 2, 31, 31, 0xFD, 0xE8};
    EXPECT_EQ(host.port.takeWritten(), comPacket(reqMapCellWrite, fuel, 6));
}

// A cell a settings file brought outside what its frame can carry is refused before any byte,
// and named in the caption; one step back inside the range goes out as usual.
TEST_F(LargeGridKeysTest, ARealtimeStepOfACellOutsideItsFrameSendsNothing) {
    using Rows = std::vector<std::string>;
    const Rows olderFrame = {"write 67", "write 03", "write 03", "write FF", "write FF", "write 98"};
    struct Case {
        const char* name;
        bool framed;
        int cell;
        int32_t value;
        int key;
        Rows line;
        QString caption;
    };
    // What counts is the value after the step. In the older window 1000 becomes 999, still too
    // large for a byte, while 256 becomes 255 and is sent. In the framed one 70000 becomes 69990,
    // above the 65535 a word can hold, while 65545 becomes 65535, sent as FF FF. Captions of
    // refused cells name the cell and this new value.
    const Case cases[] = {
        {"older, 1000 then minus", false, 3, 1000, 189, {}, largeCellAboveByteText.arg(3).arg(999)},
        {"older, -50 then plus", false, 3, -50, 187, {}, largeNegativeCellText.arg(3).arg(-49)},
        {"older, 256 then minus", false, 3, 256, 189, olderFrame, "alku 0 Loppu 0 "},
        {"framed, 70000 then minus", true, 33, 70000, 189, {}, largeCellAboveWordText.arg(33).arg(69990)},
        {"framed, -50 then plus", true, 33, -50, 187, {}, largeNegativeCellText.arg(33).arg(-40)},
        {"framed, 65545 then minus",
         true,
         33,
         65545,
         189,
         {frameRow(reqMapCellWrite, {0, 2, 1, 1, 0xFF, 0xFF})},
         " Sending X: 1 Y: 1 val 65535 255 255"},
    };
    newCommunication = 0;
    // Without a known map the framed window would refuse for that reason, and the range check
    // would not be reached as the cause.
    mapKnownCells[0].set();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fuelMapOut[size_t(c.cell)] = c.value;
        QWidget* window = nullptr;
        TextBoxGrid* grid = nullptr;
        if (c.framed) {
            frmMaps_LargeV4& w = loadV4();
            openLine(w.chkOnlineChanges);
            window = &w;
            grid = w.txtFuel;
        } else {
            frmMaps_Large& w = loadLarge();
            openLine(w.chkOnlineChanges);
            window = &w;
            grid = w.txtFuel;
        }
        // Recording starts after the window is loaded and the line opened, so the table holds what
        // the key alone put on the line.
        pacer.watch(&host.port);
        pacer.clear();
        emit grid->KeyDown(c.cell, c.key, 0);
        EXPECT_EQ(pacer.table(), c.line);
        EXPECT_EQ(window->windowTitle(), c.caption);
        pacer.watch(nullptr);
    }
}

TEST_F(LargeGridKeysTest, ShiftedPlusAndMinusKeysStepTheFocusedCell) {
    frmMaps_LargeV4& w = loadV4();
    for (const X11Key& k : shiftedPlusMinusKeys) {
        SCOPED_TRACE(k.name);
        // Reset for each key, so that the result shows this press alone: 110 for a key that counts
        // as plus, 90 for minus, and 100 for one that counts as neither.
        fuelMapOut[33] = 100;
        w.txtFuel->setCellFocus(33);
        sendShiftedX11Key(w.txtFuel, k);
        EXPECT_EQ(fuelMapOut[33], k.plusMinus == 187 ? 110 : k.plusMinus == 189 ? 90 : 100);
    }
}

TEST_F(LargeGridKeysTest, InterpolationKeepsBothEnds) {
    // Code 76 is the L key. The older window works along the run: from 100 to 130 over three steps
    // is 10 per cell.
    frmMaps_Large& w = loadLarge();
    fuelMapOut[40] = 100;
    fuelMapOut[43] = 130;
    markRange(w.txtFuel, 40, 43);
    emit w.txtFuel->KeyDown(0, 76, 0);
    EXPECT_EQ((std::vector<int32_t>{fuelMapOut[40], fuelMapOut[41], fuelMapOut[42], fuelMapOut[43]}),
              (std::vector<int32_t>{100, 110, 120, 130}));
    // Falling, and adjacent ends that do not change.
    ignMapOut[60] = 50;
    ignMapOut[64] = 0;
    ignMapOut[70] = 9;
    ignMapOut[71] = 3;
    markRange(w.txtIgn, 60, 64);
    emit w.txtIgn->KeyDown(0, 76, 0);
    // From 50 to 0 over four steps the exact values are 37.5, 25 and 12.5; the fraction is
    // dropped, giving 37, 25 and 12.
    EXPECT_EQ((std::vector<int32_t>{ignMapOut[61], ignMapOut[62], ignMapOut[63]}),
              (std::vector<int32_t>{37, 25, 12}));
    emit w.txtIgn->KeyDown(0, 1, 0); // a click clears the marks
    markRange(w.txtIgn, 70, 71);
    emit w.txtIgn->KeyDown(0, 76, 0);
    EXPECT_EQ(ignMapOut[70], 9);
    EXPECT_EQ(ignMapOut[71], 3);

    // The framed window interpolates between four corners and not along a run, so the corner
    // values are chosen uneven to show up any mix-up of rows and columns.
    frmMaps_LargeV4& v = loadV4();
    // Corners of rows 2..5 x columns 3..9 (cells 67 and 169).
    fuelMapOut[2 * 32 + 3] = 1;
    fuelMapOut[2 * 32 + 9] = 64999;
    fuelMapOut[5 * 32 + 3] = 333;
    fuelMapOut[5 * 32 + 9] = 7;
    markRange(v.txtFuel, 2 * 32 + 3, 5 * 32 + 9);
    emit v.txtFuel->KeyDown(0, 76, 0);
    EXPECT_EQ(fuelMapOut[2 * 32 + 3], 1);
    EXPECT_EQ(fuelMapOut[2 * 32 + 9], 64999);
    EXPECT_EQ(fuelMapOut[5 * 32 + 3], 333);
    EXPECT_EQ(fuelMapOut[5 * 32 + 9], 7);
    // On the left edge the value goes from 1 to 333 over three rows, so one row down it is 1 + 110
    // = 111. Cell 35 lies one row above the rectangle and must keep its 100.
    EXPECT_EQ(fuelMapOut[3 * 32 + 3], 1 + 332 / 3);
    EXPECT_EQ(fuelMapOut[1 * 32 + 3], 100);
}

TEST_F(LargeGridKeysTest, RangeKeysCopyAndAreIgnoredWithoutARange) {
    frmMaps_LargeV4& w = loadV4();
    fuelMapOut[0] = 42;
    // Cells 0 and 33 span rows 0..1 and columns 0..1. Code 65 is the A key, which copies the first
    // cell's value over the rectangle; cell 2 lies inside the run but outside the rectangle and
    // stays at 100.
    markRange(w.txtFuel, 0, 33);
    emit w.txtFuel->KeyDown(5, 65, 0);
    for (int i : {0, 1, 32, 33})
        EXPECT_EQ(fuelMapOut[size_t(i)], 42) << i;
    EXPECT_EQ(fuelMapOut[2], 100);
    // A key release with Shift held changes nothing; another key clears the marks.
    emit w.txtFuel->KeyUp(5, 39, 1);
    EXPECT_TRUE(w.fuelEditor().hasRange());
    emit w.txtFuel->KeyDown(5, 17, 2);
    EXPECT_FALSE(w.fuelEditor().hasRange());
    // Now Ctrl+Up steps the one cell; A and L without a range do nothing.
    const auto before = fuelMapOut;
    emit w.txtFuel->KeyDown(5, 38, 2);
    EXPECT_EQ(changedCells(before, fuelMapOut), std::set<int>{5});
    // The snapshot dates from before Ctrl+Up, so cell 5 remains the one difference. A copy or an
    // interpolation by mistake would add others.
    for (int key : {65, 76})
        emit w.txtFuel->KeyDown(5, key, 0);
    EXPECT_EQ(changedCells(before, fuelMapOut), std::set<int>{5});
}

TEST_F(LargeGridKeysTest, ShiftClicksExtendAndMoveTheMarks) {
    frmMaps_Large& w = loadLarge();
    emit w.txtIgn->MouseDown(30, 1, 1, 0, 0); // start 31
    emit w.txtIgn->MouseDown(30, 1, 1, 0, 0); // the start again: nothing
    EXPECT_EQ(w.ignEditor().rangeStart, 31);
    EXPECT_EQ(w.ignEditor().rangeEnd, 0);
    emit w.txtIgn->MouseDown(10, 1, 1, 0, 0); // before the start: end = old start
    EXPECT_EQ(w.ignEditor().rangeStart, 11);
    EXPECT_EQ(w.ignEditor().rangeEnd, 31);
    emit w.txtIgn->MouseDown(20, 1, 1, 0, 0); // after the start: the end moves back
    EXPECT_EQ(w.ignEditor().rangeEnd, 21);
    EXPECT_EQ(w.txtIgn->backColor(20), yellow);
    // Arrows at the grid's edges stay put.
    emit w.txtIgn->KeyDown(0, 1, 0);
    // With 20 columns, 0 is the top left cell, 19 the right end of the first row and 300 the left
    // end of the last. Codes 37 to 40 are left, up, right and down.
    for (auto [cell, key] : std::vector<std::pair<int, int>>{{0, 37}, {0, 38}, {19, 39}, {300, 40}}) {
        w.txtIgn->setCellFocus(cell);
        emit w.txtIgn->KeyDown(cell, key, 0);
        EXPECT_EQ(w.txtIgn->focusIndex(), cell) << key;
    }
}

} // namespace
