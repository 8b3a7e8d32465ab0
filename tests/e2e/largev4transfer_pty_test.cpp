// The framed large map window's map writes against the simulated ECU: "Send Fuel Values" puts
// every cell of the working copy into the ECU's map, waits for the acknowledgement and asks for
// the store, and only when the ECU acknowledged every cell.
#include "e2e/pty_bench.h"
#include "legacy/frmMaps_LargeV4.h"
#include "legacy/largetransfer.h"
#include "legacy/mapmarks.h"
#include "link/sequence.h"
#include "platform/prompts.h"
#include "support/events.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The window loaded and connected, its timers stopped so that no first read runs inside a test's
// transfer, and a folder for its settings file.
class LargeV4TransferPty : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(bench.connected);
        setPacer(nullptr); // real sleeps: the ECU's answers arrive while the window waits
        resetMapMarks();
        window = std::make_unique<frmMaps_LargeV4>();
        window->Form_Load(15500);
        for (QTimer* t : window->findChildren<QTimer*>())
            t->stop();
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override {
        window.reset();
        resetMapMarks();
    }
    // Saves the window's maps to the settings file, then loads them back into a fuel map of zeros
    // whose cells were all known (knownBeforeLoad) or none.
    void saveAndLoad(bool knownBeforeLoad) {
        const QString path = folder.filePath("map.txt");
        prompts.pushText(path);
        window->btnSave->click();
        fuelMapOut.fill(0);
        if (knownBeforeLoad)
            mapKnownCells[0].set();
        else
            resetMapMarks();
        prompts.pushText(path);
        window->btnLoad->click();
        prompts.seen.clear();
    }

    PtyBench bench;
    ScriptedPrompts prompts;
    std::unique_ptr<frmMaps_LargeV4> window;
    QTemporaryDir folder;
};

TEST_F(LargeV4TransferPty, SendFuelValuesPutsTheWholeMapIntoTheEcuAndStoresIt) {
    // The map comes from a 1024-cell settings file saved with the map whole, which is what
    // makes every cell known.
    for (int i = 0; i < 1024; ++i)
        fuelMapOut[size_t(i)] = (i * 37 + 500) % 20000;
    const auto fromFile = fuelMapOut;
    mapKnownCells[0].set();
    saveAndLoad(false);
    ASSERT_EQ(fuelMapOut, fromFile);
    ASSERT_TRUE(mapKnownCells[0].all());

    window->btnWriteFuel_Click();
    EXPECT_EQ(window->windowTitle(), largeFuelStoredText);
    ASSERT_TRUE(bench.mark());

    EXPECT_EQ(bench.between(0, reqMapCellWrite).size(), 1024u);
    const std::vector<Frame> stores = bench.between(0, reqApplyGroup);
    ASSERT_EQ(stores.size(), 1u);
    EXPECT_EQ(stores[0].data, (Bytes{1, 2}));
    int differing = 0;
    for (int i = 0; i < 1024; ++i)
        if (bench.sim.model().mapCell(0, 2, i / 32, i % 32) != fuelMapOut[size_t(i)]) ++differing;
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(prompts.seen.empty());

    // The ECU misses one cell's acknowledgement: the map is not stored, and the caption says so.
    bench.sim.dropNextAnswers(1);
    window->btnWriteFuel_Click();
    EXPECT_EQ(window->windowTitle(), unconfirmedCellsText(1023, 1024));
    ASSERT_TRUE(bench.mark());
    EXPECT_EQ(bench.between(1, reqMapCellWrite).size(), 1024u);
    EXPECT_TRUE(bench.between(1, reqApplyGroup).empty());
}

// A map the window never held whole, saved and loaded again, is the file's values but not a map
// known: "Send Fuel Values" says so and no byte of it reaches the ECU.
TEST_F(LargeV4TransferPty, AMapSavedNotWholeComesBackUnknownAndIsNotSent) {
    for (int i = 0; i < 1024; ++i)
        fuelMapOut[size_t(i)] = 3000 + i;
    mapKnownCells[0].set();
    mapKnownCells[0].reset(700); // one cell still from before
    saveAndLoad(true);
    ASSERT_EQ(fuelMapOut[1023], 4023);
    ASSERT_TRUE(mapKnownCells[0].none());
    bench.sim.model().setMapCell(0, 2, 31, 31, 7);
    ASSERT_TRUE(bench.mark());

    window->btnWriteFuel_Click();
    EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the transfer has returned
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text, largeMapUnknownText.arg(0));
    ASSERT_TRUE(bench.mark());
    EXPECT_TRUE(bench.between(1, reqMapCellWrite).empty());
    EXPECT_TRUE(bench.between(1, reqApplyGroup).empty());
    EXPECT_EQ(bench.sim.model().mapCell(0, 2, 31, 31), 7);
}

} // namespace
