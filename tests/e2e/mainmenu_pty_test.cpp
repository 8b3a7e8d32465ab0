// The main window's commands against the simulated ECU on a pseudo-terminal: the EEPROM backup
// files only this run's answers, and Read ALL followed by Save All gives the ECU back exactly
// what it held, parameters and maps alike.
#include "basic/datetext.h"
#include "data/eepromfile.h"
#include "e2e/param_seeds.h"
#include "e2e/pty_bench.h"
#include "link/params.h"
#include "link/sequence.h"
#include "maps/frmBaseMap2.h"
#include "maps/frmMaps_V4.h"
#include "maps/mapcoll.h"
#include "params/frmVlk4GenPar.h"
#include "params/frmVlk4Inputs.h"
#include "params/frmVlk4parameters.h"
#include "platform/clock.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "support/events.h"
#include "support/user_input.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// What a "Save All" says first when it wrote the two parameters of chooseAnInputSetting() (and
// none of the others, never read): how many of all.
QString twoParametersWritten() {
    const WritesSent writes = frmVlk4parameters::loaded()->writesSent();
    EXPECT_EQ(writes.sent, 2);
    return QStringLiteral("Parameters written: 2 of %1 - ").arg(writes.of);
}

class MainCommandsOnPty : public ::testing::Test {
  protected:
    MainCommandsOnPty() {
        setClock([] { return QDateTime(QDate(2024, 1, 31), QTime(14, 5, 9)); });
        setPacketTap([this](uint8_t command, int32_t, const std::vector<uint8_t>&) {
            if (command == msgMapBlock) ++mapBlocksReceived;
        });
    }
    ~MainCommandsOnPty() override {
        delete fMaps.data();
        frmVlk4parameters::unload();
    }

    // Every cell of the seven maps the maps window transfers, by the editors' map numbers.
    std::vector<std::vector<uint16_t>> simulatorMaps() {
        std::vector<std::vector<uint16_t>> out;
        for (frmBaseMap2* editor : {fMaps->fInjMap, fMaps->fIgnMap, fMaps->fInjMap2, fMaps->fIgnMap2,
                                    fMaps->f8bitMap1, fMaps->f8bitMap2, fMaps->f8bitMap3}) {
            const MapData& m = editor->mapData();
            for (int row = 0; row < 32; ++row)
                out.push_back(bench.sim.model().mapRow(m.mapNumber, m.bytesPerCell, row));
        }
        return out;
    }

    // A maps window whose maps hold data the simulator does not.
    // The maps read whole from the ECU (only such maps are written), then given values of the
    // user's.
    void fillMaps() {
        fMaps = new frmMaps_V4;
        EXPECT_EQ(fMaps->ReadAll(), 0);
        EXPECT_TRUE(fMaps->ranToTheEnd());
        fMaps->f8bitMap4->setReadWhole(true); // read-all leaves it out; write-all too
        for (MapEditor* editor : mapColl.editors())
            for (int i = 0; i < 1024; ++i)
                editor->setData(int16_t(i), i % 200 + 1);
    }

    // The parameter window loaded, with a word typed and an input setting the user chose (the
    // inputs page asks for the restart).
    static void chooseAnInputSetting() {
        frmVlk4parameters& parameters = frmVlk4parameters::load();
        typeInto(parameters.fGenPar()->txtGen[0], "7000");
        QComboBox* level = parameters.fInputs()->ComboActivelevel[0];
        level->setCurrentIndex(1);
        emit level->activated(1);
    }

    PtyBench bench;
    ScriptedPrompts prompts;
    int mapBlocksReceived = 0;
};

