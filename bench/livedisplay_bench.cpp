// The live display refresh: one updateData_new per live record with both meters, the dial,
// the LEDs and both trend plots on the offscreen platform. Each record is timed on its own, so
// besides the mean per iteration the counters give the median and the slowest record (the
// records that redraw the plots).
//
//   bench_livedisplay --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "app/frmZorv2.h"
#include "bench_main.h"
#include "data/globals.h"
#include "legacy/frmMisc.h"
#include "link/livedata.h"
#include "link/params.h"
#include "maps/frm3Dmap.h"
#include "platform/picturebox.h"
#include "platform/registry.h"
#include "widgets/cTrendline.h"

#include <QApplication>
#include <QCheckBox>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <optional>
#include <vector>

namespace {

// A live record that moves: engine speed, load, throttle, lambda, cell and LEDs change with n.
std::vector<uint8_t> movingRecord(int n) {
    std::vector<uint8_t> r(31);
    const int rpm = 900 + (n * 37) % 6000;
    const int load = 300 + (n * 11) % 1700;
    r[0] = uint8_t(rpm >> 8);
    r[1] = uint8_t(rpm);
    r[2] = uint8_t(load >> 8);
    r[3] = uint8_t(load);
    r[6] = uint8_t((n * 3) % 200);
    r[7] = 0;
    r[8] = uint8_t(80 + n % 40);
    r[9] = uint8_t(n % 32);
    r[10] = uint8_t((n / 32) % 32);
    r[11] = 0;
    r[12] = uint8_t(n % 7 == 0 ? 0xC1 : 0x41);
    r[13] = uint8_t(n % 100);
    r[14] = uint8_t(n % 50);
    r[19] = uint8_t((n * 13) % 40);
    r[23] = 0;
    r[24] = uint8_t(100 + n % 50);
    r[27] = uint8_t((n % 13 + 3) << 4);
    r[28] = uint8_t(n);
    r[29] = 0x74;
    r[30] = uint8_t(n);
    return r;
}

struct LiveWindow {
    LiveWindow(bool fastTrends, bool shown) {
        RegistryStore::setRegistryFile(dir.filePath("registry.ini"));
        resetGlobals();
        resetParams();
        window.emplace();
        for (QTimer* t : window->findChildren<QTimer*>())
            t->stop();
        window->chkSlowTrend->setChecked(!fastTrends);
        if (shown) window->show();
        // Fill the trend tables once, so every redraw draws five full traces.
        for (int n = 0; n < 400; ++n) {
            decodeLiveData(movingRecord(n));
            window->updateData_new();
        }
        QCoreApplication::processEvents();
    }
    ~LiveWindow() {
        window.reset();
        frm3Dmap::unload();
        frmMisc::unload();
        RegistryStore::setRegistryFile({});
    }
    QTemporaryDir dir;
    std::optional<frmZorv2> window;
};

void report(benchmark::State& state, std::vector<double>& us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[us.size() * 99 / 100];
    state.counters["max_us"] = us.back();
}

template <class F> double timed(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

// One record's refresh, timed: fast trends (both plots every sixth record, the heavier mode)
// or slow ones (the design's choice), with the window hidden (the refresh itself) or shown and
// its events run after every record, as the receive handler does: the window repaints what
// changed (labels, LEDs, meters, dial and the two plots' pictures) at most once a frame.
void BM_UpdateDataNew(benchmark::State& state, bool fastTrends, bool painted) {
    LiveWindow live(fastTrends, painted);
    std::vector<double> us;
    int n = 0;
    for (auto _ : state) {
        decodeLiveData(movingRecord(++n));
        us.push_back(timed([&] {
            live.window->updateData_new();
            if (painted) QCoreApplication::processEvents();
        }));
    }
    report(state, us);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_UpdateDataNew, FastTrends, true, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_UpdateDataNew, FastTrendsPainted, true, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_UpdateDataNew, SlowTrends, false, false)->Unit(benchmark::kMicrosecond);

// One redraw of both plots with full tables: what a redrawing record adds.
void BM_RedrawBothPlots(benchmark::State& state) {
    LiveWindow live(true, false);
    for (auto _ : state) {
        live.window->trendPlot1->DrawTrend(live.window->trendBuffer1, false);
        live.window->trendPlot2->DrawTrend(live.window->trendBuffer2, false);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RedrawBothPlots)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return runWindowBenchmarks(argc, argv);
}
