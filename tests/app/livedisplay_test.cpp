// The live display refresh, fed recorded live records through the receiver and dispatcher of an
// in-memory port: labels, LEDs, trend samples, gauges, data-log rows, trend redraws, packets per
// second, the lambda-statistics feed, and the data log written when logging stops or the
// program ends.
#include "app/ZorvGauge.h"
#include "app/ZorvMeter.h"
#include "app/frmBigText.h"
#include "app/frmZorv2.h"
#include "app/main_window_bench.h"
#include "basic/numbers.h"
#include "data/globals.h"
#include "legacy/frmMaps_Large.h"
#include "legacy/frmMisc.h"
#include "link/compacket.h"
#include "link/protocol.h"
#include "link/scope.h"
#include "maps/clsInjAnalyser.h"
#include "maps/frm3Dmap.h"
#include "maps/frmMaps_V4.h"
#include "params/frmGUIParams.h"
#include "params/frmVlk4parameters.h"
#include "platform/clock.h"
#include "platform/pacer.h"
#include "platform/picturebox.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "platform/serialport.h"
#include "sim/ecu_model.h"
#include "support/events.h"
#include "support/program_state.h"
#include "support/separators.h"
#include "support/windows.h"
#include "tools/frmIGNDebug.h"
#include "tools/frmPowerCalc.h"
#include "tools/frmTrend_txt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Bytes = std::vector<uint8_t>;

// A live record as the ECU sends it: 3000 rpm, 1.5 bar, throttle 21.5, lambda 0.95, map cell
// row 5 column 7 (167), status bits 0, 6 and 7, idle PID 45, boost PID 10, injector duty 8,
// item 14 = -10, advance 12.3, field A channel 5 (item 29) = 2571, field B channel 7 (battery)
// = 12.5 V.
const Bytes recordedRecord = {0x0B, 0xB8, 0x05, 0xDC, 0x00, 0x00, 0x2B, 0x00, 0x5F, 0x05, 0x07,
                              0x00, 0xC1, 0x2D, 0x0A, 0x00, 0x03, 0x01, 0x2C, 0x1F, 0x40, 0xFF,
                              0xF6, 0x00, 0x7B, 0x00, 0x00, 0x5A, 0x0B, 0x74, 0xE2};

