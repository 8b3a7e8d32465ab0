#include "rawee.h"

#include "basic/numbers.h"
#include "bytes.h"
#include "data/globals.h"
#include "host.h"
#include "params.h"
#include "platform/errors.h"
#include "platform/pacer.h"
#include "platform/serialport.h"

#include <QByteArray>
#include <cmath>
#include <vector>

namespace {

// One one-byte reqParamWrite.
void sendByteWrite(int32_t offset, uint8_t value) {
    sendParamBytes(static_cast<int16_t>(offset), {value});
}

// The high and low byte of a word written high byte first; overflow when it is no word.
std::pair<uint8_t, uint8_t> wordBytes(int32_t value) {
    const double high = std::floor(value / 256.0);
    return {toByte(high), toByte(value - high * 256)};
}

// ---- The older generation's single-byte frames --------------------------------------------
SerialPort& requireMainPort() {
    SerialPort* port = hostPort();
    if (!port) throw ProgramError(91, QStringLiteral("Object variable or With block variable not set"));
    return *port;
}

// A request of the older protocol: its letter, the offset low byte first, then the rest.
QByteArray olderFrame(char command, int32_t offset, std::initializer_list<uint8_t> rest) {
    QByteArray out(1, command);
    append16(out, static_cast<uint16_t>(offset), ByteOrder::littleEndian);
    for (uint8_t b : rest)
        out.append(static_cast<char>(b));
    return out;
}

void olderByteWrite(int32_t offset, uint8_t value) {
    requireMainPort().write(olderFrame('W', offset, {value, value, 0xA8}));
}

// A byte write the older ECU takes as a word: the low byte at offset, then, once events have run
// and the ECU has had 50 ms, the high byte at offset + 1. Both are checked before the first goes.
void olderSplitWrite(int16_t offset, int32_t value) {
    const auto [high, low] = wordBytes(value);
    if (offset == INT16_MAX) throw overflowError();
    olderByteWrite(offset, low);
    doEvents();
    sleepMs(50);
    olderByteWrite(offset + 1, high);
}

// Whether the image marks the entry at offset as a 16-bit value; index error 9 outside it.
bool markedWord(int16_t offset) {
    checkSubscript(offset, eeImageSize - 1);
    return eeImage[static_cast<size_t>(offset)].is16bit;
}

bool framedProtocol() {
    return newCommunication == 1;
}

} // namespace

void requestEEByte(int16_t offset, const Value&, bool fromReply) {
    if (!fromReply) sendParamRead(offset, 1);
}

void requestEEWord(int16_t offset, const Value&, bool fromReply) {
    if (!fromReply) sendParamRead(offset, 2);
}

void writeEEBytes(int16_t offset, int32_t value, bool force16) {
    if (!hostPortOpen()) return;
    // The frame carries the offset as a word: 32768 to 65535 arrive here as negative numbers.
    const int32_t at = static_cast<uint16_t>(offset);
    // An offset beyond the image has no entry that marks it 16-bit.
    const bool word = force16 || (at < eeImageSize && eeImage[static_cast<size_t>(at)].is16bit);
    if (word) {
        // Both frames are checked before the first goes out: a word is never half written.
        const auto [high, low] = wordBytes(value);
        if (at == UINT16_MAX) throw overflowError();
        sendByteWrite(at, high);
        sendByteWrite(at + 1, low);
    } else {
        sendByteWrite(at, toByte(value));
    }
}

void readEEByte(int16_t offset, const Value& target, bool fromReply) {
    if (fromReply) return;
    if (framedProtocol()) return requestEEByte(offset, target, fromReply);
    requireMainPort().write(olderFrame('R', offset, {0xAD}));
}

void readEEWord(int16_t offset, const Value& target, bool fromReply) {
    if (fromReply) return;
    if (framedProtocol()) return requestEEWord(offset, target, fromReply);
    requireMainPort().write(olderFrame('U', offset, {0xAA}));
}

void writeEEByte(int16_t offset, int32_t value, bool force16) {
    if (framedProtocol()) return writeEEBytes(offset, value, force16);
    if (force16 || markedWord(offset)) return olderSplitWrite(offset, value);
    olderByteWrite(offset, toByte(value));
}

void writeEEWord(int16_t offset, int32_t value) {
    if (framedProtocol()) return writeEEBytes(offset, value, true);
    // A signed 16-bit word, low byte first, as two byte writes with no pause between them.
    const auto word = static_cast<uint16_t>(toInt16(value));
    if (offset == INT16_MAX) throw overflowError();
    writeEEByte(offset, word & 0xFF, false);
    writeEEByte(static_cast<int16_t>(offset + 1), word >> 8, false);
}

void checkPortOpen() {
    (void)hostPortOpen();
}
