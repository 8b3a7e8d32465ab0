// The one-map editor against the simulated ECU on a real pseudo-terminal: a map read into the
// editor, one cell stepped, and the send leaves the simulator's map with that one cell changed.
#include "data/globals.h"
#include "e2e/pty_bench.h"
#include "link/protocol.h"
#include "maps/frmBaseMap.h"
#include "maps/mapcoll.h"
#include "platform/pacer.h"
#include "platform/textboxgrid.h"
#include "sim/map_store.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

namespace mapKind = ecusim::mapKind;

class OneMapOnTheLine : public ::testing::Test {
  protected:
    // The test registers the address of an editor local to its body, so the shared collection is
    // emptied here before another test can look up a destroyed editor.
    ~OneMapOnTheLine() override { mapColl.clear(); }

    PtyBench bench;
};

TEST_F(OneMapOnTheLine, ReadStepAndSendChangesOnlyTheSteppedCell) {
    ASSERT_TRUE(bench.connected);
    // All 1024 values differ and the largest, 3000 + 37 * 1023 = 40851, still fits 16 bits, so a
    // cell that lands in the wrong place shows up.
    auto original = [](int i) { return uint16_t(3000 + 37 * i); };
    for (int i = 0; i < 1024; ++i)
        bench.sim.model().setMapCell(0, mapKind::wordCells, i / 32, i % 32, original(i));

    frmBaseMap editor;
    editor.setMapParameters("Fuel1 map", 0, 2, 32, 32, 0.001);
    // With a scale of 0.001 per count, a step of 0.01 moves a cell by 10 counts.
    editor.updateResolution(0.01f);
    mapColl.Add(&editor, editor.MapName());
    EXPECT_TRUE(editor.readMapFromEcu());
    ASSERT_TRUE(bench.pumpUntil([&] {
        for (int i = 0; i < 1024; ++i)
            if (editor.Data(int16_t(i)) != original(i)) return false;
        return true;
    }));

    // Cell 37 is row 1, column 5; one plus key takes it from 4369 to 4379.
    constexpr int stepped = 37;
    emit editor.txtFuel->MouseDown(stepped, 1, 0, 0, 0);
    emit editor.txtFuel->KeyDown(stepped, 187, 0);
    emit editor.txtFuel->KeyUp(stepped, 187, 0);
    ASSERT_EQ(editor.Data(stepped), original(stepped) + 10);
    // This mark and the one after the send enclose the frames that between(1, ...) counts below.
    ASSERT_TRUE(bench.mark());

    EXPECT_TRUE(editor.sendMapToEcu()) << "the simulator acknowledges the map";
    ASSERT_TRUE(bench.mark());
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(bench.sim.model().mapCell(0, mapKind::wordCells, i / 32, i % 32),
                  original(i) + (i == stepped ? 10 : 0))
            << i;
    EXPECT_EQ(bench.between(1, reqMapCellWrite).size(), 1024u);
    // The store request follows the last cell.
    std::vector<ReceivedFrame> frames = bench.sim.received();
    frames.erase(frames.begin(), std::find_if(frames.begin(), frames.end(), isLineMarker));
    // Line markers are reqApplyGroup frames too, with data starting 0xEE, so the data must be
    // compared as well as the command.
    const auto group = std::find_if(frames.begin(), frames.end(), [](const ReceivedFrame& f) {
        return f.command == reqApplyGroup && f.data == Bytes{1, 2};
    });
    ASSERT_NE(group, frames.end());
    EXPECT_TRUE(std::none_of(group, frames.end(),
                             [](const ReceivedFrame& f) { return f.command == reqMapCellWrite; }));
}

} // namespace
