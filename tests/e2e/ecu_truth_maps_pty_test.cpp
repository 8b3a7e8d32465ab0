// Against the simulated ECU on a pseudo-terminal, in the tuner's working state (connected at the
// 10 ms poll, live records flowing, the maps window open): no map path writes the ECU a value it
// did not send or the user did not make, and no map's success is told over another. One table of
// cases, each started by clicks and keys the event loop delivers; for every case each cell and
// parameter write on the line carries what the ECU already held, and its maps, axes and EEPROM
// end as they began.
#include "e2e/param_seeds.h"
#include "e2e/pty_bench.h"
#include "link/dispatcher.h"
#include "maps/frmBaseMap2.h"
#include "maps/frmInjScale.h"
#include "maps/frmMaps_V4.h"
#include "maps/frmSectorChange.h"
#include "maps/mapeditorparts.h"
#include "maps/mapfile.h"
#include "params/frmVlk4parameters.h"
#include "platform/flexgrid.h"
#include "platform/prompts.h"
#include "sim/map_store.h"
#include "support/events.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>

namespace {

namespace mapKind = ecusim::mapKind;

// Which map requests the ECU answers; the simulator's thread asks while the test runs.
struct MapAnswers {
    std::mutex lock;
    std::function<bool(const Frame&)> answers; // empty: every one
    std::optional<Frame> held;                 // the last request left unanswered
    std::atomic<int> given{0};

    void answerAll() {
        const std::lock_guard<std::mutex> hold(lock);
        answers = nullptr;
        held.reset();
    }
    void answerOnly(std::function<bool(const Frame&)> which) {
        const std::lock_guard<std::mutex> hold(lock);
        answers = std::move(which);
    }
};

// Everything of the ECU a map path could change: the cells of every map, and the EEPROM (which
// holds the axes and the load sources).
struct EcuState {
    std::vector<uint16_t> cells;
    std::vector<uint8_t> eeprom;
    int restarts = 0;
    bool operator==(const EcuState&) const = default;

    static EcuState of(const ecusim::EcuModel& m) {
        EcuState s;
        for (int number = 0; number < 8; ++number)
            for (uint8_t kind : {mapKind::byteCells, mapKind::wordCells})
                for (int i = 0; i < 1024; ++i)
                    s.cells.push_back(m.mapCell(number, kind, i / 32, i % 32));
        s.eeprom = m.eeprom(0, 40001);
        s.restarts = m.restarts();
        return s;
    }
    uint16_t cell(int number, int kind, int row, int column) const {
        return cells[size_t(((number * 2 + (kind - 1)) * 1024) + row * 32 + column)];
    }
};

class EcuTruthMaps : public ::testing::Test {
  public:
    EcuTruthMaps() {
        ecusim::EcuModel& m = bench.sim.model();
        m.setEeprom(200, {0x1B, 0x58});
        m.setEeprom(216, {0x02});
        seedMeasurementScales(m);
        // Axes of their own on each map number, so that one map's axis written over another's
        // changes the ECU.
        for (int number : {0, 1, 4, 5}) {
            std::vector<uint16_t> rpm, load;
            for (int k = 0; k < 32; ++k) {
                rpm.push_back(uint16_t(500 + 250 * k + 7 * number));
                load.push_back(uint16_t(100 + 40 * k + 3 * number));
            }
            m.setMapAxis(number, mapKind::rpmAxis, rpm);
            m.setMapAxis(number, mapKind::loadAxis, load);
        }
        bench.sim.setResponder(reqMapRead, [answers = answers, &m](const Frame& r) {
            {
                const std::lock_guard<std::mutex> hold(answers->lock);
                if (answers->answers && !answers->answers(r)) {
                    answers->held = r;
                    return std::vector<Frame>{};
                }
            }
            ++answers->given;
            return m.answer(r);
        });
        bench.settleWhenTakenIn(msgMapBlock, [answers = answers] { return answers->given.load(); });
        // A map read waits for its load source's answer too, which the ECU always gives.
        bench.pacer.answersSettled = [blocksIn = bench.pacer.answersSettled] {
            return blocksIn() && pendingEEReads.empty();
        };
        bench.window.TimerRequestData->setInterval(10);
        bench.window.TimerRequestData->start();
    }
    ~EcuTruthMaps() override {
        bench.pacer.beforeEvents = {};
        bench.window.TimerRequestData->stop();
        delete fMaps.data();
        frmVlk4parameters::unload();
        unloadInjScale();
    }

