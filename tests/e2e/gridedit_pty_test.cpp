// Editing the cells the engine runs in, while it runs, as a tuner does: connected at the 10 ms
// poll, the maps window open with the trace on and the live point moving over the grid, keys
// and clicks delivered by the event loop to the widget the user's focus is in. What is typed is
// what the grid keeps and the ECU gets; every key acts on the highlighted cell; an edit made
// while the map goes out is not lost in the ECU.
#include "e2e/pty_bench.h"
#include "link/dispatcher.h"
#include "link/protocol.h"
#include "maps/frmBaseMap2.h"
#include "maps/frmMaps_V4.h"
#include "platform/flexgrid.h"
#include "platform/prompts.h"
#include "sim/map_store.h"
#include "support/events.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <cmath>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

namespace {

namespace mapKind = ecusim::mapKind;

const QColor liveRed(255, 0, 0);
const QString stored = QString::fromUtf8("kartta lähetetty ja talletettu autoon");

// A fuel map's raw value after "+": 0.01 up, snapped to the 0.01 step (no half steps here).
int steppedUp(int raw) {
    return int(std::lround((raw + 10) / 10.0)) * 10;
}

// Grid cell (row, col) of the fuel map: map cell (row - 1) x 32 + col - 1.
struct GridCell {
    int row, col;
    int index() const { return (row - 1) * 32 + col - 1; }
    bool operator==(const GridCell&) const = default;
};

class GridEditWhileRunning : public ::testing::Test {
  protected:
    GridEditWhileRunning() {
        fMaps = new frmMaps_V4;
        fMaps->show();
        fMaps->activateWindow();
        fuel().chkTrace->setChecked(true);
        // The map as read from the ECU: every cell known, none the simulator's yet.
        for (int i = 0; i < 1024; ++i)
            fuel().setData(int16_t(i), 1000 + i);
        fuel().setReadWhole(true);
        model().setLiveMoving(false);
        setPacketTap([this](uint8_t command, int32_t, const std::vector<uint8_t>&) {
            if (command == msgLiveData) ++liveRecords;
        });
        bench.window.TimerRequestData->setInterval(10);
        bench.window.TimerRequestData->start();
    }
    ~GridEditWhileRunning() override {
        setPacketTap({});
        bench.pacer.beforeEvents = nullptr;
        bench.window.TimerRequestData->stop();
        delete fMaps.data();
    }

    frmBaseMap2& fuel() { return *fMaps->fInjMap; }
    FlexGrid& grid() { return *fMaps->fInjMap->fg; }
    ecusim::EcuModel& model() { return bench.sim.model(); }

    // Lets live records come (the point moving, the trace painting) for a while, and the boxes
    // queued meanwhile be shown.
    void liveRecordsPass(int count = 2) {
        const int before = liveRecords;
        ASSERT_TRUE(bench.pumpUntil([&] { return liveRecords >= before + count; }));
        ASSERT_TRUE(runQueuedPrompts());
    }
    // The engine runs in grid cell c: the ECU reports it and the grid paints it red.
    void pointAt(GridCell c) {
        ecusim::LiveValues v = model().liveValues();
        v.cellRow = uint8_t(c.row - 1);
        v.cellColumn = uint8_t(c.col - 1);
        model().setLiveValues(v);
        ASSERT_TRUE(bench.pumpUntil([&] { return grid().cellBackColor(c.row, c.col) == liveRed; }));
        liveRecordsPass();
    }

