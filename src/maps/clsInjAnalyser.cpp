/*
 * Keeps running lambda statistics for 1024 map cells and hands the figures out per cell. A sample
 * enters through addValues or addValuesNew, which pick the cell, fold the value into its mean and
 * then derive variance and proposal from the figures just stored, so the order of those steps
 * matters. Both write the same table and leave their layout's column count in statisticsColumns_,
 * which ClearTables puts back to 0. Samples are dropped until setLogData has switched sampling on.
 * The shared object is made by the first call of injAnalyser.
 */
#include "clsInjAnalyser.h"

#include "basic/datetext.h"
#include "basic/numbers.h"
#include "data/fileerror.h"
#include "data/globals.h"
#include "legacy/frmMaps_Large.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/programfolder.h"
#include "platform/textboxgrid.h"
#include "platform/textcodec.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <cmath>

namespace {

// The check takes the highest valid index, 1023, not the number of cells.
void checkCell(int32_t cell) {
    checkSubscript(cell, clsInjAnalyser::cellCount - 1);
}

// The cell a sample belongs to: mapPlace rounded halves to even. False when that lies outside
// the table (NaN included), which drops the sample.
bool sampleCell(float mapPlace, int& cell) {
    // Halves go to the even neighbour: 2.5 gives cell 2 and 3.5 gives cell 4, while 1023.5 becomes
    // 1024 and is dropped.
    const double r = roundHalfEven(double(mapPlace));
    // The range is tested on the double, because converting a NaN or a value too large for int is
    // undefined.
    if (!(r >= 0.0 && r <= double(clsInjAnalyser::cellCount - 1))) return false;
    cell = int(r);
    return true;
}

// Stores a step's result when it is a number; an overflow or a division by zero ends the
// sample instead, keeping what the earlier steps stored.
bool store(float& target, float result) {
    if (!std::isfinite(result)) return false;
    target = result;
    return true;
}

// Null until injAnalyser is first called; injAnalyserCreated can test it without creating the
// object.
clsInjAnalyser* instance = nullptr;

} // namespace

clsInjAnalyser::clsInjAnalyser() {
    setMapSize(1024);
    for (int i = 0; i < cellCount; ++i) {
        lambdaCellStat& c = lambdaCellStats[i];
        c.correctionProposal = 0;
        c.lambdaSetpoint = i <= 224 ? 14.7f : i <= 384 ? 13.0f : 11.5f;
    }
    lambdaScale_ = 1.0f;
    ClearTables();
    timerAgent_.setInterval(300);
    // The timer is also the context object, so the connection ends with this member and the
    // captured this is not used after the analyser is gone.
    QObject::connect(
        &timerAgent_, &clsTimer::Timer, &timerAgent_,
        [this](int32_t lTickCount, bool& bContinueTimer) { timerAgent_Timer(lTickCount, bContinueTimer); });
}

void clsInjAnalyser::Setpoint(float value, int32_t indx) {
    checkCell(indx);
    lambdaCellStats[indx].lambdaSetpoint = value;
    frmMaps_Large* window = fMapsLarge.data();
    // The setpoint is already stored here, so a closed window or a smaller grid costs only the
    // tooltip.
    if (!window || indx >= window->txtInjAnalys->count()) return;
    window->txtInjAnalys->setToolTip(indx, numberText(value));
}

Value clsInjAnalyser::Setpointget(int32_t indx) const {
    checkCell(indx);
    return Value(lambdaCellStats[indx].lambdaSetpoint);
}

int16_t clsInjAnalyser::AutotuneChangeReq(int16_t inx) const {
    checkCell(inx);
    return 0;
}

float clsInjAnalyser::Proposal(int32_t map) const {
    checkCell(map);
    return lambdaCellStats[map].correctionProposal;
}

float clsInjAnalyser::LambdaAvg(int32_t map) const {
    checkCell(map);
    return lambdaCellStats[map].lambdaMean;
}

float clsInjAnalyser::Hajonta(int32_t map) const {
    checkCell(map);
    return lambdaCellStats[map].lambdaVariance;
}

const lambdaCellStat& clsInjAnalyser::cellStats(int32_t cell) const {
    checkCell(cell);
    return lambdaCellStats[cell];
}