    void openMaps() {
        delete fMaps.data();
        fMaps = new frmMaps_V4;
        fMaps->show();
    }
    // The user picks the editor's tab.
    static void showTab(const frmBaseMap2& editor) {
        const auto at = std::find(fMaps->parColl.begin(), fMaps->parColl.end(), &editor);
        fMaps->TabStrip1->setCurrentIndex(int(at - fMaps->parColl.begin()));
    }
    // The frames of command that reached the ECU since marker `from` (counted from 1).
    std::vector<Frame> framesSince(int from, uint8_t command) const {
        std::vector<Frame> out;
        int seen = 0;
        for (const ReceivedFrame& f : bench.sim.received()) {
            if (isLineMarker(f))
                ++seen;
            else if (seen >= from && f.command == command)
                out.push_back(f);
        }
        return out;
    }
    // Clicks button through the event loop and waits until its handler has returned and the
    // boxes it raised have been shown (held until the received frame's handling in which the
    // click was taken has returned).
    bool click(QAbstractButton* button) {
        bool ended = false;
        const QMetaObject::Connection done =
            QObject::connect(button, &QAbstractButton::clicked, button, [&] { ended = true; });
        postClick(button);
        const bool finished = bench.pumpUntil([&] { return ended; });
        QObject::disconnect(done);
        return finished && runQueuedPrompts();
    }
    // Clicks a button that asks for a file (chosen by choose) and waits until the dialog was
    // answered: a click taken while a received frame is handled asks once that has returned.
    bool fileClick(QAbstractButton* button) {
        return click(button) && bench.pumpUntil([&] { return prompts.queue.empty(); });
    }
    // Presses and releases key on the grid through the event loop, and waits until both came
    // and the boxes they raised have been shown.
    bool key(FlexGrid* grid, int code) {
        bool released = false;
        QCoreApplication::postEvent(grid, new QKeyEvent(QEvent::KeyPress, code, Qt::NoModifier));
        QCoreApplication::postEvent(grid, new QKeyEvent(QEvent::KeyRelease, code, Qt::NoModifier));
        QMetaObject::invokeMethod(
            grid, [&] { released = true; }, Qt::QueuedConnection);
        return bench.pumpUntil([&] { return released; }) && runQueuedPrompts();
    }
    // The file dialog of the next load or save picks path.
    void choose(const QString& path) { prompts.pushText(path); }
    // The message boxes shown since the last call.
    QStringList messages() { return prompts.takeMessages(); }
    QString mapsCaption() const { return fMaps ? fMaps->windowTitle() : QString(); }
    // Runs once, at the first event pump of a transfer where `count` more frames of command
    // than now have reached the ECU.
    void whenOnLine(uint8_t command, int count, std::function<void()> act) {
        const int due = framesOf(bench.sim, command) + count;
        bench.pacer.beforeEvents = [this, command, due, act = std::move(act)]() mutable {
            if (!act || framesOf(bench.sim, command) < due) return;
            auto once = std::move(act);
            act = nullptr;
            once();
        };
    }
    // A read of the map by its own read picture that brings it whole.
    void readWhole(frmBaseMap2& editor) {
        showTab(editor);
        ASSERT_TRUE(click(editor.imgHae));
        ASSERT_TRUE(mapsCaption().contains("Downloading data: 100 % DONE")) << mapsCaption().toStdString();
        ASSERT_TRUE(editor.readWhole());
    }

