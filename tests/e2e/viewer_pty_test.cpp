// The data-log viewer against the simulated ECU on a real pseudo-terminal: a replay started on a
// connected, polling main window closes the line first, and the ECU's scope stream creates the
// viewer hidden and has its picture drawn, a log page loaded or not.
#include "platform/eventlog.h"
#include "platform/picturebox.h"
#include "platform/prompts.h"
#include "pty_bench.h"
#include "support/datalog_rows.h"
#include "support/files.h"
#include "support/recorded_plot.h"
#include "support/windows.h"
#include "tools/frmTrend_txt.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

class ViewerOnPty : public ::testing::Test {
  protected:
    ViewerOnPty() { frmTrend_txt::unload(); }
    ~ViewerOnPty() override { frmTrend_txt::unload(); }
    void SetUp() override {
        ASSERT_TRUE(bench.connected);
        ASSERT_TRUE(dir.isValid());
    }
    size_t liveRequests() const {
        const auto frames = bench.sim.received();
        return size_t(std::count_if(frames.begin(), frames.end(),
                                    [](const ReceivedFrame& f) { return f.command == reqLiveData; }));
    }
    void loadLog(frmTrend_txt& w, int rows) {
        const QString path = dir.filePath("drive.txt");
        writeBytes(path, writerLog(rows, 15));
        prompts.pushText(path);
        w.btnLoad->click();
        ASSERT_EQ(w.lblMaxpoints->text(), QString::number(rows));
    }
    // The scope view has drawn since the picture was last looked at.
    bool scopeDrawn(const frmTrend_txt& w) const { return printed(*w.Picture1, "CAM").has_value(); }

    PtyBench bench;
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    RecordingEventLog eventLog;
};

TEST_F(ViewerOnPty, SimulateOnAConnectedMainWindowClosesTheLineFirst) {
    // Connected through "Connect", with the live poll running and answered.
    bench.window.MSComm1->setPortOpen(false);
    ASSERT_TRUE(bench.sim.waitForConnection(false, lineTimeoutMs));
    bench.window.ComboPort->setCurrentIndex(0);
    bench.window.btnConnect_Click();
    ASSERT_TRUE(bench.window.Connected);
    ASSERT_TRUE(bench.sim.waitForConnection(true, lineTimeoutMs));
    ASSERT_TRUE(bench.window.TimerRequestData->isActive());
    ASSERT_TRUE(bench.pumpUntil([&] { return liveRequests() >= 3; }));

    frmTrend_txt& w = frmTrend_txt::load();
    loadLog(w, 30);
    w.Textsim->setText("1000");
    w.btnSimulate->click();
    EXPECT_FALSE(bench.window.Connected);
    EXPECT_FALSE(bench.window.MSComm1->portOpen());
    EXPECT_FALSE(bench.window.TimerRequestData->isActive());
    ASSERT_TRUE(bench.sim.waitForConnection(false, lineTimeoutMs));
    const size_t before = liveRequests();

    ASSERT_TRUE(bench.pumpUntil([&] { return !w.TimerSim->isActive(); }));
    EXPECT_EQ(w.btnSimulate->text(), "Simulate");
    EXPECT_EQ(bench.window.lblBytesRec->text(), "1");
    EXPECT_EQ(liveRequests(), before) << "no live request during the replay";
    EXPECT_FALSE(bench.window.Connected) << "the line stays as the replay left it";
    EXPECT_TRUE(eventLog.entries.isEmpty());
}

TEST_F(ViewerOnPty, ScopeStreamDrawsIntoAHiddenViewerWithOrWithoutALogPage) {
    ASSERT_EQ(frmTrend_txt::loaded(), nullptr);
    bench.sim.startScopeStream();
    ASSERT_TRUE(bench.pumpUntil([] { return frmTrend_txt::loaded() != nullptr; }));
    frmTrend_txt& w = *frmTrend_txt::loaded();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.TimerScope->isActive());
    w.Picture1->setRecording(true);
    ASSERT_TRUE(bench.pumpUntil([&] { return scopeDrawn(w); }));
    EXPECT_EQ(w.trend.DrawPoints, 1890);
    EXPECT_FALSE(w.trend.AutoScale);
    EXPECT_TRUE(printed(*w.Picture1, "CRANK"));
    EXPECT_FALSE(recordedLines(*w.Picture1, trendTraceColour(0, false)).empty());

    // A page of 3000 rows is wider than the scope buffer: both traces still draw, to its end.
    ASSERT_EQ(w.Combopoints->currentText(), "10000");
    loadLog(w, 3000);
    EXPECT_EQ(w.trend.maxX, 3000);
    EXPECT_TRUE(printed(*w.Picture1, "from 0")) << "the log page drew";
    EXPECT_FALSE(scopeDrawn(w));
    ASSERT_TRUE(bench.pumpUntil([&] { return scopeDrawn(w); }));
    EXPECT_FALSE(recordedLines(*w.Picture1, trendTraceColour(0, false)).empty());
    EXPECT_FALSE(recordedLines(*w.Picture1, trendTraceColour(1, false)).empty());
    EXPECT_FALSE(w.trend.AutoScale);
    EXPECT_TRUE(eventLog.entries.isEmpty()) << eventLog.entries.join(" | ").toStdString();
}

} // namespace
