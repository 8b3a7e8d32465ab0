// One map read from and written to the simulated ECU on a pseudo-terminal, with the real
// sleeps. The transfers are made of fixed pauses (a read 50 + 50 + 32 x 15 = 580 ms, a write
// 1024 x 4 + 500 + 100 + 100 = 4796 ms); what they cost beyond that is the sending and the
// event handling between the requests. The counter vs_pauses is the mean time of one transfer
// divided by its pauses; the goal is 1.05 or less.
//
//   bench_maptransfer --benchmark_repetitions=3
#include "app/frmZorv2.h"
#include "bench_main.h"
#include "data/globals.h"
#include "link/params.h"
#include "maps/frmBaseMap2.h"
#include "maps/frmMaps_V4.h"
#include "maps/mapcoll.h"
#include "platform/comports.h"
#include "platform/registry.h"
#include "platform/serialport.h"
#include "sim/ecu_simulator.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <optional>

namespace {

constexpr double readPausesMs = 580;
constexpr double writePausesMs = 4796;

// The main window connected to the simulator with its live poll running, and the maps window.
struct MapLine {
    MapLine() {
        RegistryStore::setRegistryFile(dir.filePath("registry.ini"));
        resetGlobals();
        resetParams();
        window.emplace();
        for (QTimer* timer : window->findChildren<QTimer*>())
            timer->stop();
        setRunPortMapping(1, QString::fromStdString(sim.slavePath()));
        window->MSComm1->setCommPort(1);
        window->MSComm1->setSettings("57600,N,8,1");
        window->MSComm1->setPortOpen(true);
        connected = sim.waitForConnection(true, 5000);
        window->TimerRequestData->start();
        fMaps = new frmMaps_V4;
    }
    ~MapLine() {
        delete fMaps.data();
        if (window->MSComm1->portOpen()) window->MSComm1->setPortOpen(false);
        window.reset();
        resetRunPortMappings();
        RegistryStore::setRegistryFile({});
    }
    QTemporaryDir dir;
    ecusim::EcuSimulator sim;
    std::optional<frmZorv2> window;
    bool connected = false;
};

template <class Transfer> void runTransfer(benchmark::State& state, double pausesMs, Transfer transfer) {
    MapLine line;
    if (!line.connected) {
        state.SkipWithError("the simulator's line did not open");
        return;
    }
    frmBaseMap2& fuel = *fMaps->fInjMap;
    for (int i = 0; i < 1024; ++i)
        fuel.setData(int16_t(i), 1000 + i);
    fuel.setReadWhole(true); // as a whole map file leaves it: a fresh map is not sent
    double totalMs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool done = transfer(fuel);
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (!done) state.SkipWithError("the transfer did not run to its end");
        // The answers still on their way are taken in between runs.
        QCoreApplication::processEvents();
    }
    state.counters["pauses_ms"] = pausesMs;
    state.counters["vs_pauses"] = totalMs / double(state.iterations()) / pausesMs;
}

void BM_ReadOneMap(benchmark::State& state) {
    runTransfer(state, readPausesMs, [](frmBaseMap2& map) { return map.readMapFromEcu(); });
}
BENCHMARK(BM_ReadOneMap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_WriteOneMap(benchmark::State& state) {
    runTransfer(state, writePausesMs, [](frmBaseMap2& map) { return map.sendMapToEcu(); });
}
BENCHMARK(BM_WriteOneMap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    return runWindowBenchmarks(argc, argv);
}
