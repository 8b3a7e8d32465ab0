#include "quitsignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {
// The write end for the handler; a signal handler can reach nothing but such a plain value.
volatile sig_atomic_t signalWriteFd = -1;

constexpr int quitSignals[] = {SIGTERM, SIGINT};

// Only async-signal-safe calls here: the signal may interrupt anything, a malloc or Qt's own
// locks included. The number goes through the socket; everything else is done on the GUI thread.
extern "C" void passOn(int signal) {
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalWriteFd, &byte, 1);
    errno = savedErrno;
}

void setAction(int signal, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // A system call the signal interrupts goes on instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}
} // namespace

QuitSignals::QuitSignals(std::function<void(int)> quit, QObject* parent)
    : QObject(parent), quit_(std::move(quit)) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds_) != 0) {
        fds_[0] = fds_[1] = -1;
        return; // the signals keep their default actions
    }
    notifier_ = new QSocketNotifier(fds_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::takeSignals);
    signalWriteFd = fds_[1];
    for (int signal : quitSignals)
        setAction(signal, passOn);
}

QuitSignals::~QuitSignals() {
    for (int signal : quitSignals)
        setAction(signal, SIG_DFL);
    signalWriteFd = -1;
    delete notifier_;
    for (int fd : fds_)
        if (fd >= 0) ::close(fd);
}

void QuitSignals::takeSignals() {
    unsigned char received[16];
    const ssize_t n = ::read(fds_[0], received, sizeof received);
    // quit may end this object's owner: nothing of it is used after the last call.
    const std::function<void(int)> quit = quit_;
    for (ssize_t i = 0; i < n; ++i)
        quit(received[i]);
}
