#pragma once
// Firmware files for the flasher and bootloader tests, made by the srecord package's srec_cat
// from a fixed binary, so the files are what a real tool writes.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A fixed binary image that is no simple run of one value.
inline QByteArray fixedFirmware(int size = 1000) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 37 + 11) ^ (i >> 3));
    return bytes;
}

// The binary at `offset` as S-records with 2, 3 or 4 address bytes (S1/S9, S2/S8, S3/S7), a
// header record first, a count record and the termination record last, lines ended by LF.
// Empty (and a test failure) when srec_cat cannot be run. `extra` goes after the output format
// ("-disable=data-count" leaves the count record out).
inline QByteArray srecCat(const QByteArray& binary, int addressBytes, quint32 offset = 0,
                          const QStringList& extra = {}) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("srec_cat"));
    if (tool.isEmpty()) {
        ADD_FAILURE() << "srec_cat not found: scripts/deps.sh installs the srecord package";
        return {};
    }
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("firmware.bin"));
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly) || file.write(binary) != binary.size()) {
        ADD_FAILURE() << "cannot write " << input.toStdString();
        return {};
    }
    file.close();
    QProcess process;
    process.start(tool, QStringList{input, QStringLiteral("-binary"), QStringLiteral("-offset"),
                                    QStringLiteral("0x%1").arg(offset, 0, 16),
                                    QStringLiteral("-execution-start-address=0"), QStringLiteral("-o"),
                                    QStringLiteral("-"), QStringLiteral("-motorola"),
                                    QStringLiteral("-address-length=%1").arg(addressBytes)} +
                            extra);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << "srec_cat failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput();
}
