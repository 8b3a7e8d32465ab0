#pragma once
// The main window on an in-memory line, from start-up state, for the older protocol's handlers:
// its timers held still, message boxes scripted, a clock that stands still until moved.
#include "app/frmZorv2.h"
#include "app/main_window_bench.h"
#include "platform/clock.h"
#include "platform/prompts.h"
#include "support/program_state.h"
#include "support/windows.h"

#include <QDateTime>
#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct LegacyBench {
    LegacyBench() {
        unloadEveryWindow();
        setClock([this] { return now; });
        port = quietOnMemoryPort(window);
    }
    ~LegacyBench() { unloadEveryWindow(); }
    LegacyBench(const LegacyBench&) = delete;
    LegacyBench& operator=(const LegacyBench&) = delete;

    void command(uint8_t c, const Bytes& data) { window.DoCommand(c, data); }
    // What the window wrote to the line since the last call, as hex.
    std::string written() { return hexText(port->takeWritten()); }

    ProgramStateGuard programState;
    ScriptedPrompts prompts;
    FastPacer pacer;
    QDateTime now{QDate(2026, 3, 5), QTime(14, 5, 9)};
    frmZorv2 window;
    MemorySerialPort* port = nullptr; // owned by the window
};