void clsInjAnalyser::addValues(float lambda, float mapPlace, float rpm, float load) {
    // Written as a negated comparison so that a NaN speed is dropped too; exactly 1000 RPM is also
    // dropped.
    if (!(rpm > 1000.0f) || !logData_) return;
    int p = 0;
    if (!sampleCell(mapPlace, p)) return;
    // Cell 35 is column 3, row 2, which gives the breakpoints 2500 RPM and load 0.3 used below.
    const int column = p % 16;
    const int row = p / 16;
    lambdaCellStat& c = lambdaCellStats[p];
    statisticsColumns_ = 16;

    // The old mean is weighted by the old count: mean 14.0 from 3 samples and a scaled value of
    // 15.0 give (42 + 15) / 4 = 14.25.
    if (!store(c.lambdaMean, (c.lambdaMean * c.sampleCount + lambda * lambdaScale_) / (c.sampleCount + 1.0f)))
        return;

    // Speeds below the breakpoint count as 0: in column 3, 2400 RPM adds 0 and 2600 RPM adds 100.
    // The load offset below has no such floor and can be negative.
    float rpmOffset = rpm - float(column * 500 + 1000);
    if (rpmOffset < 0) rpmOffset = 0;
    if (!store(c.rpmOffsetMean, (c.rpmOffsetMean * c.sampleCount + rpmOffset) / (c.sampleCount + 1.0f)))
        return;

    const float loadOffset = load - float(row + 1) * 0.1f;
    if (!store(c.loadOffsetMean, (c.loadOffsetMean * c.sampleCount + loadOffset) / (c.sampleCount + 1.0f)))
        return;

    // Raised only after the three means, which need the old count; the variance then divides by
    // the new one.
    c.sampleCount = c.sampleCount + 1.0f;
    if (!store(c.lambdaSumSquares, lambda * lambda + c.lambdaSumSquares)) return;
    if (!store(c.lambdaVariance, c.lambdaSumSquares / c.sampleCount - c.lambdaMean * c.lambdaMean)) return;
    store(c.correctionProposal, c.lambdaMean - c.lambdaSetpoint);
}

void clsInjAnalyser::addValuesNew(float lambda, float mapPlace, float rpm, float load, int32_t Xsize) {
    if (!(rpm > 500.0f) || !logData_) return;
    int p = 0;
    if (!sampleCell(mapPlace, p)) return;
    lambdaCellStat& c = lambdaCellStats[p];
    statisticsColumns_ = Xsize;

    if (!store(c.lambdaMean, (c.lambdaMean * c.sampleCount + lambda * lambdaScale_) / (c.sampleCount + 1.0f)))
        return;
    // From here the count includes this sample, as the variance needs; the mean above had to use
    // the count before it.
    c.sampleCount = c.sampleCount + 1.0f;
    if (!store(c.lambdaSumSquares, lambda * lambda + c.lambdaSumSquares)) return;
    if (!store(c.lambdaVariance, c.lambdaSumSquares / c.sampleCount - c.lambdaMean * c.lambdaMean)) return;
    // A zero mean (a first sample of 0) leaves the previous proposal standing.
    if (c.lambdaMean == 0.0f) return;
    // A setpoint of 14.7 against a mean of 15.0 gives (1 - 0.98) x 100 = 2 percent; a mean of 14.0
    // gives -5 percent.
    store(c.correctionProposal, (1.0f - c.lambdaSetpoint / c.lambdaMean) * 100.0f);
}

void clsInjAnalyser::ClearTables() {
    for (lambdaCellStat& c : lambdaCellStats) {
        c.lambdaMean = 0;
        c.sampleCount = 0;
    }
    // Cleared statistics are of no map yet: the next samples give them their width.
    statisticsColumns_ = 0;
}

void clsInjAnalyser::setMapSize(int16_t val) {
    mapCells_ = val;
    if (val == 160) {
        mapColumns_ = 16;
        mapRows_ = 10;
    } else if (val == 1024) {
        mapColumns_ = 32;
        mapRows_ = 32;
    } else {
        mapColumns_ = 20;
        mapRows_ = 16;
    }
}

void clsInjAnalyser::SaveControlToFile(const QString& msg) {
    const QString path = programFile(QStringLiteral("FuelTuner") +
                                     fileStamp(currentDateTime(), QStringLiteral("HH_mm")) + ".txt");
    const TextWriteResult result = appendAnsiText(path, msg + QStringLiteral("\r\n"));
    if (!result.ok) showFileError(QStringLiteral("saveFuelTunerData"), result.error, result.errorNumber);
}

clsInjAnalyser& injAnalyser() {
    if (!instance) instance = new clsInjAnalyser; // kept until the program ends
    return *instance;
}

bool injAnalyserCreated() {
    return instance != nullptr;
}

void resetInjAnalyser() {
    // Deleting null does nothing, so this may run before the first use. References taken earlier
    // from injAnalyser are invalid afterwards.
    delete instance;
    instance = nullptr;
}
