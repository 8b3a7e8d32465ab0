// The live display against the simulated ECU on a real pseudo-terminal at the fastest poll
// (10 ms), with both trend plots redrawn every sixth record, the gauges moving and the data log
// on: every record the ECU answers is received and displayed, no frame is lost, and memory
// does not grow.
//
// The run lasts VELKORA_LIVE_E2E_SECONDS seconds (3 unless set); run it by hand for longer:
//   VELKORA_LIVE_E2E_SECONDS=30 QT_QPA_PLATFORM=offscreen test_e2e --gtest_filter='LiveDisplayOnPty.*'
#include "app/ZorvMeter.h"
#include "app/frmZorv2.h"
#include "basic/numbers.h"
#include "data/globals.h"
#include "e2e/pty_bench.h"
#include "link/dispatcher.h"
#include "link/messagewindows.h"
#include "link/params.h"
#include "link/protocol.h"
#include "link/receiver.h"
#include "platform/comports.h"
#include "platform/pacer.h"
#include "platform/picturebox.h"
#include "platform/programfolder.h"
#include "sim/ecu_simulator.h"
#include "support/events.h"
#include "support/program_state.h"
#include "support/windows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <malloc.h>
#include <memory>
#include <string>

#ifdef __SANITIZE_ADDRESS__
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

int runSeconds() {
    bool ok = false;
    const int s = qEnvironmentVariableIntValue("VELKORA_LIVE_E2E_SECONDS", &ok);
    return ok && s > 0 ? s : 3;
}

// Bytes of heap in use (the allocator's own count: freed memory held back by the sanitizer's
// quarantine does not count).
double heapInUseMiB() {
#ifdef __SANITIZE_ADDRESS__
    return double(__sanitizer_get_current_allocated_bytes()) / (1 << 20);
#else
    return double(mallinfo2().uordblks) / (1 << 20);
#endif
}

double residentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}

class LiveDisplayOnPty : public ::testing::Test {
  protected:
    void SetUp() override {
        unloadEveryWindow();
        setRunPortMapping(1, QString::fromStdString(sim.slavePath()));
        window = std::make_unique<frmZorv2>();
        // Received records, and records displayed: the refresh the link calls after each one,
        // checked against what the decoder left in the table.
        setPacketTap([this](uint8_t command, int32_t length, const std::vector<uint8_t>&) {
            if (command == msgLiveData && length == 31) ++received;
        });
        MessageWindows& w = messageWindows();
        savedRefresh = w.liveRefresh;
        w.liveRefresh = [this] {
            savedRefresh();
            ++displayed;
            if (window->lblValue[0]->text() != numberText(parameterTable[0].value) ||
                window->lblValue[5]->text() != numberText(parameterTable[5].value))
                ++shownWrong;
        };
    }
    void TearDown() override {
        messageWindows().liveRefresh = savedRefresh;
        if (window->Connected) window->btnConnect_Click();
        window.reset();
        unloadEveryWindow();
    }
    size_t requestsSeen() const {
        size_t n = 0;
        for (const auto& f : sim.received())
            if (f.command == reqLiveData) ++n;
        return n;
    }

    ProgramStateGuard programState;
    ecusim::EcuSimulator sim;
    std::unique_ptr<frmZorv2> window;
    std::function<void()> savedRefresh;
    long long received = 0, displayed = 0, shownWrong = 0;
};

TEST_F(LiveDisplayOnPty, EveryAnsweredRecordIsDisplayedAtTheFastestPoll) {
    const int seconds = runSeconds();
    window->chkSlowTrend->setChecked(false); // both plots every sixth record
    window->txtDatalogFile->setText("live_e2e");
    window->chkDatalog->setChecked(true);
    window->ComboPort->setCurrentIndex(0);
    window->ComboBaud->setCurrentIndex(window->ComboBaud->findText("115200"));
    window->ComboRefresh->setCurrentIndex(0);
    window->ComboRefresh_Click();
    ASSERT_EQ(window->TimerRequestData->interval(), 10);
    window->btnConnect_Click();
    ASSERT_TRUE(window->Connected) << window->windowTitle().toStdString();
    ASSERT_TRUE(sim.waitForConnection(true, 5000));

    // Warm up (fonts, faces, the hidden older settings window), then measure.
    runEventsFor(1000);
    const double heapStart = heapInUseMiB(), rssStart = residentMiB();
    const long long displayedStart = displayed;
    const long long drawsStart = window->picTrend->clearCount();
    QElapsedTimer clock;
    clock.start();
    runEventsFor(seconds * 1000);
    const double elapsed = clock.elapsed() / 1000.0;
    const double rate = (displayed - displayedStart) / elapsed;

    // Stop polling and wait for the answers still on their way: every request sent has reached
    // the ECU, and been answered, once a marker sent after them has; then every answer is in once
    // as many records were received and displayed as the ECU sent. A loaded machine leaves many
    // on the way.
    window->TimerRequestData->stop();
    ASSERT_TRUE(markLine(sim, 0));
    const long long answers = sim.model().liveRecordsSent();
    waitForEvents([&] { return received >= answers && displayed >= received; }, 4 * lineTimeoutMs);
    // The memory figures once those are in: records still on the way, with what they hold in the
    // line's buffers and the queued events, are no growth of the program's own.
    const double heapEnd = heapInUseMiB(), rssEnd = residentMiB();

    const size_t requests = requestsSeen();
    // Counted with the records displayed after the stop.
    const long long draws = window->picTrend->clearCount() - drawsStart;
    std::printf(
        "live display on the pty for %.1f s at the 10 ms poll: %zu requests, %lld answers, %lld received, "
        "%lld displayed (%.1f records/s), %lld redraws of each plot; heap in use %.2f -> %.2f MiB, "
        "resident %.1f -> %.1f MiB\n",
        elapsed, requests, answers, received, displayed, rate, draws, heapStart, heapEnd, rssStart, rssEnd);
    std::fflush(stdout);
    RecordProperty("records_per_second", std::to_string(rate));

    EXPECT_EQ(answers, static_cast<long long>(requests)) << "the ECU answered every request";
    EXPECT_EQ(received, answers) << "no frame lost on the way";
    EXPECT_EQ(displayed, received) << "every record received was displayed";
    EXPECT_EQ(shownWrong, 0) << "the labels showed each record";
    EXPECT_EQ(sim.checkErrors(), 0u);
    EXPECT_FALSE(window->windowTitle().contains("error", Qt::CaseInsensitive))
        << window->windowTitle().toStdString();
    // The rate is printed and recorded, not asserted: how fast a loaded machine runs is the
    // benchmarks' business (bench/), and a timed assertion fails by chance under load.
    EXPECT_GE(draws, static_cast<long long>((displayed - displayedStart) / 6) - 1)
        << "both plots redrawn on the way";

    // Generous bounds: the recorded frames of the simulator grow a little with every request.
    EXPECT_LT(heapEnd - heapStart, 8.0) << "heap in use, MiB";
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(rssEnd - rssStart, 32.0) << "resident set, MiB";
#endif

    // Every record displayed is a row of the data log once logging stops.
    window->chkDatalog->setChecked(false);
    QFile log(programFile("live_e2e.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_EQ(text.count("\r\n"), displayed);
    log.close();
    log.remove();
}

} // namespace
