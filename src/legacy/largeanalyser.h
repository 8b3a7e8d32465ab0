#pragma once
// The injection analyser page of both large map windows (the per-cell lambda setpoints, their
// files and the switches of the tuning agent) and what the tuning agent needs of a window.
//
// The lambda statistics and the agent live with the map views (clsInjAnalyser), which this
// folder cannot reach: they install themselves through largeMapAnalyser.
#include "basic/value.h"

#include <QString>
#include <cstdint>
#include <functional>

class QCheckBox;
class QImage;
class TextBoxGrid;

// What the analyser page asks of the lambda statistics.
class LargeMapAnalyser {
  public:
    virtual ~LargeMapAnalyser() = default;
    // The cell's target lambda (AFR), stored and shown as the tooltip of the large map window's
    // analyser box when there is one.
    virtual void Setpoint(float value, int32_t indx) = 0;
    virtual Value Setpointget(int32_t indx) const = 0;
    virtual void setSimpleMode(bool on) = 0;
    // On may be refused (the agent then stays off and says why); AgentEnable tells the outcome.
    virtual void setAgentEnable(bool on) = 0;
    virtual bool AgentEnable() const = 0;
    // What the agent calls when it stops on its own while running (it says why itself).
    virtual void setAgentStopHook(std::function<void()> hook) = 0;
};

// The statistics, once the map views have installed them; none (nullptr) before that, when the
// page keeps its tooltips and the agent's switch does nothing.
extern std::function<LargeMapAnalyser*()> largeMapAnalyser;

// The window the tuning agent corrects: its fuel grid's geometry, its + and - keys, its
// "Realtime changes" box, its agent LED and its fuel repaint.
class TuningAgentTarget {
  public:
    virtual ~TuningAgentTarget() = default;
    virtual int agentColumns() const = 0;
    virtual int agentCells() const = 0;
    // The fuel grid's key handler on cell index (187 plus, 189 minus, no shift); a cell the grid
    // has no box for gets nothing.
    virtual void agentPressFuelKey(int index, int keyCode) = 0;
    virtual bool agentRealtimeChanges() const = 0;
    virtual void setAgentRealtimeChanges(bool on) = 0;
    virtual void showAgentLed(const QImage& picture) = 0;
    virtual void agentRedrawFuel() = 0;
};

// The setpoint keys' rule: plus gives 16 from 16 up, else t + 0.1; minus gives 10 from 10 down,
// else t - 0.1. The limit is tested on the old value, so 15.95 goes up to 16.05.
double steppedSetpoint(double t, bool up);

// One window's analyser page: its grid of columns x rows boxes and its switches.
struct LargeAnalyserPage {
    TextBoxGrid* grid = nullptr;
    int columns = 0;
    int rows = 0;

    int cells() const { return columns * rows; }
    // Arrows move the focus within the row or column (never wrapping); 187 and 189 step the
    // cell's setpoint; other keys do nothing.
    void keyDown(int index, int keyCode) const;
    // "Save Lambda": the stored setpoints of every cell, one per line, "." as the decimal point.
    void saveLambda() const;
    // "Load Lambda": line k sets cell k - 1 and its tooltip; a missing line or one that does not
    // begin with a number keeps the cell's setpoint; lines beyond the grid are ignored.
    void loadLambda() const;
    // The boxes' tooltips from the stored setpoints (a window whose tooltips follow them).
    void showStoredSetpoints() const;
};

// The "Tuning Agent" box's handler: switches the agent as the box says and unticks the box when
// the agent refused to start. Should the agent stop on its own later, the box is unticked
// through its click handler, as if the user had unticked it.
void switchTuningAgent(QCheckBox* box);

// The lambda file's text of a setpoint: a printed-list item (" 14.7 ", "-1.5 "), always with
// ".".
QString lambdaFileNumber(float value);