// A missing file and an empty one both come back as an empty list, so a test that expects no file
// yet can check isEmpty().
QStringList fileLines(const QString& name) {
    QFile f(programFile(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromLatin1(f.readAll());
    // The CR LF that ends the last row goes first. Left in place, split would add an empty last
    // entry, and five rows would count as six.
    if (text.endsWith("\r\n")) text.chop(2);
    return text.isEmpty() ? QStringList() : text.split("\r\n");
}

// Start-up state, the main window on an in-memory port, and a clock that stands still until
// the test moves it.
class LiveDisplay : public SeparatorTest {
  protected:
    // The clock is set and the program folder emptied before the window is built, so the window
    // starts on the fixed time and a log left by an earlier test cannot add lines to the counts
    // read by fileLines.
    void SetUp() override {
        resetInjAnalyser();
        // The lambda reads the member at every call, so assigning to now is enough to move the
        // program's clock.
        setClock([this] { return now; });
        QDir(programFolder()).removeRecursively();
        window = std::make_unique<frmZorv2>();
        port = quietOnMemoryPort(*window);
        // Scales that give the labels decimals.
        parameterTable[8].scale = 0.5;  // idle PID 45 -> 22.5
        parameterTable[9].scale = 0.25; // boost PID 10 -> 2.5
    }
    // The main window goes first, then whatever other windows a test loaded. The analyser is reset
    // here as well as in SetUp, so samples gathered in one test do not reach the next.
    void TearDown() override {
        window.reset();
        unloadEveryWindow();
        resetInjAnalyser();
    }
    // The record is framed as a packet and enters through the port. Tests that call
    // updateData_new() instead skip this path and refresh straight from parameterTable, which lets
    // them use values that a record would overwrite or could not carry.
    void feed(const Bytes& record) { port->feed(comPacket(msgLiveData, record.data(), int(record.size()))); }
    void feed(const ecusim::LiveValues& values) { feed(ecusim::encodeLiveRecord(values, 0, 3)); }
    QString label(int i) const { return window->lblValue[size_t(i)]->text(); }
    QString mux(int k) const { return window->lblValueMux[size_t(k)]->text(); }
    bool lit(int i) const { return window->imgLed[size_t(i)]->picture() == ledGreen; }
    QString tip(int i) const { return window->imgLed[size_t(i)]->toolTip(); }
    // A record with only the status word set.
    static Bytes statusRecord(uint16_t bits) {
        // Starting from the recorded bytes keeps every other field as it was, so speed, throttle
        // and the rest still arrive with the new bits. The status word is sent high byte first:
        // 0x03C0 becomes 0x03, 0xC0.
        Bytes r = recordedRecord;
        r[11] = uint8_t(bits >> 8);
        r[12] = uint8_t(bits & 0xFF);
        return r;
    }

    ProgramStateGuard programState;
    ScriptedPrompts prompts;
    FastPacer pacer;
    // The log names and time stamps expected below derive from this moment: DATA_260305_1407,
    // 14:07:09 and scope_14_07.csv.
    QDateTime now{QDate(2026, 3, 5), QTime(14, 7, 9)};
    std::unique_ptr<frmZorv2> window;
    MemorySerialPort* port = nullptr;
};

TEST_P(LiveDisplay, LabelsShowTheRecordAsTheSystemWritesNumbers) {
    // Items the record's multiplexed fields did not name this time keep what they had.
    parameterTable[1].value = 85.5;
    // These values are set before the record is fed, because the refresh that copies the table
    // into the labels runs while the record is being handled.
    parameterTable[2].value = 23.25;
    parameterTable[10].value = 812;
    parameterTable[12].value = -3.5;
    parameterTable[23].value = 5.01;
    parameterTable[25].value = 1.125;
    feed(recordedRecord);

    const char* expected[] = {"3000", "85.5", "23.25", "12.5", "1.5",  "21.5", "0.95",
                              "8",    "22",   "2",     "812",  "12.3", "5.01"};
    for (int i = 0; i <= 12; ++i)
        EXPECT_EQ(label(i), local(expected[i])) << "lblValue " << i;
    // Both scaled values end in exactly one half, 45 x 0.5 = 22.5 and 10 x 0.25 = 2.5. Rounding
    // halves up would give 23 and 3, so the pair tells the two rules apart.
    EXPECT_EQ(pid1Value, 22) << "22.5 rounds to even";
    EXPECT_EQ(pid2Value, 2) << "2.5 rounds to even";
    const char* muxExpected[] = {"-3.5", "0", "-10", "0", "300", "0", "0", "0", "1.125", "0"};
    for (int k = 0; k <= 9; ++k)
        EXPECT_EQ(mux(k), local(muxExpected[k])) << "lblValueMux " << k;
}

TEST_P(LiveDisplay, OperatingPointAndAccelerationCell) {
    parameterTable[20].value = 32.5;
    feed(recordedRecord);
    // The cell number is row x 32 + column: 5 x 32 + 7 = 167.
    EXPECT_EQ(mapPlace, 167);
    EXPECT_EQ(accelIndex, 32) << "rounded halves to even";

    // A cell that does not fit 16 bits leaves the previous one; the rest of the refresh goes on.
    parameterTable[21].value = 40000;
    // A changed speed shows whether the refresh got past the cell that was refused. It is written
    // to the table because a fed record would put 3000 and 167 back.
    parameterTable[0].value = 1234;
    window->updateData_new();
    EXPECT_EQ(mapPlace, 167);
    EXPECT_EQ(label(0), "1234");
}

TEST_P(LiveDisplay, StatusLedsAndTheirEdgeCounters) {
    // No bits were seen before this record, so bits 6 and 7 go from clear to set and their
    // counters start at 1.
    feed(recordedRecord); // bits 0, 6, 7
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(lit(i), i == 0 || i == 6 || i == 7) << i;
    EXPECT_EQ(tip(6), "1") << "a bit set in the first record counts as an edge";
    EXPECT_EQ(tip(7), "1");
    EXPECT_EQ(tip(8), "");
    feed(recordedRecord);
    EXPECT_EQ(tip(6), "1") << "a bit that stays set counts once";
    // Clearing the word arms the counters again. Without a record in which bit 6 is off, the next
    // one would continue the same set state and not count.
    feed(statusRecord(0));
    EXPECT_FALSE(lit(6));
    // Bit 6 rises for the second time and reaches 2, while bits 8 and 9 rise for the first time.
    feed(statusRecord(0x03C0)); // bits 6 to 9
    EXPECT_EQ(tip(6), "2");
    EXPECT_EQ(tip(8), "1");
    EXPECT_EQ(tip(9), "1");
    EXPECT_EQ(tip(5), "") << "only LEDs 6 to 9 count";

    // The values are doubles so that the table can hold numbers outside an unsigned 16-bit word.
    // 65536 must light LED 15 alone, where cutting it to its low 16 bits would light none, and -1
    // lights all sixteen.
    const struct {
        double bits;
        std::vector<int> litLeds;
    } cases[] = {
        {65536, {15}}, {32768, {15}}, {-1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}}, {0, {}}};
    for (const auto& c : cases) {
        parameterTable[22].value = c.bits;
        window->updateData_new();
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(lit(i), std::find(c.litLeds.begin(), c.litLeds.end(), i) != c.litLeds.end())
                << "bits " << c.bits << " LED " << i;
    }
}

TEST_P(LiveDisplay, TenTrendSamplesPerRecord) {
    parameterTable[1].value = 85.5;
    parameterTable[2].value = 23.25;
    feed(recordedRecord);
    // The first index picks the trace and the second the position along it: 0 holds the trace's
    // name, 2 the newest sample, and older samples move to higher positions.
    const trendArray& t1 = window->trendBuffer1;
    const trendArray& t2 = window->trendBuffer2;
    EXPECT_EQ(t1[1][2], Value(21.5));
    EXPECT_EQ(t1[0][2], Value(15.0)) << "MAP x 10";
    EXPECT_EQ(t1[2][2], Value(0.95));
    // The duty in the record is 8, and 8 / 2.56 = 3.125.
    EXPECT_EQ(t1[3][2], Value(3.125)) << "injector duty / 2.56";
    EXPECT_EQ(t1[4][2].kind(), Value::Kind::Whole) << "RPM / 10 as a whole number";
    EXPECT_EQ(t1[4][2], Value(300));
    EXPECT_EQ(t2[0][2], Value(12.5));
    EXPECT_EQ(t2[1][2], Value(85.5));
    EXPECT_EQ(t2[2][2], Value(23.25));
    // The trace takes the rounded PID values, 22 and 2, as the labels do, and not the scaled 22.5
    // and 2.5.
    EXPECT_EQ(t2[3][2], Value(22));
    EXPECT_EQ(t2[4][2], Value(2));
    // This record still carries throttle 21.5, so the sample found at position 3 is the one from
    // the first record. With two records fed, position 4 has nothing to hold yet.
    feed(statusRecord(0));
    EXPECT_EQ(t1[1][3], Value(21.5)) << "shifted one along";
    EXPECT_TRUE(t1[1][4].isEmpty());
    EXPECT_EQ(t1[0][0].toText(), "Map") << "names stay";
}

TEST_P(LiveDisplay, GaugesFollowUnlessTrendsAreDisabled) {
    feed(recordedRecord);
    EXPECT_EQ(window->ZorvMeterRpm->value(), 3000);
    EXPECT_EQ(window->ZorvMeterboost->value(), 1.5);
    EXPECT_EQ(window->ZorvGauge3->value(), 22) << "21.5 rounds to even";
    EXPECT_DOUBLE_EQ(window->ZorvMeterRpm->needleAngle(), 90);

    window->CheckDisableTrend->setChecked(true);
    window->chkSlowTrend->setChecked(true);
    // Twice the earlier speed, so a meter that still followed could not pass for one standing
    // still.
    parameterTable[0].value = 6000;
    // The tick is given by hand so that a slow-mode redraw is due. Without it the clear count
    // would stay the same whether or not the check box had any effect.
    window->TimerTrendRefresh_Timer();
    const long long clears = window->picTrend->clearCount();
    window->updateData_new();
    EXPECT_EQ(window->ZorvMeterRpm->value(), 3000) << "the meters stand still";
    EXPECT_EQ(label(0), "6000") << "the labels go on";
    EXPECT_EQ(window->trendBuffer1[4][2], Value(600)) << "and the buffers";
    EXPECT_EQ(window->picTrend->clearCount(), clears) << "slow mode no longer redraws";
}

TEST_P(LiveDisplay, FastModeRedrawsBothPlotsEverySixthRecord) {
    window->chkSlowTrend->setChecked(false);
    window->CheckDisableTrend->setChecked(true); // fast mode redraws all the same
    const long long start1 = window->picTrend->clearCount(), start2 = window->picTrend2->clearCount();
    std::vector<int> redrawnAt;
    // Nineteen records reach the third redraw, which shows the spacing of six twice. The first
    // comes at record 7, after six records have gone by without one.
    for (int record = 1; record <= 19; ++record) {
        const long long before = window->picTrend->clearCount();
        feed(recordedRecord);
        if (window->picTrend->clearCount() != before) redrawnAt.push_back(record);
    }
    EXPECT_EQ(redrawnAt, (std::vector<int>{7, 13, 19}));
    // The lower plot is compared by its number of redraws: three here, the same as the upper one.
    EXPECT_EQ(window->picTrend2->clearCount() - start2, window->picTrend->clearCount() - start1);
}

TEST_P(LiveDisplay, SlowModeRedrawsOnTheFirstRecordAfterTheTick) {
    ASSERT_TRUE(window->chkSlowTrend->isChecked()) << "the design's choice";
    const long long start = window->picTrend->clearCount();
    // Ten records are more than the seven that bring the first redraw in fast mode, so a count
    // that stays put shows that slow mode does not go by the number of records.
    for (int i = 0; i < 10; ++i)
        feed(recordedRecord);
    EXPECT_EQ(window->picTrend->clearCount(), start) << "nothing without the tick";
    // The tick itself draws nothing. It marks a redraw as due, and the next record draws and
    // clears the mark, so a silent link costs no drawing.
    window->TimerTrendRefresh_Timer();
    EXPECT_EQ(window->picTrend->clearCount(), start) << "nor while no record arrives";
    feed(recordedRecord);
    EXPECT_EQ(window->picTrend->clearCount(), start + 1);
    feed(recordedRecord);
    EXPECT_EQ(window->picTrend->clearCount(), start + 1) << "once per tick";
    EXPECT_FALSE(window->trendRedrawDue);
}

TEST_P(LiveDisplay, ScopeShowsInTheLowerPlotInSlowModeOnly) {
    window->picTrend2->setRecording(true);
    auto legendTexts = [&] {
        QStringList names;
        // The legend names are picked out as the bold texts among the recorded drawing operations,
        // so recording has to be on before the redraw under test.
        for (const auto& op : window->picTrend2->operations())
            if (op.kind == PictureBox::Operation::Kind::Text && op.bold) names << op.text;
        return names;
    };
    window->chkScope->setChecked(true);
    window->TimerTrendRefresh_Timer();
    feed(recordedRecord);
    EXPECT_TRUE(legendTexts().contains("Crank"));
    EXPECT_TRUE(legendTexts().contains("Cam"));
    EXPECT_FALSE(legendTexts().contains("voltage"));

    window->chkSlowTrend->setChecked(false);
    // Seven records, since the first fast-mode redraw in the test above comes with the seventh.
    for (int i = 0; i < 7; ++i)
        feed(recordedRecord);
    EXPECT_TRUE(legendTexts().contains("voltage")) << "fast mode always shows the second table";
    EXPECT_TRUE(legendTexts().contains(local(" ( 12.5 s )")));
}

TEST_P(LiveDisplay, PacketsPerSecondCountsTheRecordsOfEachSecondOfTheClock) {
    now.setTime(QTime(14, 7, 0));
    for (int i = 0; i < 3; ++i)
        feed(recordedRecord); // the first compares equal to the empty start
    // The count appears when a record arrives in a new second: the label now shows the three
    // records of 14:07:00, and this record is the first of the next count.
    now.setTime(QTime(14, 7, 1));
    feed(recordedRecord);
    EXPECT_EQ(window->lblPackets->text(), "3");
    feed(recordedRecord);
    // The records at 14:07:01 made two. Here the seconds field is 1 again, so the count runs on to
    // three, and the record at 14:08:02 shows it.
    now.setTime(QTime(14, 8, 1)); // a whole minute later: the same seconds field
    feed(recordedRecord);
    now.setTime(QTime(14, 8, 2));
    feed(recordedRecord);
    EXPECT_EQ(window->lblPackets->text(), "3");
}

TEST_P(LiveDisplay, StatisticsAreFedFromTheLabelsExceptOnOverrun) {
    // The analyser has to be logging, or the cases that expect a sample would find none.
    injAnalyser().setLogData(true);
    struct Case {
        uint8_t throttleHalves;
        uint16_t rpm;
        bool fed;
    };
    // A record is skipped when the throttle is below 2 and the speed is above 2000. The first
    // three rows sit on the two limits, to fix which side the equal values belong to.
    const Case cases[] = {
        {3, 2000, true},  // throttle 1.5 at exactly 2000 rpm still feeds
        {3, 2001, false}, // closed throttle above 2000: skipped
        {4, 9000, true},  // throttle exactly 2 feeds at any rpm
        {0, 1500, true},  {43, 3000, true},
    };
    int cell = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "throttle " << c.throttleHalves / 2.0 << " rpm " << c.rpm);
        ecusim::LiveValues v = ecusim::defaultLiveValues();
        v.throttleHalfPercent = c.throttleHalves;
        v.rpm = c.rpm;
        v.lambdaHundredths = 95;
        v.cellRow = 3;
        // A fresh column for each case gives it an empty cell, from place 97 to 101, so the sample
        // count is exactly 1 or 0 and owes nothing to the case before.
        v.cellColumn = uint8_t(++cell);
        feed(v);
        const int place = 3 * 32 + cell;
        ASSERT_EQ(mapPlace, place);
        EXPECT_EQ(injAnalyser().cellStats(place).sampleCount, c.fed ? 1.0f : 0.0f);
        if (c.fed) {
            EXPECT_FLOAT_EQ(injAnalyser().cellStats(place).lambdaMean, 0.95f);
        }
    }
}

