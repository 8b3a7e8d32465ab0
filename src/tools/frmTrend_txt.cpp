#include "frmTrend_txt.h"

#include "platform/controls.h"
#include "platform/errors.h"

#include <QTimer>

frmTrend_txt::frmTrend_txt() : scopeTrendData(newTrendArray(scopeTraceCount - 1, scopeLastPosition)) {
    setObjectName(QStringLiteral("frmTrend_txt"));
    setWindowTitle(QStringLiteral("Datalog & Simulation"));
    // Closed by the user, the window is destroyed and created again on next use.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(twipsToPixels(10305), twipsToPixels(7410));

    scopeTrendData[0][0] = Value("CAM");
    scopeTrendData[0][1] = Value("v");
    scopeTrendData[1][0] = Value("CRANK");
    scopeTrendData[1][1] = Value("v");

    // The plot's settings at load.
    trend.maxX = 1720;
    trend.maxY = 200;
    trend.minY = 0;
    trend.Resolution = 5;

    TimerScope = controls::timer(this, "TimerScope", 500);
    connect(TimerScope, &QTimer::timeout, this, &frmTrend_txt::TimerScope_Timer);
}

void frmTrend_txt::updateScopeTrendData(const Value& value, int16_t indx, int16_t) {
    checkSubscript(indx, scopeTraceCount - 1);
    // Positions 2..1999 move to 3..2000; the sample at 2000 drops out.
    scopeTrendData[static_cast<size_t>(indx)].push(value);
    if (!TimerScope->isActive()) TimerScope->start();
    trend.DrawPoints = 1890;
    trend.Resolution = 10;
    trend.AutoScale = false;
}

void frmTrend_txt::TimerScope_Timer() {
    // The viewer's plot draws scopeTrendData here once it exists.
}
