#pragma once
// Command codes of the framed protocol. Host requests and ECU messages are separate spaces:
// the same byte means different things by direction.
#include <cstdint>

// Host to ECU.
inline constexpr uint8_t reqLiveData = 0x78;     // 'x' [1]
inline constexpr uint8_t reqParamRead = 0x52;    // 'R' offset lo, hi, size lo, hi
inline constexpr uint8_t reqParamWrite = 0x57;   // 'W' offset lo, hi, size lo, hi, value bytes
inline constexpr uint8_t reqMapRead = 0x66;      // 'f' map, kind, block, fourth byte
inline constexpr uint8_t reqMapCellWrite = 0x71; // 'q' map, kind, row, column, value (1 or 2 bytes)
inline constexpr uint8_t reqApplyGroup = 0x75;   // 'u' code, second byte
inline constexpr uint8_t reqScopeStart = 0x73;   // 's' [1, 1]
inline constexpr uint8_t reqPidValues = 0x70;    // 'p' PID number, 0
inline constexpr uint8_t reqIgnDebug = 0x64;     // 'd' [1]
inline constexpr uint8_t reqTestFire = 0x21;     // '!' device, output, count hi, lo, period hi, lo
inline constexpr uint8_t reqBluetooth = 0x96;    // sub-command and its arguments
inline constexpr uint8_t reqBootloader = 0x46;   // 'F' four guard bytes

// ECU to host.
inline constexpr uint8_t msgDeviceStarted = 0xAA;
inline constexpr uint8_t msgLiveData = 0x52;
inline constexpr uint8_t msgParamValue = 0x54;
inline constexpr uint8_t msgIgnDebug = 0x51;
inline constexpr uint8_t msgWriteAck = 0x77;
inline constexpr uint8_t msgMapBlock = 0x66;
inline constexpr uint8_t msgFaultEvent = 0x53;
inline constexpr uint8_t msgC0 = 0xC0;
inline constexpr uint8_t msgScopeSamples = 0x73;
inline constexpr uint8_t msgText = 0x8C;
inline constexpr uint8_t msgPidValues = 0x70;

inline constexpr uint8_t frameStart = 0xBB;
// The receiver abandons a frame whose length high byte times 256 exceeds this.
inline constexpr int maxFrameLengthHighPart = 2000;