TEST_P(LiveDisplay, LoggingFillsOneRowPerRecord) {
    // The name field is empty here, so starting the log fills it in. The tests below type a name
    // first, and that name is kept.
    window->chkDatalog->setChecked(true);
    EXPECT_EQ(window->txtDatalogFile->text(), "DATA_260305_1407") << "named from the clock";
    EXPECT_TRUE(window->txtDatalogFile->isReadOnly());
    // The record does not carry item 13, so this value survives the feed. It has eleven
    // characters, one more than a column holds.
    parameterTable[13].value = 1234567.891;
    feed(recordedRecord);
    ASSERT_EQ(logCount, 1);
    const auto& row = logBuffer[0];
    EXPECT_EQ(row[0].text(), "14:07:09  ");
    // Column 0 is the time and item n goes to column n + 1, so speed, item 0, is here and the map
    // cell, item 21, is in column 22. Shorter texts are filled with blanks to ten characters.
    EXPECT_EQ(row[1].text(), "3000      ");
    EXPECT_EQ(row[5].text(), local("1.5       "));
    EXPECT_EQ(row[7].text(), local("0.95      "));
    EXPECT_EQ(row[14].text(), local("1234567.89")) << "cut after ten characters";
    EXPECT_EQ(row[15].text(), "-10       ");
    EXPECT_EQ(row[22].text(), "167       ");
    EXPECT_EQ(row[28].text(), "          ") << "columns 28 to 30 are not written";

    window->chkDatalog->setChecked(false);
    feed(recordedRecord);
    EXPECT_EQ(logCount, 0) << "no rows while logging is off (and the one row went to the file)";
}

