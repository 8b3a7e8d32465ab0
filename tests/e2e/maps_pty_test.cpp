// The maps window against the simulated ECU on a real pseudo-terminal, with the live poll
// running: read-all brings seven maps with their axes into the editors, writing an edited map
// changes the simulator's map with no live request among its cells, and a map file's parameter
// list reaches the parameter window, loaded hidden for it.
#include "data/globals.h"
#include "e2e/pty_bench.h"
#include "e2e/simulator_maps.h"
#include "link/host.h"
#include "link/protocol.h"
#include "link/sequence.h"
#include "maps/frmBaseMap2.h"
#include "maps/frmMaps_V4.h"
#include "maps/mapcoll.h"
#include "maps/mapfile.h"
#include "params/frmVlk4GenPar.h"
#include "params/frmVlk4parameters.h"
#include "platform/flexgrid.h"
#include "sim/map_store.h"
#include "support/files.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

namespace {

namespace mapKind = ecusim::mapKind;

class MapsOnTheLine : public ::testing::Test {
  protected:
    MapsOnTheLine() {
        fMaps = new frmMaps_V4;
        // A fast poll, so that a live request would land among the cells of a write.
        bench.window.TimerRequestData->setInterval(10);
        bench.window.TimerRequestData->start();
    }
    ~MapsOnTheLine() override { delete fMaps.data(); }

