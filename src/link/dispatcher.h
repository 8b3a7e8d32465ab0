#pragma once
// The one place ECU messages enter the program's logic.
#include <cstdint>
#include <functional>
#include <vector>

// Handles one good frame. A failure it lets through ends the receiver's call, which reports it.
void handleComPacket(uint8_t& command, int32_t& length, std::vector<uint8_t>& data);

// Sees every frame before it is handled (diagnostics, tests); may throw like a handler.
using PacketTap = std::function<void(uint8_t command, int32_t length, const std::vector<uint8_t>& data)>;
void setPacketTap(PacketTap tap);
