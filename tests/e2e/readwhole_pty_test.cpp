// Reads that end truthfully, against the simulated ECU on a pseudo-terminal: a map that a stopped
// "Read ALL" left half-read is not written back by "Save All", and an ECU that falls silent
// during a read is not reported as read, in the grid editor and the one-map editor alike.
#include "basic/datetext.h"
#include "e2e/param_seeds.h"
#include "e2e/pty_bench.h"
#include "link/dispatcher.h"
#include "link/sequence.h"
#include "maps/frmBaseMap.h"
#include "maps/frmBaseMap2.h"
#include "maps/frmMaps_V4.h"
#include "maps/mapcoll.h"
#include "maps/mapeditorparts.h"
#include "params/frmVlk4GenPar.h"
#include "params/frmVlk4parameters.h"
#include "platform/clock.h"
#include "platform/prompts.h"
#include "sim/map_store.h"
#include "support/events.h"

#include <QPushButton>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace {

namespace mapKind = ecusim::mapKind;

// "Ignition1 map" as the ECU holds it.
std::vector<std::vector<uint16_t>> ignitionRows(const ecusim::EcuModel& m) {
    std::vector<std::vector<uint16_t>> rows;
    for (int r = 0; r < 32; ++r)
        rows.push_back(m.mapRow(1, mapKind::wordCells, r));
    return rows;
}

// Every parameter a page writes back reads back the same from these.
void seedEeprom(ecusim::EcuModel& m) {
    m.setEeprom(200, {0x1B, 0x58});
    m.setEeprom(216, {0x02});
    seedMeasurementScales(m);
}

class ReadsOnPty : public ::testing::Test {
  protected:
    ReadsOnPty() {
        setClock([] { return QDateTime(QDate(2024, 1, 31), QTime(14, 5, 9)); });
        QObject::connect(&bench.window, &QWidget::windowTitleChanged, &bench.window,
                         [this](const QString& text) { captions.push_back(text); });
        seedEeprom(bench.sim.model());
    }
    ~ReadsOnPty() override {
        bench.pacer.beforeEvents = {};
        delete fMaps.data();
        frmVlk4parameters::unload();
    }

    bool anyCaptionSays(const QString& text) const {
        return std::any_of(captions.begin(), captions.end(),
                           [&](const QString& c) { return c.contains(text); });
    }

    PtyBench bench;
    ScriptedPrompts prompts;
    std::vector<QString> captions;
};

enum class LineEnd { hangUp, disconnect };

class HalfReadMapOnPty : public ReadsOnPty, public ::testing::WithParamInterface<LineEnd> {};

