// A map editor's transfers with the ECU and the maps window's read-all and write-all: the exact
// frames and pauses on the line, the captions, the live poll held off only while cells are
// written, the conversion of cells to wire bytes, and the refusals that send nothing.
#include "basic/datetext.h"
#include "basic/numbers.h"
#include "data/globals.h"
#include "link/host.h"
#include "link/params.h"
#include "link/protocol.h"
#include "link/sequence.h"
#include "maps/frmBaseMap2.h"
#include "maps/frmMaps_V4.h"
#include "maps/mapcoll.h"
#include "maps/mapfile.h"
#include "partial_reads.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/flexgrid.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "support/events.h"
#include "support/fake_host.h"
#include "support/files.h"
#include "support/memory_line.h"
#include "support/program_state.h"
#include "support/separators.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace {

// The main window as a transfer sees it: a live poll that can be switched, and every caption.
struct PollHost : FakeHost {
    bool livePollActive() const override { return poll; }
    void setLivePollActive(bool active) override {
        poll = active;
        pollSwitches.push_back(active);
    }
    void setStatusCaption(const QString& text) override {
        FakeHost::setStatusCaption(text);
        captions << text;
    }
    bool poll = true;
    std::vector<bool> pollSwitches;
    QStringList captions;
};

const QDateTime now(QDate(2024, 3, 7), QTime(14, 5, 9));

// Types text into cell i of an editor's grid, as the user does.
void typeCell(frmBaseMap2& editor, int i, const QString& text) {
    QAbstractItemModel* model = editor.fg->model();
    ASSERT_TRUE(model->setData(model->index(i / 32, i % 32), text, Qt::EditRole));
}

class MapTransferTest : public SeparatorTest {
  protected:
    MapTransferTest() {
        setClock([] { return now; });
        host.port.setPortOpen(true);
        fMaps = new frmMaps_V4;
        markMapsLoadedWhole();
        QObject::connect(fMaps, &QWidget::windowTitleChanged,
                         [this](const QString& t) { mapsCaptions << t; });
    }
    ~MapTransferTest() override {
        delete fMaps.data();
        mapColl.clear();
    }

  public:
    void setPortOpen(bool open) {
        if (host.port.portOpen() != open) host.port.setPortOpen(open);
    }

    // The editor's tab shown, as when its own buttons are pressed: its captions stand as they are.
    static void showTab(const frmBaseMap2& editor) {
        const auto at = std::find(fMaps->parColl.begin(), fMaps->parColl.end(), &editor);
        fMaps->TabStrip1->setCurrentIndex(int(at - fMaps->parColl.begin()));
    }

    // Raw values into every cell of an editor: cell i gets value(i).
    template <class F> static void fill(MapEditor& editor, F value) {
        for (int i = 0; i < 1024; ++i)
            editor.setData(int16_t(i), value(i));
    }

    ProgramStateGuard programState;
    PollHost host;
    ScriptedPrompts prompts;
    QStringList mapsCaptions;
};
INSTANTIATE_FOR_BOTH_SEPARATORS(MapTransferTest);

TEST_P(MapTransferTest, ReadingSendsAxesRowsAndTheLoadSourceWithTheirPauses) {
    struct Case {
        QPointer<frmBaseMap2> frmMaps_V4::*editor;
        uint8_t number, kind;
        int loadSource;
    };
    const Case cases[] = {
        {&frmMaps_V4::fIgnMap2, 5, 2, 24804},
        {&frmMaps_V4::f8bitMap3, 2, 1, 28704},
        {&frmMaps_V4::fInjMap, 0, 2, 12304},
        {&frmMaps_V4::f8bitMap2, 1, 1, 27454},
    };
    for (const Case& c : cases) {
        frmBaseMap2& editor = *(fMaps->*c.editor);
        SCOPED_TRACE(editor.MapName().toStdString());
        showTab(editor);
        mapsCaptions.clear();
        resetParams();
        std::vector<std::string> expected;
        // An ECU that answers every block and the load source: the read ends "DONE" once the
        // load source's answer is in, one pause after it was asked for. Each answer is taken in
        // at the pump after its request, and taking it in lets events run.
        MemoryEcu ecu(host.port);
        ecu.model.setEeprom(size_t(c.loadSource), {uint8_t(c.number + 3)});
        auto request = [&](std::vector<uint8_t> data, int pause) {
            expected.insert(expected.end(), {frameRow(reqMapRead, data), "pump", "pump",
                                             "sleep " + std::to_string(pause), "pump"});
        };
        request({c.number, 10, 0, 0}, 50);
        request({c.number, 11, 0, 0}, 50);
        for (uint8_t r = 0; r < 32; ++r)
            request({c.number, c.kind, r, 100}, 15);
        expected.push_back(
            frameRow(reqParamRead, {uint8_t(c.loadSource & 0xFF), uint8_t(c.loadSource >> 8), 1, 0}));
        expected.push_back("sleep 5");
        for (const std::string& row : loadSourceWait())
            expected.push_back(row);

        RecordingPacer pacer(&host.port);
        EXPECT_TRUE(editor.readMapFromEcu());
        EXPECT_EQ(pacer.table(), expected);
        EXPECT_TRUE(editor.readWhole());
        EXPECT_EQ(editor.blocksArrived(), 34);
        EXPECT_EQ(editor.loadSourceOffset(), c.loadSource);
        EXPECT_TRUE(pendingEEReads.empty()) << "the load source's answer was waited for";
        EXPECT_EQ(editor.ComboYSourceItem[0]->currentIndex(), c.number + 3);
        EXPECT_TRUE(editor.loadSourceArrived());
        EXPECT_TRUE(host.pollSwitches.empty()) << "a read leaves the live poll running";

        QStringList captions = {"Receiving FUEL data from Device...14:05:09", "Downloading data: 0 %",
                                "Downloading data: 1 %"};
        for (int r = 0; r < 32; ++r)
            captions << QStringLiteral("Downloading data: %1%").arg(r * 100 / 31);
        captions << "Downloading data: 100 % DONE" + nowText();
        EXPECT_EQ(mapsCaptions, captions);
    }
}

