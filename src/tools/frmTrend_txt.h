#pragma once
// The data-log viewer ("Datalog & Simulation"), one instance, created on first use; closing it
// destroys it. Besides data logs it shows the ECU's crank and cam scope samples: the link pushes
// each decoded sample into its scope table, and a 500 ms timer redraws that table.
#include "basic/value.h"
#include "widgets/trendtrace.h"

#include "platform/singlewindow.h"

#include <QWidget>
#include <cstdint>
#include <vector>

class QTimer;

class frmTrend_txt : public QWidget, public SingleWindow<frmTrend_txt> {
    Q_OBJECT
    friend class SingleWindow<frmTrend_txt>;

  public:
    // The scope table, laid out as the trend plots read their tables: traces 0..4; position 0
    // the trace's name (an empty name hides it), 1 its unit, 2..2000 the samples with the newest
    // at 2. Trace 0 is "CAM", trace 1 "CRANK", both in "v".
    static constexpr int scopeTraceCount = 5;
    static constexpr int scopeLastPosition = 2000;
    trendArray scopeTrendData;

    // The settings of the viewer's trend plot that the scope samples and the load set; the
    // plot draws with them.
    struct TrendSettings {
        int16_t DrawPoints = 300;
        int16_t Resolution = 10;
        bool AutoScale = false;
        int32_t maxX = 300;
        int32_t maxY = 100;
        int32_t minY = 0;
    };
    TrendSettings trend;

    // Redraws the scope table every 500 ms once the first scope sample has arrived.
    QTimer* TimerScope = nullptr;

    // One scope sample: moves the samples of trace indx one place older (the oldest drops out),
    // stores value as the newest, switches TimerScope on and sets the plot to 1890 drawn
    // points, resolution 10 and no automatic scaling. trendID is not used. A trace outside
    // 0..4 raises error 9.
    void updateScopeTrendData(const Value& value, int16_t indx, int16_t trendID);

  public slots:
    void TimerScope_Timer();

  private:
    frmTrend_txt();
};
