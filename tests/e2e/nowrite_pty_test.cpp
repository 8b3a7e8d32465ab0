// Paths that must not write to the ECU what it was never meant to get, against the simulated ECU
// on a pseudo-terminal: a map file cut or damaged inside a block, "Realtime changes" and "copy
// from" on a half-read map, a read whose load-source answer is lost and "Change" with the
// load-source box cleared. Each says why, no frame carries a value the ECU did not send, and
// the simulator's maps and EEPROM stay as they were.
#include "e2e/pty_bench.h"
#include "link/dispatcher.h"
#include "link/protocol.h"
#include "maps/frmBaseMap.h"
#include "maps/frmBaseMap2.h"
#include "maps/frmMaps_V4.h"
#include "maps/mapcoll.h"
#include "maps/mapeditorparts.h"
#include "maps/mapfile.h"
#include "platform/flexgrid.h"
#include "platform/prompts.h"
#include "platform/textboxgrid.h"
#include "sim/map_store.h"
#include "support/events.h"
#include "support/files.h"
#include "support/user_input.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace {

namespace mapKind = ecusim::mapKind;
using MapId = std::pair<int, int>; // map number, cell kind

// The eight maps of the maps window.
const MapId allMaps[] = {{0, 2}, {1, 2}, {4, 2}, {5, 2}, {0, 1}, {1, 1}, {2, 1}, {3, 1}};

// Every cell of every map, as the ECU holds it.
std::vector<std::vector<uint16_t>> mapsOf(const ecusim::EcuModel& m) {
    std::vector<std::vector<uint16_t>> rows;
    for (const MapId& map : allMaps)
        for (int r = 0; r < 32; ++r)
            rows.push_back(m.mapRow(map.first, map.second, r));
    return rows;
}

// What the simulator leaves unanswered: the rows from `fromRow` on of one map, and the read of
// one EEPROM offset (-1: none).
struct Unanswered {
    MapId map{-1, -1};
    int fromRow = 32;
    int paramOffset = -1;
};

class NoWriteOnPty;

struct NoWriteCase {
    const char* id; // the test's name
    const char* name;
    // Leaves the editors as the user finds them (a half-read map, a file loaded).
    std::function<void(NoWriteOnPty&)> arrange;
    // What the user tries.
    std::function<void(NoWriteOnPty&)> act;
    // The messages the case shows ("%1": the map file), in order.
    std::vector<QString> prompts;
    // The caption that says why: the main window's when main, else the maps window's.
    QString caption;
    bool main = false;
    // The maps whose cells may go out (written as the ECU holds them).
    std::set<MapId> written = {};
};

class NoWriteOnPty : public ::testing::TestWithParam<NoWriteCase> {
  public:
    NoWriteOnPty() {
        fMaps = new frmMaps_V4;
        ecusim::EcuModel& m = bench.sim.model();
        for (const MapId& map : allMaps)
            for (int i = 0; i < 1024; ++i)
                m.setMapCell(
                    map.first, map.second, i / 32, i % 32,
                    uint16_t(map.second == 2 ? 2000 + 7 * i + map.first : 1 + (i + map.first) % 200));
        // The simulator's thread answers until the simulator goes, after the test: what the
        // responders use lives as long as they do.
        auto answering = answering_;
        bench.sim.setResponder(reqMapRead, [answering, &m](const Frame& r) {
            const Unanswered& u = answering->unanswered;
            if (r.data.at(0) == u.map.first && r.data.at(1) == u.map.second && r.data.at(2) >= u.fromRow)
                return std::vector<Frame>{};
            ++answering->blocksGiven;
            return m.answer(r);
        });
        bench.sim.setResponder(reqParamRead, [answering, &m](const Frame& r) {
            if ((r.data.at(0) | r.data.at(1) << 8) == answering->unanswered.paramOffset)
                return std::vector<Frame>{};
            return m.answer(r);
        });
        // A read's wait for missing answers ends once the ECU has had every request sent so far
        // and the program has taken in every block it gave.
        setPacketTap([this](uint8_t c, int32_t, const std::vector<uint8_t>&) {
            if (c == msgMapBlock) ++blocksTakenIn_;
        });
        bench.pacer.answersSettled = [this] {
            if (markedAtWait_ != bench.pacer.answerWaits) {
                markedAtWait_ = bench.pacer.answerWaits;
                EXPECT_TRUE(bench.mark());
            }
            return blocksTakenIn_ >= answering_->blocksGiven.load();
        };
        QObject::connect(fMaps, &QWidget::windowTitleChanged, fMaps,
                         [this](const QString& text) { mapsCaptions.push_back(text); });
    }
    ~NoWriteOnPty() override {
        setPacketTap({});
        bench.pacer.answersSettled = {};
        oneMap.reset();
        delete fMaps.data();
        mapColl.clear();
    }