TEST_F(MainCommandsOnPty, BackupFilesOnlyThisRunsAnswersAndGivesThePollBack) {
    ASSERT_TRUE(bench.connected);
    bench.sim.model().setEeprom(200, {0x1B, 0x58});
    eeBackupImage[3].value = Value(99); // left from an earlier run: an odd offset no backup asks for
    // The backup appends to its file of the minute; this test counts the lines of one backup.
    QFile::remove(programFile(ecuEEFileName(currentDateTime())));
    bench.window.TimerRequestData->start();
    // The backup's 300 ms wait after its last read is for the answers still on their way; the
    // fast pacer's sleeps take no time, so the pump after that wait first takes them all in.
    bench.pacer.beforeEvents = [this] {
        if (bench.pacer.lastSleepMs != 300) return;
        bench.pacer.lastSleepMs = 0; // the pumps of the receiver inside the wait do not wait again
        bench.pumpUntil([] { return pendingEEReads.empty(); });
    };

    bench.window.btnBackup->click();
    bench.pacer.beforeEvents = nullptr;

    EXPECT_EQ(bench.window.statusCaption(), " reading : 10000 /10000");
    EXPECT_TRUE(bench.window.TimerRequestData->isActive()) << "the poll runs again";
    EXPECT_FALSE(eeBackupMode);
    const EEPROMFileRead file = readEEPROMFile(programFile(ecuEEFileName(currentDateTime())));
    ASSERT_TRUE(file.ok) << file.error.toStdString();
    ASSERT_FALSE(file.lines.empty());
    bool sawWord200 = false;
    for (const EEPROMFileLine& line : file.lines) {
        ASSERT_EQ(line.action, EEPROMLineAction::Send) << line.text.toStdString();
        EXPECT_EQ(line.offset % 2, 0) << line.text.toStdString();
        EXPECT_LE(line.offset, 10000) << line.text.toStdString();
        if (line.offset == 200) sawWord200 = line.value == "7000";
    }
    EXPECT_TRUE(sawWord200) << "the words the ECU answered are in the file";
    EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the transfer has returned
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text, QStringLiteral("Backup EEPROM: %1 values saved").arg(file.lines.size()));
}

TEST_F(MainCommandsOnPty, ReadAllThenSaveAllGivesTheEcuBackWhatItHeld) {
    ASSERT_TRUE(bench.connected);
    ecusim::EcuModel& m = bench.sim.model();
    m.setEeprom(200, {0x1B, 0x58});
    m.setEeprom(204, {0x17, 0x70});
    m.setEeprom(216, {0x02});
    seedMeasurementScales(m);
    const std::string info = "Track car", name = "Kit";
    m.setEeprom(50, std::vector<uint8_t>(info.begin(), info.end()));
    m.setEeprom(59, {0});
    m.setEeprom(30, std::vector<uint8_t>(name.begin(), name.end()));
    m.setEeprom(33, {0});

    ASSERT_TRUE(fMaps.isNull());
    bench.window.btnReadAll->click();
    EXPECT_TRUE(bench.window.btnReadAll->isEnabled());
    // Read ALL returns once its requests are out; the answers follow. Every request has reached
    // the ECU, and been answered, once the marker has; every map row is in once as many blocks
    // came back as rows were asked for.
    ASSERT_TRUE(bench.mark());
    const std::vector<Frame> reads = bench.between(0, reqParamRead);
    const size_t mapReads = bench.between(0, reqMapRead).size();
    ASSERT_TRUE(bench.pumpUntil([&] { return size_t(mapBlocksReceived) >= mapReads; }));
    ASSERT_GE(reads.size(), 2u);
    EXPECT_EQ(reads[0].data, (Bytes{50, 0, 100, 0})) << "car info first";
    EXPECT_EQ(reads[1].data, (Bytes{30, 0, 19, 0})) << "then the car name";
    ASSERT_FALSE(fMaps.isNull()) << "Read ALL creates the maps window";
    EXPECT_FALSE(fMaps->isVisible());
    EXPECT_TRUE(frmVlk4parameters::loaded()->isHidden());
    ASSERT_TRUE(bench.pumpUntil([] { return pendingEEReads.empty(); }));
    EXPECT_EQ(bench.window.txtInfo[0]->text().toStdString(), info);
    EXPECT_EQ(bench.window.txtName[0]->text().toStdString(), name);
    EXPECT_EQ(frmVlk4parameters::loaded()->fGenPar()->txtGen[0]->text(), "7000");

    frmMaps_V4* maps = fMaps;
    const std::vector<std::vector<uint16_t>> mapsBefore = simulatorMaps();
    const frmBaseMap2& injection = *maps->fInjMap;
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(injection.Data(int16_t(i)), mapsBefore[size_t(i / 32)][size_t(i % 32)]) << i;
    bench.window.btnKartat->click();
    EXPECT_EQ(fMaps.data(), maps) << "Kartat shows the window Read ALL filled";
    EXPECT_TRUE(maps->isVisible());

    const Bytes eepromBefore = m.eeprom(0, 9000);
    const int cellWritesBefore = m.mapCellWrites();
    ASSERT_TRUE(bench.mark());
    bench.window.btnSaveAll->click();
    ASSERT_TRUE(bench.mark());
    EXPECT_FALSE(bench.between(2, reqParamWrite).empty());
    EXPECT_GT(m.mapCellWrites(), cellWritesBefore) << "the maps are written after the parameters";
    for (const Frame& f : bench.between(2, reqParamWrite)) {
        const int offset = f.data.at(0) | f.data.at(1) << 8;
        EXPECT_TRUE(offset != 30 && offset != 50) << "Save All leaves the car texts alone";
    }
    EXPECT_EQ(m.eeprom(0, 9000), eepromBefore);
    EXPECT_EQ(simulatorMaps(), mapsBefore);
    EXPECT_TRUE(bench.window.statusCaption().startsWith("ALL Parameters and MAPS WRITING DONE!"))
        << bench.window.statusCaption().toStdString();
}