TEST_P(LiveDisplay, EveryHundredAndFirstRowWritesTheBatch) {
    window->txtDatalogFile->setText("run1");
    window->chkDatalog->setChecked(true);
    for (int i = 0; i < 100; ++i)
        feed(recordedRecord);
    // A hundred rows are held in memory with nothing on disk. The next record adds its row first
    // and then writes the batch, so the file gets 101 lines and the count returns to 0.
    EXPECT_EQ(logCount, 100);
    EXPECT_TRUE(fileLines("run1.txt").isEmpty());
    feed(recordedRecord);
    EXPECT_EQ(logCount, 0);
    const QStringList lines = fileLines("run1.txt");
    ASSERT_EQ(lines.size(), 101);
    for (const QString& line : lines)
        EXPECT_EQ(line.size(), 280);
    feed(recordedRecord);
    EXPECT_EQ(logCount, 1) << "the next row goes to row 0";
}

TEST_P(LiveDisplay, RowsStillBufferedGoToTheirFileWhenLoggingStops) {
    window->txtDatalogFile->setText("first");
    window->chkDatalog->setChecked(true);
    for (int i = 0; i < 5; ++i)
        feed(recordedRecord);
    window->chkDatalog->setChecked(false);
    EXPECT_EQ(logCount, 0);
    EXPECT_EQ(fileLines("first.txt").size(), 5);
    EXPECT_FALSE(window->txtDatalogFile->isReadOnly());

    // A second run under another name keeps its rows apart.
    window->txtDatalogFile->setText("second");
    window->chkDatalog->setChecked(true);
    for (int i = 0; i < 2; ++i)
        feed(recordedRecord);
    // It starts as true so that the check after the call shows Form_Unload itself set it to false.
    bool cancel = true;
    window->Form_Unload(cancel);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(fileLines("first.txt").size(), 5);
    EXPECT_EQ(fileLines("second.txt").size(), 2) << "written at program end";
    EXPECT_EQ(logCount, 0);
}

