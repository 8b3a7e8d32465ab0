#pragma once
// Per-cell lambda statistics. While sampling is on, the live display hands in one measured
// lambda per live record for the map cell the ECU is running in; each cell keeps a running
// mean, sum of squares and variance of its samples and a correction proposal against its
// target lambda. The map editors' analyser view shows the means and proposals.
//
// The same object carries the tuning agent: every 300 ms it presses the fuel grid's + or - key
// on cells whose lambda strays from the setpoint, then smooths the fuel working map. It works on
// the large map window held in fMapsLarge. It runs only while it has that window and statistics
// of that window's width: without them it does not start, and when they go while it runs it
// stops, says why and has the box that started it unticked.
#include "basic/value.h"
#include "data/clstimer.h"
#include "legacy/largeanalyser.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <utility>

// One cell of the statistics. All figures are single precision, as the sums are kept.
struct lambdaCellStat {
    float lambdaMean = 0;         // running mean of the samples x LambdaScale; 0 = no data
    float rpmOffsetMean = 0;      // mean distance above the cell's RPM breakpoint (older path)
    float loadOffsetMean = 0;     // mean distance above the cell's load breakpoint (older path)
    float meanResetValue = 0;     // what the agent puts into lambdaMean when it resets a cell
    float sampleCount = 0;        // samples since the last clear
    float lambdaSetpoint = 0;     // target lambda (AFR)
    float correctionProposal = 0; // new path: percent of fuel; older path: AFR difference
    float lambdaSumSquares = 0;   // sum of the squared samples, without LambdaScale
    float lambdaVariance = 0;     // lambdaSumSquares / sampleCount - lambdaMean^2
    int32_t agentCount = 0;       // the agent's own copy of the count
};

class clsInjAnalyser : public LargeMapAnalyser {
  public:
    static constexpr int cellCount = 1024; // cells 0 .. 1023 (row x 32 + column)

    // Setpoints 14.7 (cells 0 .. 224), 13.0 (225 .. 384), 11.5 (385 .. 1023); proposals 0;
    // LambdaScale 1; sampling off; the agent timer made with 300 ms and left stopped.
    clsInjAnalyser();
    clsInjAnalyser(const clsInjAnalyser&) = delete;
    clsInjAnalyser& operator=(const clsInjAnalyser&) = delete;

    int16_t m_WBOmode = 0; // kept for the older generation; nothing uses it

    // The cell's target. Setpoint also writes the value as the tooltip of cell indx of the
    // large map window's analyser grid when that window and cell exist. A cell outside
    // 0 .. 1023 raises ProgramError 9 "Subscript out of range" before anything changes.
    void Setpoint(float value, int32_t indx) override;
    Value Setpointget(int32_t indx) const override; // holds a single

    // Checks the cell (subscript error outside 0 .. 1023) and answers 0.
    int16_t AutotuneChangeReq(int16_t inx) const;

    // Agent setting: correct only the cell itself, not its RPM and load neighbours.
    void setSimpleMode(bool on) override { simpleMode_ = on; }
    bool simpleMode() const { return simpleMode_; }

    void setAutotune(bool on) { autotune_ = on; }
    bool Autotune() const { return autotune_; }

    // Samples are taken only while this is on (off at creation). Switching keeps the tables.
    void setLogData(bool on) { logData_ = on; }

    void setLambdaScale(float scale) { lambdaScale_ = scale; }
    float LambdaScale() const { return lambdaScale_; }

    // Per-cell figures; a cell outside 0 .. 1023 raises ProgramError 9.
    float Proposal(int32_t map) const;
    float LambdaAvg(int32_t map) const;
    float Hajonta(int32_t map) const; // the variance

    // A sample of the older generation (16-column layout, RPM breakpoints 1000 + 500 x column,
    // load breakpoints 0.1 x (row + 1)): taken above 1000 RPM; the proposal becomes the AFR
    // difference mean - setpoint.
    void addValues(float lambda, float mapPlace, float rpm, float load);
    // A sample of this generation: taken above 500 RPM; the proposal becomes
    // (1 - setpoint / mean) x 100 percent. load is not used; Xsize is kept as the statistics'
    // column count.
    // mapPlace is rounded halves to even; a cell outside 0 .. 1023 drops the sample. A step
    // whose single-precision result cannot be formed (a division by a zero mean, an overflow)
    // ends the sample there, keeping the steps already stored.
    void addValuesNew(float lambda, float mapPlace, float rpm, float load, int32_t Xsize);

