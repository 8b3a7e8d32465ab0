// The ECU's messages over a real pseudo-terminal into the program's windows and files: live
// records into the live table, device starts and fault events into the caption and the day's
// message log, debug and PID answers into their labels, scope streams into the data-log
// viewer and the scope file, map blocks into the map editors, texts into a message box.
#include "basic/datetext.h"
#include "basic/numbers.h"
#include "legacy/frmMisc.h"
#include "link/messagewindows.h"
#include "link/scope.h"
#include "params/frmVlk4OutputPar.h"
#include "params/frmVlk4parameters.h"
#include "platform/clock.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "platform/textcodec.h"
#include "pty_bench.h"
#include "support/events.h"
#include "support/message_log.h"
#include "support/separators.h"
#include "support/windows.h"
#include "tools/frmIGNDebug.h"
#include "tools/frmTrend_txt.h"

#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <map>

namespace {

// The fixed moment every test here runs at. Expected captions, log lines and the scope file's name
// are derived from it, so changing it to another minute also means changing the name
// scope_09_41.csv used in the scope test.
const QDateTime testNow(QDate(2026, 3, 6), QTime(9, 41, 30));

// Tests wait on counts of arrived messages instead of on fixed delays. The tap counts by message
// code, ask() and pumpUntil() run events until a count is reached, and only then are windows,
// tables and files compared.
class DispatchOnPty : public SeparatorTest {
  protected:
    // The day's message log is removed because every test has the same date: lines left by an
    // earlier test would otherwise be found in front of the expected ones.
    DispatchOnPty() {
        unloadMessageWindows();
        setClock([] { return testNow; });
        QFile::remove(messageLogPath(testNow));
        setPacketTap([this](uint8_t command, int32_t length, const std::vector<uint8_t>& data) {
            ++seen[command];
            if (command == msgLiveData) lastRecord.assign(data.begin(), data.begin() + length);
        });
    }
    // The stream is stopped here as well as in the scope test, because a failed ASSERT leaves that
    // test early. It stops before the windows are unloaded, since scope messages load the viewer.
    ~DispatchOnPty() override {
        bench.sim.stopScopeStream();
        unloadMessageWindows();
    }
    // The check stands here and not in the constructor because ASSERT returns from a void
    // function, and a fatal failure in SetUp makes the test body be skipped.
    void SetUp() override { ASSERT_TRUE(bench.connected); }

    // Asks for one message and waits until count messages of the answering code have arrived.
    bool ask(uint8_t request, const Bytes& data, uint8_t answer, int count = -1) {
        // The target is fixed before the request goes out, so the answer cannot be counted into
        // it: with 3 seen, it waits for the 4th. A given count is a total since the test began,
        // not a number of further messages.
        const int want = count < 0 ? seen[answer] + 1 : count;
        sendComPacket(request, data, static_cast<int>(data.size()));
        return bench.pumpUntil([&] { return seen[answer] >= want; });
    }
    // The error is looked for in the main window's caption, so it is seen only while no later
    // caption has replaced it.
    bool failed() const { return bench.window.windowTitle().contains(" newOnComm ERROR "); }

