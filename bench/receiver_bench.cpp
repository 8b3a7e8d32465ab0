// The receive path from an in-memory port: newOnComm draining a 1 MiB stream of live-data frames,
// and one live record received, dispatched and decoded into parameterTable. The live display
// the record sets off has its own benchmark (livedisplay_bench.cpp) and is left out here.
#include "app/frmZorv2.h"
#include "data/globals.h"
#include "link/compacket.h"
#include "link/messagewindows.h"
#include "link/protocol.h"
#include "link/receiver.h"
#include "platform/serialport.h"

#include <QApplication>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {
// The main window on an in-memory line, its timers still and the live display unhooked.
struct ReceiveBench {
    ReceiveBench() {
        resetGlobals();
        for (QTimer* timer : window.findChildren<QTimer*>())
            timer->stop();
        messageWindows().liveRefresh = nullptr;
        port = new MemorySerialPort;
        window.setMSComm1(port);
        port->setPortOpen(true);
    }
    static QByteArray liveFrame() {
        std::vector<uint8_t> record(31);
        for (size_t i = 0; i < record.size(); ++i)
            record[i] = static_cast<uint8_t>(i * 7);
        return comPacket(msgLiveData, record.data(), 31);
    }
    frmZorv2 window;
    MemorySerialPort* port = nullptr;
};

void BM_ReceiveLiveStream(benchmark::State& state) {
    ReceiveBench bench;
    const QByteArray one = ReceiveBench::liveFrame();
    QByteArray stream;
    while (stream.size() < (1 << 20))
        stream += one;
    const auto frames = stream.size() / one.size();

    for (auto _ : state) {
        bench.port->feed(stream, false);
        newOnComm();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * frames);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * stream.size());
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReceiveLiveStream)->Unit(benchmark::kMillisecond);

// One live record as the poll brings it: received, dispatched and decoded into parameterTable.
void BM_ReceiveDispatchDecodeOneRecord(benchmark::State& state) {
    ReceiveBench bench;
    const QByteArray frame = ReceiveBench::liveFrame();
    for (auto _ : state) {
        bench.port->feed(frame, false);
        newOnComm();
    }
    benchmark::DoNotOptimize(parameterTable[0].value);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["records/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReceiveDispatchDecodeOneRecord)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