    // Every cell's mean and count back to 0; setpoints, proposals, offsets, sums of squares
    // and variances stay.
    void ClearTables();

    // The agent's switch. On starts timerAgent (a running timer keeps running); off stops it
    // and shows the grey LED on the large map window. Reading gives the last value written.
    // On is refused, with a message and the agent left off, when there is no window to correct
    // or the statistics were fed for a map of another column count than that window has.
    void setAgentEnable(bool on) override;
    bool AgentEnable() const override { return agentEnable_; }
    // Called once when the agent stops on its own (its window gone, or statistics of another
    // width arrived), after it is off and before its message.
    void setAgentStopHook(std::function<void()> hook) override { agentStopHook_ = std::move(hook); }

    // The column count of the map the samples came from: 16 from addValues, Xsize from
    // addValuesNew, 0 before the first sample.
    int32_t statisticsColumns() const { return statisticsColumns_; }

    // The window the agent corrects: the large map window held in fMapsLarge, unless another
    // target is given (nullptr goes back to that window).
    void setAgentTarget(TuningAgentTarget* target) { agentTarget_ = target; }
    TuningAgentTarget* agentTarget() const;

    // 160 -> 16 x 10, 1024 -> 32 x 32, anything else -> 20 x 16.
    void setMapSize(int16_t val);
    int16_t mapCells() const { return mapCells_; }
    int16_t mapColumns() const { return mapColumns_; }
    int16_t mapRows() const { return mapRows_; }

    // Appends msg and a line end to "FuelTuner" + the time as hh_mm + ".txt" in the program's
    // folder (a new file each minute). A failure shows "Error saveFuelTunerData: " with the
    // error's description and number; the caller goes on.
    void SaveControlToFile(const QString& msg);

    // The agent's timer: 300 ms, stopped until the agent is switched on. Each tick is one
    // agent step.
    clsTimer& timerAgent() { return timerAgent_; }
    const clsTimer& timerAgent() const { return timerAgent_; }

    // One cell's figures (for the agent and for inspection); ProgramError 9 outside 0 .. 1023.
    const lambdaCellStat& cellStats(int32_t cell) const;

  private:
    void timerAgent_Timer(int32_t lTickCount, bool& bContinueTimer);
    // Why the agent cannot run now (no window to correct, or statistics of another width); empty
    // when it can. starting: the text for a refused start, else for a stop.
    QString agentRefusal(bool starting) const;
    // Switches the agent off, has its box unticked and shows reason.
    void stopAgent(const QString& reason);
    TuningAgentTarget& stepTarget() const; // error 91 while there is none
    void decideCorrections();
    void spreadByRpm(int index, int steps);
    void spreadByLoad(int index, int steps);
    void applyToCell(int index, int steps);
    void applyCorrection(int index, int steps, float weight);
    float neighbourWeight(int index) const;
    void smoothFuelMap();
    void sendFuelCellLegacy(int k);

    std::array<lambdaCellStat, cellCount> lambdaCellStats{};
    float lambdaScale_ = 1.0f;
    bool logData_ = false;
    bool agentEnable_ = false;
    bool simpleMode_ = false;
    bool autotune_ = false;
    int16_t mapCells_ = 0;
    int16_t mapColumns_ = 0;
    int16_t mapRows_ = 0;
    int32_t statisticsColumns_ = 0;
    TuningAgentTarget* agentTarget_ = nullptr;
    std::function<void()> agentStopHook_;
    bool agentStepRunning_ = false;
    clsTimer timerAgent_;
};

// The one analyser, created on first use and kept until the program ends.
clsInjAnalyser& injAnalyser();
bool injAnalyserCreated();
// Tests: lets the analyser go (the next use creates a fresh one).
void resetInjAnalyser();
