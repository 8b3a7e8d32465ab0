// The tuning agent on a window of 16 columns by 20 rows: which cells it corrects and where the
// presses go, the spreads to the RPM and load neighbours, the smoothing of the fuel working map,
// its log line, the pacing of a press, "Realtime changes" and the LED, and how it refuses to
// start, or stops, without a window to correct or with statistics kept for a map of another
// width.
#include "basic/datetext.h"
#include "data/globals.h"
#include "maps/clsInjAnalyser.h"
#include "platform/clock.h"
#include "platform/locale.h"
#include "platform/pacer.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "platform/serialport.h"
#include "platform/textcodec.h"
#include "support/fake_host.h"
#include "support/files.h"
#include "support/program_state.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

// A window of columns x rows fuel cells whose keys step fuelMapOut by one and record the press.
class FakeAgentTarget : public TuningAgentTarget {
  public:
    FakeAgentTarget(int columns, int rows) : columns_(columns), rows_(rows) {}
    int agentColumns() const override { return columns_; }
    int agentCells() const override { return columns_ * rows_; }
    void agentPressFuelKey(int index, int keyCode) override {
        presses.emplace_back(index, keyCode == 187 ? 1 : -1);
        realtimeAtPress.push_back(realtime);
        fuelMapOut[size_t(index)] += keyCode == 187 ? 1 : -1;
    }
    bool agentRealtimeChanges() const override { return realtime; }
    void setAgentRealtimeChanges(bool on) override { realtime = on; }
    void showAgentLed(const QImage& picture) override {
        leds.push_back(picture == ledGreen ? "green" : picture == ledRed ? "red" : "grey");
    }
    void agentRedrawFuel() override { ++redraws; }

    std::vector<std::pair<int, int>> presses; // cell, +1 or -1
    std::vector<bool> realtimeAtPress;
    std::vector<std::string> leds;
    bool realtime = false;
    int redraws = 0;

  private:
    int columns_, rows_;
};

class TuningAgentTest : public ::testing::Test {
  protected:
    TuningAgentTest() {
        resetInjAnalyser();
        analyser().setAgentTarget(&target);
        analyser().setLogData(true);
        for (const QString& name : QDir(programFolder()).entryList({"FuelTuner*"}, QDir::Files))
            QFile::remove(QDir(programFolder()).filePath(name));
        setClock([] { return QDateTime(QDate(2026, 3, 5), QTime(14, 5, 32)); });
    }
    ~TuningAgentTest() override { resetInjAnalyser(); }

    static clsInjAnalyser& analyser() { return injAnalyser(); }
    // n samples of the older path on cell (not in column 0, whose breakpoint is the path's
    // lowest RPM); the RPM and load put the offsets where asked (the breakpoints are
    // 1000 + 500 x column and 0.1 x (row + 1) on rows of 16).
    static void feed(int cell, float lambda, int n, float rpmOffset = 0, float loadOffset = 0) {
        const float rpm = float(1000 + 500 * (cell % 16)) + rpmOffset;
        const float load = float(cell / 16 + 1) * 0.1f + loadOffset;
        for (int i = 0; i < n; ++i)
            analyser().addValues(lambda, float(cell), rpm, load);
    }
    // A cell whose proposal is +1 (lean) with n samples: weight n.
    static void lean(int cell, int n, float rpmOffset = 0, float loadOffset = 0) {
        analyser().Setpoint(15, cell);
        feed(cell, 16, n, rpmOffset, loadOffset);
    }
    void step() {
        analyser().setAgentEnable(true);
        modTimerCallBack::apiTimerTick(analyser().timerAgent().timerId(), 1);
    }

    ProgramStateGuard programState;
    ScriptedPrompts prompts;
    RecordingPacer pacer;
    FakeAgentTarget target{16, 20};
};