// "Read ALL" stopped while "Ignition1 map" is read, Connect again, "Save All": not one cell of
// that map reaches the ECU, whose map stays as it was, and the caption names the map. Once a
// "Read ALL" has run to its end, the same "Save All" writes every map.
TEST_P(HalfReadMapOnPty, SaveAllDoesNotWriteBackAMapAStoppedReadAllLeftHalfRead) {
    ASSERT_TRUE(bench.connected);
    // The ECU answers the first map and far enough into the second that it holds rows of its
    // own and rows it had before, then falls silent; the line goes once the program has asked
    // for more. However late a loaded machine lets events run, the map is half-read then.
    constexpr int answeredMapRequests = 34 + 12;
    bench.sim.silenceAfter(reqMapRead, answeredMapRequests);
    bool ended = false;
    QTimer lineEnd; // runs in every event pass, the read's wait for its answers included
    QObject::connect(&lineEnd, &QTimer::timeout, [&] {
        if (ended || framesOf(bench.sim, reqMapRead) <= answeredMapRequests) return;
        ended = true;
        if (GetParam() == LineEnd::hangUp)
            bench.sim.hangUp();
        else
            bench.window.btnConnect->click();
    });
    lineEnd.start(1);
    bench.window.btnReadAll->click();
    lineEnd.stop();
    ASSERT_TRUE(ended) << "the Read ALL ran to its end before the line went";
    // The program has taken in the line's end before the user connects again. A hang-up is
    // reported from the event loop: on a loaded machine the read may time out before it.
    ASSERT_TRUE(bench.pumpUntil([&] {
        return !bench.window.MSComm1->portOpen() &&
               (GetParam() == LineEnd::disconnect || anyCaptionSays("Error Connection lost: "));
    }));
    ASSERT_TRUE(fMaps);
    EXPECT_TRUE(fMaps->fInjMap->readWhole());
    EXPECT_FALSE(fMaps->fIgnMap->readWhole());
    EXPECT_FALSE(anyCaptionSays("READ DONE!"));

    // Connect again: to the same ECU after a Disconnect, to the ECU that comes back after a
    // hang-up (a new line to one that holds the same).
    std::unique_ptr<ecusim::EcuSimulator> comeBack;
    bench.sim.clearFaults(); // it answers again
    ecusim::EcuSimulator* ecu = &bench.sim;
    if (GetParam() == LineEnd::hangUp) {
        comeBack = std::make_unique<ecusim::EcuSimulator>();
        seedEeprom(comeBack->model());
        setRunPortMapping(1, QString::fromStdString(comeBack->slavePath()));
        ecu = comeBack.get();
    }
    bench.window.btnConnect->click();
    ASSERT_TRUE(ecu->waitForConnection(true, lineTimeoutMs));
    bench.window.TimerRequestData->stop();
    ASSERT_TRUE(bench.pumpUntil([] { return pendingEEReads.empty(); })) << "the car texts";
    const std::vector<std::vector<uint16_t>> before = ignitionRows(ecu->model());
    ecu->clearReceived();

    bench.window.btnSaveAll->click();
    ASSERT_TRUE(markLine(*ecu, 0));
    EXPECT_EQ(mapsWritten(*ecu), (std::set<std::pair<int, int>>{{0, mapKind::wordCells}}))
        << "the whole first map only";
    EXPECT_EQ(ignitionRows(ecu->model()), before);
    const QString caption = bench.window.statusCaption();
    EXPECT_TRUE(caption.contains("MAP 2/7 Ignition1 map not written: " + mapNotReadWholeText))
        << caption.toStdString();

    // A complete Read ALL, then the same Save All: every map.
    bench.window.btnReadAll->click();
    EXPECT_TRUE(bench.window.statusCaption().startsWith("ALL Parameters and MAPS READ DONE!     "))
        << bench.window.statusCaption().toStdString();
    EXPECT_TRUE(fMaps->fIgnMap->readWhole());
    ecu->clearReceived();
    bench.window.btnSaveAll->click();
    ASSERT_TRUE(markLine(*ecu, 0));
    EXPECT_EQ(mapsWritten(*ecu).size(), 7u);
    EXPECT_EQ(ignitionRows(ecu->model()), before) << "written back as it was read";
    EXPECT_TRUE(bench.window.statusCaption().contains("ALL Parameters and MAPS WRITING DONE!"))
        << bench.window.statusCaption().toStdString();
    bench.window.btnConnect->click(); // the line to the ECU that came back goes with it
}

INSTANTIATE_TEST_SUITE_P(LineEnds, HalfReadMapOnPty, ::testing::Values(LineEnd::hangUp, LineEnd::disconnect),
                         [](const ::testing::TestParamInfo<LineEnd>& info) {
                             return info.param == LineEnd::hangUp ? std::string("HangUp")
                                                                  : std::string("Disconnect");
                         });

TEST_F(ReadsOnPty, AnEcuFallingSilentDuringTheMapReadsIsNotReportedAsRead) {
    ASSERT_TRUE(bench.connected);
    fMaps = new frmMaps_V4;
    // The first map whole, 20 blocks of the second, then no answer at all.
    constexpr int answered = 34 + 20;
    bench.sim.silenceAfter(reqMapRead, answered);
    bench.settleWhenTakenIn(msgMapBlock, [] { return answered; });

    EXPECT_EQ(fMaps->ReadAll(), 0);

    EXPECT_EQ(bench.window.statusCaption(), "MAP 2/7 Ignition1 map not read whole: 20 of 34 blocks received");
    EXPECT_EQ(fMaps->windowTitle(),
              "Ignition1 map: Downloading data: 20 of 34 blocks received, map not read whole")
        << "the tab shown is Fuel1 map's";
    EXPECT_FALSE(anyCaptionSays("READ DONE!"));
    EXPECT_FALSE(fMaps->fIgnMap->readWhole());
    ASSERT_TRUE(bench.mark());
    EXPECT_EQ(framesOf(bench.sim, reqMapRead), 2 * 34) << "no later map is read";
    EXPECT_FALSE(SequenceRun::running());
}