TEST_F(MainCommandsOnPty, SaveAllRightAfterStartUpWritesTheMapsButNoParameter) {
    ASSERT_TRUE(bench.connected);
    fillMaps();
    ASSERT_TRUE(bench.mark());
    bench.window.btnSaveAll->click();
    ASSERT_TRUE(bench.mark());
    ASSERT_EQ(prompts.seen.size(), 3u);
    EXPECT_EQ(prompts.seen[1].text, "Asetuksia ei avattu, lataa asetukset ensin");
    EXPECT_TRUE(bench.between(1, reqParamWrite).empty());
    EXPECT_EQ(bench.between(1, reqMapCellWrite).size(), 7 * 1024u);
    EXPECT_EQ(bench.sim.model().mapCell(2, ecusim::mapKind::byteCells, 31, 31), 1023 % 200 + 1);
    const QString outcome =
        "Parameters not written: Asetuksia ei avattu, lataa asetukset ensin - All maps written.     " +
        nowText();
    EXPECT_EQ(bench.window.statusCaption(), outcome);
    EXPECT_EQ(prompts.seen[2].text, outcome);
}

TEST_F(MainCommandsOnPty, SaveAllAfterARefusedParameterWritesNoMapAndSaysSo) {
    ASSERT_TRUE(bench.connected);
    fillMaps();
    frmVlk4parameters& parameters = frmVlk4parameters::load();
    typeInto(parameters.fGenPar()->txtGen[0], "70000"); // no word
    ASSERT_TRUE(bench.mark());
    bench.window.btnSaveAll->click();
    ASSERT_TRUE(bench.mark());
    EXPECT_TRUE(bench.between(1, reqParamWrite).empty());
    EXPECT_TRUE(bench.between(1, reqMapCellWrite).empty());
    EXPECT_TRUE(bench.between(1, reqApplyGroup).empty());
    EXPECT_EQ(bench.window.statusCaption(), "Parameters not written, so the maps were not written either");
}

// "Save All" run on the line, its restart's answer taken in during its wait for it (the fast
// pacer's pauses take no time, so that wait lets the answer come over the line first).
void saveAllAnswered(PtyBench& bench) {
    const int32_t startsBefore = deviceStartsSeen;
    bench.pacer.beforeEvents = [&] {
        if (bench.pacer.lastSleepMs != 250) return;
        bench.pacer.lastSleepMs = 0; // the pumps of the receiver inside the wait do not wait again
        bench.pumpUntil([&] { return deviceStartsSeen > startsBefore; });
    };
    bench.window.btnSaveAll->click();
    bench.pacer.beforeEvents = nullptr;
}

// The frames after marker number `marker` (see markLine) up to the next marker, if any.
std::vector<ReceivedFrame> framesAfter(const PtyBench& bench, int marker) {
    std::vector<ReceivedFrame> frames;
    int seen = 0;
    for (const ReceivedFrame& f : bench.sim.received()) {
        if (isLineMarker(f))
            ++seen;
        else if (seen == marker + 1)
            frames.push_back(f);
    }
    return frames;
}

size_t restartsIn(const std::vector<ReceivedFrame>& frames) {
    return size_t(std::count_if(frames.begin(), frames.end(), [](const ReceivedFrame& f) {
        return f.command == reqApplyGroup && f.data == Bytes{255, 0};
    }));
}

