#pragma once
// A timed run without a person at the keyboard, for measuring what the live display costs: the
// main window connects on COM1 at 115200 baud with the 10 ms poll and shows live records for a
// given time. Used by bench/xvfb_live.sh, which reads the process's CPU times meanwhile.
#include <QString>
#include <cstdio>

class frmZorv2;

struct ConnectBenchResult {
    bool connected = false;
    long long liveRecords = 0; // live records that reached the dispatcher
    long long polls = 0;       // poll ticks while connected (one request each)
    double seconds = 0;        // length of the run after Connect
    QString report;            // one line for the terminal
};

// Chooses COM1, 115200 baud and the 10 ms poll, presses "Kartat" first when `showMaps` (the
// live point then moves over the shown map), presses "Connect", writes "bench: connected" to
// `progress` and runs the event loop for `seconds`; then disconnects. Nothing is stored.
ConnectBenchResult runConnectBench(frmZorv2& window, int seconds, bool showMaps = false,
                                   std::FILE* progress = stdout);
