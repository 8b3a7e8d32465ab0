#include "dispatcher.h"

#include "params.h"
#include "protocol.h"

namespace {
PacketTap& tap() {
    static PacketTap t;
    return t;
}
} // namespace

void setPacketTap(PacketTap t) { tap() = std::move(t); }

void handleComPacket(uint8_t& command, int32_t& length, std::vector<uint8_t>& data) {
    if (tap()) tap()(command, length, data);
    switch (command) {
    case msgParamValue:
        handleParamValue(length, data);
        break;
    default:
        // Codes nobody handles are ignored.
        break;
    }
}
