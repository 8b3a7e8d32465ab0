#pragma once
// A main window whose port is an in-memory line, with the link's state at start-up, its timers
// held still (the live-data poll stays off the line; tests drive the retry tick) and sleeps
// that only let events run.
#include "app/frmZorv2.h"
#include "data/globals.h"
#include "link/binding.h"
#include "link/compacket.h"
#include "link/params.h"
#include "link/receiver.h"
#include "platform/pacer.h"
#include "platform/serialport.h"
#include "sim/sim_frame.h"

#include <QTimer>
#include <vector>

struct LinkBench {
    LinkBench() {
        resetGlobals();
        resetParams();
        resetBinding();
        resetReceiver();
        for (QTimer* timer : window.findChildren<QTimer*>())
            timer->stop();
        port = new MemorySerialPort;
        window.setMSComm1(port);
        port->setPortOpen(true);
    }
    ~LinkBench() {
        resetParams();
        resetBinding();
    }
    LinkBench(const LinkBench&) = delete;
    LinkBench& operator=(const LinkBench&) = delete;

    // The frames written since the last call.
    std::vector<ecusim::Frame> sent() {
        const QByteArray bytes = port->takeWritten();
        ecusim::FrameDecoder decoder;
        return decoder.feed(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    // An ECU message arriving on the line.
    void receive(uint8_t command, const std::vector<uint8_t>& data) {
        port->feed(comPacket(command, data.data(), static_cast<int>(data.size())));
    }
    void tick() { window.TimerEEReadUpdater_Timer(); }

    FastPacer pacer;
    frmZorv2 window;
    MemorySerialPort* port = nullptr;
};