    // Where the user's keys go.
    static QWidget* focused() { return QApplication::focusWidget(); }
    // A key pressed and released by the user: each goes, through the event loop, to the widget
    // that has the focus when it comes.
    static void postKey(int key, const QString& text = QString(),
                        Qt::KeyboardModifiers mods = Qt::NoModifier) {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QWidget* target = focused();
            ASSERT_NE(target, nullptr) << "no widget has the focus";
            QCoreApplication::postEvent(target, new QKeyEvent(type, key, mods, text));
            QCoreApplication::sendPostedEvents();
        }
    }
    void key(int key, const QString& text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier) {
        postKey(key, text, mods);
        liveRecordsPass(1);
    }
    // Text typed one character at a time, with the locale's decimal point for '.'.
    static QString local(QString text) { return text.replace('.', QLocale::system().decimalPoint().at(0)); }
    static void postText(const QString& text) {
        for (QChar ch : local(text))
            postKey(ch.unicode(), QString(ch));
    }
    static void postClickCell(FlexGrid& grid, GridCell c) {
        const QRect r = grid.visualRect(grid.model()->index(c.row - 1, c.col - 1));
        ASSERT_TRUE(grid.viewport()->rect().contains(r.center())) << c.row << "," << c.col << " not in view";
        postClick(grid.viewport(), QPointF(r.center()));
    }
    void clickCell(GridCell c) {
        postClickCell(grid(), c);
        liveRecordsPass(1);
    }

    // The cell the grid highlights, which must be its current cell (Row, Col) too.
    GridCell highlighted() {
        const QModelIndex current = grid().currentIndex();
        EXPECT_EQ(grid().Row(), current.row() + 1) << "the grid's current row is not the highlighted one";
        EXPECT_EQ(grid().Col(), current.column() + 1)
            << "the grid's current column is not the highlighted one";
        return {current.row() + 1, current.column() + 1};
    }
    // The cell writes since the last marker, each (cell, raw value); a new marker after them.
    std::vector<std::pair<GridCell, int>> cellWritesSinceMark() {
        EXPECT_TRUE(bench.mark());
        std::vector<std::pair<GridCell, int>> out;
        for (const Frame& f : bench.between(bench.markers - 1, reqMapCellWrite))
            out.push_back({{f.data.at(2) + 1, f.data.at(3) + 1}, f.data.at(4) * 256 + f.data.at(5)});
        return out;
    }
    int ecuCell(GridCell c) { return model().mapCell(0, mapKind::wordCells, c.row - 1, c.col - 1); }

    // Clicks a transfer picture (the send, the read) and lets the transfer run to its end and
    // its boxes be shown; the maps window's last caption.
    QString clickTransfer(QPushButton* picture) {
        bool ended = false;
        const QMetaObject::Connection done =
            QObject::connect(picture, &QPushButton::clicked, [&] { ended = true; });
        postClick(picture);
        EXPECT_TRUE(bench.pumpUntil([&] { return ended; }));
        QObject::disconnect(done);
        EXPECT_TRUE(runQueuedPrompts());
        return fMaps->windowTitle();
    }
    QString clickSend() { return clickTransfer(fuel().imgVie); }
    // Clicks the map's read and, once it runs, takes one of the user's steps at each of its event
    // passes (every step delivered at once, none begun inside another's delivery, a pass nested
    // in it); the maps window's last caption.
    QString readDoing(std::deque<std::function<void()>>& steps) {
        bool acting = false;
        bench.pacer.beforeEvents = [&] {
            if (acting || !fuel().mapData().readMarks.readRunning() || steps.empty()) return;
            const std::function<void()> act = steps.front();
            steps.pop_front();
            acting = true;
            act();
            acting = false;
        };
        const QString caption = clickTransfer(fuel().imgHae);
        bench.pacer.beforeEvents = nullptr;
        return caption;
    }
    // Every cell write went to cell c and carried raw; there was none without "Realtime changes".
    static void expectWritesOf(const std::vector<std::pair<GridCell, int>>& writes, GridCell c, int raw,
                               bool realtime) {
        if (!realtime) {
            EXPECT_TRUE(writes.empty()) << "a cell sent without \"Realtime changes\"";
        }
        for (const auto& [cell, value] : writes) {
            EXPECT_EQ(cell, c) << "a write of another cell";
            EXPECT_EQ(value, raw) << "a write of another value";
        }
    }
    // The message boxes shown since the last call.
    QStringList messages() { return prompts.takeMessages(); }