TEST_P(MapTransferTest, WritingSendsEveryCellThenTheGroupCompletionWithThePollPaused) {
    frmBaseMap2& fuel = *fMaps->fInjMap;
    fill(fuel, [](int i) { return (i * 61) % 65001; });
    typeCell(fuel, 0, "65");
    typeCell(fuel, 1, local("0.0125")); // raw 12.5: halves go to the even neighbour
    typeCell(fuel, 2, local("0.0135")); // raw 13.5
    mapsCaptions.clear();

    std::vector<std::string> expected;
    for (int i = 0; i < 1024; ++i) {
        int raw = (i * 61) % 65001;
        if (i == 0) raw = 65000;
        if (i == 1) raw = 12;
        if (i == 2) raw = 14;
        expected.push_back(frameRow(reqMapCellWrite, {0, 2, uint8_t(i / 32), uint8_t(i % 32),
                                                      uint8_t(raw >> 8), uint8_t(raw & 0xFF)}));
        expected.insert(expected.end(), {"sleep 4", "pump"});
    }
    // The ECU's acknowledgements of the 1024 cells come in during the wait (taking them in lets
    // events run once).
    expected.insert(expected.end(), {"pump", "sleep 500", "pump", "pump", "sleep 100", "pump",
                                     frameRow(reqApplyGroup, {1, 2}), "sleep 100"});
    AckingPacer pacer(&host.port, 500, 0, 1024);
    EXPECT_TRUE(fuel.sendMapToEcu());
    const std::vector<std::string> table = pacer.table();
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table.front(), frameRow(reqMapCellWrite, {0, 2, 0, 0, 253, 232}));
    EXPECT_EQ(table[table.size() - 11].substr(0, 29), "write BB 71 00 06 00 02 1F 1F");
    EXPECT_EQ(table, expected);

    EXPECT_EQ(host.pollSwitches, (std::vector<bool>{false, true}));
    EXPECT_TRUE(host.poll);
    EXPECT_EQ(writeAckState, 11);
    ASSERT_EQ(mapsCaptions.size(), 1024 + 3);
    EXPECT_EQ(mapsCaptions[0], "Sending  data");
    EXPECT_EQ(mapsCaptions[1], "Sending MAP: 0 %");
    EXPECT_EQ(mapsCaptions[2], local("Sending MAP: 0.1 %"));
    EXPECT_EQ(mapsCaptions[1024], local("Sending MAP: 102.3 %"));
    EXPECT_EQ(mapsCaptions[1025], "Sending .. 11  0");
    EXPECT_EQ(mapsCaptions[1026], QString::fromUtf8("kartta lähetetty ja talletettu autoon"));
    EXPECT_EQ(fuel.mapData().rawValues.at(1, 0), Value(12)) << "the raw value is the number sent";
    EXPECT_EQ(fuel.mapData().rawValues.at(2, 0), Value(14));
    // The grid shows what the ECU now holds, not the digits typed.
    EXPECT_EQ(fuel.fg->TextMatrix(1, 1), "65");
    EXPECT_EQ(fuel.fg->TextMatrix(1, 2), local("0.012"));
    EXPECT_EQ(fuel.fg->TextMatrix(1, 3), local("0.014"));
}

// Events run between the cells, so the user may type while the map goes out: a cell not yet
// sent goes out as typed; one already sent goes again in a second round, waited for like the
// first, and only then is the map stored. An unedited cell shows what was sent.
TEST_P(MapTransferTest, CellsEditedDuringTheWriteGoOutAsEditedBeforeTheMapIsStored) {
    frmBaseMap2& fuel = *fMaps->fInjMap;
    fill(fuel, [](int i) { return 1000 + i; });
    QTimer::singleShot(0, fuel.fg, [&fuel] {
        typeCell(fuel, 500, "30");
        typeCell(fuel, 0, local("2.5"));
    });
    mapsCaptions.clear();
    auto cell = [](int i, int raw) {
        return frameRow(reqMapCellWrite,
                        {0, 2, uint8_t(i / 32), uint8_t(i % 32), uint8_t(raw >> 8), uint8_t(raw & 0xFF)});
    };
    const std::vector<std::string> ackedAndStillShown = {"pump", "sleep 500", "pump",
                                                         "pump", "sleep 100", "pump"};
    std::vector<std::string> expected;
    for (int i = 0; i < 1024; ++i)
        expected.insert(expected.end(), {cell(i, i == 500 ? 30000 : 1000 + i), "sleep 4", "pump"});
    expected.insert(expected.end(), ackedAndStillShown.begin(), ackedAndStillShown.end());
    expected.insert(expected.end(), {cell(0, 2500), "sleep 4", "pump"});
    expected.insert(expected.end(), ackedAndStillShown.begin(), ackedAndStillShown.end());
    expected.insert(expected.end(), {frameRow(reqApplyGroup, {1, 2}), "sleep 100"});
    AckingPacer pacer(&host.port, 500, AckingPacer::everyPause, 1024);
    EXPECT_TRUE(fuel.sendMapToEcu());
    EXPECT_EQ(pacer.table(), expected);
    ASSERT_FALSE(mapsCaptions.empty());
    EXPECT_EQ(mapsCaptions.last(), QString::fromUtf8("kartta lähetetty ja talletettu autoon"));
    EXPECT_EQ(fuel.mapData().rawValues.at(20, 15), Value(30000));
    EXPECT_EQ(fuel.fg->TextMatrix(16, 21), "30");
    EXPECT_EQ(fuel.fg->TextMatrix(1, 1), local("2.5"));
    EXPECT_EQ(fuel.fg->TextMatrix(16, 22), local("1.501")) << "a cell not edited shows what was sent";
}

