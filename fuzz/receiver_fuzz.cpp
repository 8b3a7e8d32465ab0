// Feeds arbitrary bytes from the ECU line through the frame receiver and dispatcher.
#include "link/receiver.h"
#include "support/fake_host.h"

#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

namespace {
FakeHost* host = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    host = new FakeHost;
    host->port.setPortOpen(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    resetReceiver();
    // Split the input into two batches so frames that straddle receive events are covered too.
    const size_t half = size / 2;
    host->port.feed(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(half)), false);
    newOnComm();
    host->port.feed(
        QByteArray(reinterpret_cast<const char*>(data + half), static_cast<qsizetype>(size - half)), false);
    newOnComm();
    return 0;
}