TEST_F(TuningAgentTest, OnlyAProposalBeyondHalfBackedByMoreThan20IsCorrected) {
    analyser().setSimpleMode(true);
    // P = 0.5 exactly with plenty of samples; P = 1 with a = 20 exactly; P = 1 with a = 21;
    // P = -1 with a = 21.
    analyser().Setpoint(15, 3);
    feed(3, 15.5f, 50);
    lean(5, 20);
    lean(7, 21);
    analyser().Setpoint(15, 9);
    feed(9, 14, 21);
    step();
    EXPECT_EQ(target.presses, (std::vector<std::pair<int, int>>{{7, 1}, {9, -1}}));
    EXPECT_EQ(analyser().cellStats(7).sampleCount, 0);
    EXPECT_EQ(analyser().cellStats(7).lambdaMean, 0);
    EXPECT_EQ(analyser().cellStats(5).sampleCount, 20) << "a cell left alone keeps its statistics";
    EXPECT_EQ(analyser().cellStats(3).sampleCount, 50);
}

TEST_F(TuningAgentTest, TheSpreadsPressTheCellOrItsNeighboursByTheOffsets) {
    const struct {
        int cell;
        float rpmOffset, loadOffset;
        std::vector<std::pair<int, int>> presses;
    } cases[] = {
        {20, 0, 0, {{20, 1}}},              // on the cell: one press, the load spread finds weight 0
        {20, 200, 0, {{20, 1}, {21, 1}}},   // 125 .. 375: the cell and its RPM neighbour
        {20, 400, 0, {{21, 1}, {20, 1}}},   // above 375: the RPM neighbour; load keeps the cell
        {20, 0, 0.05f, {{20, 1}, {36, 1}}}, // 0.03 .. 0.07: the cell and its load neighbour
        {20, 0, 0.09f, {{20, 1}, {36, 1}}}, // above 0.07: RPM keeps the cell, load the next row
        {15, 400, 0, {{15, 1}}},            // column 15: no RPM neighbour
        {306, 0, 0.09f, {{306, 1}}},        // last row: no load neighbour
        {319, 400, 0.09f, {{319, 1}}},      // neither
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        resetInjAnalyser();
        analyser().setAgentTarget(&target);
        analyser().setLogData(true);
        fuelMapOut.fill(0);
        target.presses.clear();
        lean(c.cell, 30, c.rpmOffset, c.loadOffset);
        step();
        EXPECT_EQ(target.presses, c.presses);
        EXPECT_EQ(analyser().cellStats(c.cell).rpmOffsetMean, 0) << "the spreads reset the offsets";
        EXPECT_EQ(analyser().cellStats(c.cell).loadOffsetMean, 0);
    }
}

TEST_F(TuningAgentTest, SimpleModePressesTheCellOnceAndKeepsItsOffsets) {
    analyser().setSimpleMode(true);
    lean(20, 30, 400, 0.09f);
    const float rpmOffset = analyser().cellStats(20).rpmOffsetMean;
    step();
    EXPECT_EQ(target.presses, (std::vector<std::pair<int, int>>{{20, 1}}));
    EXPECT_EQ(analyser().cellStats(20).rpmOffsetMean, rpmOffset);
}

TEST_F(TuningAgentTest, ACorrectionIsLoggedAndPacedAndRestoresRealtimeChanges) {
    // The log line gives the time as the system writes it, here on a 12-hour clock.
    const ScopedSystemLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
    analyser().Setpoint(14.7f, 37);
    feed(37, 13.4272f, 20); // proposal x count = -25.456
    target.realtime = false;
    pacer.clear();
    step();

    ASSERT_EQ(target.presses, (std::vector<std::pair<int, int>>{{37, -1}}));
    EXPECT_EQ(target.realtimeAtPress, std::vector<bool>{true}) << "the press sends its cell";
    EXPECT_FALSE(target.realtime) << "the user's choice is back";
    EXPECT_EQ(fileBytes(programFile("FuelTuner14_05.txt")),
              QByteArray("INDX 37 -1 -25.46 0 0 2:05:32 PM\r\n"));
    EXPECT_EQ(pacer.table(), (std::vector<std::string>{"sleep 25", "pump", "sleep 25"}));
    EXPECT_EQ(target.leds, (std::vector<std::string>{"green", "red", "red"}));

    target.realtime = true;
    feed(37, 13.4272f, 20);
    modTimerCallBack::apiTimerTick(analyser().timerAgent().timerId(), 2);
    EXPECT_TRUE(target.realtime);
}