// A map the user keeps changing while it goes out is sent again a few rounds, then not stored.
TEST_P(MapTransferTest, AMapStillChangingAfterTheLastRoundIsNotStored) {
    frmBaseMap2& fuel = *fMaps->fInjMap;
    fill(fuel, [](int i) { return 1000 + i; });
    int edits = 0;
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout,
                     [&] { typeCell(fuel, 7, local(QString::number(++edits / 1000.0))); });
    typing.start(0);
    mapsCaptions.clear();
    AckingPacer pacer(&host.port, 500, AckingPacer::everyPause, 1024);
    EXPECT_FALSE(fuel.sendMapToEcu());
    typing.stop();
    const std::vector<std::string> table = pacer.table();
    EXPECT_EQ(std::count(table.begin(), table.end(), "sleep 500"), 4) << "the first round and three more";
    EXPECT_EQ(std::count(table.begin(), table.end(), frameRow(reqApplyGroup, {1, 2})), 0);
    ASSERT_FALSE(mapsCaptions.empty());
    EXPECT_EQ(mapsCaptions.last(), "Map changed while it was sent, not stored: send it again");
    EXPECT_EQ(fuel.transferFault(), mapsCaptions.last());
    EXPECT_EQ(host.pollSwitches, (std::vector<bool>{false, true}));
}

TEST_P(MapTransferTest, AWriteTheEcuConfirmedOnlyInPartIsNotStored) {
    frmBaseMap2& pwm = *fMaps->f8bitMap3;
    showTab(pwm);
    fill(pwm, [](int i) { return i % 250 + 1; });
    mapsCaptions.clear();
    std::vector<std::string> expected;
    for (int i = 0; i < 1024; ++i)
        expected.insert(expected.end(), {frameRow(reqMapCellWrite, {2, 1, uint8_t(i / 32), uint8_t(i % 32),
                                                                    uint8_t(i % 250 + 1)}),
                                         "sleep 4", "pump"});
    // 300 acknowledgements, then nothing: no group completion, nothing more on the line.
    expected.insert(expected.end(), {"pump", "sleep 500", "pump", "pump"});
    AckingPacer pacer(&host.port, 500, 0, 300);
    EXPECT_FALSE(pwm.sendMapToEcu());
    EXPECT_EQ(pacer.table(), expected);
    ASSERT_FALSE(mapsCaptions.empty());
    EXPECT_EQ(mapsCaptions.last(), "ECU confirmed 300 of 1024 cells, map not stored");
    EXPECT_EQ(pwm.transferFault(), mapsCaptions.last());
    EXPECT_FALSE(mapsCaptions.contains(QString::fromUtf8("kartta lähetetty ja talletettu autoon")));
    EXPECT_EQ(host.pollSwitches, (std::vector<bool>{false, true}));
    EXPECT_FALSE(SequenceRun::running());
}

// A realtime edit of another editor sent while the map's cells go out is acknowledged too; its
// acknowledgement proves nothing of this map, so one of the map's own lost keeps it unstored.
TEST_P(MapTransferTest, AnotherEditorsRealtimeCellDuringTheWriteIsNoAcknowledgementOfTheMap) {
    struct Case {
        const char* name;
        int acks; // what the ECU sends back during the wait, the realtime cell's included
        bool stored;
    };
    const Case cases[] = {
        {"every cell acknowledged", 1025, true},
        {"one of the map's lost", 1024, false},
    };
    frmBaseMap2& fuel = *fMaps->fInjMap;
    frmBaseMap2& xMap0 = *fMaps->f8bitMap1;
    fill(fuel, [](int i) { return 1000 + i; });
    xMap0.chkOnlineChanges->setChecked(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mapsCaptions.clear();
        xMap0.setData(int16_t(33), 77);
        xMap0.fg->setCurrentCell(2, 2);
        // The user's edit is released while the first cells go out.
        QTimer::singleShot(0, xMap0.fg, [&xMap0] { xMap0.fg_KeyUp(Qt::Key_Return, Qt::NoModifier); });
        AckingPacer pacer(&host.port, 500, 0, c.acks);
        EXPECT_EQ(fuel.sendMapToEcu(), c.stored);
        const std::vector<std::string> table = pacer.table();
        EXPECT_EQ(std::count(table.begin(), table.end(), frameRow(reqMapCellWrite, {0, 1, 1, 1, 77})), 1)
            << "the realtime cell went out during the write";
        EXPECT_EQ(std::count(table.begin(), table.end(), frameRow(reqApplyGroup, {1, 2})), c.stored ? 1 : 0);
        if (!c.stored) {
            ASSERT_FALSE(mapsCaptions.empty());
            EXPECT_EQ(mapsCaptions.last(), "ECU confirmed 1023 of 1024 cells, map not stored");
            EXPECT_EQ(fuel.transferFault(), mapsCaptions.last());
        }
    }
}

