// The tuning agent of the lambda statistics: switching it, and one step every 300 ms that
// presses the target window's fuel keys on the cells whose lambda strays from the setpoint,
// then smooths the fuel working map.
//
// The geometry comes from the target: the decision pass covers its cells, a cell's RPM
// neighbour is the next column and its load neighbour the next row. The statistics must have
// been fed for a map of the same column count, or the cells would not be the same cells.
#include "clsInjAnalyser.h"

#include "basic/datetext.h"
#include "basic/numbers.h"
#include "data/globals.h"
#include "legacy/frmMaps_Large.h"
#include "link/host.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "platform/serialport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr float rpmSpreadLow = 125;
constexpr float rpmSpreadHigh = 375;
constexpr float loadSpreadLow = 0.03f;
constexpr float loadSpreadHigh = 0.07f;
constexpr int smoothedRows = 9; // rows 0 .. 8 and their load neighbours in row 9

// Resets a flag when the step ends, however it ends.
struct StepRunning {
    explicit StepRunning(bool& flag) : flag_(flag) { flag_ = true; }
    ~StepRunning() { flag_ = false; }
    StepRunning(const StepRunning&) = delete;
    StepRunning& operator=(const StepRunning&) = delete;
    bool& flag_;
};

} // namespace

TuningAgentTarget* clsInjAnalyser::agentTarget() const {
    if (agentTarget_) return agentTarget_;
    return fMapsLarge.data();
}

TuningAgentTarget& clsInjAnalyser::stepTarget() const {
    TuningAgentTarget* target = agentTarget();
    if (!target) throw objectNotSet();
    return *target;
}

QString clsInjAnalyser::agentRefusal(bool starting) const {
    const TuningAgentTarget* target = agentTarget();
    if (!target)
        return starting ? QStringLiteral("Tuning agent not started: it corrects the older large map window, "
                                         "and none is open.")
                        : QStringLiteral("Tuning agent stopped: the large map window it corrects is gone.");
    if (statisticsColumns_ == 0 || statisticsColumns_ == target->agentColumns()) return {};
    return (starting ? QStringLiteral("Tuning agent not started: the lambda statistics are kept for a "
                                      "%1-column map, this window has %2 columns.")
                     : QStringLiteral("Tuning agent stopped: lambda statistics of a %1-column map arrived, "
                                      "the large map window has %2 columns."))
        .arg(statisticsColumns_)
        .arg(target->agentColumns());
}

void clsInjAnalyser::stopAgent(const QString& reason) {
    setAgentEnable(false);
    if (agentStopHook_) {
        const std::function<void()> hook = agentStopHook_; // the hook may replace itself
        hook();
    }
    Prompts::message(reason, MsgButtons::OK, MsgIcon::Exclamation);
}

void clsInjAnalyser::setAgentEnable(bool on) {
    TuningAgentTarget* target = agentTarget();
    if (on) {
        const QString refusal = agentRefusal(true);
        if (!refusal.isEmpty()) {
            Prompts::message(refusal, MsgButtons::OK, MsgIcon::Exclamation);
            on = false;
        }
    }
    agentEnable_ = on;
    if (on) {
        timerAgent_.StartTimer(); // false when it already runs: it keeps running
        return;
    }
    timerAgent_.StopTimer();
    if (target) skipOnError([target] { target->showAgentLed(ledGrey); });
}

void clsInjAnalyser::timerAgent_Timer(int32_t, bool&) {
    // A tick that falls due while a step presses keys is skipped.
    if (agentStepRunning_) return;
    // Without a window there is nothing to show or correct, and the shared fuel working map is
    // left as it is: changing it where no window shows it would alter a map the user later
    // saves or sends unseen. Samples of another map shape name other cells. Either way the
    // agent stops and says so rather than ticking on without effect.
    const QString refusal = agentRefusal(false);
    if (!refusal.isEmpty()) {
        stopAgent(refusal);
        return;
    }
    const StepRunning running(agentStepRunning_);
    skipOnError([this] { stepTarget().showAgentLed(ledGreen); });
    skipOnError([this] { decideCorrections(); });
    skipOnError([this] { smoothFuelMap(); });
}

void clsInjAnalyser::decideCorrections() {
    const int cells = std::min(stepTarget().agentCells(), cellCount);
    for (int i = 0; i < cells; ++i) {
        const lambdaCellStat& c = lambdaCellStats[size_t(i)];
        const float p = c.correctionProposal;
        const float a = std::fabs(p * c.sampleCount);
        int step = 0;
        if (p > 0.5f && a > 20.0f)
            step = 1;
        else if (p < -0.5f && a > 20.0f)
            step = -1;
        if (step == 0) continue;
        if (simpleMode_) {
            applyToCell(i, step);
        } else {
            spreadByRpm(i, step);
            spreadByLoad(i, step);
        }
    }
}

float clsInjAnalyser::neighbourWeight(int index) const {
    const lambdaCellStat& c = lambdaCellStats[size_t(index)];
    const float w = c.correctionProposal * c.sampleCount;
    return w != 0.0f ? w : 1.0f;
}

