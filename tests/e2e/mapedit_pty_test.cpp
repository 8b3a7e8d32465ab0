// Editing maps against the simulated ECU on a real pseudo-terminal: a realtime step on a
// selection changes the simulator's cells, and the axis editor's write changes its EEPROM axes
// and restarts it once.
#include "e2e/pty_bench.h"
#include "link/dispatcher.h"
#include "link/protocol.h"
#include "maps/frmBaseMap2.h"
#include "maps/frmMaps_V4.h"
#include "maps/frmSectorChange.h"
#include "platform/flexgrid.h"
#include "platform/prompts.h"
#include "sim/map_store.h"
#include "support/events.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

namespace mapKind = ecusim::mapKind;

class MapEditOnTheLine : public ::testing::Test {
  protected:
    MapEditOnTheLine() { fMaps = new frmMaps_V4; }
    ~MapEditOnTheLine() override { delete fMaps.data(); }

    PtyBench bench;
};

TEST_F(MapEditOnTheLine, ARealtimeStepOnASelectionChangesTheSimulatorsCells) {
    ASSERT_TRUE(bench.connected);
    frmBaseMap2& fuel = *fMaps->fInjMap;
    // Read first: only a map read whole takes realtime changes.
    ASSERT_TRUE(fuel.readMapFromEcu());
    for (int i = 0; i < 1024; ++i)
        fuel.setData(int16_t(i), 5000 + 10 * i);
    // What the simulator holds before: no cell of it equals the editor's, so a cell that was
    // sent shows.
    std::vector<int> before;
    for (int row = 0; row < 32; ++row)
        for (int col = 0; col < 32; ++col) {
            before.push_back(bench.sim.model().mapCell(0, mapKind::wordCells, row, col));
            ASSERT_NE(before.back(), 5000 + 10 * (row * 32 + col)) << row << "," << col;
        }
    fuel.chkOnlineChanges->setChecked(true);
    fuel.fg->setCurrentCell(4, 6);
    fuel.fg->setSelectionEnd(2, 4);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Plus, Qt::NoModifier);
    QApplication::sendEvent(fuel.fg, &press);
    QApplication::sendEvent(fuel.fg, &release);
    ASSERT_TRUE(bench.mark());

    for (int row = 0; row < 32; ++row)
        for (int col = 0; col < 32; ++col) {
            const int i = row * 32 + col;
            const bool selected = row >= 1 && row <= 3 && col >= 3 && col <= 5;
            // Unselected cells were never sent: the simulator keeps its own.
            EXPECT_EQ(bench.sim.model().mapCell(0, mapKind::wordCells, row, col),
                      selected ? 5000 + 10 * i + 10 : before[size_t(i)])
                << row << "," << col;
        }
}