// The maps' write-all (what "Save All" writes of them) while the user moves down a column of a
// map with "Realtime changes": the release of a key in the pump after a map's wait for its
// acknowledgements sends the cell now current, unchanged. Its acknowledgement comes after the
// map's check; it is no cell of the map's own, nor missing from them: the map is stored, and the
// account says every map written.
TEST_P(MapTransferTest, ARealtimeCellInAMapsLastPassNeitherCountsForItNorKeepsItUnstored) {
    struct Case {
        const char* name;
        QPointer<frmBaseMap2> frmMaps_V4::*typedInto;
        std::vector<uint8_t> cell; // the realtime cell write
    };
    const Case cases[] = {
        {"a cell of the map being sent", &frmMaps_V4::fInjMap, {0, 2, 3, 4, 0, 101}},
        {"a cell of another map", &frmMaps_V4::f8bitMap1, {0, 1, 3, 4, 101}},
    };
    for (const QPointer<frmBaseMap2>& editor : fMaps->parColl)
        fill(*editor, [](int i) { return i % 250 + 1; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmBaseMap2& typed = *(fMaps->*c.typedInto);
        typed.chkOnlineChanges->setChecked(true);
        typed.fg->setCurrentCell(4, 5);
        mapsCaptions.clear();
        host.captions.clear();
        // The ECU acknowledges every cell of each map during its wait; the key is released in the
        // pump after the first map's (once its acknowledgements were taken in).
        struct KeyAfterTheWait : AckingPacer {
            using AckingPacer::AckingPacer;
            void sleepMs(int ms) override {
                AckingPacer::sleepMs(ms);
                if (ms == 500 && std::exchange(due, false))
                    QTimer::singleShot(0, editor, [this] { editor->fg_KeyUp(Qt::Key_Down, Qt::NoModifier); });
            }
            frmBaseMap2* editor = nullptr;
            bool due = true;
        };
        KeyAfterTheWait pacer(&host.port, 500, AckingPacer::everyPause, 1024);
        pacer.editor = &typed;
        fMaps->WriteAll();

        std::vector<std::string> expected;
        for (int i = 0; i < 1024; ++i)
            expected.insert(
                expected.end(),
                {frameRow(reqMapCellWrite, {0, 2, uint8_t(i / 32), uint8_t(i % 32), 0, uint8_t(i % 250 + 1)}),
                 "sleep 4", "pump"});
        expected.insert(expected.end(),
                        {"pump", "sleep 500", "pump", "pump", frameRow(reqMapCellWrite, c.cell), "sleep 100",
                         "pump", frameRow(reqApplyGroup, {1, 2}), "sleep 100"});
        const std::vector<std::string> table = pacer.table();
        ASSERT_GE(table.size(), expected.size());
        EXPECT_EQ(std::vector<std::string>(table.begin(), table.begin() + std::ptrdiff_t(expected.size())),
                  expected);
        const frmBaseMap2& fuel = *fMaps->fInjMap;
        EXPECT_EQ(fuel.transferFault(), "");
        EXPECT_EQ(fuel.confirmedCells(), 1024);
        EXPECT_EQ(fuel.unconfirmedCells(), 0);
        EXPECT_EQ(
            std::count_if(table.begin(), table.end(),
                          [](const std::string& row) { return row.starts_with("write BB 75 00 02 01"); }),
            7)
            << "a map not stored";
        ASSERT_FALSE(host.captions.isEmpty());
        EXPECT_TRUE(host.captions.last().startsWith(allMapsWrittenText))
            << host.captions.last().toStdString();
        EXPECT_FALSE(host.captions.join(' ').contains("confirmed"));
        typed.chkOnlineChanges->setChecked(false);
    }
}

TEST_P(MapTransferTest, CellsConvertToWireBytesOrRefuse) {
    struct Case {
        QPointer<frmBaseMap2> frmMaps_V4::*editor;
        const char* typed; // with "." for the system separator
        std::vector<uint8_t> bytes;
        int error;
    };
    const Case cases[] = {
        {&frmMaps_V4::f8bitMap1, "12.5", {12}, 0},       {&frmMaps_V4::f8bitMap1, "13.5", {14}, 0},
        {&frmMaps_V4::f8bitMap1, "255", {255}, 0},       {&frmMaps_V4::f8bitMap1, "256", {}, errOverflow},
        {&frmMaps_V4::f8bitMap1, "-1", {}, errOverflow}, {&frmMaps_V4::f8bitMap1, "-0.5", {0}, 0},
        {&frmMaps_V4::f8bitMap3, "25.5", {255}, 0},      {&frmMaps_V4::f8bitMap3, "25.6", {}, errOverflow},
        {&frmMaps_V4::fIgnMap, "1.25", {0, 12}, 0},      {&frmMaps_V4::fIgnMap, "1.35", {0, 14}, 0},
        {&frmMaps_V4::fIgnMap, "6553.5", {255, 255}, 0}, {&frmMaps_V4::fIgnMap, "6553.6", {}, errOverflow},
        {&frmMaps_V4::fInjMap, "65", {253, 232}, 0},     {&frmMaps_V4::fInjMap, "-0.001", {}, errOverflow},
    };
    for (const Case& c : cases) {
        frmBaseMap2& editor = *(fMaps->*c.editor);
        SCOPED_TRACE(editor.MapName().toStdString() + " " + c.typed);
        typeCell(editor, 40, local(c.typed));
        int error = 0;
        std::vector<uint8_t> bytes;
        try {
            bytes = editor.mapData().cellWriteBytes(40);
        } catch (const ProgramError& e) {
            error = e.number();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(bytes, c.bytes);
    }
}

TEST_P(MapTransferTest, RefusedTransfersSendNothingAndLeaveThePollRunning) {
    struct Case {
        const char* name;
        std::function<void(MapTransferTest&)> setUp;
        std::function<void()> transfer;
        QString caption; // the maps window's last caption
        QString prompt;  // "" none
    };
    auto pwm3 = [] { return fMaps->f8bitMap3.data(); };
    const Case cases[] = {
        {"an 8-bit cell of 256",
         [](MapTransferTest&) {
             fill(*fMaps->f8bitMap3, [](int) { return 7; });
             typeCell(*fMaps->f8bitMap3, 37, "256");
         },
         [pwm3] { pwm3()->WriteAll(); },
         local("pwm map3 not sent, no cell of it: the cell at load 500, 600 rpm (256 is above 25.5, the most "
               "the cell holds)"),
         ""},
        {"an all-zero map", [](MapTransferTest&) { fill(*fMaps->f8bitMap3, [](int) { return 0; }); },
         [pwm3] { pwm3()->WriteAll(); }, "Maps", QString::fromUtf8("Dataa ei löytynyt. Kartta:pwm map3")},
        {"a closed port, write",
         [](MapTransferTest& t) {
             fill(*fMaps->f8bitMap3, [](int) { return 7; });
             t.setPortOpen(false);
         },
         [pwm3] { pwm3()->WriteAll(); }, notConnectedText, ""},
        {"a closed port, read", [](MapTransferTest& t) { t.setPortOpen(false); },
         [pwm3] { pwm3()->ReadAll(); }, notConnectedText, ""},
        {"another transfer running", [](MapTransferTest&) {},
         [pwm3] {
             const SequenceRun other;
             pwm3()->readMapFromEcu();
             pwm3()->sendMapToEcu();
         },
         sequenceBusyText, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setPortOpen(true);
        showTab(*pwm3());
        fMaps->setWindowTitle("Maps");
        prompts.seen.clear();
        resetParams();
        c.setUp(*this);
        RecordingPacer pacer(&host.port);
        c.transfer();
        for (const std::string& row : pacer.table())
            EXPECT_EQ(row.rfind("write", 0), std::string::npos) << row;
        EXPECT_TRUE(pendingEEReads.empty());
        EXPECT_TRUE(host.pollSwitches.empty());
        EXPECT_TRUE(host.poll);
        EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the transfer has returned
        EXPECT_EQ(fMaps->windowTitle(), c.caption);
        if (c.prompt.isEmpty()) {
            EXPECT_TRUE(prompts.seen.empty());
        } else {
            ASSERT_EQ(prompts.seen.size(), 1u);
            EXPECT_EQ(prompts.seen[0].text, c.prompt);
            EXPECT_EQ(prompts.seen[0].title, programTitle);
        }
    }
}

// Which maps went over the line, by map number and kind: from row requests or cell writes.
std::set<std::pair<int, int>> mapsOnTheLine(MemorySerialPort& port, uint8_t command) {
    std::set<std::pair<int, int>> seen;
    for (const ecusim::Frame& f : takeSentFrames(port))
        if (f.command == command && f.data.size() >= 2 && f.data[1] <= 2) seen.insert({f.data[0], f.data[1]});
    return seen;
}

TEST_P(MapTransferTest, ReadAllAndWriteAllGoThroughSevenMapsAndSayEachDoneOneRunAtATime) {
    const std::set<std::pair<int, int>> seven = {{0, 2}, {1, 2}, {4, 2}, {5, 2}, {0, 1}, {1, 1}, {2, 1}};
    FastPacer pacer;
    {
        const SequenceRun other;
        EXPECT_EQ(fMaps->ReadAll(), 0);
        EXPECT_EQ(fMaps->WriteAll(), 0);
        EXPECT_TRUE(host.port.takeWritten().isEmpty());
        EXPECT_EQ(host.captions, (QStringList{sequenceBusyText, sequenceBusyText}));
        host.captions.clear();
    }

    {
        MemoryEcu ecu(host.port);
        EXPECT_EQ(fMaps->ReadAll(), 0);
    }
    EXPECT_TRUE(fMaps->ranToTheEnd());
    EXPECT_EQ(mapsOnTheLine(host.port, reqMapRead), seven);
    QStringList expected;
    for (int k = 1; k <= 7; ++k)
        expected << QStringLiteral("MAP %1/7 Read DONE ").arg(k) + nowText();
    expected << "ALL Parameters and MAPS READ DONE!     " + nowText();
    EXPECT_EQ(host.captions, expected);
    EXPECT_TRUE(host.pollSwitches.empty());

    host.captions.clear();
    for (MapEditor* editor : mapColl.editors())
        fill(*editor, [](int i) { return i % 200 + 1; });
    AckingPacer acking(&host.port, 500, AckingPacer::everyPause, 1024);
    EXPECT_EQ(fMaps->WriteAll(), 0);
    EXPECT_EQ(mapsOnTheLine(host.port, reqMapCellWrite), seven);
    expected.clear();
    for (int k = 1; k <= 7; ++k)
        expected << QStringLiteral("MAP %1/7 Write DONE ").arg(k) + nowText();
    expected << "ALL Parameters and MAPS WRITING DONE!     " + nowText();
    EXPECT_EQ(host.captions, expected);
    ASSERT_GE(host.captions.size(), 6);
    EXPECT_EQ(host.captions[5], "MAP 6/7 Write DONE " + nowText());
    EXPECT_TRUE(prompts.seen.empty());
}

TEST_P(MapTransferTest, WriteAllStopsAtAMapThatWasNotWritten) {
    struct Case {
        const char* name;
        int acks;                           // per map, during its wait
        const char* unconverted;            // typed into cell 37 of xMap0 ("" none)
        std::set<std::pair<int, int>> sent; // maps whose cells went out
        int written;                        // maps written to their end
        QString last;
    };
    const Case cases[] = {
        {"a cell that does not convert",
         1024,
         "256",
         {{0, 2}, {1, 2}, {4, 2}, {5, 2}},
         4,
         "MAP 5/7 xMap0 not sent, no cell of it: the cell at load 500, 600 rpm (256 is above 255, the most "
         "the cell holds) - Maps written: "
         "Fuel1 map, Ignition1 map, Fuel2 map, Ignition2 map. Not written: xMap0, xMap1, pwm map3."},
        {"an ECU that confirmed part of the first map",
         300,
         "",
         {{0, 2}},
         0,
         "MAP 1/7 Fuel1 map not written: ECU confirmed 300 of 1024 cells, map not stored - Maps written: "
         "none. Fuel1 map not stored (ECU confirmed 300 of 1024 cells; 724 more sent, not confirmed). "
         "Not written: Ignition1 map, Fuel2 map, Ignition2 map, xMap0, xMap1, pwm map3."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (MapEditor* editor : mapColl.editors())
            fill(*editor, [](int i) { return i % 200 + 1; });
        if (*c.unconverted) typeCell(*fMaps->f8bitMap1, 37, c.unconverted);
        host.port.takeWritten();
        host.captions.clear();
        AckingPacer pacer(&host.port, 500, AckingPacer::everyPause, c.acks);
        EXPECT_EQ(fMaps->WriteAll(), 0);
        const std::vector<ecusim::Frame> frames = takeSentFrames(host.port);
        std::set<std::pair<int, int>> sent;
        std::vector<std::vector<uint8_t>> groups;
        for (const ecusim::Frame& f : frames) {
            if (f.command == reqMapCellWrite) sent.insert({f.data.at(0), f.data.at(1)});
            if (f.command == reqApplyGroup) groups.push_back(f.data);
        }
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(groups.size(), size_t(c.written)) << "the map not written gets no group completion";
        ASSERT_FALSE(host.captions.empty());
        EXPECT_EQ(host.captions.last(), c.last);
        EXPECT_EQ(host.captions.size(), c.written + 1);
        for (const QString& caption : host.captions)
            EXPECT_FALSE(caption.startsWith("ALL")) << caption.toStdString();
        EXPECT_FALSE(SequenceRun::running());
        EXPECT_TRUE(host.poll);
    }
}

// The ECU acknowledges acks[n] cell writes during the n-th wait for acknowledgements (none after
// the last); during the first the user edits cells already sent, taken in at the next event pump.
class EditDuringTheWaitPacer : public RecordingPacer {
  public:
    EditDuringTheWaitPacer(MemorySerialPort& port, std::vector<int> acks, std::function<void()> edit)
        : RecordingPacer(&port), port_(port), acks_(std::move(acks)), edit_(std::move(edit)) {}
    void sleepMs(int ms) override {
        RecordingPacer::sleepMs(ms);
        if (ms != 500) return;
        if (waits_ < acks_.size()) port_.feed(writeAcks(acks_[waits_]));
        if (waits_ == 0) QTimer::singleShot(0, fMaps, edit_);
        ++waits_;
    }

  private:
    MemorySerialPort& port_;
    std::vector<int> acks_;
    std::function<void()> edit_;
    size_t waits_ = 0;
};

// A cell edited after it went out goes again; when the write then stops unconfirmed, each cell
// is counted once, by the last value sent: confirmed or sent and not confirmed, never both.
TEST_P(MapTransferTest, AWriteStoppedAfterCellsWentAgainCountsEachCellOnce) {
    struct Case {
        const char* name;
        std::vector<int> edited;    // cells typed into after the first round went out
        std::vector<int> acks;      // per wait
        int confirmed, unconfirmed; // cells of the map
    };
    const Case cases[] = {
        {"the edited cell's second write not confirmed", {0}, {1024, 0}, 1023, 1},
        {"one of two cells sent again confirmed", {0, 1}, {1024, 1}, 1023, 1},
        {"neither of two cells sent again confirmed", {0, 1}, {1024, 0}, 1022, 2},
    };
    frmBaseMap2& fuel = *fMaps->fInjMap;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (MapEditor* editor : mapColl.editors())
            fill(*editor, [](int i) { return 1000 + i; });
        host.port.takeWritten();
        host.captions.clear();
        EditDuringTheWaitPacer pacer(host.port, c.acks, [&] {
            for (int i : c.edited)
                typeCell(fuel, i, local("2.5"));
        });
        EXPECT_EQ(fMaps->WriteAll(), 0);
        const std::vector<std::string> table = pacer.table();
        for (int i : c.edited)
            EXPECT_EQ(std::count_if(
                          table.begin(), table.end(),
                          [&](const std::string& row) {
                              return row.rfind(
                                         frameRow(reqMapCellWrite, {0, 2, 0, uint8_t(i), 0, 0}).substr(0, 29),
                                         0) == 0;
                          }),
                      2)
                << "cell " << i << " went again";
        EXPECT_EQ(fuel.confirmedCells(), c.confirmed);
        EXPECT_EQ(fuel.unconfirmedCells(), c.unconfirmed);
        const QString counted = QStringLiteral("ECU confirmed %1 of 1024 cells").arg(c.confirmed);
        ASSERT_FALSE(host.captions.empty());
        EXPECT_EQ(host.captions.last().toStdString(),
                  ("MAP 1/7 Fuel1 map not written: " + counted + ", map not stored - Maps written: none. " +
                   "Fuel1 map not stored (" + counted +
                   QStringLiteral("; %1 more sent, not confirmed). ").arg(c.unconfirmed) +
                   "Not written: Ignition1 map, Fuel2 map, Ignition2 map, xMap0, xMap1, pwm map3.")
                      .toStdString());
        EXPECT_TRUE(host.poll);
    }
}

TEST_P(MapTransferTest, ALineThatIsOrGoesAwayStopsReadAllAndWriteAllWithNothingAfter) {
    struct Case {
        std::string name;
        bool writing;
        int closeAtSleep; // 0: closed before the run
        LineEnding ending;
    };
    const LineEnding closed = {"the port closed", [](MemorySerialPort& port) { port.setPortOpen(false); },
                               connectionLostText};
    std::vector<Case> cases = {{"read-all, port closed", false, 0, closed},
                               {"write-all, port closed", true, 0, closed}};
    std::vector<LineEnding> endings = lineEndings();
    endings.push_back(closed);
    for (const LineEnding& ending : endings)
        for (bool writing : {false, true})
            cases.push_back(
                {std::string(writing ? "write-all, " : "read-all, ") + ending.name + " in the second map",
                 writing, writing ? 1026 + 10 : 34 + 10, ending});
    for (MapEditor* editor : mapColl.editors())
        fill(*editor, [](int i) { return i % 100 + 1; });
    // The maps the read-alls bring are the ones filled here.
    MemoryEcu ecu(host.port);
    for (int number = 0; number < 8; ++number)
        for (int kind : {1, 2})
            for (int i = 0; i < 1024; ++i)
                ecu.model.setMapCell(number, kind, i / 32, i % 32, uint16_t(i % 100 + 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A read-all stopped in the second map leaves it not read whole; the write-alls here
        // write maps loaded as from a file.
        for (MapEditor* editor : mapColl.editors())
            editor->setReadWhole(true);
        setPortOpen(c.closeAtSleep != 0);
        host.port.takeWritten();
        host.captions.clear();
        LineEndingPacer pacer(host.port, c.closeAtSleep, c.ending.end);
        EXPECT_EQ(c.writing ? fMaps->WriteAll() : fMaps->ReadAll(), 0);
        const std::vector<std::string> table = pacer.table();
        for (size_t i = pacer.closedAt; i < table.size(); ++i)
            EXPECT_NE(table[i].rfind("write", 0), 0u) << "nothing after the line went: " << table[i];
        const QStringList firstDone = {"MAP 1/7 " + QString(c.writing ? "Write" : "Read") + " DONE " +
                                       nowText()};
        // The main window's caption stays as the stop left it.
        if (c.closeAtSleep == 0)
            EXPECT_EQ(host.captions, QStringList{notConnectedText});
        else if (c.ending.why == transferStoppedByDisconnectText)
            EXPECT_EQ(host.captions, firstDone + QStringList{transferStoppedByDisconnectText});
        else
            EXPECT_EQ(host.captions, firstDone);
        EXPECT_EQ(fMaps->windowTitle(), c.closeAtSleep == 0
                                            ? QString("Maps")
                                            : "Transfer stopped at MAP 2/7 Ignition1 map: " + c.ending.why);
        // The map the line cut is named as what it is: not stored, with the cells the ECU
        // confirmed. The acknowledgement of the last cell, due at the pump after its pause, never
        // came: the line went in that pause, so that cell is said to have gone unconfirmed.
        if (c.writing && c.closeAtSleep != 0) {
            const std::string ignitionCell = frameRow(reqMapCellWrite, {1, 2, 0, 0, 0, 0}).substr(0, 23);
            const auto cut = std::count_if(table.begin(), table.end(), [&](const std::string& row) {
                return row.rfind(ignitionCell, 0) == 0;
            });
            EXPECT_GT(cut, 1);
            EXPECT_EQ(
                fMaps->mapsLeftOutText(),
                QStringLiteral("Maps written: Fuel1 map. Ignition1 map not stored (ECU confirmed %1 of 1024 "
                               "cells; 1 more sent, not confirmed). Not written: Fuel2 map, Ignition2 map, "
                               "xMap0, xMap1, pwm map3.")
                    .arg(cut - 1));
        }
        EXPECT_FALSE(SequenceRun::running());
        EXPECT_TRUE(host.poll);
        fMaps->setWindowTitle("Maps");
    }
}

// The requests of a read of "Ignition1 map" and its load source, as the pacer table shows them;
// answered(k): whether the ECU answers request k (0..33), taken in at the pump after it.
std::vector<std::string> ignitionReadTable(const std::function<bool(int)>& answered) {
    std::vector<std::string> rows;
    int k = 0;
    auto request = [&](std::vector<uint8_t> data, int pause) {
        rows.insert(rows.end(), {frameRow(reqMapRead, data), "pump"});
        if (answered(k++)) rows.push_back("pump");
        rows.insert(rows.end(), {"sleep " + std::to_string(pause), "pump"});
    };
    request({1, 10, 0, 0}, 50);
    request({1, 11, 0, 0}, 50);
    for (uint8_t r = 0; r < 32; ++r)
        request({1, 2, r, 100}, 15);
    rows.push_back(frameRow(reqParamRead, {0xD4, 0x39, 1, 0}));
    rows.push_back("sleep 5");
    return rows;
}

TEST_P(MapTransferTest, AReadTheEcuAnswersOnlyInPartWaitsThenSaysHowManyBlocksCame) {
    frmBaseMap2& ign = *fMaps->fIgnMap;
    showTab(ign);
    for (const PartialRead& c : partialReads()) {
        SCOPED_TRACE(c.name);
        resetParams();
        mapsCaptions.clear();
        MemoryEcu ecu(host.port);
        ecu.silenceAfter(reqMapRead, c.answered);
        if (c.alter) c.alter(ecu);
        std::vector<std::string> expected = ignitionReadTable([&](int k) { return c.answers(k); });
        const std::vector<std::string> wait = missingBlocksWait(c);
        expected.insert(expected.end(), wait.begin(), wait.end());
        RecordingPacer pacer(&host.port);
        EXPECT_FALSE(ign.readMapFromEcu());
        EXPECT_EQ(pacer.table(), expected);
        EXPECT_EQ(ign.blocksArrived(), c.blocks);
        EXPECT_FALSE(ign.readWhole());
        const QString caption =
            QStringLiteral("Downloading data: %1 of 34 blocks received, map not read whole").arg(c.blocks);
        ASSERT_FALSE(mapsCaptions.empty());
        EXPECT_EQ(mapsCaptions.last(), caption);
        EXPECT_EQ(ign.transferFault(), caption);
        for (const QString& shown : mapsCaptions)
            EXPECT_FALSE(shown.contains("DONE")) << shown.toStdString();
        EXPECT_FALSE(SequenceRun::running());
    }

    // A complete read makes the map whole again; late answers of an earlier read do not count.
    {
        MemoryEcu ecu(host.port);
        RecordingPacer pacer(&host.port);
        EXPECT_TRUE(ign.readMapFromEcu());
        std::vector<std::string> expected = ignitionReadTable([](int) { return true; });
        for (const std::string& row : loadSourceWait())
            expected.push_back(row);
        EXPECT_EQ(pacer.table(), expected) << "everything came: no wait but for the load source";
    }
    EXPECT_TRUE(ign.readWhole());
    ASSERT_FALSE(mapsCaptions.empty());
    EXPECT_TRUE(mapsCaptions.last().startsWith("Downloading data: 100 % DONE"));
    ign.MapItemValue(5, 77); // not during a read
    EXPECT_TRUE(ign.readWhole());
}

// The load source's answer lost on a read whose 34 blocks all came: the read waits for it as
// for a block, then says that it did not arrive instead of "DONE"; a read-all stops there.
TEST_P(MapTransferTest, AReadWhoseLoadSourceAnswerIsLostSaysSoInsteadOfDone) {
    frmBaseMap2& ign = *fMaps->fIgnMap;
    showTab(ign);
    const QString caption = "Downloading data: 34 of 34 blocks received, the load source did not arrive";
    {
        MemoryEcu ecu(host.port);
        paramReadUnanswered(ign.loadSourceOffset())(ecu);
        std::vector<std::string> expected = ignitionReadTable([](int) { return true; });
        for (const std::string& row : lostLoadSourceWait())
            expected.push_back(row);
        RecordingPacer pacer(&host.port);
        EXPECT_FALSE(ign.readMapFromEcu());
        EXPECT_EQ(pacer.table(), expected);
    }
    EXPECT_TRUE(ign.readWhole()) << "every block came";
    EXPECT_FALSE(ign.loadSourceArrived());
    ASSERT_FALSE(mapsCaptions.empty());
    EXPECT_EQ(mapsCaptions.last(), caption);
    EXPECT_EQ(ign.transferFault(), caption);
    for (const QString& shown : mapsCaptions)
        EXPECT_FALSE(shown.contains("DONE")) << shown.toStdString();

    FastPacer pacer;
    MemoryEcu ecu(host.port);
    paramReadUnanswered(ign.loadSourceOffset())(ecu);
    EXPECT_EQ(fMaps->ReadAll(), 0);
    EXPECT_FALSE(fMaps->ranToTheEnd());
    EXPECT_EQ(
        host.captions,
        (QStringList{"MAP 1/7 Read DONE " + nowText(),
                     "MAP 2/7 Ignition1 map: 34 of 34 blocks received, the load source did not arrive"}));
    EXPECT_EQ(mapsOnTheLine(host.port, reqMapRead), (std::set<std::pair<int, int>>{{0, 2}, {1, 2}}))
        << "no later map is read";
    EXPECT_FALSE(SequenceRun::running());
}

TEST_P(MapTransferTest, ReadAllStopsAtAMapWhoseBlocksDidNotAllCome) {
    FastPacer pacer;
    MemoryEcu ecu(host.port);
    // The first map whole, then 20 blocks of the second, then silence.
    ecu.silenceAfter(reqMapRead, 34 + 20);
    EXPECT_EQ(fMaps->ReadAll(), 0);
    EXPECT_FALSE(fMaps->ranToTheEnd());
    EXPECT_EQ(host.captions, (QStringList{"MAP 1/7 Read DONE " + nowText(),
                                          "MAP 2/7 Ignition1 map not read whole: 20 of 34 blocks received"}));
    // The window shows "Fuel1 map", read whole: the caption names the map it tells of.
    EXPECT_EQ(fMaps->windowTitle(),
              "Ignition1 map: Downloading data: 20 of 34 blocks received, map not read whole");
    showTab(*fMaps->fIgnMap);
    EXPECT_EQ(fMaps->windowTitle(), "Downloading data: 20 of 34 blocks received, map not read whole");
    EXPECT_EQ(mapsOnTheLine(host.port, reqMapRead), (std::set<std::pair<int, int>>{{0, 2}, {1, 2}}))
        << "no later map is read";
    EXPECT_TRUE(fMaps->fInjMap->readWhole());
    EXPECT_FALSE(fMaps->fIgnMap->readWhole());
    EXPECT_TRUE(fMaps->fInjMap2->readWhole()) << "a map not read keeps its state";
    EXPECT_FALSE(SequenceRun::running());
    EXPECT_TRUE(host.pollSwitches.empty());
}

// Marks "Ignition1 map" not read whole, by a read the ECU answered with 20 of its 34 blocks.
void readIgnitionInPart(MemorySerialPort& port) {
    FastPacer pacer;
    MemoryEcu ecu(port);
    ecu.silenceAfter(reqMapRead, 20);
    fMaps->fIgnMap->readMapFromEcu();
    port.takeWritten();
}

TEST_P(MapTransferTest, AMapNotReadWholeIsNeitherWrittenByWriteAllNorSentByItsButton) {
    for (MapEditor* editor : mapColl.editors())
        fill(*editor, [](int i) { return i % 200 + 1; });
    readIgnitionInPart(host.port);
    ASSERT_FALSE(fMaps->fIgnMap->readWhole());
    host.captions.clear();
    mapsCaptions.clear();

    {
        AckingPacer acking(&host.port, 500, AckingPacer::everyPause, 1024);
        EXPECT_EQ(fMaps->WriteAll(), 0);
    }
    EXPECT_EQ(mapsOnTheLine(host.port, reqMapCellWrite), (std::set<std::pair<int, int>>{{0, 2}}))
        << "the maps before it written, none after";
    const QString why = "map not read whole from the ECU; read it again (or load it from a map file) first";
    EXPECT_EQ(host.captions, (QStringList{"MAP 1/7 Write DONE " + nowText(),
                                          "MAP 2/7 Ignition1 map not written: " + why +
                                              " - Maps written: Fuel1 map. Not written: Ignition1 map, Fuel2 "
                                              "map, Ignition2 map, xMap0, xMap1, pwm map3."}));
    EXPECT_EQ(fMaps->fIgnMap->transferFault(), why);
    EXPECT_EQ(fMaps->windowTitle(), "Ignition1 map: " + why) << "the tab shown is another map's";
    EXPECT_FALSE(fMaps->ranToTheEnd());
    EXPECT_TRUE(prompts.seen.empty());

    // The editor's own send button, its tab shown: a message, nothing on the line.
    showTab(*fMaps->fIgnMap);
    fMaps->fIgnMap->imgVie->click();
    EXPECT_TRUE(host.port.takeWritten().isEmpty());
    EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the send has returned
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text, "Ignition1 map not sent: " + why);
    EXPECT_EQ(fMaps->windowTitle(), why);
    EXPECT_TRUE(host.poll);
    EXPECT_FALSE(SequenceRun::running());
}

TEST_P(MapTransferTest, ACompleteReadOrAWholeMapFromAFileMakesTheMapWritableAgain) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        std::function<void(MapTransferTest&)> mend; // "" leaves the map not read whole
        bool whole;
    };
    auto ignitionFile = [&dir](const QString& lastRow) {
        QByteArray text = "#MAP;Ignition1 map;1024\r\n";
        for (int r = 0; r < 31; ++r) {
            QStringList row;
            for (int c = 0; c < 32; ++c)
                row << QString::number(r * 32 + c + 1);
            text += row.join(',').toLatin1() + "\r\n";
        }
        text += lastRow.toLatin1() + "\r\nPARAMS\r\n";
        openFileName = dir.filePath("EcuMap.txt");
        writeBytes(openFileName, text);
        loadMapFile();
    };
    QStringList lastRow;
    for (int c = 0; c < 32; ++c)
        lastRow << QString::number(992 + c + 1);
    QStringList damagedRow = lastRow;
    damagedRow[9] = "x";
    const Case cases[] = {
        {"a read answered in part again", [](MapTransferTest& t) { readIgnitionInPart(t.host.port); }, false},
        {"a file whose block lacks a cell", [&](MapTransferTest&) { ignitionFile(damagedRow.join(',')); },
         false},
        {"a file with the whole map", [&](MapTransferTest&) { ignitionFile(lastRow.join(',')); }, true},
        {"a complete read",
         [](MapTransferTest& t) {
             readIgnitionInPart(t.host.port);
             FastPacer pacer;
             MemoryEcu ecu(t.host.port);
             fMaps->fIgnMap->readMapFromEcu();
             t.host.port.takeWritten();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        readIgnitionInPart(host.port);
        c.mend(*this);
        EXPECT_EQ(fMaps->fIgnMap->readWhole(), c.whole);
        fill(*fMaps->fIgnMap, [](int i) { return i + 1; });
        prompts.seen.clear();
        AckingPacer acking(&host.port, 500, AckingPacer::everyPause, 1024);
        EXPECT_EQ(fMaps->fIgnMap->sendMapToEcu(), c.whole);
        EXPECT_EQ(mapsOnTheLine(host.port, reqMapCellWrite).size(), c.whole ? 1u : 0u);
        EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the send has returned
        EXPECT_EQ(prompts.seen.size(), c.whole ? 0u : 1u);
    }
}

} // namespace
