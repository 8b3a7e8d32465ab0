/*
 * Reads and writes the baud rate on the port's device itself, turning each failed step into a
 * ProgramError through raise, which does not return.
 */
#include "baudrate.h"

#include "platform/errors.h"
#include "platform/serialport.h"

namespace {
[[noreturn]] void raise(SerialPort& port, int number) {
    switch (number) {
    case 8015:
        throw ProgramError(8015, QStringLiteral("Could not set port to specified baud rate"), port.name());
    case 8018:
        throw ProgramError(8018, QStringLiteral("Operation valid only when the port is open"), port.name());
    default:
        throw ProgramError(8021, QStringLiteral("Could not read current state of the port"), port.name());
    }
}
} // namespace

void setBaudRate(SerialPort& port, int baud) {
    if (!port.portOpen()) raise(port, 8018);
    int current = 0;
    // The rate read is not used; the read makes a port whose state cannot be fetched fail with
    // 8021 before anything is written.
    if (!port.readDeviceBaud(current)) raise(port, 8021);
    if (!port.writeDeviceBaud(baud)) raise(port, 8015);
}

int getBaudRate(SerialPort& port) {
    if (!port.portOpen()) raise(port, 8018);
    int baud = 0;
    if (!port.readDeviceBaud(baud)) raise(port, 8021);
    return baud;
}
