// Transfers started as a user starts them in the tuner's working state: connected at the 10 ms
// poll, live records flowing, the maps window open with its live point moving. The click is
// delivered by the event loop during the receiver's closing event pass, so the whole transfer
// runs nested inside a receive event, and it must still take in every answer it waits for.
#include "basic/datetext.h"
#include "e2e/param_seeds.h"
#include "e2e/pty_bench.h"
#include "e2e/receive_clicks.h"
#include "e2e/simulator_maps.h"
#include "link/dispatcher.h"
#include "maps/frmBaseMap2.h"
#include "maps/frmMaps_V4.h"
#include "maps/mapcoll.h"
#include "maps/mapeditorparts.h"
#include "params/frmVlk4GenPar.h"
#include "params/frmVlk4IgnPar.h"
#include "params/frmVlk4parameters.h"
#include "platform/clock.h"
#include "platform/prompts.h"
#include "sim/map_store.h"
#include "support/events.h"

#include <QAbstractButton>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>
#include <set>

namespace {

namespace mapKind = ecusim::mapKind;

constexpr int rounds = 10;

class ClickedTransfers : public ::testing::Test {
  protected:
    ClickedTransfers() {
        seedEeprom();
        fMaps = new frmMaps_V4;
        fMaps->show();
        fMaps->fInjMap->chkTrace->setChecked(true);
        bench.window.TimerRequestData->setInterval(10);
        bench.window.TimerRequestData->start();
    }
    ~ClickedTransfers() override {
        bench.window.TimerRequestData->stop();
        delete fMaps.data();
        frmVlk4parameters::unload();
    }

    void seedEeprom() {
        ecusim::EcuModel& m = bench.sim.model();
        m.setEeprom(200, {0x1B, 0x58});
        m.setEeprom(216, {0x02});
        seedMeasurementScales(m);
    }

    bool clickDuringReceive(QAbstractButton* button) { return clicks.clickDuringReceive(button); }

    QString mapsCaption() const { return fMaps ? fMaps->windowTitle() : QString(); }

    PtyBench bench;
    ScriptedPrompts prompts;
    ReceiveClicks clicks{bench.window};
};

TEST_F(ClickedTransfers, TheEditorsReadButtonGetsEveryBlock) {
    ASSERT_TRUE(bench.connected);
    frmBaseMap2& fuel = *fMaps->fInjMap;
    ecusim::EcuModel& model = bench.sim.model();
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        for (int i = 0; i < 1024; ++i)
            model.setMapCell(0, mapKind::wordCells, i / 32, i % 32, uint16_t((i * 7 + round * 13) % 60000));
        ASSERT_TRUE(clickDuringReceive(fuel.imgHae));
        EXPECT_TRUE(mapsCaption().startsWith("Downloading data: 100 % DONE")) << mapsCaption().toStdString();
        EXPECT_EQ(fuel.blocksArrived(), 34);
        EXPECT_TRUE(holdsSimulatorMap(fuel, bench.sim.model()));
    }
}

TEST_F(ClickedTransfers, TheEditorsSendButtonGetsEveryAcknowledgementAndStoresTheMap) {
    ASSERT_TRUE(bench.connected);
    frmBaseMap2& fuel = *fMaps->fInjMap;
    ecusim::EcuModel& model = bench.sim.model();
    // Read first: only a map read whole is sent.
    ASSERT_TRUE(clickDuringReceive(fuel.imgHae));
    ASSERT_TRUE(fuel.readWhole());
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        auto edited = [round](int i) { return (i * 37 + 11 + round) % 65001; };
        for (int i = 0; i < 1024; ++i)
            fuel.setData(int16_t(i), edited(i));
        ASSERT_TRUE(bench.mark());
        ASSERT_TRUE(clickDuringReceive(fuel.imgVie));
        EXPECT_EQ(mapsCaption(), "kartta lähetetty ja talletettu autoon");
        ASSERT_TRUE(bench.mark());
        EXPECT_EQ(bench.between(bench.markers - 1, reqApplyGroup),
                  (std::vector<Frame>{{reqApplyGroup, {1, 2}}}))
            << "the store code went out once";
        for (int i = 0; i < 1024; ++i)
            ASSERT_EQ(model.mapCell(0, mapKind::wordCells, i / 32, i % 32), edited(i)) << i;
    }
}