TEST_F(TuningAgentTest, ANeighbourWithoutSamplesIsLoggedWithWeightOne) {
    lean(20, 30, 200);
    step();
    const QByteArray log = fileBytes(programFile("FuelTuner14_05.txt"));
    const QString line = "INDX 21 1 1 0 0 " + systemTimeText(QTime(14, 5, 32)) + "\r\n";
    EXPECT_TRUE(log.contains(line.toLatin1())) << log.toStdString();
}

TEST_F(TuningAgentTest, SmoothingLiftsCellsBelowTheirLeftAndUpperNeighbours) {
    const struct {
        int k, neighbour;
        int32_t value, neighbourValue, expected;
    } cases[] = {
        {2, 3, 100, 90, 95},     // column 2: up by half the difference
        {2, 3, 100, 60, 70},     // at most 10
        {2, 3, 100, 95, 95},     // not more than 5 lower: left alone
        {2, 3, 100, 93, 97},     // difference 7: d = 4 (halves to even)
        {2, 3, 100, 91, 95},     // difference 9: d = 4
        {2, 3, 100, 89, 95},     // difference 11: d = 6
        {7, 8, 100, 96, 100},    // column 7: up to the cell
        {7, 8, 100, 97, 97},     // not more than 3 lower
        {50, 66, 100, 99, 105},  // row 3: the cell below becomes the cell + 5
        {50, 66, 100, 100, 100}, // not lower
        {4, 20, 100, 80, 90},    // row 0: half the difference, at most 10
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.k * 1000 + c.neighbourValue);
        fuelMapOut.fill(0);
        fuelMapOut[size_t(c.k)] = c.value;
        fuelMapOut[size_t(c.neighbour)] = c.neighbourValue;
        target.redraws = 0;
        step();
        EXPECT_EQ(fuelMapOut[size_t(c.neighbour)], c.expected);
        EXPECT_EQ(target.redraws, 1) << "one redraw after the pass";
    }
    EXPECT_TRUE(target.presses.empty());
}

TEST_F(TuningAgentTest, SmoothingSendsOnlyToAnEcuOfTheOlderProtocol) {
    FakeHost host;
    host.port.setPortOpen(true);
    fuelMapOut.fill(0);
    fuelMapOut[2] = 100;
    fuelMapOut[3] = 90;
    step(); // newCommunication 1
    EXPECT_TRUE(host.port.takeWritten().isEmpty());
    EXPECT_EQ(fuelMapOut[3], 95);

    newCommunication = 0;
    fuelMapOut.fill(0);
    fuelMapOut[2] = 100;
    fuelMapOut[3] = 90;
    step();
    EXPECT_EQ(host.port.takeWritten().left(6), QByteArray("\x67\x03\x03\x5F\x5F\x98", 6));
}

TEST_F(TuningAgentTest, TheStatisticsKeepTheColumnCountThatFedThem) {
    resetInjAnalyser();
    clsInjAnalyser& a = injAnalyser();
    EXPECT_EQ(a.statisticsColumns(), 0);
    a.addValues(14, 20, 3000, 1);
    EXPECT_EQ(a.statisticsColumns(), 0) << "not collecting: no sample";
    a.setLogData(true);
    a.addValues(14, 20, 3000, 1);
    EXPECT_EQ(a.statisticsColumns(), 16);
    a.addValuesNew(14, 20, 3000, 1, 32);
    EXPECT_EQ(a.statisticsColumns(), 32);
    a.addValuesNew(14, 20, 400, 1, 20);
    EXPECT_EQ(a.statisticsColumns(), 32) << "below 500 RPM: no sample";
}

TEST_F(TuningAgentTest, StatisticsOfAnotherWidthAreRefused) {
    analyser().addValuesNew(16, 40, 3000, 1, 32);
    fuelMapOut.fill(0);
    fuelMapOut[2] = 100;
    const auto before = fuelMapOut;
    analyser().setAgentEnable(true);
    EXPECT_FALSE(analyser().AgentEnable());
    EXPECT_FALSE(analyser().timerAgent().isRunning());
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text,
              "Tuning agent not started: the lambda statistics are kept for a 32-column map, "
              "this window has 16 columns.");
    EXPECT_EQ(fuelMapOut, before);
    EXPECT_TRUE(target.presses.empty());

    // Cleared statistics hold no width: the agent starts again.
    analyser().ClearTables();
    EXPECT_EQ(analyser().statisticsColumns(), 0);
    analyser().setAgentEnable(true);
    EXPECT_TRUE(analyser().AgentEnable());
    EXPECT_EQ(prompts.seen.size(), 1u);
    analyser().setAgentEnable(false);
}

