// The PWM page of the large map windows: single-cell and range keys with their colours, the
// Shift range (also completed by a Shift+click), and "Save PWM values": the exact frames and
// pauses of the older window's table send, and every way it is refused.
#include "basic/datetext.h"
#include "data/globals.h"
#include "legacy/frmMaps_Large.h"
#include "legacy/frmMaps_LargeV4.h"
#include "legacy/largepwm.h"
#include "link/host.h"
#include "link/sequence.h"
#include "platform/clock.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "platform/textboxgrid.h"
#include "support/fake_host.h"
#include "support/memory_line.h"
#include "support/program_state.h"
#include "support/separators.h"

#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// The grid's paint states as these tests see them: yellow is the cell with the focus, green a cell
// of a marked range, white a cell the focus has left.
const QColor white(255, 255, 255);
const QColor yellow(255, 255, 0);
const QColor green(0, 255, 0);

// The main window's poll as the table send sees it: each switch is logged with the number of
// pacing rows recorded before it.
struct PollHost : FakeHost {
    bool livePollActive() const override { return pollOn; }
    // The row count is read at the moment of the switch, so "off after 0" proves the poll stopped
    // before the first byte or pause. It goes through `pacer` unchecked, so the pointer must be
    // set before a window can switch the poll.
    void setLivePollActive(bool active) override {
        pollOn = active;
        switches.push_back((active ? "on after " : "off after ") + std::to_string(pacer->table().size()));
    }
    bool pollOn = true;
    std::vector<std::string> switches;
    // Not owned; the fixture points it at its own recorder.
    RecordingPacer* pacer = nullptr;
};

// Member order matters here: the recorder is built on `host.port`, so `host` comes before it, and
// `window` stands last so that it is destroyed first, while the host, prompts and recorder it
// works with still exist.
class PwmPageTest : public SeparatorTest {
  protected:
    PwmPageTest() {
        host.pacer = &pacer;
        window = std::make_unique<frmMaps_Large>();
        window->Form_Load(15375);
        // The window's first reads (100 ms after its load) would pump inside a recorded send on a
        // slow machine; they are tested with the transfers.
        window->TimerInitialGetData->stop();
        // Drops whatever the load itself recorded, so that a test can compare the whole table from
        // its first row.
        pacer.clear();
    }

    TextBoxGrid& grid() { return *window->txtPWM; }
    // Enabled itself, whether or not its page is shown.
    static bool ownEnabled(const QWidget* w) { return w->isEnabledTo(w->parentWidget()); }
    // Calls the handler directly, without a Qt key event. The index is therefore the caller's to
    // keep right: after a key that moves the focus, the next call has to name the new cell.
    void key(int index, int code, int shift = 0) { window->txtPWM_KeyDown(index, code, shift); }
    // Clicks a cell, presses Shift there, then Shift+clicks the other end.
    void markRange(int first, int last) {
        // The focus has to move before Shift is pressed, because a focus change forgets a range
        // already begun. The click is emitted by hand since `setCellFocus` stands only for the
        // focus part of a real click.
        grid().setCellFocus(first);
        key(first, 16, 1);
        grid().setCellFocus(last);
        emit grid().MouseDown(last, 1, 1, 0, 0);
    }
    std::vector<int> greenCells() {
        std::vector<int> cells;
        for (int i = 0; i < grid().count(); ++i)
            if (grid().backColor(i) == green) cells.push_back(i);
        return cells;
    }

    ProgramStateGuard programState;
    PollHost host;
    ScriptedPrompts prompts;
    RecordingPacer pacer{&host.port};
    std::unique_ptr<frmMaps_Large> window;
};

