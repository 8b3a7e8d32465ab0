#pragma once
// While it lives, no file of this process may grow beyond `bytes`: a write past that fails the
// way a full disk does (and raises SIGXFSZ, ignored unless a WriterAtTheLimit handles it).
#include <QByteArray>
#include <QString>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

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

// While it lives (inside a FileSizeLimit), the first write of this process that the size limit
// refuses lets another writer change the file at that very moment: after the failing append took
// the file's size and wrote what fitted, before it cleans up. The writer has a descriptor of its
// own, as a second instance of the program would, and no size limit. It appends its bytes, or,
// given cutTo, first cuts the file back to cutTo bytes and then appends them.
class WriterAtTheLimit {
  public:
    WriterAtTheLimit(const QString& path, QByteArray bytes, off_t cutTo = -1)
        : bytes_(std::move(bytes)), previous_(std::signal(SIGXFSZ, &WriterAtTheLimit::onRefusedWrite)) {
        fd_ = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_APPEND);
        data_ = bytes_.constData();
        size_ = size_t(bytes_.size());
        cutTo_ = cutTo;
        wrote_ = 0;
    }
    ~WriterAtTheLimit() {
        std::signal(SIGXFSZ, previous_);
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    WriterAtTheLimit(const WriterAtTheLimit&) = delete;
    WriterAtTheLimit& operator=(const WriterAtTheLimit&) = delete;
    bool opened() const { return fd_ >= 0; }
    bool wrote() const { return wrote_ != 0; }

  private:
    // Runs as the signal of the refused write is delivered: only calls that are safe there.
    static void onRefusedWrite(int) {
        if (wrote_ || fd_ < 0) return;
        wrote_ = 1;
        rlimit limited{};
        ::getrlimit(RLIMIT_FSIZE, &limited);
        rlimit open = limited;
        open.rlim_cur = open.rlim_max;
        ::setrlimit(RLIMIT_FSIZE, &open);
        if (cutTo_ >= 0 && ::ftruncate(fd_, cutTo_) != 0) wrote_ = 0;
        if (::write(fd_, data_, size_) != ssize_t(size_)) wrote_ = 0;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }

    QByteArray bytes_;
    void (*previous_)(int);
    static inline int fd_ = -1;
    static inline const char* data_ = nullptr;
    static inline size_t size_ = 0;
    static inline off_t cutTo_ = -1;
    static inline volatile sig_atomic_t wrote_ = 0;
};