// Parameters, then the maps with their group codes, then the one restart as the last frame; the
// ECU's answer to it does not hide how the run ended: the caption and, for a run that did not
// end well, a message.
TEST_F(MainCommandsOnPty, SaveAllWritesParametersThenMapsThenRestartsTheEcuOnceAndEndsOnItsOutcome) {
    struct Case {
        const char* name;
        int refusedCell; // of xMap0, -1: none
        QString outcome;
        size_t groupsBeforeRestart;
    };
    const Case cases[] = {
        {"every map written", -1, "All maps written.     " + nowText(), 7},
        {"xMap0 refused", 37,
         "MAP 5/7 xMap0 not sent, no cell of it: the cell at load 230, 1500 rpm (256 is above 255, the most "
         "the cell holds) - Maps written: "
         "Fuel1 map, Ignition1 map, Fuel2 map, Ignition2 map. Not written: xMap0, xMap1, pwm map3.",
         4},
    };
    ASSERT_TRUE(bench.connected);
    fillMaps();
    chooseAnInputSetting();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fMaps->f8bitMap1->setData(37, c.refusedCell < 0 ? 38 : 256);
        prompts.seen.clear();
        const int restartsBefore = bench.sim.model().restarts();
        const int32_t startsBefore = deviceStartsSeen;
        const int from = bench.markers;
        ASSERT_TRUE(bench.mark());
        saveAllAnswered(bench);
        ASSERT_TRUE(bench.mark());

        const std::vector<ReceivedFrame> frames = framesAfter(bench, from);
        ASSERT_FALSE(frames.empty());
        size_t lastParameter = 0, firstCell = frames.size(), groups = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            if (frames[i].command == reqParamWrite) lastParameter = i;
            if (frames[i].command == reqMapCellWrite) firstCell = std::min(firstCell, i);
            if (frames[i].command == reqApplyGroup && frames[i].data.at(0) == 1) ++groups;
        }
        EXPECT_EQ(frames.front().command, reqParamWrite);
        EXPECT_LT(lastParameter, firstCell);
        EXPECT_EQ(groups, c.groupsBeforeRestart);
        EXPECT_EQ(restartsIn(frames), 1u);
        EXPECT_EQ(frames.back().command, reqApplyGroup);
        EXPECT_EQ(frames.back().data, (Bytes{255, 0}));
        EXPECT_EQ(frames[frames.size() - 2].data.at(0), 1) << "after the last map's group code";
        EXPECT_EQ(bench.sim.model().restarts(), restartsBefore + 1);
        ASSERT_EQ(deviceStartsSeen, startsBefore + 1) << "the ECU's started answer came";
        // After how many parameters were written: not all of them, never read.
        const QString outcome = twoParametersWritten() + c.outcome;
        EXPECT_EQ(bench.window.statusCaption().toStdString(), outcome.toStdString());
        const auto warnings =
            std::count_if(prompts.seen.begin(), prompts.seen.end(),
                          [](const PromptRequest& p) { return p.icon == MsgIcon::Exclamation; });
        EXPECT_EQ(warnings, c.refusedCell < 0 ? 0 : 1);
        if (c.refusedCell >= 0) EXPECT_EQ(prompts.seen.back().text, outcome);
    }
}