void clsInjAnalyser::spreadByRpm(int i, int s) {
    const int columns = stepTarget().agentColumns();
    const bool hasNeighbour = i % columns < columns - 1;
    const float r = lambdaCellStats[size_t(i)].rpmOffsetMean;
    if (r < rpmSpreadLow) {
        applyToCell(i, s);
    } else if (r <= rpmSpreadHigh) {
        applyToCell(i, s);
        if (hasNeighbour) applyCorrection(i + 1, s, neighbourWeight(i + 1));
    } else if (hasNeighbour) {
        applyCorrection(i + 1, s, neighbourWeight(i + 1));
    } else {
        applyToCell(i, s);
    }
    lambdaCellStats[size_t(i)].rpmOffsetMean = 0;
}

void clsInjAnalyser::spreadByLoad(int i, int s) {
    const TuningAgentTarget& target = stepTarget();
    const int below = i + target.agentColumns();
    const bool hasNeighbour = below < target.agentCells();
    const float l = lambdaCellStats[size_t(i)].loadOffsetMean;
    if (l < loadSpreadLow) {
        applyToCell(i, s);
    } else if (l <= loadSpreadHigh) {
        applyToCell(i, s);
        if (hasNeighbour) applyCorrection(below, s, neighbourWeight(below));
    } else if (hasNeighbour) {
        applyCorrection(below, s, neighbourWeight(below));
    } else {
        applyToCell(i, s);
    }
    lambdaCellStats[size_t(i)].loadOffsetMean = 0;
}

void clsInjAnalyser::applyToCell(int i, int s) {
    const lambdaCellStat& c = lambdaCellStats[size_t(i)];
    applyCorrection(i, s, c.correctionProposal * c.sampleCount);
}

void clsInjAnalyser::applyCorrection(int index, int steps, float weight) {
    checkSubscript(index, cellCount - 1);
    TuningAgentTarget& target = stepTarget();
    // The presses send their cells only while "Realtime changes" is ticked; the user's own
    // choice comes back afterwards.
    const bool realtimeBefore = target.agentRealtimeChanges();
    target.setAgentRealtimeChanges(true);
    target.showAgentLed(ledRed);
    if (weight != 0.0f) {
        lambdaCellStat& c = lambdaCellStats[size_t(index)];
        c.lambdaMean = 0;
        c.sampleCount = 0;
        const float shownWeight = float(std::floor(double(weight) * 100.0) / 100.0);
        SaveControlToFile(QStringLiteral("INDX %1 %2 %3 %4 %5 %6")
                              .arg(index)
                              .arg(steps)
                              .arg(numberText(shownWeight), numberText(c.rpmOffsetMean),
                                   numberText(c.loadOffsetMean), systemTimeText(currentDateTime().time())));
        const int keyCode = steps > 0 ? 187 : 189;
        for (int n = 0; n < std::abs(steps); ++n) {
            // The window may close while events run between the presses.
            stepTarget().agentPressFuelKey(index, keyCode);
            sleepMs(25);
            doEvents();
            sleepMs(25);
        }
    }
    stepTarget().setAgentRealtimeChanges(realtimeBefore);
}

void clsInjAnalyser::smoothFuelMap() {
    const TuningAgentTarget& target = stepTarget();
    const int columns = target.agentColumns();
    const int cells = std::min(target.agentCells(), int(fuelMapOut.size()));
    auto value = [](int k) -> int32_t& { return fuelMapOut[size_t(k)]; };
    auto halfDifference = [&](int high, int low) {
        return std::min<int32_t>(10, int32_t(roundHalfEven((value(high) - value(low)) / 2.0)));
    };
    bool changed = false;
    auto change = [&](int k, int32_t v) {
        value(k) = v;
        changed = true;
        sendFuelCellLegacy(k);
    };
    try {
        for (int r = 0; r < smoothedRows; ++r) {
            for (int c = 0; c + 1 < columns; ++c) {
                const int k = r * columns + c;
                if (k + columns >= cells) break;
                if (c <= 4) {
                    if (value(k + 1) + 5 < value(k)) change(k + 1, value(k + 1) + halfDifference(k, k + 1));
                } else if (value(k + 1) + 3 < value(k)) {
                    change(k + 1, value(k));
                }
                const int below = k + columns;
                if (r <= 1) {
                    if (value(below) + 5 < value(k)) change(below, value(below) + halfDifference(k, below));
                } else if (value(below) < value(k)) {
                    change(below, value(k) + 5);
                }
            }
        }
    } catch (const std::exception&) {
        // A cell that cannot be sent ends the pass; what changed is still shown.
    }
    if (changed) stepTarget().agentRedrawFuel();
}

// The older protocol's cell frame, as the fuel grid's realtime send writes it: only to an ECU
// that speaks that protocol, and only for a cell and a value that fit a byte.
void clsInjAnalyser::sendFuelCellLegacy(int k) {
    if (!hostPortOpen() || newCommunication != 0) return;
    const int32_t v = fuelMapOut[size_t(k)];
    if (k < 0 || k > 255 || v < 0 || v > 255) throw subscriptOutOfRange();
    SerialPort* port = hostPort();
    for (int b : {0x67, k, k, int(v), int(v), 0x98})
        port->writeByte(uint8_t(b));
}
