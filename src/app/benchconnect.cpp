/*
 * Drives the main window's own controls and click handlers to time one connected run, counting
 * live records through the packet tap and poll ticks through a second slot on the request timer.
 * Both counters are locals captured by reference, so both hooks are removed before the function
 * returns. The connection state is read before the closing click, which clears it.
 */
#include "benchconnect.h"

#include "app/frmZorv2.h"
#include "link/dispatcher.h"
#include "link/protocol.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

ConnectBenchResult runConnectBench(frmZorv2& window, int seconds, bool showMaps, std::FILE* progress) {
    ConnectBenchResult result;
    long long live = 0, polls = 0;
    setPacketTap([&](uint8_t command, int32_t length, const std::vector<uint8_t>&) {
        if (command == msgLiveData && length > 0) ++live;
    });
    const QMetaObject::Connection pollCounter =
        QObject::connect(window.TimerRequestData, &QTimer::timeout, [&] {
            // ComboRefresh_Click below starts this timer before the port is open, so ticks count
            // only once connected.
            if (window.Connected) ++polls;
        });

    if (showMaps) window.btnKartat_Click();
    window.ComboPort->setCurrentIndex(0);
    window.ComboBaud->setCurrentIndex(window.ComboBaud->findText(QStringLiteral("115200")));
    window.ComboRefresh->setCurrentIndex(0);
    window.ComboRefresh_Click();
    window.btnConnect_Click();

    QElapsedTimer clock;
    clock.start();
    if (window.Connected) {
        std::fprintf(progress, "bench: connected\n");
        std::fflush(progress);
        // The ordinary event loop, as the program runs: it sleeps between events.
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // A line lost during the run has cleared Connected as well, so that case is also reported as
    // not connected, and the second click, which could then connect again, is skipped.
    result.connected = window.Connected;
    result.seconds = clock.elapsed() / 1000.0;
    result.liveRecords = live;
    result.polls = polls;
    QObject::disconnect(pollCounter);
    setPacketTap(nullptr);

    if (!result.connected) {
        result.report = QStringLiteral("not connected: ") + window.windowTitle();
        return result;
    }
    window.btnConnect_Click();
    result.report = QStringLiteral("%1 live records, %2 polls in %3 s: %4 records/s")
                        .arg(live)
                        .arg(polls)
                        .arg(result.seconds, 0, 'f', 1)
                        .arg(result.seconds > 0 ? double(live) / result.seconds : 0.0, 0, 'f', 1);
    return result;
}