    PtyBench bench;
    ScriptedPrompts prompts;
    int liveRecords = 0;
};

TEST_F(GridEditWhileRunning, ATypedValueSurvivesTheLivePointAndIsWhatTheEcuGets) {
    ASSERT_TRUE(bench.connected);
    ASSERT_TRUE(bench.pumpUntil([] { return QApplication::activeWindow() == fMaps.data(); }));
    struct Case {
        const char* name;
        GridCell cell;
        bool realtime;
        std::function<void()> end;
    };
    const GridCell away{12, 12};
    const Case cases[] = {
        {"Return", {3, 4}, false, [this] { key(Qt::Key_Return); }},
        {"a click on another cell", {5, 6}, false, [&] { clickCell(away); }},
        {"Realtime changes, Return", {7, 8}, true, [this] { key(Qt::Key_Return); }},
        {"Realtime changes, a click on another cell", {9, 10}, true, [&] { clickCell(away); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fuel().chkOnlineChanges->setChecked(c.realtime);
        pointAt(away);
        clickCell(c.cell);
        // The point enters and leaves the cell while the value is typed into its editor.
        pointAt(c.cell);
        key('3', "3");
        ASSERT_TRUE(grid().isEditing());
        pointAt(away);
        key(local(".").at(0).unicode(), local("."));
        pointAt(c.cell);
        key('3', "3");
        pointAt(away);
        pointAt(c.cell);
        cellWritesSinceMark();
        c.end();
        EXPECT_FALSE(grid().isEditing());
        EXPECT_EQ(grid().TextMatrix(c.cell.row, c.cell.col), local("3.3"));
        const auto writes = cellWritesSinceMark();
        expectWritesOf(writes, c.cell, 3300, c.realtime);
        if (c.realtime) {
            EXPECT_FALSE(writes.empty()) << "the typed value was not sent";
            EXPECT_EQ(ecuCell(c.cell), 3300);
        }
    }
    EXPECT_EQ(clickSend(), stored);
    ASSERT_TRUE(bench.mark());
    for (const Case& c : cases)
        EXPECT_EQ(ecuCell(c.cell), 3300) << c.name;
}

// "2.5" typed into a cell and left open (no Return), then the map's send, or "Save All" clicked
// in the main window: the typing is taken first, as Return takes it, and the ECU holds 2.5 in
// the cell; with "Realtime changes" it goes out first on its own, as Return sends it.
TEST_F(GridEditWhileRunning, AValueLeftTypedIsTakenFirstByTheSendAndBySaveAll) {
    ASSERT_TRUE(bench.connected);
    ASSERT_TRUE(bench.pumpUntil([] { return QApplication::activeWindow() == fMaps.data(); }));
    struct Case {
        const char* name;
        GridCell cell;
        bool realtime;
        bool saveAll;
    };
    const Case cases[] = {
        {"the map's send", {5, 6}, false, false},
        {"the map's send, Realtime changes", {6, 7}, true, false},
        {"Save All", {7, 8}, false, true},
        {"Save All, Realtime changes", {8, 9}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fuel().chkOnlineChanges->setChecked(c.realtime);
        clickCell(c.cell);
        postText("2.5");
        liveRecordsPass(1);
        ASSERT_TRUE(grid().isEditing());
        cellWritesSinceMark();
        messages();

        if (c.saveAll) {
            // Only "Fuel1 map" is read whole here: the write-all stops after it.
            clickTransfer(bench.window.btnSaveAll);
        } else {
            EXPECT_EQ(clickSend(), stored);
        }

        EXPECT_FALSE(grid().isEditing());
        EXPECT_EQ(fuel().Data(int16_t(c.cell.index())), 2500);
        const auto writes = cellWritesSinceMark();
        ASSERT_FALSE(writes.empty());
        if (c.realtime)
            EXPECT_EQ(writes.front(), std::make_pair(c.cell, 2500)) << "not sent first, as Return sends it";
        else
            EXPECT_EQ(writes.front().first, (GridCell{1, 1})) << "the map's send starts with its first cell";
        EXPECT_EQ(ecuCell(c.cell), 2500) << "the ECU does not hold the value typed";
    }
}

// "Save All" while the user moves down a column of "Fuel1 map" with "Realtime changes": the Down
// released as the map's last pass waits for its acknowledgements sends the cell now current, as
// it is, after the map's last cell; its acknowledgement comes after the map's check. It is no
// cell of the map's: the map is stored, and the account says so, blaming the ECU for nothing.
TEST_F(GridEditWhileRunning, ARealtimeCellInTheMapsLastPassDuringSaveAllLeavesItStored) {
    ASSERT_TRUE(bench.connected);
    fuel().chkOnlineChanges->setChecked(true);
    grid().setCurrentCell(5, 6);
    const GridCell below{6, 6};
    cellWritesSinceMark();
    bool released = false;
    bench.pacer.beforeEvents = [&] {
        if (released || bench.pacer.lastSleepMs != 500 || !fuel().transferRunning()) return;
        released = true;
        // The ECU answers it late, after the map's check.
        bench.sim.setAnswerDelayMs(300);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(&grid(), &press);
        QApplication::sendEvent(&grid(), &release);
    };
    clickTransfer(bench.window.btnSaveAll);
    bench.pacer.beforeEvents = nullptr;
    bench.sim.setAnswerDelayMs(0);
    ASSERT_TRUE(released);

    const auto writes = cellWritesSinceMark();
    const auto last =
        std::find(writes.begin(), writes.end(), std::make_pair(GridCell{32, 32}, fuel().Data(1023)));
    ASSERT_NE(last, writes.end());
    EXPECT_EQ(std::count(last, writes.end(), std::make_pair(below, fuel().Data(int16_t(below.index())))), 1)
        << "the realtime cell did not go after the map's last cell";
    EXPECT_EQ(fuel().transferFault(), "");
    EXPECT_EQ(fuel().confirmedCells(), 1024);
    const QString account = bench.window.statusCaption();
    EXPECT_TRUE(account.contains("Maps written: Fuel1 map.")) << account.toStdString();
    EXPECT_FALSE(account.contains("Fuel1 map not")) << account.toStdString();
    EXPECT_FALSE(account.contains("confirmed")) << account.toStdString();
    ASSERT_TRUE(bench.mark());
    EXPECT_EQ(bench.between(bench.markers - 2, reqApplyGroup).size(), 1u) << "the map was not stored";
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(model().mapCell(0, mapKind::wordCells, i / 32, i % 32), fuel().Data(int16_t(i))) << i;
}

// Text that is no number, typed into a cell the engine runs in with "Realtime changes" ticked
// (the keypad's plus opens the cell's editor with "+", as any character does): as the editor
// closes, however it closes, the text is refused in the user's words in the maps window's caption,
// without a box; the cell keeps and shows the number it holds, and no cell write reaches the ECU.
TEST_F(GridEditWhileRunning, TextThatIsNoNumberIsRefusedAndTheCellKeepsItsNumberAndNothingGoesOut) {
    ASSERT_TRUE(bench.connected);
    ASSERT_TRUE(bench.pumpUntil([] { return QApplication::activeWindow() == fMaps.data(); }));
    fuel().chkOnlineChanges->setChecked(true);
    struct Case {
        const char* name;
        GridCell cell;
        std::function<void()> type;
        QString problem;
        std::function<void()> end;
    };
    const GridCell away{12, 12};
    const Case cases[] = {
        {"the keypad's plus, Return",
         {3, 4},
         [this] { key(Qt::Key_Plus, "+", Qt::KeypadModifier); },
         "\"+\" is not a number",
         [this] { key(Qt::Key_Return); }},
        {"the keypad's minus, the keypad's Enter",
         {4, 5},
         [this] { key(Qt::Key_Minus, "-", Qt::KeypadModifier); },
         "\"-\" is not a number",
         [this] { key(Qt::Key_Enter, {}, Qt::KeypadModifier); }},
        {"a word, a click on another cell",
         {5, 6},
         [this] {
             postText("abc");
             liveRecordsPass(1);
         },
         "\"abc\" is not a number",
         [&] { clickCell(away); }},
        {"the number deleted, Return",
         {6, 7},
         [this] {
             key(Qt::Key_F2);
             key(Qt::Key_Backspace);
         },
         "no number was typed",
         [this] { key(Qt::Key_Return); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pointAt(away);
        clickCell(c.cell);
        pointAt(c.cell);
        const QString shown = grid().TextMatrix(c.cell.row, c.cell.col);
        const int held = fuel().Data(int16_t(c.cell.index()));
        const int inEcu = ecuCell(c.cell);
        cellWritesSinceMark();
        messages();
        c.type();
        ASSERT_TRUE(grid().isEditing());
        c.end();
        EXPECT_FALSE(grid().isEditing());
        EXPECT_EQ(grid().TextMatrix(c.cell.row, c.cell.col), shown) << "the cell shows the number it holds";
        EXPECT_EQ(fuel().Data(int16_t(c.cell.index())), held);
        EXPECT_TRUE(cellWritesSinceMark().empty()) << "a cell write went out";
        EXPECT_EQ(ecuCell(c.cell), inEcu);
        EXPECT_EQ(fMaps->windowTitle().toStdString(),
                  ("Fuel1 map not changed at load " + grid().TextMatrix(c.cell.row, 0).trimmed() + ", " +
                   grid().TextMatrix(0, c.cell.col).trimmed() + " rpm: " + c.problem)
                      .toStdString());
        EXPECT_EQ(messages(), QStringList{}) << "a box said the refusal";
    }
    // A number typed into the last cell goes out as it is taken.
    postText("2.5");
    key(Qt::Key_Return);
    const auto writes = cellWritesSinceMark();
    EXPECT_FALSE(writes.empty());
    expectWritesOf(writes, highlighted(), 2500, true);
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(GridEditWhileRunning, WithRealtimeChangesEveryKeyActsOnTheHighlightedCellAndEveryFrameCarriesIt) {
    ASSERT_TRUE(bench.connected);
    ASSERT_TRUE(bench.pumpUntil([] { return QApplication::activeWindow() == fMaps.data(); }));
    fuel().chkOnlineChanges->setChecked(true);
    pointAt({2, 2});
    clickCell({3, 3});
    cellWritesSinceMark();
    // Each frame the step sent names the cell highlighted after it and carries what that cell
    // shows, which the ECU then holds.
    auto step = [&](const char* name, const std::function<void()>& act) {
        SCOPED_TRACE(name);
        act();
        const GridCell at = highlighted();
        const auto writes = cellWritesSinceMark();
        EXPECT_FALSE(writes.empty()) << "nothing sent";
        for (const auto& [cell, raw] : writes) {
            EXPECT_EQ(cell, at) << "a write of cell " << cell.row << "," << cell.col;
            EXPECT_EQ(raw, fuel().Data(int16_t(at.index())));
        }
        EXPECT_EQ(ecuCell(at), fuel().Data(int16_t(at.index())));
        return at;
    };
    auto plus = [&] {
        const GridCell at = highlighted();
        const int before = fuel().Data(int16_t(at.index()));
        EXPECT_EQ(step("+", [&] { key(Qt::Key_Plus, "+"); }), at);
        EXPECT_EQ(fuel().Data(int16_t(at.index())), steppedUp(before));
    };
    auto typed = [&](const char* text, int raw) {
        const GridCell at = highlighted();
        EXPECT_EQ(step(text,
                       [&] {
                           postText(text);
                           key(Qt::Key_Return);
                       }),
                  at);
        EXPECT_EQ(fuel().Data(int16_t(at.index())), raw);
    };

    EXPECT_EQ(step("Tab", [&] { key(Qt::Key_Tab); }), (GridCell{3, 4}));
    plus();
    typed("1.5", 1500);
    GridCell at = step("PageDown", [&] { key(Qt::Key_PageDown); });
    EXPECT_GT(at.row, 3);
    EXPECT_EQ(at.col, 4);
    typed("1.25", 1250);
    plus();
    const int pageDownRow = at.row;
    at = step("PageUp", [&] { key(Qt::Key_PageUp); });
    EXPECT_LT(at.row, pageDownRow);
    typed("1.75", 1750);
    plus();
    at = step("End", [&] { key(Qt::Key_End); });
    EXPECT_EQ(at.col, 32);
    typed("2.25", 2250);
    plus();
    at = step("Home", [&] { key(Qt::Key_Home); });
    EXPECT_EQ(at.col, 1);
    typed("2.75", 2750);
    plus();

    // The cell editor's Tab takes the value typed, sends it, and opens the next cell's editor.
    const GridCell x = highlighted();
    postText("2.5");
    key(Qt::Key_Tab);
    const GridCell y = highlighted();
    EXPECT_EQ(y, (GridCell{x.row, x.col + 1}));
    EXPECT_TRUE(grid().isEditing());
    const auto writes = cellWritesSinceMark();
    ASSERT_FALSE(writes.empty()) << "the value typed before Tab was not sent";
    EXPECT_EQ(writes.back(), std::make_pair(x, 2500));
    for (const auto& [cell, raw] : writes)
        EXPECT_EQ(raw, fuel().Data(int16_t(cell.index())));
    EXPECT_EQ(ecuCell(x), 2500);
    typed("2.6", 2600);
    EXPECT_EQ(highlighted(), y);
    plus();
    EXPECT_EQ(ecuCell(x), 2500);
    EXPECT_EQ(ecuCell(y), 2610);
}

// A cell's editor opened while the map is read, the cell's row arriving under it: left as it
// opened, it shows what arrived and its closing stores and sends nothing; typed into, it keeps
// what is typed, which its closing after the read stores (and sends with "Realtime changes"), and
// which its closing during the read does not store, saying so in the status line without a box.
TEST_F(GridEditWhileRunning, AnEditorOpenOverAReadShowsWhatArrivesAndStoresOnlyWhatIsTyped) {
    ASSERT_TRUE(bench.connected);
    ASSERT_TRUE(bench.pumpUntil([] { return QApplication::activeWindow() == fMaps.data(); }));
    enum class End { Return, ClickAway, ReturnDuringTheRead };
    struct Case {
        const char* name;
        GridCell cell;
        bool realtime;
        QString typed; // empty: nothing typed
        End end;
    };
    const GridCell away{4, 4};
    const Case cases[] = {
        {"untouched, Return", {10, 5}, false, {}, End::Return},
        {"untouched, a click away", {11, 6}, false, {}, End::ClickAway},
        {"Realtime changes, untouched, Return", {12, 7}, true, {}, End::Return},
        {"Realtime changes, untouched, a click away", {13, 8}, true, {}, End::ClickAway},
        {"typed, a click away", {14, 9}, false, "2.5", End::ClickAway},
        {"Realtime changes, typed, Return", {15, 10}, true, "2.75", End::Return},
        {"typed, Return during the read", {16, 11}, false, "2.25", End::ReturnDuringTheRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fuel().chkOnlineChanges->setChecked(false);
        clickCell(c.cell);
        // The grid differs from the ECU: a value stepped without "Realtime changes".
        key(Qt::Key_Plus, "+");
        key(Qt::Key_Plus, "+");
        const int ecuBefore = ecuCell(c.cell);
        ASSERT_NE(fuel().Data(int16_t(c.cell.index())), ecuBefore);
        fuel().chkOnlineChanges->setChecked(c.realtime);
        clickCell(away);
        messages();
        cellWritesSinceMark();

        // Once the read runs, one step at each of its event passes, every step delivered at
        // once and none begun inside another's delivery (a pass nested in it): a click on the
        // cell, F2, what is typed, Return. A pass follows each request, so all are done before
        // the cell's row is asked for.
        std::deque<std::function<void()>> during = {[&] {
                                                        postClickCell(grid(), c.cell);
                                                        QCoreApplication::sendPostedEvents();
                                                    },
                                                    [] { postKey(Qt::Key_F2); }};
        if (!c.typed.isEmpty()) during.push_back([&] { postText(c.typed); });
        if (c.end == End::ReturnDuringTheRead) during.push_back([] { postKey(Qt::Key_Return); });
        const QString caption = readDoing(during);
        EXPECT_TRUE(during.empty());
        EXPECT_TRUE(caption.startsWith("Downloading data: 100 % DONE")) << caption.toStdString();
        // The row came under the editor.
        EXPECT_EQ(fuel().Data(int16_t(c.cell.index())), ecuBefore);

        int expected = ecuBefore;
        if (c.end == End::ReturnDuringTheRead) {
            EXPECT_FALSE(grid().isEditing());
            EXPECT_EQ(messages(), QStringList{}) << "a box took the typing";
            EXPECT_EQ(fMaps->lblRefused->text(),
                      "Fuel1 map not changed to \"" + local(c.typed) + "\" at load " +
                          grid().TextMatrix(c.cell.row, 0) + ", " + grid().TextMatrix(0, c.cell.col) +
                          " rpm: its read or send with the ECU was running; it has ended, try again");
        } else {
            ASSERT_TRUE(grid().isEditing());
            auto* editor = qobject_cast<QLineEdit*>(focused());
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->text(),
                      c.typed.isEmpty() ? grid().TextMatrix(c.cell.row, c.cell.col) : local(c.typed));
            if (!c.typed.isEmpty()) expected = int(std::lround(c.typed.toDouble() * 1000));
            if (c.end == End::Return)
                key(Qt::Key_Return);
            else
                clickCell(away);
            EXPECT_FALSE(grid().isEditing());
            EXPECT_EQ(messages(), QStringList{});
        }
        const auto writes = cellWritesSinceMark();
        expectWritesOf(writes, c.cell, expected, c.realtime);
        if (c.realtime && !c.typed.isEmpty() && c.end != End::ReturnDuringTheRead) {
            EXPECT_FALSE(writes.empty()) << "the typed value was not sent";
        }
        if (c.typed.isEmpty()) {
            EXPECT_TRUE(writes.empty()) << "an editor left as it opened sent its cell";
        }
        EXPECT_EQ(fuel().Data(int16_t(c.cell.index())), expected);
        EXPECT_EQ(ecuCell(c.cell), c.realtime ? expected : ecuBefore);
    }
}

TEST_F(GridEditWhileRunning, AnEditDuringTheMapSendEndsInTheEcuOrTheSendSaysItDidNot) {
    ASSERT_TRUE(bench.connected);
    ASSERT_TRUE(bench.pumpUntil([] { return QApplication::activeWindow() == fMaps.data(); }));
    // One cell the send has written when the user changes it, one it has not.
    const GridCell written{2, 3}, notYet{21, 6};
    for (const bool realtime : {false, true}) {
        SCOPED_TRACE(realtime ? "Realtime changes" : "no realtime changes");
        fuel().chkOnlineChanges->setChecked(realtime);
        pointAt({2, 2});
        const int writtenBefore = fuel().Data(int16_t(written.index()));
        const QString typed = realtime ? "4.4" : "4.2";
        // What the user does while the cells go out, one step at each event pass once 300 cells
        // have gone: a click and "+", a click and a value typed.
        std::deque<std::function<void()>> during = {
            [&] { postClickCell(grid(), written); }, [&] { postKey(Qt::Key_Plus, "+"); },
            [&] { postClickCell(grid(), notYet); },  [&] { postText(typed); },
            [&] { postKey(Qt::Key_Return); },
        };
        const int cellsBefore = bench.pacer.cellsSent();
        bench.pacer.beforeEvents = [&] {
            // One step a pass of the send's own: a pass nested in another (a receive event's
            // closing pass) would act before the outer pass has delivered the last step's events.
            if (!bench.pacer.outermostPass()) return;
            if (bench.pacer.cellsSent() - cellsBefore < 300 || during.empty()) return;
            const std::function<void()> act = during.front();
            during.pop_front();
            act();
        };
        const QString caption = clickSend();
        bench.pacer.beforeEvents = nullptr;
        EXPECT_TRUE(during.empty());
        ASSERT_TRUE(bench.mark());
        EXPECT_EQ(fuel().Data(int16_t(written.index())), steppedUp(writtenBefore));
        EXPECT_EQ(fuel().fg->TextMatrix(notYet.row, notYet.col), local(typed));
        int differing = 0;
        for (int i = 0; i < 1024; ++i)
            if (model().mapCell(0, mapKind::wordCells, i / 32, i % 32) != fuel().Data(int16_t(i)))
                ++differing;
        EXPECT_TRUE(differing == 0 || caption != stored)
            << differing << " cells of the ECU differ from the grid, and the caption says "
            << caption.toStdString();
        // The send takes the edits in: the ECU holds what the grid shows, and says so.
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(caption, stored);
    }
}

// During a read of the map the user types a value into a cell and presses Return, then steps
// another cell with "+", "Realtime changes" ticked: both are refused without a box, and the read
// never waits on a refusal. Every request of the read goes out and it ends whole, the ECU's values
// stand in both cells, nothing of the refused edits reaches the ECU, and the maps window's status
// line still says the last refusal after the read's last caption.
TEST_F(GridEditWhileRunning, EditsRefusedDuringAReadNeverStallItAndAreSaidAfterIt) {
    ASSERT_TRUE(bench.connected);
    ASSERT_TRUE(bench.pumpUntil([] { return QApplication::activeWindow() == fMaps.data(); }));
    fuel().chkOnlineChanges->setChecked(true);
    const GridCell typedCell{20, 7}, steppedCell{24, 9};
    ASSERT_TRUE(bench.mark());
    const int readFrom = bench.markers; // the frames from the marker just put on the line
    // The cell as a refusal names it, by the axes the grid shows as it is refused (the axes of
    // the read may not have arrived yet), once the read has ended.
    const auto cellAt = [&](GridCell c) {
        return " at load " + grid().TextMatrix(c.row, 0).trimmed() + ", " +
               grid().TextMatrix(0, c.col).trimmed() +
               " rpm: its read or send with the ECU was running; it has ended, try again";
    };
    QString steppedAt;
    std::deque<std::function<void()>> during = {
        [&] {
            postClickCell(grid(), typedCell);
            QCoreApplication::sendPostedEvents();
        },
        [] { postKey(Qt::Key_F2); },
        [] { postText("2.25"); },
        [&] { postKey(Qt::Key_Return); },
        [&] {
            postClickCell(grid(), steppedCell);
            QCoreApplication::sendPostedEvents();
        },
        [&] {
            postKey(Qt::Key_Plus, "+");
            steppedAt = cellAt(steppedCell);
        },
    };
    const QString caption = readDoing(during);
    EXPECT_TRUE(during.empty()) << "the steps did not all come during the read";
    EXPECT_TRUE(caption.startsWith("Downloading data: 100 % DONE")) << caption.toStdString();
    EXPECT_TRUE(fuel().readWhole());
    EXPECT_EQ(messages(), QStringList{}) << "a box took the typing";
    EXPECT_EQ(fMaps->lblRefused->text(), "Fuel1 map not changed by \"+\"" + steppedAt);

    ASSERT_TRUE(bench.mark());
    EXPECT_EQ(bench.between(readFrom, reqMapRead).size(), 34u);
    EXPECT_TRUE(bench.between(readFrom, reqMapCellWrite).empty()) << "a refused edit reached the ECU";
    for (const GridCell c : {typedCell, steppedCell})
        EXPECT_EQ(fuel().Data(int16_t(c.index())), ecuCell(c)) << c.row << "," << c.col;
}

} // namespace
