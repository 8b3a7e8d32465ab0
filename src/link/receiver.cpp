#include "receiver.h"

#include "basic/datetext.h"
#include "basic/numbers.h"
#include "dispatcher.h"
#include "host.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "platform/serialport.h"
#include "protocol.h"

#include <QPointer>
#include <exception>

RxState rxState;
int32_t rxSum = 0;

void resetReceiver() {
    rxState = RxState{};
    rxSum = 0;
}

namespace {
void reportCheckError(uint8_t received) {
    const QString text = dateTimeText(currentDateTime()) + " CRC error: cmd " + hexText(rxState.command) +
                         " len: " + QString::number(rxState.length) + " ~crc: " + hexText(received) + " " +
                         hexText(rxSum & 0xFF);
    setHostCaption(text);
}

void takeByte(uint8_t b) {
    RxState& s = rxState;
    if (s.counter == 0) {
        s.command = b;
        s.complete = false;
        if (b == frameStart) {
            s.counter = 1;
            s.expected = 20;
        } else {
            s.command = 0;
        }
    } else if (s.counter == 1) {
        s.command = b;
        rxSum = b;
        s.counter = 2;
    } else if (s.counter == 2) {
        s.length = b * 256;
        rxSum += s.length;
        s.counter = 3;
        if (s.length > maxFrameLengthHighPart) {
            s.counter = 0;
            s.command = 0;
            s.length = 0;
        }
    } else if (s.counter == 3) {
        s.length += b;
        rxSum += s.length;
        s.counter = 4;
        s.expected = static_cast<int16_t>(s.length + 4);
        s.data.assign(s.length > 0 ? static_cast<size_t>(s.length) : 1, 0);
    } else if (s.counter == s.expected) {
        if ((rxSum & 0xFF) == b) {
            s.complete = true;
            s.counter = 0;
        } else {
            reportCheckError(b);
            s.counter = 0;
            s.command = 0;
            s.length = 0;
        }
    } else {
        rxSum += b;
        s.data[static_cast<size_t>(s.counter - 4)] = b;
        s.counter += 1;
    }
}
} // namespace

bool newOnComm() {
    LinkHost* host = linkHost();
    // A dispatch that lets events run (a transfer, a modal box) may close the program: the port
    // and the main window are looked at again before every byte.
    const QPointer<SerialPort> port = host ? host->comPort() : nullptr;
    if (!port) return false;
    // A fault found while frames are handled is shown once this event has returned.
    const PromptHold noBoxes;
    try {
        while (port && (host = linkHost()) != nullptr && port->inBufferCount() > 0) {
            host->countReceivedByte();
            takeByte(port->readByte());
            if (rxState.complete) {
                // Take the frame out and reset before dispatching it: a receive event handled
                // inside the dispatch continues with a clean state and cannot touch this frame.
                uint8_t command = rxState.command;
                int32_t length = rxState.length;
                std::vector<uint8_t> data;
                data.swap(rxState.data);
                rxState.command = 0;
                rxState.length = 0;
                rxState.complete = false;
                handleComPacket(command, length, data);
            }
        }
    } catch (const std::exception& e) {
        if ((host = linkHost()) != nullptr)
            host->setStatusCaption(systemTimeText(currentDateTime().time()) + " newOnComm ERROR " +
                                   errorDescription(e));
        rxState.command = 0;
        rxState.counter = 0;
        rxState.length = 0;
        rxState.complete = false;
        return false;
    }
    doEventsAfterReceive();
    return false;
}
