#pragma once
// The main window on an in-memory line from start-up state: its timers held still (the live-data
// poll stays off the line), sleeps that only let events run, and no other window loaded when it
// starts or after it ends.
#include "app/frmZorv2.h"
#include "platform/pacer.h"
#include "platform/serialport.h"
#include "support/memory_line.h"
#include "support/program_state.h"
#include "support/windows.h"

#include <QTimer>
#include <vector>

// Holds the window's timers still and gives it an open in-memory port (owned by the window).
inline MemorySerialPort* quietOnMemoryPort(frmZorv2& window) {
    for (QTimer* timer : window.findChildren<QTimer*>())
        timer->stop();
    auto* port = new MemorySerialPort;
    window.setMSComm1(port);
    port->setPortOpen(true);
    return port;
}

struct MainWindowBench {
    MainWindowBench() {
        unloadEveryWindow();
        port = quietOnMemoryPort(window);
    }
    ~MainWindowBench() { unloadEveryWindow(); }
    MainWindowBench(const MainWindowBench&) = delete;
    MainWindowBench& operator=(const MainWindowBench&) = delete;

    // The frames written since the last call.
    std::vector<ecusim::Frame> sent() { return takeSentFrames(*port); }
    // An ECU message arriving on the line.
    void receive(uint8_t command, const std::vector<uint8_t>& data) { receiveFrame(*port, command, data); }

    ProgramStateGuard programState;
    FastPacer pacer;
    frmZorv2 window;
    MemorySerialPort* port = nullptr; // owned by the window
};