    PtyBench bench;
};

TEST_F(MapsOnTheLine, ReadAllFillsSevenEditorsWithTheSimulatorsMapsAndAxes) {
    ASSERT_TRUE(bench.connected);
    // Axes of their own per map number, so each editor must take those of its number.
    for (int number : {0, 1, 2, 4, 5}) {
        std::vector<uint16_t> rpm, load;
        for (int k = 0; k < 32; ++k) {
            rpm.push_back(uint16_t(600 + 150 * k + number));
            load.push_back(uint16_t(20 + 30 * k + number));
        }
        bench.sim.model().setMapAxis(number, mapKind::rpmAxis, rpm);
        bench.sim.model().setMapAxis(number, mapKind::loadAxis, load);
    }
    EXPECT_EQ(fMaps->ReadAll(), 0);
    EXPECT_TRUE(linkHost()->statusCaption().startsWith("ALL Parameters and MAPS READ DONE!     "))
        << linkHost()->statusCaption().toStdString();
    EXPECT_TRUE(bench.window.TimerRequestData->isActive());

    const std::vector<frmBaseMap2*> seven = {fMaps->fInjMap,  fMaps->fIgnMap,   fMaps->fInjMap2,
                                             fMaps->fIgnMap2, fMaps->f8bitMap1, fMaps->f8bitMap2,
                                             fMaps->f8bitMap3};
    ASSERT_TRUE(bench.pumpUntil([&] {
        for (frmBaseMap2* editor : seven)
            if (!holdsSimulatorMap(*editor, bench.sim.model())) return false;
        return pendingEEReads.empty();
    }));
    for (frmBaseMap2* editor : seven)
        EXPECT_EQ(editor->ComboYSourceItem[0]->currentIndex(), 0) << editor->MapName().toStdString();
    ASSERT_TRUE(bench.mark());
    for (const ReceivedFrame& f : bench.sim.received())
        if (f.command == reqMapRead) EXPECT_NE(f.data.at(0), 3) << "pwm map4 is not read";
    EXPECT_EQ(fMaps->f8bitMap4->Data(5), 0);
}

TEST_F(MapsOnTheLine, WritingAnEditedMapChangesTheSimulatorsMapWithThePollHeldOff) {
    ASSERT_TRUE(bench.connected);
    frmBaseMap2& fuel = *fMaps->fInjMap;
    ASSERT_TRUE(fuel.readMapFromEcu()) << "only a map read whole is sent";
    auto edited = [](int i) { return (i * 37 + 11) % 65001; };
    for (int i = 0; i < 1024; ++i)
        fuel.setData(int16_t(i), edited(i));
    bench.sim.clearReceived();

    EXPECT_TRUE(fuel.sendMapToEcu());
    EXPECT_TRUE(bench.window.TimerRequestData->isActive());
    ASSERT_TRUE(bench.mark());
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(bench.sim.model().mapCell(0, mapKind::wordCells, i / 32, i % 32), edited(i)) << i;

    const std::vector<ReceivedFrame> frames = bench.sim.received();
    int cells = 0, liveBetween = 0;
    bool writing = false, grouped = false;
    for (const ReceivedFrame& f : frames) {
        if (f.command == reqMapCellWrite) {
            writing = true;
            ++cells;
        } else if (f.command == reqApplyGroup && f.data == Bytes{1, 2}) {
            EXPECT_TRUE(writing);
            writing = false;
            grouped = true;
        } else if (f.command == reqLiveData && writing) {
            ++liveBetween;
        }
    }
    EXPECT_EQ(cells, 1024);
    EXPECT_TRUE(grouped);
    EXPECT_EQ(liveBetween, 0);
    // The poll runs again afterwards.
    EXPECT_TRUE(bench.pumpUntil([&] {
        bool afterGroup = false;
        for (const ReceivedFrame& f : bench.sim.received()) {
            if (f.command == reqApplyGroup && f.data == Bytes{1, 2}) afterGroup = true;
            if (afterGroup && f.command == reqLiveData) return true;
        }
        return false;
    }));
}

// Typed digits the cell cannot hold go out as the whole raw number nearest to them; after the
// write the grid shows that number scaled, as the ECU holds it, not the digits typed.
TEST_F(MapsOnTheLine, AfterAMapWriteTheGridShowsTheValuesSent) {
    ASSERT_TRUE(bench.connected);
    const QChar point = QLocale::system().decimalPoint().at(0);
    auto typeCell = [&](frmBaseMap2& editor, int i, const QString& text) {
        QAbstractItemModel* model = editor.fg->model();
        ASSERT_TRUE(
            model->setData(model->index(i / 32, i % 32), QString(text).replace('.', point), Qt::EditRole));
    };
    frmBaseMap2& fuel = *fMaps->fInjMap;   // 16-bit cells, 0.001 a count
    frmBaseMap2& xMap = *fMaps->f8bitMap1; // 8-bit cells, 1 a count
    ASSERT_TRUE(fuel.readMapFromEcu()) << "only a map read whole is sent";
    ASSERT_TRUE(xMap.readMapFromEcu());
    typeCell(fuel, 70, "5.0004");
    typeCell(xMap, 70, "7.4");
    ASSERT_EQ(fuel.fg->TextMatrix(3, 7), QString("5.0004").replace('.', point));
    ASSERT_EQ(xMap.fg->TextMatrix(3, 7), QString("7.4").replace('.', point));

    EXPECT_TRUE(fuel.sendMapToEcu());
    EXPECT_TRUE(xMap.sendMapToEcu());
    ASSERT_TRUE(bench.mark());
    EXPECT_EQ(bench.sim.model().mapCell(0, mapKind::wordCells, 2, 6), 5000);
    EXPECT_EQ(bench.sim.model().mapCell(0, mapKind::byteCells, 2, 6), 7);
    EXPECT_EQ(fuel.fg->TextMatrix(3, 7), "5");
    EXPECT_EQ(xMap.fg->TextMatrix(3, 7), "7");
    EXPECT_EQ(fuel.Data(70), 5000);
    EXPECT_EQ(xMap.Data(70), 7);
}

// The seven maps a write-all writes, read whole from the simulator first: only such maps are sent.
void readSevenMaps() {
    ASSERT_EQ(fMaps->ReadAll(), 0);
    ASSERT_TRUE(fMaps->ranToTheEnd());
}

// The maps (by number and kind) whose cells went out, and the group frames, since marker `from`.
struct MapWrites {
    std::set<std::pair<int, int>> maps;
    size_t cells = 0;
    std::vector<Bytes> groups;
};
MapWrites mapWritesAfter(const PtyBench& bench, int from) {
    MapWrites w;
    for (const Frame& f : bench.between(from, reqMapCellWrite)) {
        w.maps.insert({f.data.at(0), f.data.at(1)});
        ++w.cells;
    }
    for (const Frame& f : bench.between(from, reqApplyGroup))
        w.groups.push_back(f.data);
    return w;
}

TEST_F(MapsOnTheLine, WriteAllStopsAtAMapWithACellThatDoesNotConvert) {
    ASSERT_TRUE(bench.connected);
    readSevenMaps();
    for (MapEditor* editor : mapColl.editors())
        for (int i = 0; i < 1024; ++i)
            editor->setData(int16_t(i), i % 200 + 1);
    fMaps->f8bitMap1->setData(37, 256);
    ASSERT_TRUE(bench.mark());
    EXPECT_EQ(fMaps->WriteAll(), 0);
    ASSERT_TRUE(bench.mark());
    const MapWrites w = mapWritesAfter(bench, 1);
    EXPECT_EQ(w.maps, (std::set<std::pair<int, int>>{{0, 2}, {1, 2}, {4, 2}, {5, 2}}));
    EXPECT_EQ(w.cells, 4 * 1024u);
    EXPECT_EQ(w.groups, std::vector<Bytes>(4, Bytes{1, 2}));
    EXPECT_EQ(linkHost()->statusCaption().toStdString(),
              "MAP 5/7 xMap0 not sent, no cell of it: the cell at load 230, 1500 rpm (256 is above 255, the "
              "most the cell holds) - Maps written: "
              "Fuel1 map, Ignition1 map, Fuel2 map, Ignition2 map. Not written: xMap0, xMap1, pwm map3.");
    EXPECT_EQ(bench.sim.model().mapCell(5, mapKind::wordCells, 31, 31), 1023 % 200 + 1)
        << "the maps before it stay written";
}

TEST_F(MapsOnTheLine, AMapTheEcuStopsAnsweringPartWayIsNotStoredAndStopsTheWriteAll) {
    ASSERT_TRUE(bench.connected);
    readSevenMaps();
    for (MapEditor* editor : mapColl.editors())
        for (int i = 0; i < 1024; ++i)
            editor->setData(int16_t(i), i % 200 + 1);
    ASSERT_TRUE(bench.mark());
    // The ECU's end of the cable cut after 300 cells: no hang-up reaches the port.
    bench.sim.silenceAfter(reqMapCellWrite, 300);
    bench.pacer.acknowledgedCells = 300;
    EXPECT_EQ(fMaps->WriteAll(), 0);
    EXPECT_TRUE(bench.window.MSComm1->portOpen());
    ASSERT_TRUE(bench.mark());
    const MapWrites w = mapWritesAfter(bench, 1);
    EXPECT_EQ(w.maps, (std::set<std::pair<int, int>>{{0, 2}}));
    EXPECT_EQ(w.cells, 1024u);
    EXPECT_TRUE(w.groups.empty()) << "no apply code";
    EXPECT_EQ(fMaps->windowTitle(), "ECU confirmed 300 of 1024 cells, map not stored");
    EXPECT_EQ(
        linkHost()->statusCaption(),
        "MAP 1/7 Fuel1 map not written: ECU confirmed 300 of 1024 cells, map not stored"
        " - Maps written: none. Fuel1 map not stored (ECU confirmed 300 of 1024 cells; 724 more sent, "
        "not confirmed). Not written: Ignition1 map, Fuel2 map, Ignition2 map, xMap0, xMap1, pwm map3.");
}

// A maps write-all stopped in the second map's cells (after 300 of them) by the line going or
// by the user's Disconnect: nothing after it, no group code for that map, no DONE text, the
// main window's caption as the stop left it, the maps window saying where it stopped.
void stopWriteAllPartWay(PtyBench& bench, bool disconnect) {
    ASSERT_TRUE(bench.connected);
    readSevenMaps();
    for (MapEditor* editor : mapColl.editors())
        for (int i = 0; i < 1024; ++i)
            editor->setData(int16_t(i), i % 200 + 1);
    ASSERT_TRUE(bench.mark());
    bench.sim.clearReceived();
    bool stopped = false;
    bench.pacer.beforeEvents = [&] {
        if (stopped || bench.pacer.cellsSent() != 1024 + 300) return;
        stopped = true;
        if (disconnect)
            bench.window.btnConnect->click();
        else
            bench.sim.hangUp();
    };
    EXPECT_EQ(fMaps->WriteAll(), 0);
    bench.pacer.beforeEvents = nullptr;
    ASSERT_TRUE(stopped);
    EXPECT_FALSE(SequenceRun::running());
    EXPECT_FALSE(bench.window.MSComm1->portOpen());
    EXPECT_TRUE(pendingEEReads.empty());
    // What was sent before the stop may still be on its way: wait for it, and for the close.
    if (disconnect) {
        ASSERT_TRUE(bench.sim.waitForCommand(reqMapCellWrite, 1024 + 300, lineTimeoutMs));
        ASSERT_TRUE(bench.sim.waitForConnection(false, lineTimeoutMs));
    }

    size_t cells = 0;
    std::vector<Bytes> groups;
    for (const ReceivedFrame& f : bench.sim.received()) {
        if (f.command == reqMapCellWrite) ++cells;
        if (f.command == reqApplyGroup) groups.push_back(f.data);
    }
    if (disconnect)
        EXPECT_EQ(cells, 1024u + 300u) << "nothing after the Disconnect";
    else
        EXPECT_LE(cells, 1024u + 300u) << "nothing reaches an ECU that hung up";
    EXPECT_GT(cells, 1024u);
    EXPECT_EQ(groups, std::vector<Bytes>{(Bytes{1, 2})}) << "only the first map was stored";
    // The main window hears of the lost line from the event loop.
    if (!disconnect)
        EXPECT_TRUE(bench.pumpUntil([] { return linkHost()->statusCaption().contains(connectionLostText); }));
    const QString caption = linkHost()->statusCaption();
    EXPECT_FALSE(caption.contains("DONE")) << caption.toStdString();
    if (disconnect) EXPECT_EQ(caption, transferStoppedByDisconnectText);
    EXPECT_EQ(fMaps->windowTitle(), "Transfer stopped at MAP 2/7 Ignition1 map: " +
                                        (disconnect ? transferStoppedByDisconnectText : connectionLostText));
}

TEST_F(MapsOnTheLine, WriteAllStopsWhenTheEcuHangsUpPartWay) {
    stopWriteAllPartWay(bench, false);
}

TEST_F(MapsOnTheLine, WriteAllStopsWhenDisconnectIsPressedPartWay) {
    stopWriteAllPartWay(bench, true);
}

TEST_F(MapsOnTheLine, AMapFileFillsTheParameterWindowLoadedHiddenForIt) {
    frmVlk4parameters::unload();
    QTemporaryDir dir;
    openFileName = dir.filePath("EcuMap.txt");
    writeBytes(openFileName, "PARAMS\r\n200#200#6500#frmVlk4GenPar;TextBox;txtGen;0\r\n");
    EXPECT_EQ(loadMapFile(), 0);
    frmVlk4parameters* parameters = frmVlk4parameters::loaded();
    ASSERT_TRUE(parameters);
    EXPECT_FALSE(parameters->isVisible());
    EXPECT_EQ(parameters->fGenPar()->txtGen[0]->text(), "6500");
    EXPECT_EQ(eeImage[200].value, Value("6500"));
    frmVlk4parameters::unload();
}

} // namespace
