#pragma once
// Byte-wise frame receiver for the main window's port.
#include <cstdint>
#include <vector>

struct RxState {
    int32_t counter = 0; // position of the next byte in the frame; 0 = hunting for 0xBB
    uint8_t command = 0;
    int16_t expected = 0; // position of the check byte (length + 4)
    int32_t length = 0;
    std::vector<uint8_t> data;
    bool complete = false;
    // Scope capture keeps its numbers between messages here too.
    int32_t scopeCount = 0;
};

extern RxState rxState;
extern int32_t rxSum;

// Drains every waiting byte of the main window's port, dispatching each good frame.
// Always returns false: nothing the receiver sees means a lost connection.
bool newOnComm();

// Start-up state (tests).
void resetReceiver();
