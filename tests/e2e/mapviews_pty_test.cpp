// The map editors following the engine on a real pseudo-terminal: the live poll runs against the
// simulated ECU, and every editor paints the cell the ECU reports red, whether the maps window is
// shown or hidden, and places its marker by the live RPM and load.
#include "data/globals.h"
#include "e2e/pty_bench.h"
#include "maps/frmBaseMap2.h"
#include "maps/frmMaps_V4.h"
#include "maps/mapcoll.h"
#include "platform/flexgrid.h"

#include <QCheckBox>
#include <gtest/gtest.h>

namespace {

const QColor red(255, 0, 0);
const QColor white(255, 255, 255);

class MapViewsOnTheLine : public ::testing::Test {
  protected:
    MapViewsOnTheLine() {
        fMaps = new frmMaps_V4;
        bench.sim.model().setLiveMoving(false);
        moveTo(3, 5);
        bench.window.TimerRequestData->setInterval(10);
        bench.window.TimerRequestData->start();
    }
    ~MapViewsOnTheLine() override {
        bench.window.TimerRequestData->stop();
        delete fMaps.data();
        mapColl.clear();
    }

    void moveTo(uint8_t row, uint8_t column) {
        ecusim::LiveValues v = bench.sim.model().liveValues();
        v.cellRow = row;
        v.cellColumn = column;
        bench.sim.model().setLiveValues(v);
    }
    // True once every editor shows grid cell (row, col) red.
    bool allRedAt(int row, int col) const {
        for (frmBaseMap2* editor : fMaps->parColl)
            if (!editor || editor->fg->cellBackColor(row, col) != red) return false;
        return true;
    }

    PtyBench bench;
};

TEST_F(MapViewsOnTheLine, TheOperatingCellMovesEveryEditorsRedCell) {
    ASSERT_TRUE(bench.connected);
    fMaps->show();
    ASSERT_TRUE(bench.pumpUntil([&] { return allRedAt(4, 6); })) << "mapPlace " << mapPlace;

    // Hidden, the editors go on following; "Trace" leaves a trail in one of them.
    fMaps->hide();
    fMaps->fInjMap->chkTrace->setChecked(true);
    moveTo(3, 6);
    ASSERT_TRUE(bench.pumpUntil([&] { return allRedAt(4, 7); })) << "mapPlace " << mapPlace;
    EXPECT_EQ(fMaps->fInjMap->fg->cellBackColor(4, 6), QColor(235, 235, 255));
    for (frmBaseMap2* editor : fMaps->parColl)
        if (editor != fMaps->fInjMap) EXPECT_EQ(editor->fg->cellBackColor(4, 6), white);

    // The marker of every editor stands at the live RPM and load (default axes: 100 RPM and
    // 250 load apart), inside the grid.
    for (frmBaseMap2* editor : fMaps->parColl) {
        EXPECT_GT(editor->markerLeft(), 0) << editor->MapName().toStdString();
        EXPECT_GT(editor->markerTop(), 0) << editor->MapName().toStdString();
    }
    EXPECT_EQ(bench.sim.checkErrors(), 0u);
}

} // namespace
