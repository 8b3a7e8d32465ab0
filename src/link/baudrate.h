#pragma once
// Reaches past the port's settings text to the open terminal's own rate, for speeds above
// 57600. Errors are raised with the port's name as their source:
// 8015 "Could not set port to specified baud rate", 8018 "Operation valid only when the port
// is open", 8021 "Could not read current state of the port".
class SerialPort;

void setBaudRate(SerialPort& port, int baud);
int getBaudRate(SerialPort& port);
