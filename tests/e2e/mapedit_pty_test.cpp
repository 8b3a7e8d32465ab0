// Editing maps against the simulated ECU on a real pseudo-terminal: a realtime step on a
// selection changes the simulator's cells, and the axis editor's write changes its EEPROM axes
// and restarts it once.
#include "e2e/pty_bench.h"
#include "link/protocol.h"
#include "maps/frmBaseMap2.h"
#include "maps/frmMaps_V4.h"
#include "maps/frmSectorChange.h"
#include "platform/flexgrid.h"
#include "sim/map_store.h"

#include <QApplication>
#include <QKeyEvent>
#include <algorithm>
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

TEST_F(MapEditOnTheLine, AnAxisWriteChangesTheSimulatorsAxesAndRestartsItOnce) {
    ASSERT_TRUE(bench.connected);
    const int restartsBefore = bench.sim.model().restarts();
    const std::unique_ptr<frmSectorChange> dialog(fMaps->fInjMap2->btnSectors_Click());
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
}

} // namespace
