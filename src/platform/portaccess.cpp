/*
 * Turns the error codes of a failed or broken serial port into causes a user can act on, and finds
 * out from lock files whether another process holds a device. The classifiers and the lock content
 * parser work on their arguments alone; the lock search reads each candidate file, parses its
 * process id and probes that process.
 */
#include "portaccess.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/types.h>
#include <unistd.h>

PortOpenFailure classifyPortOpenFailure(QSerialPort::SerialPortError error, int systemError) {
    // The errno decides first, and Qt's error counts only when it is 0: EACCES with
    // DeviceNotFoundError gives PermissionDenied, 0 with DeviceNotFoundError gives NotFound.
    switch (systemError) {
    case EBUSY:
        return PortOpenFailure::InUse;
    case EACCES:
    case EPERM:
    case EROFS:
        return PortOpenFailure::PermissionDenied;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return PortOpenFailure::NotFound;
    case 0:
        break;
    default:
        return PortOpenFailure::Other;
    }
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return PortOpenFailure::NotFound;
    case QSerialPort::PermissionError:
        // We could open the device ourselves, so the refusal is the serial lock another copy
        // of the program holds.
        return PortOpenFailure::InUse;
    default:
        return PortOpenFailure::Other;
    }
}

QString portOpenFailureText(PortOpenFailure failure, const QString& device, int comPort,
                            const QString& detail) {
    switch (failure) {
    case PortOpenFailure::InUse:
        return QStringLiteral("COM%1 (%2) is in use by another program: close it there, then connect again")
            .arg(comPort)
            .arg(device);
    case PortOpenFailure::PermissionDenied:
        return QStringLiteral("Permission denied on %1 (COM%2): add your user to the dialout "
                              "group (sudo usermod -aG dialout $USER), then log out and in again")
            .arg(device)
            .arg(comPort);
    case PortOpenFailure::NotFound:
        return QStringLiteral("Port not available: %1 (COM%2) does not exist").arg(device).arg(comPort);
    // Leaves the switch for the last return, the one text that includes detail.
    case PortOpenFailure::Other:
        break;
    }
    return QStringLiteral("Port not available: %1 (COM%2): %3").arg(device).arg(comPort).arg(detail);
}

bool errorLosesLine(QSerialPort::SerialPortError error, bool wouldBlock) {
    switch (error) {
    case QSerialPort::ResourceError:
    case QSerialPort::WriteError:
        // wouldBlock matters for these two codes only: a ReadError loses the line even with it
        // set.
        return !wouldBlock;
    case QSerialPort::ReadError:
    case QSerialPort::PermissionError:
    case QSerialPort::DeviceNotFoundError:
        return true;
    default:
        return false;
    }
}

qint64 lockFileProcessId(const QByteArray& content) {
    // A binary number always has a zero byte: process ids stay below 2^22.
    if (content.size() == 4 && content.contains('\0')) {
        // On a little-endian machine 1234 is stored as D2 04 00 00. The text "123" with a newline
        // is four bytes too, but has no zero byte and is parsed as decimal below.
        int32_t binary = 0;
        std::memcpy(&binary, content.constData(), sizeof binary);
        return binary > 0 ? binary : 0;
    }
    const qsizetype lineEnd = content.indexOf('\n');
    bool ok = false;
    // Empty, non-numeric or negative text ends as 0, which the lock search skips.
    const qint64 pid = (lineEnd < 0 ? content : content.left(lineEnd)).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

QStringList serialLockDirectories() {
    return {QStringLiteral("/var/lock"), QStringLiteral("/run/lock")};
}

namespace {

// LCK..ttyUSB0 for /dev/ttyUSB0, LCK..pts_3 for /dev/pts/3.
QString lockFileName(const QString& device) {
    QString name = device.startsWith(QLatin1String("/dev/")) ? device.mid(5) : QFileInfo(device).fileName();
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("LCK..") + name;
}

bool processAlive(qint64 pid) {
    // Signal 0 delivers nothing and only tests for existence; EPERM means the process exists but
    // may not be signalled by us. Pass a positive pid: kill takes 0 and negatives as groups of
    // processes.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace

bool lockedByAnotherProgram(const QString& device, const QStringList& lockDirectories) {
    QStringList names{lockFileName(device)};
    // Empty when the device does not exist; then only the given name is looked up.
    const QString target = QFileInfo(device).canonicalFilePath();
    if (!target.isEmpty() && target != device) names << lockFileName(target);
    for (const QString& dir : lockDirectories) {
        for (const QString& name : names) {
            QFile lock(dir + QLatin1Char('/') + name);
            if (!lock.open(QIODevice::ReadOnly)) continue;
            const qint64 pid = lockFileProcessId(lock.read(256));
            if (pid > 0 && pid != ::getpid() && processAlive(pid)) return true;
        }
    }
    return false;
}
