/*
 * Wraps the registry store for single texts: reading cuts at the first NUL, writing logs a failure
 * instead of passing it on.
 */
#include "regstrings.h"

#include "platform/registry.h"

#include <QtDebug>

Value getRegString(const QString& keyPath, const QString& valueName) {
    QString text = RegistryStore::read(keyPath, valueName);
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0) text.truncate(nul);
    // Tested after the cut, so a text that starts with NUL counts as missing.
    if (text.isEmpty()) return Value();
    return Value(text);
}

void saveRegString(const QString& keyPath, const QString& valueName, const QString& data) {
    if (!RegistryStore::write(keyPath, valueName, data))
        qWarning("registry store %s could not be written", qPrintable(RegistryStore::filePath()));
}
