// newOnComm draining a 1 MiB stream of live-data frames from an in-memory port.
#include "app/frmZorv2.h"
#include "data/globals.h"
#include "link/compacket.h"
#include "link/protocol.h"
#include "link/receiver.h"
#include "platform/serialport.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {
void BM_ReceiveLiveStream(benchmark::State& state) {
    frmZorv2 window;
    auto* port = new MemorySerialPort;
    window.setMSComm1(port);
    port->setPortOpen(true);

    std::vector<uint8_t> record(31);
    for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<uint8_t>(i * 7);
    const QByteArray one = comPacket(msgLiveData, record.data(), 31);
    QByteArray stream;
    while (stream.size() < (1 << 20)) stream += one;
    const auto frames = stream.size() / one.size();

    for (auto _ : state) {
        port->feed(stream, false);
        newOnComm();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * frames);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * stream.size());
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReceiveLiveStream)->Unit(benchmark::kMillisecond);

// One live record as the poll brings it: received, dispatched and decoded into parameterTable.
void BM_ReceiveDispatchDecodeOneRecord(benchmark::State& state) {
    resetGlobals();
    frmZorv2 window;
    auto* port = new MemorySerialPort;
    window.setMSComm1(port);
    port->setPortOpen(true);
    std::vector<uint8_t> record(31);
    for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<uint8_t>(i * 7);
    const QByteArray frame = comPacket(msgLiveData, record.data(), 31);
    for (auto _ : state) {
        port->feed(frame, false);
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