TEST_P(LiveDisplay, ScopeSamplesStillHeldAreWrittenAtProgramEnd) {
    // The eight bytes make two samples of four bytes each. Logging was never switched on, so the
    // file written at the end comes from the scope's own buffer.
    decodeScopeSamples({0, 50, 0, 10, 0, 150, 0, 30}, 8);
    ASSERT_EQ(scopeLog.count, 2);
    bool cancel = false;
    window->Form_Unload(cancel);
    EXPECT_EQ(scopeLog.count, 0);
    EXPECT_EQ(fileLines("scope_14_07.csv").size(), 2);
}

TEST_P(LiveDisplay, AFailingTrendRedrawIsReportedOnceInsideTheLiveHandler) {
    window->chkSlowTrend->setChecked(false);
    parameterTable[1].value = 40000; // water temperature beyond what the autoscale can hold
    // With redraws at 7, 13, 19, 25, 31 and 37, forty refreshes try the lower plot six times. The
    // first failure is reported and the later ones stay silent.
    for (int i = 0; i < 40; ++i)
        window->updateData_new();
    int reports = 0;
    for (const PromptRequest& p : prompts.seen)
        if (p.text.startsWith("Error: cDrawTrend ")) ++reports;
    EXPECT_EQ(reports, 1) << "six redraws, one message";
    EXPECT_TRUE(window->trendPlot2->drawFailing());
    EXPECT_FALSE(window->trendPlot1->drawFailing()) << "the upper plot draws on";
    EXPECT_EQ(label(1), "40000") << "the display goes on";
}

