#include "sim/pseudo_terminal.h"

#include "sim/terminal_speed.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace ecusim {

namespace {

[[noreturn]] void fail(int fd, const char* what) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    throw std::system_error(error, std::generic_category(), what);
}

} // namespace

PseudoTerminal::PseudoTerminal() {
    const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) fail(-1, "posix_openpt");
    if (grantpt(fd) != 0) fail(fd, "grantpt");
    if (unlockpt(fd) != 0) fail(fd, "unlockpt");
    char name[128];
    if (ptsname_r(fd, name, sizeof name) != 0) fail(fd, "ptsname_r");
    // The terminal settings of a pair are shared: raw mode set here is what the slave starts with,
    // so nothing echoes or translates bytes before the program sets its own mode.
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) fail(fd, "tcgetattr");
    cfmakeraw(&settings);
    if (tcsetattr(fd, TCSANOW, &settings) != 0) fail(fd, "tcsetattr");
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) fail(fd, "fcntl");
    // Open and close the slave once: from then on the master reports a hang-up until the program
    // opens the line, so "nobody connected" is visible from the start and nothing written before
    // that waits in the terminal for whoever opens it first.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) fail(fd, "open slave");
    ::close(slave);
    master_ = fd;
    slavePath_ = name;
}

PseudoTerminal::~PseudoTerminal() {
    close();
}

void PseudoTerminal::close() {
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
}

int PseudoTerminal::currentBaud() const {
    return terminalSpeed(master_);
}

} // namespace ecusim
