/*
 * Keeps text values in one INI file, opening it anew for each read and write, so a path chosen by
 * setRegistryFile holds from the next call on.
 */
#include "registry.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace {
QString& customFile() {
    static QString f;
    return f;
}

// QSettings parts groups at slashes: "A\B\" with value "C" becomes "A/B/C", and the path without
// its last backslash gives the same key.
QString settingsKey(const QString& keyPath, const QString& valueName) {
    QString key = keyPath;
    key.replace('\\', '/');
    while (key.endsWith('/'))
        key.chop(1);
    return key + '/' + valueName;
}
} // namespace

QString RegistryStore::filePath() {
    if (!customFile().isEmpty()) return customFile();
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + "/.config";
    return base + "/velkora-tuner/registry.ini";
}

void RegistryStore::setRegistryFile(const QString& path) {
    customFile() = path;
}

QString RegistryStore::read(const QString& keyPath, const QString& valueName) {
    QSettings s(filePath(), QSettings::IniFormat);
    return s.value(settingsKey(keyPath, valueName)).toString();
}

bool RegistryStore::write(const QString& keyPath, const QString& valueName, const QString& value) {
    QDir().mkpath(QFileInfo(filePath()).absolutePath());
    QSettings s(filePath(), QSettings::IniFormat);
    s.setValue(settingsKey(keyPath, valueName), value);
    // Written out now, not when s is destroyed, so that the status below covers the write itself.
    s.sync();
    return s.status() == QSettings::NoError;
}