TEST_F(ClickedTransfers, ReadAllGetsEveryMapAndParameter) {
    ASSERT_TRUE(bench.connected);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        bench.sim.model().setMapCell(1, mapKind::wordCells, 3, 4, uint16_t(100 + round));
        ASSERT_TRUE(clickDuringReceive(bench.window.btnReadAll));
        EXPECT_TRUE(bench.window.statusCaption().startsWith("ALL Parameters and MAPS READ DONE!     "))
            << bench.window.statusCaption().toStdString();
        for (frmBaseMap2* editor : {fMaps->fInjMap, fMaps->fIgnMap, fMaps->fInjMap2, fMaps->fIgnMap2,
                                    fMaps->f8bitMap1, fMaps->f8bitMap2, fMaps->f8bitMap3}) {
            EXPECT_EQ(editor->blocksArrived(), 34) << editor->MapName().toStdString();
            EXPECT_TRUE(holdsSimulatorMap(*editor, bench.sim.model())) << editor->MapName().toStdString();
        }
        EXPECT_EQ(frmVlk4parameters::loaded()->fGenPar()->txtGen[0]->text(), "7000");
    }
}

TEST_F(ClickedTransfers, SaveAllWritesEveryMapAndEndsDone) {
    ASSERT_TRUE(bench.connected);
    // Read once, so that every parameter and map is known and may be written back.
    ASSERT_TRUE(clickDuringReceive(bench.window.btnReadAll));
    ASSERT_TRUE(bench.window.statusCaption().startsWith("ALL Parameters and MAPS READ DONE!     "))
        << bench.window.statusCaption().toStdString();
    ecusim::EcuModel& model = bench.sim.model();
    frmBaseMap2& ignition = *fMaps->fIgnMap;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        ignition.setData(int16_t(round), 200 + round);
        const int32_t startsBefore = deviceStartsSeen;
        // The restart's answer is taken in during the wait for it (the fast pauses take no time).
        bench.pacer.beforeEvents = [&] {
            if (bench.pacer.lastSleepMs != 250) return;
            bench.pacer.lastSleepMs = 0; // the pumps of the receiver inside the wait do not wait again
            bench.pumpUntil([&] { return deviceStartsSeen > startsBefore; });
        };
        bench.window.setStatusCaption(QString());
        const bool clicked = clickDuringReceive(bench.window.btnSaveAll);
        // Its question waits until the receive event has returned; then it writes.
        const bool written = bench.pumpUntil(
            [&] { return bench.window.statusCaption().startsWith("ALL Parameters and MAPS WRITING DONE!"); });
        bench.pacer.beforeEvents = nullptr;
        ASSERT_TRUE(clicked);
        EXPECT_TRUE(written) << bench.window.statusCaption().toStdString();
        ASSERT_TRUE(bench.mark());
        EXPECT_EQ(model.mapCell(1, mapKind::wordCells, 0, round), 200 + round);
        EXPECT_EQ(model.eeprom(200, 2), (Bytes{0x1B, 0x58}));
    }
}

