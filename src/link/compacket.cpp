/*
 * Builds outgoing frames and writes them to the host's serial port. sendComPacket checks the port
 * and the length, lets comPacket put header, data and check byte together, and after the write
 * updates the counters and the cell write watch, which the message handlers later feed with the
 * ECU's answers.
 */
#include "compacket.h"

#include "bytes.h"
#include "cellwrites.h"
#include "data/globals.h"
#include "host.h"
#include "platform/errors.h"
#include "platform/serialport.h"
#include "protocol.h"

uint8_t comPacketCheck(uint8_t cmd, const uint8_t* data, int length) {
    // Command 0x10 with data 01 FF sums to 0x10 + 2 + 1 + 0xFF = 0x112, so the check byte is 0x12.
    unsigned sum = cmd + static_cast<unsigned>(length);
    for (int i = 0; i < length; ++i)
        sum += data[i];
    return static_cast<uint8_t>(sum & 0xFF);
}

QByteArray comPacket(uint8_t cmd, const uint8_t* data, int length) {
    QByteArray f;
    f.reserve(length + 5);
    f.append(static_cast<char>(0xBB));
    f.append(static_cast<char>(cmd));
    append16(f, static_cast<uint16_t>(length), ByteOrder::bigEndian);
    f.append(reinterpret_cast<const char*>(data), length);
    f.append(static_cast<char>(comPacketCheck(cmd, data, length)));
    return f;
}

void sendComPacket(uint8_t cmd, const std::vector<uint8_t>& data, int length) {
    if (!hostPortOpen()) return;
    SerialPort* port = hostPort();
    if (length < 0 || length > 0xFFFF || static_cast<size_t>(length) > data.size())
        throw subscriptOutOfRange();
    // One write for the whole frame: the bytes reach the line in frame order, none between.
    port->write(comPacket(cmd, data.data(), length));
    // Counted after the write, so a write that raises leaves the counters and the watch unchanged.
    if (cmd == reqMapCellWrite) {
        ++mapCellWritesSent;
        cellWriteWatch().cellWriteSent(data, length);
    }
    if (cmd == reqParamWrite) ++paramWritesSent;
    if (cmd == reqLiveData) cellWriteWatch().pollSent();
}
