/*
 * Shows each received frame to the optional tap and then passes it to the handler for its command
 * code. Nothing is caught here: an exception from the tap reaches the caller and keeps the handler
 * from running.
 */
#include "dispatcher.h"

#include "messages.h"
#include "params.h"
#include "protocol.h"

namespace {
PacketTap& tap() {
    static PacketTap t;
    return t;
}
} // namespace

void setPacketTap(PacketTap t) {
    // An empty function switches the tap off again, which is how resetHostHooks clears it.
    tap() = std::move(t);
}

void handleComPacket(uint8_t& command, int32_t& length, std::vector<uint8_t>& data) {
    if (tap()) tap()(command, length, data);
    switch (command) {
    case msgDeviceStarted:
        handleDeviceStarted(length, data);
        break;
    case msgLiveData:
        handleLiveData(length, data);
        break;
    case msgParamValue:
        handleParamValue(length, data);
        break;
    case msgIgnDebug:
        handleIgnDebug(length, data);
        break;
    case msgWriteAck:
        handleWriteAck();
        break;
    case msgMapBlock:
        handleMapBlock(length, data);
        break;
    case msgPidValues:
        handlePidValues(length, data);
        break;
    case msgFaultEvent:
        handleFaultEvent(length, data);
        break;
    // Listed so the code counts as known, though it has no effect, just like the default case.
    case msgC0:
        break;
    case msgScopeSamples:
        handleScopeSamples(length, data);
        break;
    case msgText:
        handleText(length, data);
        break;
    default:
        // Codes nobody handles are ignored.
        break;
    }
}