// The user types the throttle channel's offset, scale and warning limit on the parameter
// window's settings tab while records flow: the main window's label and a big value window on the
// channel show each number from the next record on.
TEST_P(LiveDisplay, ANumberTypedInTheChannelEditorShowsInTheRecordsThatFollow) {
    parameterTable[5].offset = -2.5;
    // With the raw value 50 set below, the first reading is (50 - 2.5) x 0.5 = 23.75.
    parameterTable[5].scale = 0.5;
    parameterTable[5].warning = 120;
    Bytes record = recordedRecord;
    record[6] = 100; // the throttle's raw value 50
    QTimer flow;
    // The timer runs from the event loop, so records keep arriving between the keystrokes and
    // clicks that the helpers post, as they would from a live link.
    QObject::connect(&flow, &QTimer::timeout, [&] { feed(record); });
    flow.start(10);
    window->show();
    auto big = std::make_unique<frmBigText>();
    big->Combo1->setCurrentIndex(5);
    big->show();
    // The pixel near the corner shows the label's background, away from the digits.
    const auto bigIsRed = [&] { return big->Label1->grab().toImage().pixelColor(2, 2) == QColor(255, 0, 0); };
    // The old scaling must be on screen before the edit starts, or the later change to 20 would
    // not prove that the new numbers caused it.
    ASSERT_TRUE(waitForEvents([&] { return label(5) == local("23.75"); }, 5000)) << label(5).toStdString();

    frmVlk4parameters& params = frmVlk4parameters::load();
    params.show();
    const int settingsTab = params.TabStrip1->count() - 1;
    postClick(params.TabStrip1, params.TabStrip1->tabRect(settingsTab).center());
    frmGUIParams& p = *params.fGUIpar();
    ASSERT_TRUE(waitForEvents([&] { return p.isVisible(); }, 5000));
    p.Combo1->setFocus();
    // Keys are posted and not handled at once, so the wait below has to see entry 5 selected
    // before anything is typed. Typing sooner could change another channel.
    for (int i = 0; i < 5; ++i)
        postKey(p.Combo1, Qt::Key_Down);
    ASSERT_TRUE(waitForEvents([&] { return p.Combo1->currentIndex() == 5; }, 5000));

    // A new offset and scale: (50 - 40) x 2.
    ASSERT_TRUE(typeOverThroughEventLoop(p.txtParOffset, "-40", 5000));
    ASSERT_TRUE(typeOverThroughEventLoop(p.txtParScale, "2", 5000));
    ASSERT_TRUE(clickThroughEventLoop(p.btnSaveParam, 5000));
    EXPECT_TRUE(waitForEvents([&] { return label(5) == "20"; }, 5000)) << label(5).toStdString();
    // Painted in the same tick of the big value window that shows the number.
    EXPECT_TRUE(waitForEvents([&] { return big->Label1->text() == "20"; }, 5000));
    EXPECT_FALSE(bigIsRed()) << "20 is below the warning limit 120";

    // A warning limit below the value: the big value window turns red.
    ASSERT_TRUE(typeOverThroughEventLoop(p.txtParWarning, local("19.5"), 5000));
    ASSERT_TRUE(clickThroughEventLoop(p.btnSaveParam, 5000));
    EXPECT_TRUE(waitForEvents(bigIsRed, 5000));
    EXPECT_TRUE(prompts.seen.empty());
    // No more records should arrive while the windows are being taken down.
    flow.stop();
}

// The TEST_P bodies above run only through this line, once with each decimal separator, which is
// why expected decimals go through local().
INSTANTIATE_FOR_BOTH_SEPARATORS(LiveDisplay);

} // namespace
