/*
 * Turns a COM number into a device path. A mapping set for this run wins over one in the registry,
 * which wins over the n-th entry of the sorted device list; ports are enumerated only when neither
 * mapping gives a device.
 */
#include "comports.h"

#include "registry.h"

#include <QCollator>
#include <QMap>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <algorithm>

namespace {
int groupOf(const QString& name) {
    static const char* order[] = {"ttyUSB", "ttyACM", "rfcomm", "ttyS"};
    for (int i = 0; i < 4; ++i)
        if (name.startsWith(QLatin1String(order[i]))) return i;
    // Names with none of the four prefixes sort last.
    return 4;
}
} // namespace

QStringList serialDevicesPresent() {
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names << info.portName();
    QCollator natural;
    // Numeric mode puts ttyUSB2 before ttyUSB10.
    natural.setNumericMode(true);
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        const int ga = groupOf(a), gb = groupOf(b);
        if (ga != gb) return ga < gb;
        return natural.compare(a, b) < 0;
    });
    QStringList paths;
    for (const QString& n : names)
        paths << QStringLiteral("/dev/") + n;
    return paths;
}

namespace {
QMap<int, QString>& runMappings() {
    static QMap<int, QString> m;
    return m;
}
} // namespace

void setRunPortMapping(int n, const QString& device) {
    if (device.isEmpty())
        runMappings().remove(n);
    else
        runMappings().insert(n, device);
}

void resetRunPortMappings() {
    runMappings().clear();
}

QString resolveComPort(int n) {
    if (n < 1) return {};
    if (runMappings().contains(n)) return runMappings().value(n);
    const QString mapped = RegistryStore::read(portMappingKey, QStringLiteral("COM%1").arg(n)).trimmed();
    // A registry value of nothing but spaces counts as unset.
    if (!mapped.isEmpty()) return mapped;
    const QStringList devices = serialDevicesPresent();
    // With only ttyUSB0 and ttyS0 present, COM2 is /dev/ttyS0; once ttyUSB1 appears, it is
    // /dev/ttyUSB1.
    return n <= devices.size() ? devices.at(n - 1) : QString();
}