TEST_P(PwmPageTest, ShiftMarksTheStartThenAShiftClickCompletesTheRange) {
    grid().setCellFocus(75);
    EXPECT_EQ(grid().backColor(75), yellow);
    // Pressed twice, as a held key repeats: the second press must neither move the start nor set
    // an end. The range fields count from 1, so cell 75 gives 76, and 0 means that end is not set
    // yet.
    key(75, 16, 1);
    key(75, 16, 1);
    EXPECT_EQ(window->pwmPage().rangeStart, 76);
    EXPECT_EQ(window->pwmPage().rangeEnd, 0);
    EXPECT_TRUE(greenCells().empty());

    grid().setCellFocus(79);
    EXPECT_EQ(grid().backColor(75), white) << "the cell it left";
    emit grid().MouseDown(79, 1, 1, 0, 0);
    // Both ends belong to the range: cells 75 to 79 are painted while the fields hold 76 and 80.
    EXPECT_EQ(greenCells(), (std::vector<int>{75, 76, 77, 78, 79}));
    EXPECT_EQ(grid().toolTip(77), "1");
    EXPECT_EQ(window->pwmPage().rangeStart, 76);
    EXPECT_EQ(window->pwmPage().rangeEnd, 80);

    // A click before the start makes it the start and the old start the end.
    markRange(90, 86);
    // The start was marked at cell 90 and the click came at 86, so the ends are swapped: 86 + 1 =
    // 87 and 90 + 1 = 91. The range is kept in ascending order whichever way it was marked.
    EXPECT_EQ(window->pwmPage().rangeStart, 87);
    EXPECT_EQ(window->pwmPage().rangeEnd, 91);
    EXPECT_EQ(greenCells(), (std::vector<int>{86, 87, 88, 89, 90}));
}