// The line going during the third map (the user's Disconnect, or the ECU hanging up): nothing
// after it, no restart, and the caption and a message say which maps were written and which not,
// and that the ECU was not restarted. Connected again, "Save All" writes every map and restarts
// the ECU once.
void stopSaveAllInItsMaps(PtyBench& bench, ScriptedPrompts& prompts, bool disconnect) {
    ASSERT_TRUE(bench.connected);
    constexpr int stopAtCell = 2 * 1024 + 300;
    const int before = bench.markers;
    ASSERT_TRUE(bench.mark());
    bool stopped = false;
    const int32_t acksBefore = writeAckCount;
    bench.pacer.beforeEvents = [&] {
        if (stopped || bench.pacer.cellsSent() != stopAtCell) return;
        stopped = true;
        // The ECU has had every cell sent and the program has taken in its acknowledgements, so
        // the cells the account counts are the ECU's whichever way the line goes.
        ASSERT_TRUE(bench.sim.waitForCommand(reqMapCellWrite, stopAtCell, lineTimeoutMs));
        ASSERT_TRUE(bench.pumpUntil([&] { return writeAckCount - acksBefore >= stopAtCell; }));
        if (disconnect)
            bench.window.btnConnect->click();
        else
            bench.sim.hangUp();
    };
    bench.window.btnSaveAll->click();
    bench.pacer.beforeEvents = nullptr;
    ASSERT_TRUE(stopped);
    // What was sent before the stop may still be on its way: wait for it, and for the close.
    if (disconnect) {
        ASSERT_TRUE(bench.sim.waitForCommand(reqMapCellWrite, stopAtCell, lineTimeoutMs));
    }
    ASSERT_TRUE(bench.sim.waitForConnection(false, lineTimeoutMs));
    size_t cells = 0;
    std::vector<Bytes> groups;
    for (const ReceivedFrame& f : framesAfter(bench, before)) {
        if (f.command == reqMapCellWrite) ++cells;
        if (f.command == reqApplyGroup && (f.data.at(0) == 1 || f.data.at(0) == 255))
            groups.push_back(f.data);
    }
    EXPECT_EQ(cells, size_t(stopAtCell)) << "nothing after the line went";
    EXPECT_EQ(groups, (std::vector<Bytes>{{1, 2}, {1, 2}})) << "two maps stored, no restart";
    const QString caption = bench.window.statusCaption();
    const QString said =
        " - Maps written: Fuel1 map, Ignition1 map. Fuel2 map not stored (ECU confirmed 300 of 1024 cells). "
        "Not written: Ignition2 map, xMap0, xMap1, pwm map3. - ECU not restarted: restart it with "
        "\"Restart device\" before the input settings take effect";
    const QString parameters = twoParametersWritten();
    if (disconnect)
        EXPECT_EQ(caption, parameters + transferStoppedByDisconnectText + said);
    else // the lost line's own caption names the port's error
        EXPECT_TRUE(
            caption.startsWith(parameters + systemTimeText(QTime(14, 5, 9)) + "  Error Connection lost: ") &&
            caption.endsWith(said))
            << caption.toStdString();
    ASSERT_FALSE(prompts.seen.empty());
    EXPECT_EQ(prompts.seen.back().text, caption);
    EXPECT_EQ(prompts.seen.back().icon, MsgIcon::Exclamation);
    if (!disconnect) return; // an ECU that hung up stays away

    // Connected again, the whole "Save All" goes through: nothing of the stopped write is owed.
    prompts.seen.clear();
    bench.window.btnConnect->click();
    ASSERT_TRUE(bench.sim.waitForConnection(true, lineTimeoutMs));
    const int from = bench.markers;
    ASSERT_TRUE(bench.mark());
    saveAllAnswered(bench);
    ASSERT_TRUE(bench.mark());
    const std::vector<ReceivedFrame> frames = framesAfter(bench, from);
    EXPECT_EQ(std::count_if(frames.begin(), frames.end(),
                            [](const ReceivedFrame& f) { return f.command == reqMapCellWrite; }),
              7 * 1024);
    EXPECT_EQ(restartsIn(frames), 1u);
    // The live poll runs again since the Connect: the restart is the last frame that writes.
    const auto lastWrite = std::find_if(frames.rbegin(), frames.rend(), [](const ReceivedFrame& f) {
        return f.command == reqApplyGroup || f.command == reqMapCellWrite || f.command == reqParamWrite;
    });
    ASSERT_NE(lastWrite, frames.rend());
    EXPECT_EQ(lastWrite->command, reqApplyGroup);
    EXPECT_EQ(lastWrite->data, (Bytes{255, 0}));
    EXPECT_TRUE(bench.window.statusCaption().startsWith(parameters + "All maps written.     "))
        << bench.window.statusCaption().toStdString();
}

TEST_F(MainCommandsOnPty, DisconnectDuringSaveAllsMapsStopsItWithoutTheRestartAndSaysSo) {
    fillMaps();
    chooseAnInputSetting();
    stopSaveAllInItsMaps(bench, prompts, true);
}

TEST_F(MainCommandsOnPty, AHangUpDuringSaveAllsMapsStopsItWithoutTheRestartAndSaysSo) {
    fillMaps();
    chooseAnInputSetting();
    stopSaveAllInItsMaps(bench, prompts, false);
}

} // namespace
