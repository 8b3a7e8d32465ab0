#pragma once
// The link on an in-memory line from start-up state, with a stand-in for the main window (a
// widget named like it, with the two text boxes tests bind), sleeps that only let events run and
// the retry tick driven by the test.
#include "data/globals.h"
#include "link/params.h"
#include "platform/pacer.h"
#include "support/fake_host.h"
#include "support/memory_line.h"
#include "support/program_state.h"

#include <QLineEdit>
#include <QWidget>
#include <vector>

struct LinkBench {
    LinkBench() {
        window.setObjectName("frmZorv2");
        txtName = newBox("txtName");
        txtInfo = newBox("txtInfo");
        host.window = &window;
        host.port.setPortOpen(true);
    }
    LinkBench(const LinkBench&) = delete;
    LinkBench& operator=(const LinkBench&) = delete;

    // The frames written since the last call.
    std::vector<ecusim::Frame> sent() { return takeSentFrames(host.port); }
    // An ECU message arriving on the line.
    void receive(uint8_t command, const std::vector<uint8_t>& data) {
        receiveFrame(host.port, command, data);
    }
    // The main window's retry tick of the pending EEPROM reads.
    void tick() {
        ++host.EEtime;
        retryPendingEEReads(host.EEtime);
    }

    ProgramStateGuard programState;
    FastPacer pacer;
    FakeHost host;
    QWidget window;
    QLineEdit* txtName = nullptr; // element 0 of the main window's array of that name
    QLineEdit* txtInfo = nullptr;

  private:
    QLineEdit* newBox(const char* name) {
        auto* box = new QLineEdit(&window);
        box->setObjectName(name);
        box->setProperty("index", 0);
        return box;
    }
};