TEST_P(PwmPageTest, RangeKeysChangeEveryCellAndKeepTheRange) {
    struct Case {
        int code, shift;
        std::vector<int32_t> before, after;
    };
    // Key 76 draws a straight line between the two end cells and drops the fraction: from 10 to 20
    // over four steps is 2.5 a step, so 12.5 becomes 12 and 17.5 becomes 17. Key 65 copies the
    // first cell. The plus keys stop at 255 and pull 300 down to it, while the minus keys stop at
    // 0 but only take one from 300, giving 299.
    const Case cases[] = {
        {76, 0, {10, 3, 3, 3, 20}, {10, 12, 15, 17, 20}},
        {76, 0, {20, 3, 3, 3, 10}, {20, 17, 15, 12, 10}},
        {76, 0, {0, 9, 9, 9, 255}, {0, 63, 127, 191, 255}},
        {65, 0, {7, 1, 2, 3, 4}, {7, 7, 7, 7, 7}},
        {187, 0, {0, 254, 255, 300, 9}, {1, 255, 255, 255, 10}},
        {38, 2, {0, 254, 255, 300, 9}, {1, 255, 255, 255, 10}},
        {189, 0, {0, 1, 255, 300, 9}, {0, 0, 254, 299, 8}},
        {40, 2, {0, 1, 255, 300, 9}, {0, 0, 254, 299, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        for (int k = 0; k < 5; ++k)
            pwmMapOut[size_t(110 + k)] = c.before[size_t(k)];
        // Marked again for each case, because the focus move that ends the previous case has
        // dropped the range.
        markRange(110, 114);
        key(114, c.code, c.shift);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(pwmMapOut[size_t(110 + k)], c.after[size_t(k)]) << k;
        // The range has to survive the key, so that the same cells can be changed again without
        // marking them anew.
        EXPECT_TRUE(window->pwmPage().hasRange());
        EXPECT_EQ(greenCells(), (std::vector<int>{110, 111, 112, 113, 114}));
        grid().setCellFocus(200); // forgets the range
    }
}

TEST_P(PwmPageTest, ThreeHundredPlusesStopTheRangeAt255) {
    pwmMapOut[120] = 3;
    pwmMapOut[121] = 250;
    // Cell 121 reaches the limit after 5 presses and cell 120 after 252. The remaining presses
    // must change nothing, and one cell standing at the limit must not hold the other back.
    markRange(120, 121);
    for (int i = 0; i < 300; ++i)
        key(121, 187);
    EXPECT_EQ(pwmMapOut[120], 255);
    EXPECT_EQ(pwmMapOut[121], 255);
    EXPECT_EQ(greenCells(), (std::vector<int>{120, 121}));
}

TEST_P(PwmPageTest, AnArrowWithoutShiftForgetsTheRangeAndMoves) {
    markRange(120, 123);
    key(123, 39);
    EXPECT_FALSE(window->pwmPage().hasRange());
    EXPECT_EQ(grid().focusIndex(), 124);
    EXPECT_EQ(grid().backColor(123), white);
    EXPECT_EQ(grid().backColor(124), yellow);
    // Forgetting a range does not repaint it. Only cell 123 loses its green, because the focus
    // left it; the other three keep theirs although `hasRange()` is already false.
    EXPECT_EQ(greenCells(), (std::vector<int>{120, 121, 122}));
}

TEST_P(PwmPageTest, ShiftRightMarksTwoCellsThatTheFocusMoveForgets) {
    grid().setCellFocus(105);
    key(105, 16, 1);
    // Each Shift+Right also moves the focus, from 105 to 106 and then to 107, and that move
    // forgets the range the key has just begun. The tool tips set on the way stay behind.
    key(105, 39, 1);
    key(106, 39, 1);
    EXPECT_EQ(grid().focusIndex(), 107);
    EXPECT_FALSE(window->pwmPage().hasRange());
    EXPECT_TRUE(greenCells().empty());
    EXPECT_EQ(grid().toolTip(105), "1");
    EXPECT_EQ(grid().toolTip(106), "1");
}

TEST_P(PwmPageTest, SingleCellKeysStepAndShowMilliseconds) {
    struct Case {
        int32_t before;
        int code;
        int32_t after;
        const char* text;
    };
    // A single cell stops at 225, not at the 255 of a range key, and a value already above is
    // brought down: 240 becomes 225. The text is the value divided by 72 with up to four decimals:
    // 11 / 72 = 0.1528 and 225 / 72 = 3.125.
    const Case cases[] = {
        {10, 187, 11, "0.1528"}, {225, 187, 225, "3.125"}, {240, 187, 225, "3.125"},
        {0, 189, 0, "0"},        {1, 189, 0, "0"},         {100, 189, 99, "1.375"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        pwmMapOut[130] = c.before;
        key(130, c.code);
        EXPECT_EQ(pwmMapOut[130], c.after);
        EXPECT_EQ(grid().text(130), local(c.text));
        EXPECT_TRUE(grid().isLocked(130));
    }
    EXPECT_EQ(pwmCellText(11), local("0.1528"));
}

TEST_P(PwmPageTest, ArrowsStopAtTheEdgesAndAtDisabledCells) {
    struct Case {
        int from, code, to;
    };
    // The older grid has 20 columns, so 80 and 99 are the two ends of one row and Left or Right
    // does not wrap there. Down from 300 would be 320, past the last row. Up from 70 stays put
    // instead of skipping over the disabled cell.
    const Case cases[] = {
        {80, 37, 80},   {81, 37, 80},   {99, 39, 99}, {98, 39, 99},
        {300, 40, 300}, {280, 40, 300}, {85, 38, 65}, {70, 38, 70} /* cell 50 is disabled */,
    };
    for (const Case& c : cases) {
        grid().setCellFocus(c.from);
        key(c.from, c.code);
        EXPECT_EQ(grid().focusIndex(), c.to) << c.from << " " << c.code;
    }
}

// The frames of a table send: 200 ms, each cell 61 .. 159 as a "P" frame followed by 50 ms and a
// pump, then "o" and "X".
std::vector<std::string> tableSend(const std::function<int(int)>& sentValue) {
    std::vector<std::string> rows = {"sleep 200"};
    // Two upper-case digits with a leading zero, to match the recorder's text for a written byte
    // exactly.
    auto hex = [](int b) {
        return "write " + QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper().toStdString();
    };
    for (int i = 61; i <= 159; ++i) {
        // Index and value are each sent twice, and the last byte is the first one with its bits
        // inverted: 0x50 and 0xAF. The bytes are separate writes, so a cell takes eight rows: six
        // writes, the sleep and the pump.
        for (int b : {0x50, i, i, sentValue(i), sentValue(i), 0xAF})
            rows.push_back(hex(b));
        rows.push_back("sleep 50");
        rows.push_back("pump");
    }
    // The two closing frames are only a letter and its inverted byte, with no pause or pump after
    // them.
    for (int b : {0x6F, 0x90, 0x58, 0xA7})
        rows.push_back(hex(b));
    return rows;
}

TEST_P(PwmPageTest, TheOlderProtocolsTableSendWrites99CellFramesWithThePollHeldOff) {
    newCommunication = 0;
    host.port.setPortOpen(true);
    for (int i = 0; i < 1024; ++i)
        pwmMapOut[size_t(i)] = i % 256;
    pwmMapOut[100] = 300;
    const QTime now(14, 5, 9);
    // A fixed clock makes the time in both captions predictable.
    setClock([now] { return QDateTime(QDate(2026, 3, 5), now); });
    QStringList captions;
    // Collected from the signal, because the closing caption replaces the first one before the
    // click returns.
    QObject::connect(window.get(), &QWidget::windowTitleChanged, [&](const QString& t) { captions << t; });

    window->btnSavePWM_Click();
    // Cell 100 holds 300, which does not fit a byte, so it goes out as 255. The stored value is
    // not cut: the tool tip below still shows 300.
    EXPECT_EQ(pacer.table(), tableSend([](int i) { return i == 100 ? 255 : i; }));
    // 797 is the complete table: 1 sleep + 99 cells × 8 rows + 4 closing bytes. The poll comes
    // back only after the last of them.
    EXPECT_EQ(host.switches, (std::vector<std::string>{"off after 0", "on after 797"}));
    // Both captions give the time as the system formats it.
    EXPECT_EQ(captions, (QStringList{"Sending PWM table " + systemTimeText(now),
                                     "PWM table have been sent to ECU " + systemTimeText(now)}));
    EXPECT_EQ(grid().toolTip(61), "61");
    EXPECT_EQ(grid().toolTip(100), "300");
    EXPECT_EQ(grid().toolTip(160), "");

    // An earlier poll that was off stays off.
    host.pollOn = false;
    host.switches.clear();
    window->btnSavePWM_Click();
    EXPECT_FALSE(host.pollOn);
}

TEST_P(PwmPageTest, ALineGonePartWayEndsTheSendWithoutItsClosingFramesOrSuccess) {
    newCommunication = 0;
    for (int i = 0; i < 1024; ++i)
        pwmMapOut[size_t(i)] = i % 256;
    for (const LineEnding& c : lineEndings()) {
        SCOPED_TRACE(c.name);
        // The previous case ended the line, so the port may have to be opened again.
        if (!host.port.portOpen()) host.port.setPortOpen(true);
        host.pollOn = true;
        host.switches.clear();
        pacer.clear();
        // The line goes as the third cell's last byte is written.
        int cellEnds = 0;
        // Counting 0xAF finds the cell ends because no index or value of the first three cells, 61
        // to 63, equals it. The handler holds references to this pass's locals, so it is
        // disconnected before they go.
        const QMetaObject::Connection watch = QObject::connect(
            &host.port, &MemorySerialPort::written, &host.port, [&](const QByteArray& bytes) {
                if (bytes == QByteArray(1, char(0xAF)) && ++cellEnds == 3) c.end(host.port);
            });
        window->btnSavePWM_Click();
        QObject::disconnect(watch);

        std::vector<std::string> expected = tableSend([](int i) { return i; });
        expected.resize(1 + 3 * 8); // the first sleep, then three cells with their sleep and pump
        EXPECT_EQ(pacer.table(), expected);
        EXPECT_EQ(window->windowTitle(), notConnectedText);
        EXPECT_EQ(host.switches, (std::vector<std::string>{"off after 0", "on after 25"}));
        // A run left registered would make the next press, and every later transfer, be refused as
        // busy.
        EXPECT_FALSE(SequenceRun::running());
        EXPECT_TRUE(ownEnabled(window->btnSavePWM));
    }
}

TEST_P(PwmPageTest, ASecondPressDuringTheSendIsRefused) {
    newCommunication = 0;
    host.port.setPortOpen(true);
    bool enabledDuringSend = true;
    QString refusal;
    // The timer can only fire when the send pumps events, which puts the second press inside the
    // first. The caption is copied there because the outer send writes its own at the end.
    QTimer::singleShot(0, window.get(), [&] {
        enabledDuringSend = ownEnabled(window->btnSavePWM);
        window->btnSavePWM_Click();
        refusal = window->windowTitle();
    });
    window->btnSavePWM_Click();
    EXPECT_FALSE(enabledDuringSend);
    EXPECT_EQ(refusal, sequenceBusyText);
    // Exactly one table: the refused press added no row in the middle of it.
    EXPECT_EQ(pacer.table(), tableSend([](int) { return 0; }));
    EXPECT_TRUE(ownEnabled(window->btnSavePWM));
}

TEST_P(PwmPageTest, ARefusedSendWritesNothingAndLeavesThePollAlone) {
    struct Case {
        const char* name;
        int16_t protocol;
        bool open;
        int32_t cell100;
        bool busy;
        QString caption;
    };
    const Case cases[] = {
        {"framed ECU", 1, true, 5, false, framedProtocolRefusal},
        {"port closed", 0, false, 5, false, notConnectedText},
        {"negative cell", 0, true, -1, false, QStringLiteral("PWM table not sent: cell 100 is negative")},
        {"another transfer", 0, true, 5, true, sequenceBusyText},
    };
    // The recorder and the switch log are not cleared between cases, so one stray byte or poll
    // switch fails every case after it too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newCommunication = c.protocol;
        if (host.port.portOpen() != c.open) host.port.setPortOpen(c.open);
        pwmMapOut[100] = c.cell100;
        // Holding a run makes the press find the line busy; it is released at the end of the pass.
        std::unique_ptr<SequenceRun> other;
        if (c.busy) other = std::make_unique<SequenceRun>();
        window->btnSavePWM_Click();
        EXPECT_EQ(window->windowTitle(), c.caption);
        EXPECT_TRUE(pacer.table().empty());
        EXPECT_TRUE(host.switches.empty());
        // The cells are checked before any is sent or marked, so even the negative cell gets no
        // tool tip.
        EXPECT_EQ(grid().toolTip(100), "");
    }
}

TEST_P(PwmPageTest, TheFramedWindowRefusesItsTableSend) {
    frmMaps_LargeV4 v4;
    v4.Form_Load(15375);
    pacer.clear();
    host.port.setPortOpen(true);
    // Unlike the older window, this one refuses under either protocol, even with the port open.
    for (int16_t protocol : {int16_t(1), int16_t(0)}) {
        newCommunication = protocol;
        v4.btnSavePWM_Click();
        EXPECT_EQ(v4.windowTitle(), framedPwmTableRefusal);
        EXPECT_TRUE(pacer.table().empty());
        EXPECT_TRUE(host.switches.empty());
    }

    // Its PWM keys are those of the older window on a 32-column grid.
    pwmMapOut[40] = 10;
    v4.txtPWM_KeyDown(40, 187, 0);
    EXPECT_EQ(v4.txtPWM->text(40), local("0.1528"));
    // With 32 columns, 63 ends the second row, so Right stays there and Down goes to 63 + 32 = 95.
    v4.txtPWM->setCellFocus(63);
    v4.txtPWM_KeyDown(63, 39, 0);
    EXPECT_EQ(v4.txtPWM->focusIndex(), 63);
    v4.txtPWM_KeyDown(63, 40, 0);
    EXPECT_EQ(v4.txtPWM->focusIndex(), 95);
}

// Runs each test of the fixture once per decimal separator, which is why expected numbers go
// through `local()`.
INSTANTIATE_FOR_BOTH_SEPARATORS(PwmPageTest);

} // namespace