    PtyBench bench;
    ScriptedPrompts prompts;
    std::shared_ptr<MapAnswers> answers = std::make_shared<MapAnswers>();
    QTemporaryDir folder;
};

// A map row request of map `number`, kind `kind`, row at least `row`.
bool rowFrom(const Frame& r, int number, int kind, int row) {
    return r.data.at(0) == number && r.data.at(1) == kind && r.data.at(2) >= row;
}

struct Case {
    const char* name;
    // The user's steps; what they were told is checked inside.
    std::function<void(EcuTruthMaps&)> act;
};

const QString notWhole = mapNotReadWholeText;
const QString running = QStringLiteral("read or send with the ECU is running; try again when it has ended");

const Case cases[] = {
    {"a never-read map: its send, a realtime key, and a copy of it",
     [](EcuTruthMaps& t) {
         frmBaseMap2& ign = *fMaps->fIgnMap;
         EcuTruthMaps::showTab(ign);
         ASSERT_TRUE(t.click(ign.imgVie));
         EXPECT_EQ(t.messages(), QStringList{"Ignition1 map not sent: " + notWhole});
         EXPECT_EQ(t.mapsCaption(), notWhole);
         ign.chkOnlineChanges->setChecked(true);
         ign.fg->setCurrentCell(3, 4);
         ASSERT_TRUE(t.key(ign.fg, Qt::Key_Down));
         EXPECT_EQ(t.messages(), QStringList{}) << "a box took the typing";
         EXPECT_EQ(t.mapsCaption(), realtimeNotSentText("Ignition1 map"));
         frmBaseMap2& fuel2 = *fMaps->fInjMap2;
         EcuTruthMaps::showTab(fuel2);
         fuel2.ComboCopyFrom->setCurrentText("Ignition1 map");
         ASSERT_TRUE(t.click(fuel2.btnCopyFrom));
         EXPECT_EQ(t.messages(), QStringList{"Ignition1 map not copied into Fuel2 map: " + notWhole});
         EXPECT_FALSE(fuel2.readWhole());
     }},
    {"a rescale pressed during a read that loses rows, then the send",
     [](EcuTruthMaps& t) {
         frmBaseMap2& fuel = *fMaps->fInjMap;
         // Rows 17 to 31 of the read are never answered.
         t.answers->answerOnly([](const Frame& r) { return !rowFrom(r, 0, mapKind::wordCells, 17); });
         ASSERT_TRUE(t.click(fuel.btnInjScale));
         frmInjScale& rescale = injScaleDialog();
         rescale.txtInjectorOld->setText("500");
         rescale.txtInjectorNew->setText("500");
         t.whenOnLine(reqMapRead, 2 + 10, [&] { postClick(rescale.btnInjectorChange); });
         ASSERT_TRUE(t.click(fuel.imgHae));
         t.bench.pacer.beforeEvents = {};
         EXPECT_EQ(t.mapsCaption(), "Downloading data: 19 of 34 blocks received, map not read whole");
         EXPECT_EQ(t.messages(), QStringList{"Fuel1 map not rescaled: its " + running});
         EXPECT_FALSE(fuel.readWhole());
         ASSERT_TRUE(t.click(fuel.imgVie));
         EXPECT_EQ(t.messages(), QStringList{"Fuel1 map not sent: " + notWhole});
     }},
    // The source is read whole, and its cells are not the target's: taken in during the read, a
    // copy would go out with the send that follows.
    {"a copy from a map read whole pressed during a read, then the send",
     [](EcuTruthMaps& t) {
         frmBaseMap2& fuel = *fMaps->fInjMap;
         t.readWhole(*fMaps->fIgnMap);
         EcuTruthMaps::showTab(fuel);
         fuel.ComboCopyFrom->setCurrentText("Ignition1 map");
         // Pressed once some rows are in: the rows still to come are taken in after it.
         bool pressed = false;
         const QMetaObject::Connection rowIn =
             QObject::connect(fuel.fg->model(), &QAbstractItemModel::dataChanged, [&] {
                 if (pressed || fuel.mapData().readMarks.blocksArrived() < 6) return;
                 pressed = true;
                 postClick(fuel.btnCopyFrom);
             });
         ASSERT_TRUE(t.click(fuel.imgHae));
         QObject::disconnect(rowIn);
         EXPECT_TRUE(pressed);
         EXPECT_TRUE(t.mapsCaption().startsWith("Downloading data: 100 % DONE"))
             << t.mapsCaption().toStdString();
         EXPECT_EQ(t.messages(),
                   QStringList{"Ignition1 map not copied into Fuel1 map: Fuel1 map's " + running});
         ASSERT_TRUE(fuel.readWhole());
         ASSERT_TRUE(t.click(fuel.imgVie));
         EXPECT_EQ(t.mapsCaption(), "kartta lähetetty ja talletettu autoon");
         EXPECT_EQ(t.messages(), QStringList{});
     }},
    {"a second map's send and read pressed during a send",
     [](EcuTruthMaps& t) {
         frmBaseMap2& fuel = *fMaps->fInjMap;
         frmBaseMap2& ign = *fMaps->fIgnMap;
         t.readWhole(fuel);
         bool pressable = true;
         ASSERT_TRUE(t.bench.mark());
         const int sendFrom = t.bench.markers;
         // Part-way through the send the user goes to the Ignition tab and presses its send,
         // then its read.
         t.whenOnLine(reqMapCellWrite, 100, [&] {
             EcuTruthMaps::showTab(ign);
             pressable = ign.imgVie->isEnabled() || ign.imgHae->isEnabled();
             postClick(ign.imgVie);
             postClick(ign.imgHae);
         });
         ASSERT_TRUE(t.click(fuel.imgVie));
         t.bench.pacer.beforeEvents = {};
         EXPECT_FALSE(pressable) << "another map's transfer buttons wait for the running one";
         EXPECT_TRUE(ign.imgVie->isEnabled() && ign.imgHae->isEnabled());
         for (const Frame& f : t.framesSince(sendFrom, reqMapCellWrite))
             ASSERT_EQ(f.data.at(0), 0) << "a cell of another map";
         EXPECT_TRUE(t.framesSince(sendFrom, reqMapRead).empty());
         EXPECT_EQ(t.mapsCaption(), "Fuel1 map: kartta lähetetty ja talletettu autoon")
             << "the Ignition tab is shown: the success is Fuel1's";
         EcuTruthMaps::showTab(fuel);
         EXPECT_EQ(t.mapsCaption(), "kartta lähetetty ja talletettu autoon");
         EXPECT_EQ(t.messages(), QStringList{});
     }},
    {"a half-read map saved and loaded back, then the maps write-all",
     [](EcuTruthMaps& t) {
         const QString file = t.folder.filePath("half.txt");
         t.readWhole(*fMaps->fInjMap);
         EcuTruthMaps::showTab(*fMaps->fIgnMap);
         t.answers->answerOnly([](const Frame& r) { return !rowFrom(r, 1, mapKind::wordCells, 10); });
         ASSERT_TRUE(t.click(fMaps->fIgnMap->imgHae));
         EXPECT_EQ(t.mapsCaption(), "Downloading data: 12 of 34 blocks received, map not read whole");
         t.answers->answerAll();
         t.choose(file);
         ASSERT_TRUE(t.fileClick(fMaps->fIgnMap->imgSave));
         const QStringList others = {"Ignition1 map", "Fuel2 map", "Ignition2 map", "xMap0",
                                     "xMap1",         "pwm map3",  "pwm map4"};
         EXPECT_EQ(t.messages(), QStringList{savedNotWholeText(file, others)});

         t.openMaps();
         t.choose(file);
         ASSERT_TRUE(t.fileClick(fMaps->fInjMap->imgLoad));
         // The load says so, and the maps write-all goes on to show what the ECU gets.
         const QString told = t.messages().join('\n');
         EXPECT_TRUE(
             told.contains("\"Ignition1 map\" not read whole: it was saved not read whole from the ECU."))
             << told.toStdString();
         EXPECT_TRUE(fMaps->fInjMap->readWhole());
         EXPECT_FALSE(fMaps->fIgnMap->readWhole());
         fMaps->WriteAll();
         EXPECT_EQ(
             t.bench.window.statusCaption(),
             "MAP 2/7 Ignition1 map not written: " + notWhole +
                 " - Maps written: Fuel1 map. Not written: Ignition1 map, Fuel2 map, Ignition2 map, xMap0, "
                 "xMap1, pwm map3.");
     }},
    {"a file's axes, then the axis editor's Write on another map",
     [](EcuTruthMaps& t) {
         const QString file = t.folder.filePath("axes.txt");
         frmBaseMap2& ign = *fMaps->fIgnMap;
         t.readWhole(*fMaps->fInjMap);
         t.readWhole(ign);
         EcuTruthMaps::showTab(*fMaps->fInjMap);
         t.choose(file);
         ASSERT_TRUE(t.fileClick(fMaps->fInjMap->imgSave));
         t.choose(file);
         ASSERT_TRUE(t.fileClick(fMaps->fInjMap->imgLoad));
         t.messages();
         // Ignition1's RPM axis is Fuel1's now, from the file: not the ECU's map 1 axis.
         EXPECT_TRUE(fMaps->fInjMap->mapData().readMarks.rpmAxisKnown()) << "saved from Fuel1's own axis";
         EXPECT_FALSE(fMaps->f8bitMap1->mapData().readMarks.rpmAxisKnown())
             << "the file's axis is not xMap0's own";
         EcuTruthMaps::showTab(ign);
         ASSERT_TRUE(t.click(ign.btnSectors));
         frmSectorChange* sectors = ign.findChild<frmSectorChange*>();
         ASSERT_TRUE(sectors);
         ASSERT_TRUE(t.click(sectors->btnWrite));
         EXPECT_EQ(t.messages(),
                   QStringList{"Ignition1 map: RPM sectors not read whole from the ECU: press \"Read\" "
                               "first; nothing written"});
         sectors->close();
     }},
    {"a late axis answer, then the axis editor's Write",
     [](EcuTruthMaps& t) {
         frmBaseMap2& ign = *fMaps->fIgnMap;
         EcuTruthMaps::showTab(ign);
         ASSERT_TRUE(t.click(ign.btnSectors));
         frmSectorChange* sectors = ign.findChild<frmSectorChange*>();
         ASSERT_TRUE(sectors);
         t.answers->answerOnly([](const Frame& r) { return r.data.at(1) != mapKind::rpmAxis; });
         ASSERT_TRUE(t.click(sectors->btnRead));
         EXPECT_EQ(sectors->windowTitle(),
                   "Downloading data: 1 of 2 axes received, RPM sectors not read whole");
         EXPECT_EQ(sectors->txtXSectors[1]->text(), "200") << "the boxes keep the defaults";
         // The RPM answer comes after all.
         std::optional<Frame> late;
         {
             const std::lock_guard<std::mutex> hold(t.answers->lock);
             late = t.answers->held;
         }
         ASSERT_TRUE(late);
         t.answers->answerAll();
         for (const Frame& f : t.bench.sim.model().answer(*late))
             t.bench.sim.send(f);
         ASSERT_TRUE(t.bench.pumpUntil([&] { return ign.mapData().readMarks.rpmAxisKnown(); }));
         ASSERT_TRUE(t.click(sectors->btnWrite));
         EXPECT_EQ(t.messages(),
                   QStringList{"Ignition1 map: RPM sectors not read whole from the ECU: press \"Read\" "
                               "first; nothing written"});
         sectors->close();
     }},
};

TEST_F(EcuTruthMaps, NoMapPathWritesAValueTheEcuDidNotSendNorTellsAnotherMapsSuccess) {
    ASSERT_TRUE(bench.connected);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers->answerAll();
        openMaps();
        ASSERT_TRUE(bench.mark());
        const int from = bench.markers;
        const EcuState before = EcuState::of(bench.sim.model());
        messages();

        c.act(*this);
        bench.pacer.beforeEvents = {};
        answers->answerAll();
        ASSERT_TRUE(bench.mark());

        for (const Frame& f : framesSince(from, reqMapCellWrite)) {
            const int value =
                f.data.at(1) == mapKind::wordCells ? f.data.at(4) << 8 | f.data.at(5) : f.data.at(4);
            ASSERT_EQ(value, before.cell(f.data.at(0), f.data.at(1), f.data.at(2), f.data.at(3)))
                << "a cell write of a value the ECU did not send";
        }
        for (const Frame& f : framesSince(from, reqParamWrite)) {
            const int offset = f.data.at(0) | f.data.at(1) << 8;
            const std::vector<uint8_t> value(f.data.begin() + 4, f.data.end());
            EXPECT_EQ(value,
                      std::vector<uint8_t>(before.eeprom.begin() + offset,
                                           before.eeprom.begin() + offset + std::ptrdiff_t(value.size())))
                << "a parameter write at " << offset << " of a value the ECU did not send";
        }
        EXPECT_TRUE(EcuState::of(bench.sim.model()) == before) << "the ECU's maps, axes or EEPROM changed";
        EXPECT_FALSE(SequenceRun::running());
    }
}

