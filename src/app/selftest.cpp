/*
 * Drives the real main window through its own controls and counts live-data packets by means of a
 * packet tap. The tap goes in before the connect click so that no early record is missed, and
 * comes out after the disconnect.
 */
#include "selftest.h"

#include "app/frmZorv2.h"
#include "link/baudrate.h"
#include "link/dispatcher.h"
#include "link/protocol.h"
#include "platform/pacer.h"
#include "platform/serialport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>

ConnectSelfTestResult runConnectSelfTest(frmZorv2& window, int records, int timeoutMs) {
    ConnectSelfTestResult result;
    int live = 0;
    // The lambda refers to the local counter, so the tap must be removed before this function
    // returns.
    setPacketTap([&](uint8_t command, int32_t length, const std::vector<uint8_t>&) {
        if (command == msgLiveData && length > 0) ++live;
    });
    window.ComboPort->setCurrentIndex(0);
    window.ComboBaud->setCurrentIndex(window.ComboBaud->findText(QStringLiteral("115200")));
    window.btnConnect_Click();

    QElapsedTimer clock;
    clock.start();
    // Also ends at once when the connect click failed or the connection drops, without waiting out
    // the timeout.
    waitForEvents([&] { return !window.Connected || live >= records; }, timeoutMs);

    result.liveRecords = live;
    if (!window.Connected) {
        result.report = QStringLiteral("not connected: ") + window.windowTitle();
    } else {
        int baud = 0;
        // A failed query leaves 0 in the report and does not change the verdict, which depends on
        // the record count alone.
        try {
            baud = getBaudRate(*window.MSComm1);
        } catch (const std::exception&) {
        }
        result.ok = live >= records;
        result.report = QStringLiteral("COM1 (%1) at %2 baud: %3 live records in %4 ms")
                            .arg(window.MSComm1->devicePath())
                            .arg(baud)
                            .arg(live)
                            .arg(clock.elapsed());
        // The same button disconnects when the window is connected, hence only in this branch.
        window.btnConnect_Click();
    }
    setPacketTap(nullptr);
    return result;
}
