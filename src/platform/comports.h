#pragma once
// COMn names resolved to Linux serial devices.
#include <QString>
#include <QStringList>

// Registry key holding explicit mappings: value "COMn" = device path.
inline const QString portMappingKey = QStringLiteral("Software\\Velkora Tuner\\Ports");

// Serial devices present, in a stable order: USB adapters, ACM modems, rfcomm (Bluetooth),
// then on-board ttyS ports, each group in natural number order.
QStringList serialDevicesPresent();
// The device COMn stands for: a mapping given for this run (command line), else the registry
// mapping when set, else the n-th device present; empty when there is none.
QString resolveComPort(int n);
// Maps COMn to a device for this run only, without touching the registry (empty path: remove).
void setRunPortMapping(int n, const QString& device);
// Removes every mapping given for this run (start-up state, tests).
void resetRunPortMappings();