    void leaveUnanswered(const Unanswered& u) { answering_->unanswered = u; }
    // A read of editor whose rows from row 10 on never come.
    template <class Editor> void readInPart(Editor& editor, MapId map) {
        leaveUnanswered({map, 10});
        EXPECT_FALSE(editor.readMapFromEcu());
        EXPECT_FALSE(editor.readWhole());
        leaveUnanswered({});
    }
    // A map file: "Fuel1 map" as the ECU holds it, then "Ignition1 map" as `ignition` gives it.
    void loadFile(const std::function<QString(int)>& ignition, int ignitionRows, bool list) {
        QString text = "#MAP;Fuel1 map;1024\r\n";
        for (int r = 0; r < 32; ++r) {
            for (uint16_t v : bench.sim.model().mapRow(0, mapKind::wordCells, r))
                text += ' ' + QString::number(v) + ' ';
            text += "\r\n";
        }
        text += "#MAP;Ignition1 map;1024\r\n";
        for (int r = 0; r < ignitionRows; ++r) {
            for (int c = 0; c < 32; ++c)
                text += ' ' + ignition(r * 32 + c) + ' ';
            text += "\r\n";
        }
        if (list) text += "PARAMS\r\n";
        openFileName = dir.filePath("EcuMap.txt");
        writeBytes(openFileName, text.toLatin1());
        loadMapFile();
    }

    PtyBench bench;
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    std::vector<QString> mapsCaptions;
    std::unique_ptr<frmBaseMap> oneMap;

  private:
    struct Answering {
        Unanswered unanswered;
        std::atomic<int> blocksGiven{0};
    };
    std::shared_ptr<Answering> answering_ = std::make_shared<Answering>();
    int blocksTakenIn_ = 0;
    int markedAtWait_ = -1;
};

TEST_P(NoWriteOnPty, SaysWhyAndSendsTheEcuNothingItDidNotSend) {
    const NoWriteCase& c = GetParam();
    ASSERT_TRUE(bench.connected);
    c.arrange(*this);
    const std::vector<std::vector<uint16_t>> maps = mapsOf(bench.sim.model());
    const int eepromWrites = bench.sim.model().eepromWrites();
    ASSERT_TRUE(bench.mark());
    bench.sim.clearReceived();
    bench.markers = 0; // counted among the frames received from here on
    prompts.seen.clear();
    mapsCaptions.clear();

    c.act(*this);

    ASSERT_TRUE(bench.mark());
    EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the transfer has returned
    std::vector<QString> seen;
    for (const PromptRequest& p : prompts.seen)
        seen.push_back(p.text);
    std::vector<QString> expected;
    for (const QString& p : c.prompts)
        expected.push_back(QString(p).replace("%1", openFileName));
    EXPECT_EQ(seen, expected);
    const QString caption = c.main ? bench.window.statusCaption() : fMaps->windowTitle();
    EXPECT_EQ(caption, c.caption);
    for (const QString& shown : mapsCaptions)
        EXPECT_FALSE(shown.contains("DONE")) << shown.toStdString();
    EXPECT_EQ(mapsWritten(bench.sim), c.written);
    EXPECT_EQ(framesOf(bench.sim, reqParamWrite), 0);
    EXPECT_EQ(mapsOf(bench.sim.model()), maps) << "the simulator's maps are as they were";
    EXPECT_EQ(bench.sim.model().eepromWrites(), eepromWrites);
    EXPECT_FALSE(SequenceRun::running());
}

const QString notWhole = mapNotReadWholeText;
// What a maps write-all stopped at Ignition1 map wrote and what not.
const QString afterFuel1 = " - Maps written: Fuel1 map. Not written: Ignition1 map, Fuel2 map, Ignition2 "
                           "map, xMap0, xMap1, pwm map3.";
const QString otherMaps = "Maps not loaded at all: \"Fuel2 map\", \"Ignition2 map\", \"xMap0\", \"xMap1\", "
                          "\"pwm map3\", \"pwm map4\".";

void keyOnGrid(FlexGrid* grid, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(grid, &press);
    QApplication::sendEvent(grid, &release);
}

