// The framed large map window against the simulated ECU: a realtime step of a cell reaches the
// ECU's map, and a cell two bytes cannot carry does not.
#include "e2e/pty_bench.h"
#include "legacy/frmMaps_LargeV4.h"
#include "legacy/largetransfer.h"
#include "legacy/mapmarks.h"
#include "platform/prompts.h"
#include "platform/textboxgrid.h"

#include <QCheckBox>
#include <gtest/gtest.h>

namespace {

struct MapMarksReset {
    MapMarksReset() { resetMapMarks(); }
    ~MapMarksReset() { resetMapMarks(); }
};

// The window loaded on a line to the simulator, with "Realtime changes" ticked.
class LargeV4Pty : public ::testing::Test {
  protected:
    LargeV4Pty() {
        window.Form_Load(15500);
        window.chkOnlineChanges->setChecked(true);
    }

    PtyBench bench;
    MapMarksReset marks;
    ScriptedPrompts prompts;
    frmMaps_LargeV4 window;
};

TEST_F(LargeV4Pty, ARealtimeStepOfAnIgnitionCellChangesTheEcusMap) {
    ASSERT_TRUE(bench.connected);
    mapKnownCells[1].set();
    ignMapOut[33] = 300;
    bench.sim.model().setMapCell(1, 2, 1, 1, 7);

    emit window.txtIgn->KeyDown(33, 187, 0);
    ASSERT_TRUE(bench.mark());
    EXPECT_EQ(bench.sim.model().mapCell(1, 2, 1, 1), 301);
    const std::vector<Frame> writes = bench.between(0, reqMapCellWrite);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].data, (Bytes{1, 2, 1, 1, 1, 45}));
}

TEST_F(LargeV4Pty, ARealtimeStepOfACellAboveTwoBytesLeavesTheEcusCellAlone) {
    ASSERT_TRUE(bench.connected);
    mapKnownCells[0].set();
    fuelMapOut[33] = 70000;
    fuelMapOut[34] = 65545;
    bench.sim.model().setMapCell(0, 2, 1, 1, 7);
    bench.sim.model().setMapCell(0, 2, 1, 2, 7);

    emit window.txtFuel->KeyDown(33, 189, 0);
    EXPECT_EQ(window.windowTitle(), largeCellAboveWordText.arg(33).arg(69990));
    emit window.txtFuel->KeyDown(34, 189, 0);
    ASSERT_TRUE(bench.mark());
    EXPECT_EQ(bench.sim.model().mapCell(0, 2, 1, 1), 7);
    EXPECT_EQ(bench.sim.model().mapCell(0, 2, 1, 2), 65535);
    const std::vector<Frame> writes = bench.between(0, reqMapCellWrite);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].data, (Bytes{0, 2, 1, 2, 255, 255}));
}

} // namespace
