#pragma once
// A run without a person at the keyboard: connect the main window to the ECU on COM1 at
// 115200 baud, wait for live records, report and disconnect. Used to check that the program
// and the simulated ECU find each other (./run.sh --sim --self-test-connect).
#include <QString>

class frmZorv2;

struct ConnectSelfTestResult {
    bool ok = false;
    int liveRecords = 0;
    QString report; // one line for the terminal
};

// Presses "Connect" on COM1 at 115200 and runs the event loop until `records` live records
// arrived or timeoutMs passed; disconnects again before returning. Nothing is stored.
ConnectSelfTestResult runConnectSelfTest(frmZorv2& window, int records = 5, int timeoutMs = 15000);