// As after a "Read ALL" that stopped before its third map: the parameters and the first two maps
// read, the other five never. "Save All" writes the two, stops at the first map never read, and
// ends saying which maps it wrote and which not, not DONE.
TEST_F(ClickedTransfers, SaveAllStopsAtTheFirstMapNeverReadSayingWhichMapsItWrote) {
    ASSERT_TRUE(bench.connected);
    setClock([] { return QDateTime(QDate(2024, 1, 31), QTime(14, 5, 9)); });
    EXPECT_EQ(frmVlk4parameters::load().ReadAll(), sequenceDone);
    ASSERT_TRUE(clickDuringReceive(fMaps->fInjMap->imgHae));
    ASSERT_TRUE(clickDuringReceive(fMaps->fIgnMap->imgHae));
    ASSERT_TRUE(holdsSimulatorMap(*fMaps->fIgnMap, bench.sim.model()));
    prompts.seen.clear();
    const int32_t startsBefore = deviceStartsSeen;
    bench.pacer.beforeEvents = [&] {
        if (bench.pacer.lastSleepMs != 250) return;
        bench.pacer.lastSleepMs = 0; // the pumps of the receiver inside the wait do not wait again
        bench.pumpUntil([&] { return deviceStartsSeen > startsBefore; });
    };
    const int from = bench.markers;
    ASSERT_TRUE(bench.mark());
    const bool clicked = clickDuringReceive(bench.window.btnSaveAll);
    // Its question waits until the receive event has returned; then it writes, and says how it
    // ended in its last box.
    bench.pumpUntil([&] { return prompts.seen.size() >= 2 && !SequenceRun::running(); });
    bench.pacer.beforeEvents = nullptr;
    ASSERT_TRUE(clicked);
    ASSERT_TRUE(bench.mark());

    std::set<std::pair<int, int>> written;
    for (const Frame& f : bench.between(from + 1, reqMapCellWrite))
        written.insert({f.data.at(0), f.data.at(1)});
    EXPECT_EQ(written, (std::set<std::pair<int, int>>{{0, mapKind::wordCells}, {1, mapKind::wordCells}}));
    EXPECT_TRUE(holdsSimulatorMap(*fMaps->fIgnMap, bench.sim.model())) << "written back as it was read";
    const QString outcome = "MAP 3/7 Fuel2 map not written: " + mapNotReadWholeText +
                            " - Maps written: Fuel1 map, Ignition1 map. Not written: Fuel2 map, "
                            "Ignition2 map, xMap0, xMap1, pwm map3.";
    EXPECT_EQ(bench.window.statusCaption(), outcome);
    QStringList prompted;
    for (const PromptRequest& seen : prompts.seen)
        prompted << seen.text;
    EXPECT_EQ(prompted,
              (QStringList{"Oletko varma että haluat kirjoittaa kaikki parametrit ECUUN?", outcome}));
    ASSERT_FALSE(prompts.seen.empty());
    EXPECT_EQ(prompts.seen.back().icon, MsgIcon::Exclamation);
}

TEST_F(ClickedTransfers, AParameterPagesReadGetsEveryValue) {
    ASSERT_TRUE(bench.connected);
    frmVlk4parameters& parameters = frmVlk4parameters::load();
    parameters.show();
    frmVlk4IgnPar& ign = *parameters.fIgnPar();
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(clickDuringReceive(ign.btnReadIgn));
        EXPECT_TRUE(parameters.windowTitle().startsWith("Ignition Parameters reading DONE."))
            << parameters.windowTitle().toStdString();
        EXPECT_TRUE(pendingEEReads.empty()) << pendingEEReads.size() << " values still owed";
    }
}

// A page whose window the program unloads part-way through its read (after eight of its
// values) ends without "DONE": neither on the window, which is gone, nor on the main window.
TEST_F(ClickedTransfers, APageReadWhoseWindowIsUnloadedEndsWithoutDone) {
    ASSERT_TRUE(bench.connected);
    frmVlk4parameters& parameters = frmVlk4parameters::load();
    parameters.show();
    int answers = 0;
    clicks.onFrame = [&](uint8_t command, int32_t, const std::vector<uint8_t>&) {
        if (command == msgParamValue && ++answers == 8)
            QMetaObject::invokeMethod(
                &bench.window, [] { frmVlk4parameters::unload(); }, Qt::QueuedConnection);
    };
    const TitleLog titles;
    clicks.clickAtNextRecord(parameters.fIgnPar()->btnReadIgn);
    ASSERT_TRUE(bench.pumpUntil(
        [&] { return answers >= 8 && !frmVlk4parameters::loaded() && !SequenceRun::running(); }));
    EXPECT_EQ(titles.done(), QStringList()) << bench.window.statusCaption().toStdString();
    EXPECT_FALSE(bench.window.statusCaption().contains("DONE")) << bench.window.statusCaption().toStdString();
}

} // namespace
