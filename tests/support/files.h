#pragma once
// Small helpers for the file-format tests: raw bytes in and out, and a disk that fills up.
#include "support/file_size_limit.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("<unreadable>");
    return f.readAll();
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A file-error message box: the operation's prefix, some description, then the error number.
inline bool isFileErrorText(const QString& text, const QString& operation) {
    const QString prefix = "Error " + operation + ": ";
    if (!text.startsWith(prefix) || text.size() <= prefix.size() + 1) return false;
    return text.back().isDigit() && !text.at(prefix.size()).isDigit();
}