// The ECU's axes hold unsigned words, some above 32767. Map 0 is read whole by its read
// picture, saved, loaded into a fresh maps window, and its axis editor's Write pressed, all
// clicked through the event loop while live records flow: every breakpoint written is the one
// the ECU holds (40000 stays 40000, not 0), the ECU's maps and EEPROM end as they began, and
// only the restart the Write asks for follows.
TEST_F(EcuTruthMaps, BreakpointsAboveASignedWordReadSavedLoadedAndWrittenBackStayTheEcus) {
    ASSERT_TRUE(bench.connected);
    ecusim::EcuModel& ecu = bench.sim.model();
    const std::vector<uint16_t> high = {32767, 32768, 40000, 65535};
    std::vector<uint16_t> rpm, load;
    for (int k = 0; k < 32; ++k) {
        rpm.push_back(k < 4 ? high[size_t(k)] : uint16_t(500 + 250 * k));
        load.push_back(k >= 28 ? high[size_t(31 - k)] : uint16_t(100 + 40 * k));
    }
    ecu.setMapAxis(0, mapKind::rpmAxis, rpm);
    ecu.setMapAxis(0, mapKind::loadAxis, load);
    openMaps();
    ASSERT_TRUE(bench.mark());
    const int from = bench.markers;
    const EcuState before = EcuState::of(ecu);

    const QString file = folder.filePath("high.txt");
    readWhole(*fMaps->fInjMap);
    EXPECT_EQ(fMaps->fInjMap->fg->TextMatrix(0, 3), "40000");
    choose(file);
    ASSERT_TRUE(fileClick(fMaps->fInjMap->imgSave));
    messages(); // the maps not read are named

    openMaps();
    choose(file);
    ASSERT_TRUE(fileClick(fMaps->fInjMap->imgLoad));
    messages();
    frmBaseMap2& fuel = *fMaps->fInjMap;
    for (int k = 0; k < 32; ++k) {
        ASSERT_EQ(fuel.fg->TextMatrix(0, k + 1), QString::number(rpm[size_t(k)])) << k;
        ASSERT_EQ(fuel.fg->TextMatrix(k + 1, 0), QString::number(load[size_t(k)])) << k;
    }
    showTab(fuel);
    ASSERT_TRUE(click(fuel.btnSectors));
    frmSectorChange* sectors = fuel.findChild<frmSectorChange*>();
    ASSERT_TRUE(sectors);
    EXPECT_EQ(sectors->txtXSectors[2]->text(), "40000");
    ASSERT_TRUE(click(sectors->btnWrite));
    EXPECT_EQ(sectors->windowTitle(), "64 of 64 breakpoints written, ECU restarting");
    EXPECT_EQ(messages(), QStringList{});
    sectors->close();
    ASSERT_TRUE(bench.mark());

    std::vector<std::pair<int, int>> written; // offset, value
    for (const Frame& f : framesSince(from, reqParamWrite))
        written.push_back({f.data.at(0) | f.data.at(1) << 8, f.data.at(4) << 8 | f.data.at(5)});
    std::vector<std::pair<int, int>> ecus;
    for (int k = 0; k < 32; ++k)
        ecus.push_back({12048 + 2 * k, rpm[size_t(k)]});
    for (int k = 0; k < 32; ++k)
        ecus.push_back({12112 + 2 * k, load[size_t(k)]});
    EXPECT_EQ(written, ecus);
    EXPECT_EQ(ecu.mapAxis(0, mapKind::rpmAxis), rpm);
    EXPECT_EQ(ecu.mapAxis(0, mapKind::loadAxis), load);
    EcuState after = EcuState::of(ecu);
    EXPECT_EQ(after.restarts, before.restarts + 1);
    after.restarts = before.restarts;
    EXPECT_TRUE(after == before) << "the ECU's maps, axes or EEPROM changed";
}

} // namespace
