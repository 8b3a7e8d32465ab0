#pragma once
// Shared set-up of the file-reader harnesses: an application object, a private folder for the
// file each input is written to, and a prompt responder that answers every message box.
#include "platform/prompts.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace fuzzfile {

inline QTemporaryDir* folder = nullptr;
inline ScriptedPrompts* prompts = nullptr;

// The folder and the prompt responder, for a harness that makes its own application object.
inline void initializeFiles() {
    folder = new QTemporaryDir;
    prompts = new ScriptedPrompts;
}

inline void initialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    initializeFiles();
}

// The input as the whole content of a file; returns its path.
inline QString writeInput(const uint8_t* data, size_t size) {
    const QString path = folder->filePath(QStringLiteral("input"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    prompts->seen.clear();
    return path;
}

} // namespace fuzzfile
