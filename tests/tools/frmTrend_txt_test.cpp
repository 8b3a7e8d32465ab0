// The data-log viewer as far as scope samples reach it: its table of traces and the scope timer.
#include "support/errors.h"
#include "support/window_test.h"
#include "tools/frmTrend_txt.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {

class ScopeViewer : public WindowTest<frmTrend_txt> {};

TEST_F(ScopeViewer, ScopeSamplesShiftThroughTheViewersTable) {
    frmTrend_txt& w = frmTrend_txt::load();
    ASSERT_EQ(w.scopeTrendData.size(), 5u);
    for (const auto& trace : w.scopeTrendData)
        ASSERT_EQ(trace.size(), 2001u);
    EXPECT_EQ(w.scopeTrendData[0][0], Value("CAM"));
    EXPECT_EQ(w.scopeTrendData[0][1], Value("v"));
    EXPECT_EQ(w.scopeTrendData[1][0], Value("CRANK"));
    EXPECT_EQ(w.scopeTrendData[1][1], Value("v"));
    EXPECT_TRUE(w.scopeTrendData[2][0].isEmpty());
    EXPECT_FALSE(w.TimerScope->isActive()) << "off until the first sample";
    // The load's redraw took the plot's settings from the controls (no page yet).
    EXPECT_EQ(w.trend.Resolution, 10);
    EXPECT_EQ(w.trend.maxX, 0);
    EXPECT_EQ(w.trend.maxY, 800);
    w.trend.AutoScale = true;

    // 2005 samples into trace 1: positions 2..2000 hold the newest 1999, newest at 2.
    for (int v = 1; v <= 2005; ++v)
        w.updateScopeTrendData(Value(v), 1, 77);
    const auto& t = w.scopeTrendData[1];
    EXPECT_EQ(t[0], Value("CRANK")) << "name and unit stay";
    EXPECT_EQ(t[1], Value("v"));
    EXPECT_EQ(t[2], Value(2005));
    EXPECT_EQ(t[3], Value(2004));
    EXPECT_EQ(t[2000], Value(2005 - 1998));
    EXPECT_TRUE(w.scopeTrendData[0][2].isEmpty()) << "other traces untouched";
    EXPECT_TRUE(w.TimerScope->isActive());
    EXPECT_EQ(w.TimerScope->interval(), 500);
    EXPECT_EQ(w.trend.DrawPoints, 1890);
    EXPECT_EQ(w.trend.Resolution, 10);
    EXPECT_FALSE(w.trend.AutoScale);

    // Traces 2 to 4 take samples too (they are never drawn); others do not exist.
    w.updateScopeTrendData(Value(5.5), 4, 0);
    EXPECT_EQ(w.scopeTrendData[4][2], Value(5.5));
    EXPECT_EQ(errorNumberOf([&] { w.updateScopeTrendData(Value(1), 5, 0); }), 9);
    EXPECT_EQ(errorNumberOf([&] { w.updateScopeTrendData(Value(1), -1, 0); }), 9);
}

} // namespace
