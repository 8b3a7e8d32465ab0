#pragma once
// The frame both directions use: 0xBB, command, length high, length low, data, check byte
// (command + length + sum of data) mod 256.
#include <QByteArray>
#include <cstdint>
#include <vector>

// The whole frame as bytes.
QByteArray comPacket(uint8_t cmd, const uint8_t* data, int length);
uint8_t comPacketCheck(uint8_t cmd, const uint8_t* data, int length);

// Sends one frame on the main window's port; silently nothing when the port is closed.
// Only the first `length` bytes of data are sent; a length the buffer does not hold is refused
// (ProgramError 9) before anything is written.
void sendComPacket(uint8_t cmd, const std::vector<uint8_t>& data, int length);
inline void sendComPacket(uint8_t cmd, const std::vector<uint8_t>& data) {
    sendComPacket(cmd, data, static_cast<int>(data.size()));
}