// A letter typed into a cell of the map read from the ECU, with "Realtime changes" ticked and
// live records flowing: the letter is refused as the editor closes, in the maps window's caption
// naming the cell by its breakpoints as the grid shows them; the cell keeps its number and nothing
// goes out.
TEST_F(MapEditOnTheLine, ALetterTypedWithRealtimeChangesIsRefusedAndNotSent) {
    ASSERT_TRUE(bench.connected);
    ScriptedPrompts prompts;
    frmBaseMap2& fuel = *fMaps->fInjMap;
    fMaps->show();
    int liveRecords = 0;
    setPacketTap([&](uint8_t command, int32_t, const std::vector<uint8_t>&) {
        if (command == msgLiveData) ++liveRecords;
    });
    bench.window.TimerRequestData->setInterval(10);
    bench.window.TimerRequestData->start();
    ASSERT_TRUE(fuel.readMapFromEcu());
    ASSERT_EQ(fuel.fg->TextMatrix(1, 0), "200");
    ASSERT_EQ(fuel.fg->TextMatrix(0, 7), "1700");
    const int before = bench.sim.model().mapCell(0, mapKind::wordCells, 0, 6);
    const QString shown = fuel.fg->TextMatrix(1, 7);
    fuel.chkOnlineChanges->setChecked(true);
    fuel.fg->setFocus();
    fuel.fg->setCurrentCell(1, 7);
    ASSERT_TRUE(bench.pumpUntil([&] { return liveRecords >= 2; })) << "live records flow";
    const int from = bench.markers;
    ASSERT_TRUE(bench.mark());
    // The letter opens the cell's editor and goes into it; Return ends the editing there, and
    // its release comes to the grid again.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(fuel.fg, &letter);
    ASSERT_TRUE(fuel.fg->isEditing()) << "the letter opened the cell's editor";
    QWidget* cellEditor = fuel.fg->window()->focusWidget();
    ASSERT_NE(cellEditor, fuel.fg);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(cellEditor, &enter);
    ASSERT_TRUE(bench.pumpUntil([&] { return !fuel.fg->isEditing(); })) << "the editor closes as events run";
    QKeyEvent released(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(fuel.fg, &released);
    ASSERT_TRUE(bench.mark());
    bench.window.TimerRequestData->stop();
    setPacketTap({});

    EXPECT_EQ(fuel.fg->TextMatrix(1, 7), shown) << "the cell shows the number it holds";
    EXPECT_TRUE(runQueuedPrompts());
    EXPECT_EQ(prompts.takeMessages(), QStringList{}) << "a box said the refusal";
    EXPECT_EQ(fMaps->windowTitle(), "Fuel1 map not changed at load 200, 1700 rpm: \"x\" is not a number");
    EXPECT_TRUE(bench.between(from + 1, reqMapCellWrite).empty()) << "a cell went out";
    EXPECT_EQ(bench.sim.model().mapCell(0, mapKind::wordCells, 0, 6), before);

    // A right value typed into the same cell goes out.
    const QString value = QStringLiteral("2") + QLocale().decimalPoint() + QStringLiteral("25");
    QWidget* typedInto = fuel.fg;
    for (const QChar c : value) {
        QKeyEvent key(QEvent::KeyPress, c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_Period,
                      Qt::NoModifier, QString(c));
        QApplication::sendEvent(typedInto, &key);
        typedInto = fuel.fg->window()->focusWidget();
    }
    ASSERT_TRUE(fuel.fg->isEditing());
    QApplication::sendEvent(typedInto, &enter);
    ASSERT_TRUE(bench.pumpUntil([&] { return !fuel.fg->isEditing(); }));
    QApplication::sendEvent(fuel.fg, &released);
    const int sentFrom = bench.markers;
    ASSERT_TRUE(bench.mark());
    // Taken from the cell's editor, it goes out as it is taken.
    EXPECT_FALSE(bench.between(sentFrom, reqMapCellWrite).empty());
    for (const Frame& f : bench.between(sentFrom, reqMapCellWrite))
        EXPECT_EQ(f.data, (Bytes{0, 2, 0, 6, 8, 202})) << "2250";
    EXPECT_EQ(bench.sim.model().mapCell(0, mapKind::wordCells, 0, 6), 2250);
    EXPECT_TRUE(runQueuedPrompts());
    EXPECT_TRUE(prompts.takeMessages().isEmpty());
}

TEST_F(MapEditOnTheLine, AnAxisWriteChangesTheSimulatorsAxesAndRestartsItOnce) {
    ASSERT_TRUE(bench.connected);
    const int restartsBefore = bench.sim.model().restarts();
    const std::unique_ptr<frmSectorChange> dialog(fMaps->fInjMap2->btnSectors_Click());
    // The axes are read first: "Write" takes only axes that came from the ECU.
    dialog->btnRead_Click();
    EXPECT_EQ(dialog->windowTitle(), "Downloading data: 2 of 2 axes received");
    EXPECT_EQ(dialog->txtXSectors[31]->text(),
              QString::number(bench.sim.model().mapAxis(4, mapKind::rpmAxis).back()));
    std::vector<uint16_t> rpm, load;
    for (int i = 0; i < 32; ++i) {
        rpm.push_back(uint16_t(700 + 210 * i));
        load.push_back(uint16_t(40 + 2000 * i));
        dialog->txtXSectors[size_t(i)]->setText(QString::number(rpm.back()));
        dialog->txtYSectors[size_t(i)]->setText(QString::number(load.back()));
    }
    EXPECT_TRUE(dialog->btnWrite_Click());
    // The restart is a group frame too, so the marker is waited for by its own code: every frame
    // before it has been answered by then.
    ASSERT_TRUE(bench.mark());
    ASSERT_TRUE(bench.sim.waitFor(
        [](const std::vector<ReceivedFrame>& frames) {
            return std::any_of(frames.begin(), frames.end(), [](const ReceivedFrame& f) {
                return f.command == reqApplyGroup && f.data == Bytes{0xEE, 0};
            });
        },
        lineTimeoutMs));
    EXPECT_EQ(bench.sim.model().mapAxis(4, mapKind::rpmAxis), rpm);
    EXPECT_EQ(bench.sim.model().mapAxis(4, mapKind::loadAxis), load);
    EXPECT_EQ(bench.sim.model().restarts(), restartsBefore + 1);
    EXPECT_NE(bench.sim.model().mapAxis(0, mapKind::rpmAxis), rpm) << "other map numbers keep theirs";
    EXPECT_EQ(dialog->windowTitle(), "64 of 64 breakpoints written, ECU restarting");
}

// "Write" of axes that did not all come from the ECU sends nothing at all: not one breakpoint,
// no restart; the simulator keeps its EEPROM (the axes with it) and runs on.
TEST_F(MapEditOnTheLine, AnAxisWriteOfAxesNotReadWholeSendsNothing) {
    ASSERT_TRUE(bench.connected);
    ScriptedPrompts prompts;
    // A read's wait for answers ends once the ECU has had every request so far (a marker on the
    // line behind them) and the program has taken in every map block and load-source value the
    // ECU gave.
    int blocksTakenIn = 0, blocksGiven = 0, valuesTakenIn = 0, valuesGiven = 0, markedAtWait = 0;
    setPacketTap([&](uint8_t command, int32_t, const std::vector<uint8_t>&) {
        if (command == msgMapBlock) ++blocksTakenIn;
        if (command == msgParamValue) ++valuesTakenIn;
    });
    bench.pacer.answersSettled = [&] {
        if (markedAtWait != bench.pacer.answerWaits) {
            markedAtWait = bench.pacer.answerWaits;
            EXPECT_TRUE(bench.mark());
        }
        return blocksTakenIn >= blocksGiven && valuesTakenIn >= valuesGiven;
    };
    // The load axis (asked for first) comes, then the ECU falls silent.
    auto onlyTheLoadAxis = [&] {
        bench.sim.silenceAfter(reqMapRead, 1);
        blocksGiven += 1;
    };
    auto mapReadLosingTheRpmAxis = [&](frmBaseMap2& editor) {
        onlyTheLoadAxis();
        EXPECT_FALSE(editor.readMapFromEcu());
    };
    auto ownReadLosingTheRpmAxis = [&](frmSectorChange& dialog) {
        onlyTheLoadAxis();
        dialog.btnRead_Click();
        EXPECT_EQ(dialog.windowTitle(), "Downloading data: 1 of 2 axes received, RPM sectors not read whole");
    };
    // Before it, a whole read: the boxes then show the axes the ECU gave then.
    auto wholeRead = [&](frmBaseMap2& editor) {
        blocksGiven += 34;
        valuesGiven += 1;
        EXPECT_TRUE(editor.readMapFromEcu());
        ASSERT_TRUE(editor.mapData().readMarks.rpmAxisKnown());
    };
    struct Case {
        const char* name;
        std::function<void(frmBaseMap2&, frmSectorChange&)> read;
        const char* unknown;
    };
    const Case cases[] = {
        {"never read", [](frmBaseMap2&, frmSectorChange&) {}, "RPM sectors and Load sectors"},
        // The dialog's boxes were filled when it opened, before these reads: what came of the
        // load axis is in the grid, not in the boxes.
        {"a map read whose RPM axis did not come",
         [&](frmBaseMap2& editor, frmSectorChange&) { mapReadLosingTheRpmAxis(editor); },
         "RPM sectors and Load sectors"},
        {"a whole read, then a map read whose RPM axis did not come",
         [&](frmBaseMap2& editor, frmSectorChange&) {
             wholeRead(editor);
             mapReadLosingTheRpmAxis(editor);
         },
         "RPM sectors and Load sectors"},
        {"a whole read, then the dialog's own read whose RPM axis did not come",
         [&](frmBaseMap2& editor, frmSectorChange& dialog) {
             wholeRead(editor);
             ownReadLosingTheRpmAxis(dialog);
         },
         "RPM sectors"},
    };
    ecusim::EcuModel& ecu = bench.sim.model();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delete fMaps.data();
        fMaps = new frmMaps_V4;
        bench.sim.clearFaults();
        blocksTakenIn = blocksGiven = valuesTakenIn = valuesGiven = 0;
        const std::vector<uint8_t> eepromBefore = ecu.eeprom(0, 40000);
        const int writesBefore = ecu.eepromWrites(), restartsBefore = ecu.restarts();
        const size_t framesBefore = bench.sim.received().size();
        frmBaseMap2& fuel = *fMaps->fInjMap2;
        const std::unique_ptr<frmSectorChange> dialog(fuel.btnSectors_Click());
        c.read(fuel, *dialog);
        prompts.seen.clear();

        EXPECT_FALSE(dialog->btnWrite_Click());

        const QString why =
            c.unknown + QStringLiteral(" not read whole from the ECU: press \"Read\" first; nothing written");
        EXPECT_EQ(dialog->windowTitle(), why);
        EXPECT_EQ(prompts.seen.size(), 1u);
        EXPECT_EQ(prompts.seen.empty() ? QString() : prompts.seen[0].text, "Fuel2 map: " + why);
        ASSERT_TRUE(bench.mark());
        const std::vector<ReceivedFrame> frames = bench.sim.received();
        for (size_t i = framesBefore; i < frames.size(); ++i) // reads only: no write, no restart
            EXPECT_TRUE(frames[i].command == reqMapRead || frames[i].command == reqParamRead ||
                        isLineMarker(frames[i]))
                << "frame " << char(frames[i].command);
        EXPECT_EQ(ecu.eeprom(0, 40000), eepromBefore);
        EXPECT_EQ(ecu.eepromWrites(), writesBefore);
        EXPECT_EQ(ecu.restarts(), restartsBefore);
    }
    bench.sim.clearFaults();
    bench.pacer.answersSettled = {};
    setPacketTap({});
}

} // namespace
