#include "fixtures.h"

#include <QFile>

// The folder is this file's build setting alone, so that no other object of the tests depends on
// where the sources are.
QByteArray fixtureBytes(const QString& path) {
    QFile file(QStringLiteral(VELKORA_TESTS_DIR "/") + path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "fixture missing: " << file.fileName().toStdString();
        return {};
    }
    return file.readAll();
}