TEST_F(ReadsOnPty, ValuesAReadAllDidNotGetAreCountedInsteadOfDone) {
    ASSERT_TRUE(bench.connected);
    // One value of the General page, one of the Ignition page and one of the Idle page never
    // come; every other read and every map is answered.
    // The simulator's thread answers until the simulator goes, after this test's body: what
    // its responder uses lives as long as the responder.
    struct Answering {
        std::set<int> unanswered = {204, 1000, 4300};
        std::atomic<int> given{0};
    };
    const auto answering = std::make_shared<Answering>();
    ecusim::EcuModel& model = bench.sim.model();
    bench.sim.setResponder(reqParamRead, [answering, &model](const Frame& r) {
        if (answering->unanswered.count(r.data.at(0) | r.data.at(1) << 8)) return std::vector<Frame>{};
        ++answering->given;
        return model.answer(r);
    });
    bench.settleWhenTakenIn(msgParamValue, [answering] { return answering->given.load(); });

    bench.window.btnReadAll->click();

    frmVlk4parameters* parameters = frmVlk4parameters::loaded();
    ASSERT_TRUE(parameters);
    EXPECT_EQ(parameters->windowTitle(),
              "Parameters read, but 3 value(s) did not arrive. " + timeOfDayText());
    EXPECT_EQ(controlBackColor(parameters->fGenPar()->txtGen[1]), waitingColor) << "its box stays yellow";
    EXPECT_EQ(controlBackColor(parameters->fGenPar()->txtGen[0]), answeredColor);
    ASSERT_TRUE(fMaps);
    EXPECT_TRUE(fMaps->ranToTheEnd()) << "the maps are still read";
    EXPECT_EQ(bench.window.statusCaption(),
              "MAPS READ, but 3 parameter value(s) did not arrive     " + nowText());
    EXPECT_FALSE(anyCaptionSays("DONE!"));
    EXPECT_TRUE(bench.window.btnReadAll->isEnabled());
}

// The one-map editor's read of an ECU that falls silent part-way: no "DONE", the blocks that
// came counted in the caption, and its send button refuses the half-read map, so not one cell
// reaches the ECU.
TEST_F(ReadsOnPty, TheOneMapEditorsReadOfAnEcuFallingSilentIsNotDoneAndItsMapIsNotSent) {
    ASSERT_TRUE(bench.connected);
    auto original = [](int i) { return uint16_t(2000 + 13 * i); };
    for (int i = 0; i < 1024; ++i)
        bench.sim.model().setMapCell(4, mapKind::wordCells, i / 32, i % 32, original(i));
    fMaps = new frmMaps_V4;
    std::vector<QString> mapsCaptions;
    QObject::connect(fMaps, &QWidget::windowTitleChanged, fMaps,
                     [&mapsCaptions](const QString& text) { mapsCaptions.push_back(text); });
    frmBaseMap editor;
    editor.setMapParameters("Test fuel map", 4, 2, 32, 32, 0.001);
    mapColl.Add(&editor, editor.MapName());
    // The axes and 18 rows, then no answer at all.
    constexpr int answered = 20;
    bench.sim.silenceAfter(reqMapRead, answered);
    bench.settleWhenTakenIn(msgMapBlock, [] { return answered; });

    EXPECT_FALSE(editor.readMapFromEcu());

    EXPECT_EQ(fMaps->windowTitle(), "Downloading data: 20 of 34 blocks received, map not read whole");
    for (const QString& shown : mapsCaptions)
        EXPECT_FALSE(shown.contains("DONE")) << shown.toStdString();
    EXPECT_FALSE(editor.readWhole());
    EXPECT_EQ(editor.blocksArrived(), answered);
    EXPECT_EQ(editor.Data(17 * 32 + 31), original(17 * 32 + 31)) << "the rows that came are in";
    EXPECT_EQ(editor.Data(18 * 32), 0) << "the rows that did not come keep what the editor held";

    editor.imgVie->click();
    ASSERT_TRUE(bench.mark());
    EXPECT_EQ(framesOf(bench.sim, reqMapCellWrite), 0);
    EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the transfer has returned
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text, "Test fuel map not sent: " + mapNotReadWholeText);
    EXPECT_EQ(fMaps->windowTitle(), mapNotReadWholeText);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(bench.sim.model().mapCell(4, mapKind::wordCells, i / 32, i % 32), original(i)) << i;
    EXPECT_FALSE(SequenceRun::running());
}

} // namespace
