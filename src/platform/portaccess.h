#pragma once
// Why a serial device cannot be opened or has stopped working, told in the terms the user acts
// on: another program holds it, the user lacks the right to it, it is not there, or something
// else went wrong. The decisions are pure functions of the error codes, so every case can be
// tested without the device (as root, permission checks never fail).
#include <QByteArray>
#include <QSerialPort>
#include <QString>
#include <QStringList>

enum class PortOpenFailure { InUse, PermissionDenied, NotFound, Other };

// error: what QSerialPort's open reported (NoError when it was not tried); systemError: the
// errno of our own open of the device (0 when that open succeeded, EBUSY when another holder
// has the device exclusively).
PortOpenFailure classifyPortOpenFailure(QSerialPort::SerialPortError error, int systemError);

// The description of a failed open of COMn on device; detail is the system's own text. Only a
// permission problem carries the hint about the dialout group.
QString portOpenFailureText(PortOpenFailure failure, const QString& device, int comPort,
                            const QString& detail);

// Whether an error QSerialPort raised on an open port means the line is gone: the device was
// pulled, the peer hung up, reads or writes fail. A write that would block (the output buffer
// is full for a moment) is not: the bytes go out once the line drains.
bool errorLosesLine(QSerialPort::SerialPortError error, bool wouldBlock);

// The process a serial lock file names: ASCII decimal, padded or not and with further lines
// after it (UUCP-style tools, Qt's own lock), or a 4-byte binary number (older tools). 0 when
// the content names none.
qint64 lockFileProcessId(const QByteArray& content);

// The directories serial programs keep their lock files in.
QStringList serialLockDirectories();

// True when one of the directories holds a lock file for the device (LCK..ttyUSB0 for
// /dev/ttyUSB0, LCK..pts_3 for /dev/pts/3; the name a symbolic link points to counts too)
// naming a live process other than this one. A lock of a process that has ended is stale.
bool lockedByAnotherProgram(const QString& device,
                            const QStringList& lockDirectories = serialLockDirectories());