TEST_F(TuningAgentTest, SamplesOfAnotherWidthArrivingLaterStopTheAgent) {
    int stops = 0;
    analyser().setAgentStopHook([&] {
        EXPECT_FALSE(analyser().AgentEnable()) << "the agent is off when its box is unticked";
        EXPECT_TRUE(prompts.seen.empty()) << "the box is unticked before the message";
        ++stops;
    });
    lean(20, 30);
    analyser().setAgentEnable(true);
    analyser().addValuesNew(16, 40, 3000, 1, 32);
    fuelMapOut.fill(0);
    fuelMapOut[2] = 100;
    const auto before = fuelMapOut;
    modTimerCallBack::apiTimerTick(analyser().timerAgent().timerId(), 1);
    EXPECT_TRUE(target.presses.empty());
    EXPECT_EQ(fuelMapOut, before);
    EXPECT_FALSE(analyser().AgentEnable());
    EXPECT_FALSE(analyser().timerAgent().isRunning());
    EXPECT_EQ(target.leds, std::vector<std::string>{"grey"});
    EXPECT_EQ(stops, 1);
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text, "Tuning agent stopped: lambda statistics of a 32-column map arrived, "
                                    "the large map window has 16 columns.");
}

TEST_F(TuningAgentTest, WithoutAWindowToCorrectTheAgentDoesNotStartOrStops) {
    int stops = 0;
    analyser().setAgentStopHook([&] { ++stops; });
    lean(20, 30);
    analyser().setAgentTarget(nullptr); // and fMapsLarge holds no window
    analyser().setAgentEnable(true);
    EXPECT_FALSE(analyser().AgentEnable());
    EXPECT_FALSE(analyser().timerAgent().isRunning());
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text,
              "Tuning agent not started: it corrects the older large map window, and none is open.");
    EXPECT_EQ(stops, 0) << "a refused start leaves its box to the caller";

    // The window goes while the agent runs: the next tick stops it.
    analyser().setAgentTarget(&target);
    analyser().setAgentEnable(true);
    ASSERT_TRUE(analyser().AgentEnable());
    analyser().setAgentTarget(nullptr);
    fuelMapOut.fill(0);
    fuelMapOut[2] = 100;
    const auto before = fuelMapOut;
    modTimerCallBack::apiTimerTick(analyser().timerAgent().timerId(), 1);
    EXPECT_FALSE(analyser().AgentEnable());
    EXPECT_FALSE(analyser().timerAgent().isRunning());
    EXPECT_EQ(fuelMapOut, before);
    EXPECT_TRUE(target.presses.empty());
    EXPECT_EQ(stops, 1);
    ASSERT_EQ(prompts.seen.size(), 2u);
    EXPECT_EQ(prompts.seen[1].text, "Tuning agent stopped: the large map window it corrects is gone.");
}

TEST_F(TuningAgentTest, ATickDuringAStepIsSkipped) {
    lean(20, 30, 200); // presses 20, then its RPM neighbour 21
    lean(40, 30);
    analyser().setAgentEnable(true);
    const int32_t id = analyser().timerAgent().timerId();
    // Each pump runs another tick, as a timer that fell due would.
    struct TickingPacer : Pacer {
        int32_t id;
        void sleepMs(int) override {}
        void doEvents() override { modTimerCallBack::apiTimerTick(id, 9); }
    } ticking;
    ticking.id = id;
    Pacer* previous = setPacer(&ticking);
    modTimerCallBack::apiTimerTick(id, 1);
    setPacer(previous);
    // A nested step would have pressed 40 between 20 and 21.
    EXPECT_EQ(target.presses, (std::vector<std::pair<int, int>>{{20, 1}, {21, 1}, {40, 1}}));
}

} // namespace