const NoWriteCase cases[] = {
    {"FileEndsInsideAMap",
     "a map file that ends inside Ignition1 map, then the maps write-all",
     [](NoWriteOnPty&) {},
     [](NoWriteOnPty& t) {
         t.loadFile([](int) { return QStringLiteral("7"); }, 10, false);
         fMaps->WriteAll();
     },
     {"The map file was not loaded completely: %1\n\"Ignition1 map\" not read whole: 320 of 1024 cells came "
      "from the file.\n" +
      otherMaps + "\nStage 11: the file ends without a \"PARAMS\" line.\nNot loaded: the parameter list."},
     "MAP 2/7 Ignition1 map not written: " + notWhole + afterFuel1,
     true,
     {{0, 2}}},
    {"FileCellIsNoNumber",
     "a map file with an Ignition1 cell that is no number, then the maps write-all",
     [](NoWriteOnPty&) {},
     [](NoWriteOnPty& t) {
         t.loadFile([](int i) { return i == 40 ? QStringLiteral("28x0") : QStringLiteral("7"); }, 32, true);
         fMaps->WriteAll();
     },
     {"The map file was not loaded completely: %1\n\"Ignition1 map\" not read whole: 1023 of 1024 cells came "
      "from the file; not taken, as it is no number: row 2, column 9 (line 36 of the file) \"28x0\"."},
     "MAP 2/7 Ignition1 map not written: " + notWhole + afterFuel1,
     true,
     {{0, 2}}},
    {"RealtimeInTheGridEditor",
     "Realtime changes on a half-read Ignition1 map: Down on row 25",
     [](NoWriteOnPty& t) {
         t.readInPart(*fMaps->fIgnMap, {1, 2});
     },
     [](NoWriteOnPty&) {
         frmBaseMap2& ign = *fMaps->fIgnMap;
         ign.chkOnlineChanges->setChecked(true);
         ign.fg->setCurrentCell(25, 4);
         keyOnGrid(ign.fg, Qt::Key_Down);
         keyOnGrid(ign.fg, Qt::Key_Plus);
     },
     {}, // no box: the user types on
     realtimeNotSentText("Ignition1 map")},
    {"RealtimeInTheOneMapEditor",
     "Realtime changes in the one-map editor on a half-read map: plus on row 25",
     [](NoWriteOnPty& t) {
         t.oneMap = std::make_unique<frmBaseMap>();
         t.oneMap->setMapParameters("Test fuel map", 4, 2, 32, 32, 0.001);
         mapColl.Add(t.oneMap.get(), t.oneMap->MapName());
         t.readInPart(*t.oneMap, {4, 2});
     },
     [](NoWriteOnPty& t) {
         frmBaseMap& e = *t.oneMap;
         e.chkOnlineChanges->setChecked(true);
         constexpr int cell = 25 * 32 + 3;
         emit e.txtFuel->MouseDown(cell, 1, 0, 0, 0);
         emit e.txtFuel->KeyDown(cell, 187, 0);
         emit e.txtFuel->KeyUp(cell, 187, 0);
         emit e.txtFuel->KeyDown(cell, 187, 0);
         emit e.txtFuel->KeyUp(cell, 187, 0);
     },
     {}, // no box: the user types on
     realtimeNotSentText("Test fuel map")},
    {"CopyFromAHalfReadMap",
     "\"copy from\" a half-read Ignition1 map into Ignition2 map, then its send",
     [](NoWriteOnPty& t) {
         t.readInPart(*fMaps->fIgnMap, {1, 2});
         frmBaseMap2& ign2 = *fMaps->fIgnMap2;
         ign2.ComboCopyFrom->setCurrentText("Ignition1 map");
         ign2.btnCopyFrom->click();
     },
     [](NoWriteOnPty&) { fMaps->fIgnMap2->imgVie->click(); },
     {"Ignition2 map not sent: " + notWhole},
     "Ignition2 map: " + notWhole}, // the tab shown is Fuel1 map's
    {"LoadSourceAnswerLost",
     "a read of Ignition1 map whose load-source answer is lost",
     [](NoWriteOnPty& t) {
         t.leaveUnanswered({{-1, -1}, 32, 14804});
     },
     [](NoWriteOnPty&) { EXPECT_FALSE(fMaps->fIgnMap->readMapFromEcu()); },
     {},
     "Ignition1 map: Downloading data: 34 of 34 blocks received, the load source did not arrive"},
    {"ChangeWithTheBoxCleared",
     "\"Change\" with the load-source box cleared",
     [](NoWriteOnPty&) {},
     [](NoWriteOnPty&) {
         frmBaseMap2& pwm3 = *fMaps->f8bitMap3;
         typeOver(pwm3.ComboYSourceItem[0], "");
         pwm3.btnYItemSave->click();
     },
     {"Nothing was written. pwm map3: the load source \"\" is none of the sources in its list."},
     "Maps"},
};

INSTANTIATE_TEST_SUITE_P(Paths, NoWriteOnPty, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<NoWriteCase>& info) {
                             return std::string(info.param.id);
                         });

} // namespace