    PtyBench bench;
    ScriptedPrompts prompts;
    // Running totals by message code, not reset within a test. Looking up a code that has not
    // arrived yet adds it with 0, which is what ask() relies on for a first request.
    std::map<uint8_t, int> seen;
    std::vector<uint8_t> lastRecord;
};

// ---- Live records -------------------------------------------------------------------------

TEST_P(DispatchOnPty, TheLiveTableFollowsTheSimulatorsRecords) {
    // The moving engine, polled by the main window's own timer.
    bench.window.TimerRequestData->setInterval(10);
    bench.window.TimerRequestData->start();
    std::vector<int> speeds;
    ASSERT_TRUE(bench.pumpUntil([&] {
        // The wait's condition is also the sampler: each time it is evaluated, a speed differing
        // from the last one noted is added. Nothing is noted before the first record, so a value
        // left in the table beforehand does not count as movement.
        if (!lastRecord.empty() && (speeds.empty() || speeds.back() != parameterTable[0].raw))
            speeds.push_back(int(parameterTable[0].raw));
        return seen[msgLiveData] >= 40;
    }));
    // Polling must end before the simulator's count is taken. With the timer still running, more
    // records would follow and the table could move on from the record it is compared with.
    bench.window.TimerRequestData->stop();
    // Let the answers still on their way arrive, then compare with the last record.
    const int asked = int(bench.sim.model().liveRecordsSent());
    ASSERT_TRUE(bench.pumpUntil([&] { return seen[msgLiveData] >= asked; }));
    ASSERT_EQ(lastRecord.size(), 31u);
    // Words come high byte first: the bytes 0x10 0xE1 give 16 * 256 + 225 = 4321.
    auto word = [&](int i) { return lastRecord[size_t(i)] * 256 + lastRecord[size_t(i) + 1]; };
    EXPECT_EQ(parameterTable[0].raw, word(0));
    EXPECT_DOUBLE_EQ(parameterTable[4].value, word(2) / 1000.0);
    EXPECT_DOUBLE_EQ(parameterTable[5].raw, lastRecord[6] / 2.0);
    EXPECT_DOUBLE_EQ(parameterTable[6].value, word(7) / 100.0);
    // Two bytes make one cell number, row * 32 + column: row 5 and column 7 give 167, the value
    // the next test expects.
    EXPECT_EQ(parameterTable[21].raw, lastRecord[9] * 32 + lastRecord[10]);
    // This word is signed. An advance of -55 tenths travels as 65481, and only the cast to 16 bits
    // turns it back into -55.
    EXPECT_EQ(parameterTable[11].raw, int16_t(word(23)));
    EXPECT_GE(speeds.size(), 3u) << "the engine moves from record to record";
    EXPECT_FALSE(failed());
}

TEST_P(DispatchOnPty, EveryFieldAndMultiplexedChannelArrives) {
    ecusim::LiveValues v = ecusim::defaultLiveValues();
    v.rpm = 4321;
    v.manifoldMbar = 1250;
    v.throttleHalfPercent = 123;
    v.lambdaHundredths = 87;
    v.cellRow = 5;
    v.cellColumn = 7;
    v.statusBits = 0x0102;
    v.idlePid = 40;
    v.boostPid = 60;
    v.warningBits = 0x8001;
    v.item16 = 777;
    v.injectorDuty = 2500;
    v.item14 = -300;
    v.advanceTenths = -55;
    v.item15 = 1234;
    for (int i = 0; i < 16; ++i) {
        v.channelA[size_t(i)] = uint16_t(100 + i);
        v.channelB[size_t(i)] = uint16_t(1000 + i);
    }
    // The engine is held still so that all 13 records carry the same values; the multiplexed
    // channels are then the only thing that differs from one record to the next.
    bench.sim.model().setLiveMoving(false);
    bench.sim.model().setLiveValues(v);
    // 13 records bring every channel of field A round, 11 every channel of field B.
    for (int n = 0; n < 13; ++n)
        ASSERT_TRUE(ask(reqLiveData, {1}, msgLiveData)) << n;
    EXPECT_FALSE(failed());

    // The offset is added before scaling. Both come from the program's own table, so this checks
    // how a raw value is converted, not whether the table's factors are right.
    auto standard = [](int item, double raw) {
        return (raw + parameterTable[item].offset) * parameterTable[item].scale;
    };
    const struct {
        int item;
        double raw;
    } standardItems[] = {{0, 4321},    {22, 0x0102}, {8, 40},    {9, 60},
                         {24, 0x8001}, {16, 777},    {14, -300}, {15, 1234}};
    for (const auto& s : standardItems) {
        EXPECT_EQ(parameterTable[s.item].raw, s.raw) << s.item;
        EXPECT_DOUBLE_EQ(parameterTable[s.item].value, standard(s.item, s.raw)) << s.item;
    }
    EXPECT_DOUBLE_EQ(parameterTable[4].value, 1.25);
    EXPECT_DOUBLE_EQ(parameterTable[5].raw, 61.5);
    EXPECT_DOUBLE_EQ(parameterTable[6].value, 0.87);
    EXPECT_EQ(parameterTable[21].value, 167);
    // Items 7 and 11 are divided once more after the usual conversion, by 1000 and by 10, so they
    // cannot go into the list of standard items above.
    EXPECT_DOUBLE_EQ(parameterTable[7].value, standard(7, 2500) / 1000);
    EXPECT_DOUBLE_EQ(parameterTable[11].value, standard(11, -55) / 10);
    // Channel i of field A lands in item i + 24: channel 3 with raw 103 in item 27, channel 15
    // with raw 115 in item 39.
    for (int index = 3; index <= 15; ++index)
        EXPECT_EQ(parameterTable[index + 24].raw, 100 + index) << "field A channel " << index;
    // Field B follows no formula, so its channels are listed with their items. Channel 7, for
    // example, carries 1007 into item 3, which is shown as 10.07 below.
    const std::map<int, int> fieldB{{0, 10}, {1, 20},  {2, 23},  {6, 18}, {7, 3}, {8, 13},
                                    {9, 25}, {11, 26}, {13, 12}, {14, 1}, {15, 2}};
    for (const auto& [index, item] : fieldB)
        EXPECT_EQ(parameterTable[item].raw, 1000 + index) << "field B channel " << index;
    EXPECT_DOUBLE_EQ(parameterTable[3].value, 10.07) << "battery voltage in hundredths";
    EXPECT_DOUBLE_EQ(parameterTable[23].value, 10.02);
}

// ---- Device start and fault events --------------------------------------------------------

TEST_P(DispatchOnPty, ARestartIsShownAndLogged) {
    ecusim::DeviceIdentity id;
    id.softwareThousandths = 1234;
    id.deviceNumber = 42;
    id.hardware = ecusim::HardwareVersion{2500, 'B', 7};
    bench.sim.model().setDeviceIdentity(id);
    ASSERT_TRUE(ask(reqApplyGroup, {255, 0}, msgDeviceStarted));
    EXPECT_EQ(bench.window.windowTitle(),
              "Velkora Tuner v1.3 by Penrak,  Velkor4 Device started (Ext ) #42 " + timeText(testNow.time()));
    EXPECT_EQ(bench.window.lblHwver->text(), "SW: " + local("1.234") + " HW: " + local("2.5") + " B7");
    // The hardware version is also kept in the parameter image, as the number 2.5 and without the
    // letter and revision that the label adds.
    EXPECT_EQ(eeImage[29998].value, Value(2.5));
    EXPECT_EQ(messageLogLines(testNow),
              QStringList{dateTimeText(testNow) + " ********   Device Started: Ext  ***********"});

    // A watchdog reset the ECU reports by itself, in the short form.
    id.hardware.reset();
    bench.sim.model().setDeviceIdentity(id);
    bench.sim.sendDeviceStarted(ecusim::resetCause::watchdog);
    // The wait is for a total of 2, since the restart asked for above was the first. The label
    // must then end after "HW: ", with nothing left over from the longer form.
    ASSERT_TRUE(bench.pumpUntil([&] { return seen[msgDeviceStarted] >= 2; }));
    EXPECT_EQ(bench.window.lblHwver->text(), "SW: " + local("1.234") + " HW: ");
    EXPECT_EQ(messageLogLines(testNow).size(), 2);
    EXPECT_TRUE(messageLogLines(testNow).last().endsWith("Device Started: WDT  ***********"));
}

TEST_P(DispatchOnPty, FaultEventsLandInTheDaysMessageLog) {
    ecusim::LiveValues v = ecusim::defaultLiveValues();
    v.rpm = 2500;
    v.manifoldMbar = 1500;
    v.advanceTenths = 125;
    bench.sim.model().setLiveMoving(false);
    bench.sim.model().setLiveValues(v);
    // Every second live record is followed by a trigger error.
    bench.sim.model().setFaultEventEvery(2, {ecusim::faultKind::trigger, 0x0102, 5});
    for (int n = 0; n < 4; ++n)
        ASSERT_TRUE(ask(reqLiveData, {1}, msgLiveData));
    // ask() waited for live records only, so the fault events following the 2nd and 4th of them
    // may still be on their way. They must be in before the next two are sent, or the log's order
    // would not be certain.
    ASSERT_TRUE(bench.pumpUntil([&] { return seen[msgFaultEvent] >= 2; }));
    bench.sim.sendFaultEvent(ecusim::faultKind::ignitionSpark, 0x0304, 65535);
    bench.sim.sendFaultEvent(0x7A, 0x0001, 2);
    ASSERT_TRUE(bench.pumpUntil([&] { return seen[msgFaultEvent] >= 4; }));
    EXPECT_FALSE(failed());

    // The expected texts are formatted from the table, which no longer changes because the values
    // are held still. The pressure is then pinned to a literal, 1500 mbar as 1.5, so a wrong table
    // value cannot confirm itself.
    const QString rpm = numberText(parameterTable[0].value);
    const QString map = numberText(parameterTable[4].value);
    const QString adv = numberText(parameterTable[11].value);
    EXPECT_EQ(map, local("1.5"));
    const QString stamp = dateTimeText(testNow);
    // Kind 0x7A has no name of its own and gets the general line with its number, 122. That line
    // gives the two detail bytes the other way round: 0x0001 reads "1 0", while the trigger
    // error's 0x0102 reads "1 2".
    EXPECT_EQ(messageLogLines(testNow),
              (QStringList{stamp + "TriggErr  " + rpm + " Map " + map + " 1 2  5",
                           stamp + "TriggErr  " + rpm + " Map " + map + " 1 2  5",
                           stamp + "IgnSparkErr  " + rpm + " adv " + adv + " 3 4  65535",
                           stamp + " Error (rpm " + rpm + " map " + map + ") 122 1 0  2"}));
}

// ---- Windows answered on request ----------------------------------------------------------

TEST_P(DispatchOnPty, DebugAndPidAnswersFillTheirLabels) {
    bench.sim.model().setIgnDebugValues({7, 0, 65535, 300});
    ASSERT_TRUE(ask(reqIgnDebug, {1}, msgIgnDebug));
    frmIGNDebug* debug = frmIGNDebug::loaded();
    ASSERT_NE(debug, nullptr);
    EXPECT_TRUE(debug->isHidden());
    // Four values fill labels 1 to 4. Label 0 and the first label beyond the answer keep their
    // dash, so a short answer neither shifts nor clears the others.
    const QStringList shown{"-", "7", "0", "65535", "300", "-"};
    for (int k = 0; k < shown.size(); ++k)
        EXPECT_EQ(debug->Label4[size_t(k)]->text(), shown[k]) << k;

    // The simulator's default: fifteen values, one for each label from 1.
    bench.sim.model().setIgnDebugValues(ecusim::EcuModel::defaultIgnDebugValues());
    ASSERT_TRUE(ask(reqIgnDebug, {1}, msgIgnDebug));
    for (int k = 1; k < 16; ++k)
        EXPECT_EQ(debug->Label4[size_t(k)]->text(), QString::number(100 * k)) << k;
    EXPECT_FALSE(failed());

    frmVlk4OutputPar* outputs = frmVlk4parameters::load().fOutputPar();
    ASSERT_TRUE(ask(reqPidValues, {1, 0}, msgPidValues));
    // An answer with four values leaves the last two labels at their own texts; the six values of
    // the second request then replace all of them.
    const QStringList four{local("2.5"), local("0.25"), local("-0.75"), local("42.5"), "uc=", "outval"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(outputs->Labelpidval[size_t(i)]->text(), four[i]) << i;
    bench.sim.model().setPidValues(2, {1, 2, 3, 4, 5.5f, -6});
    ASSERT_TRUE(ask(reqPidValues, {2, 0}, msgPidValues));
    const QStringList six{"1", "2", "3", "4", local("5.5"), "-6"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(outputs->Labelpidval[size_t(i)]->text(), six[i]) << i;
    EXPECT_FALSE(failed());
}

TEST_P(DispatchOnPty, MapBlocksReachTheEditorsOfTheirMap) {
    struct Editor : MapBlockTarget {
        Editor(int m, int b) : map(m), bytes(b) { mapBlockTargets().push_back(this); }
        ~Editor() override { std::erase(mapBlockTargets(), this); }
        bool MapIdentifier(int n, int kind) override {
            // Kinds 10 and 11 are accepted on the map number alone, so both editors of map 0
            // receive its axis. Any other block must also match the editor's cell width.
            return n == map && (kind == bytes || kind == 10 || kind == 11);
        }
        void MapItemValue(int i, int v) override { cells[i] = v; }
        void MapXItemValue(int i, int v) override { rpm[i] = v; }
        void MapYItemValue(int i, int v) override { load[i] = v; }
        void updateMap() override { ++updates; }
        int map, bytes, updates = 0;
        std::map<int, int> cells, rpm, load;
    };
    Editor wide(0, 2), narrow(0, 1), pwm(3, 1);
    ASSERT_TRUE(ask(reqMapRead, {0, 10, 0, 100}, msgMapBlock));
    ASSERT_TRUE(ask(reqMapRead, {0, 2, 4, 100}, msgMapBlock));
    ASSERT_TRUE(ask(reqMapRead, {3, 1, 5, 100}, msgMapBlock));
    EXPECT_FALSE(failed());

    const auto axis = bench.sim.model().mapAxis(0, 10);
    ASSERT_EQ(axis.size(), 32u);
    for (int k = 0; k < 32; ++k) {
        EXPECT_EQ(wide.load[k], axis[size_t(k)]) << k;
        EXPECT_EQ(narrow.load[k], axis[size_t(k)]) << k;
    }
    const auto row = bench.sim.model().mapRow(0, 2, 4);
    ASSERT_EQ(wide.cells.size(), 32u);
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ(wide.cells[128 + k], row[size_t(k)]) << k;
    EXPECT_TRUE(narrow.cells.empty()) << "a 16-bit row is not the 8-bit editor's";
    // Two blocks reached this editor but only the row caused an update. The axis alone causes
    // none, as the narrow editor's 0 shows.
    EXPECT_EQ(wide.updates, 1);
    EXPECT_EQ(narrow.updates, 0);
    const auto pwmRow = bench.sim.model().mapRow(3, 1, 5);
    ASSERT_EQ(pwm.cells.size(), 32u);
    for (int k = 0; k < 32; ++k) {
        EXPECT_EQ(pwm.cells[160 + k], pwmRow[size_t(k)]) << k;
        EXPECT_EQ(pwmMapOut[size_t(160 + k)], pwmRow[size_t(k)]) << k;
    }
    EXPECT_EQ(pwm.updates, 1);

    // Cell writes are acknowledged.
    writeAckCount = 0;
    writeAckState = 0;
    ASSERT_TRUE(ask(reqMapCellWrite, {0, 2, 1, 1, 0x01, 0x02}, msgWriteAck));
    ASSERT_TRUE(ask(reqMapCellWrite, {3, 1, 1, 1, 0x09}, msgWriteAck));
    EXPECT_EQ(writeAckCount, 2);
    EXPECT_EQ(writeAckState, 11);
}

TEST_P(DispatchOnPty, TextsAreShownAndC0IsTakenQuietly) {
    bench.sim.sendText("Check engine");
    bench.sim.sendC0({1, 2, 3});
    ASSERT_TRUE(bench.pumpUntil([&] { return seen[msgText] >= 1 && seen[msgC0] >= 1; }));
    // Shown once the frame's handling has returned.
    ASSERT_TRUE(runQueuedPrompts());
    // Exactly one box: the C0 message has arrived too by now and must not have opened any.
    ASSERT_EQ(prompts.seen.size(), 1u);
    // The trailing blanks belong to the text and are not trimmed: 12 characters and 8 blanks make
    // 20.
    EXPECT_EQ(prompts.seen[0].text, "Check engine        ");
    EXPECT_EQ(prompts.seen[0].title, programTitle);
    EXPECT_FALSE(failed());
}

TEST_P(DispatchOnPty, TheFirstParameterAnswerLoadsTheOlderSettingsWindowWhichAsksForItsByte) {
    bench.sim.model().setEeprom(518, {1});
    // High byte first again: 0x1B58 is 7000, the text the box must show.
    bench.sim.model().setEeprom(200, {0x1B, 0x58});
    readParam(200, bench.box, parWord);
    ASSERT_TRUE(bench.pumpUntil([&] { return bench.box->text() == "7000"; }));
    ASSERT_NE(frmMisc::loaded(), nullptr);
    EXPECT_TRUE(frmMisc::loaded()->isHidden());
    // Its one-byte read at 518 is answered and reaches only the hidden window.
    ASSERT_TRUE(bench.pumpUntil([&] { return seen[msgParamValue] >= 2; }));
    EXPECT_TRUE(frmMisc::loaded()->optLambdaType[0]->isChecked());
    EXPECT_EQ(legacyLambdaType, 1);
    // The answer for 518 sets the option and the global type, but the shared parameter image stays
    // empty at that address.
    EXPECT_TRUE(eeImage[518].value.isEmpty());
    ASSERT_TRUE(bench.mark());
    std::vector<Frame> reads;
    for (const auto& f : bench.sim.received())
        if (f.command == reqParamRead) reads.push_back(f);
    // In a request the address goes low byte first, unlike the values: 518 is 0x0206 and is sent
    // as 0x06, 0x02. The next byte is the number of bytes wanted, 2 and then 1.
    EXPECT_EQ(reads, (std::vector<Frame>{Frame{reqParamRead, {200, 0, 2, 0}},
                                         Frame{reqParamRead, {0x06, 0x02, 1, 0}}}));
}

// ---- Scope stream -------------------------------------------------------------------------

TEST_P(DispatchOnPty, AScopeStreamFillsTheViewerAndTheScopeFile) {
    const QString scopeFile = programFile("scope_09_41.csv");
    QFile::remove(scopeFile);
    bench.sim.model().setScopeSamplesPerMessage(100);
    bench.sim.setScopeIntervalMs(5);
    ASSERT_TRUE(ask(reqScopeStart, {1, 1}, msgScopeSamples));
    // Twelve messages of 100 samples make 1200, enough to pass the 1000 records after which the
    // file is written.
    ASSERT_TRUE(bench.pumpUntil([&] { return seen[msgScopeSamples] >= 12; }));
    bench.sim.stopScopeStream();
    EXPECT_FALSE(failed()) << bench.window.windowTitle();

    frmTrend_txt* viewer = frmTrend_txt::loaded();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isHidden());
    EXPECT_TRUE(viewer->TimerScope->isActive());
    EXPECT_FALSE(viewer->scopeTrendData[0][2].isEmpty());

    // Over 1000 records were written once, from sample number 0, one line each.
    const TextReadResult scope = readAnsiLines(scopeFile);
    ASSERT_TRUE(scope.ok) << scope.error;
    // The last line looked at has index 1000, so at least 1001 are needed. As numbering starts at
    // 0, line and sample numbers must agree; a line lost or doubled on the way would shift them.
    ASSERT_GE(scope.lines.size(), 1001);
    EXPECT_TRUE(scope.lines[0].startsWith(" 0  ")) << scope.lines[0];
    EXPECT_TRUE(scope.lines[1000].startsWith(" 1000  ")) << scope.lines[1000];
}

// Every test above runs once for each decimal separator, which is why expected numbers go through
// local() or the program's own formatting instead of being written out with a point.
INSTANTIATE_FOR_BOTH_SEPARATORS(DispatchOnPty);

} // namespace
