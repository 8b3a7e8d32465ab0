#pragma once
// Small helpers for the file-format tests: raw bytes in and out, and a disk that fills up.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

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

// While it lives, no file of this process may grow beyond `bytes`: a write past that fails the
// way a full disk does.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) : oldHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit small = saved_;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    void (*oldHandler_)(int);
    rlimit saved_{};
};

// A file-error message box: the operation's prefix, some description, then the error number.
inline bool isFileErrorText(const QString& text, const QString& operation) {
    const QString prefix = "Error " + operation + ": ";
    if (!text.startsWith(prefix) || text.size() <= prefix.size() + 1) return false;
    return text.back().isDigit() && !text.at(prefix.size()).isDigit();
}
