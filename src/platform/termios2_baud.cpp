/*
 * Reads and sets a terminal's rate as a plain number through the kernel's termios2 calls; a write
 * starts from the current state, so the other settings stay as they are.
 */
#include "termios2_baud.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

bool termiosReadBaud(int fd, int& baud) {
    struct termios2 t {};
    if (fd < 0 || ioctl(fd, TCGETS2, &t) != 0) return false;
    baud = static_cast<int>(t.c_ospeed);
    return true;
}

bool termiosWriteBaud(int fd, int baud) {
    struct termios2 t {};
    if (fd < 0 || baud <= 0 || ioctl(fd, TCGETS2, &t) != 0) return false;
    t.c_cflag &= ~CBAUD;
    t.c_cflag |= BOTHER;
    t.c_cflag &= ~(CBAUD << IBSHIFT);
    t.c_cflag |= BOTHER << IBSHIFT;
    t.c_ospeed = static_cast<speed_t>(baud);
    t.c_ispeed = static_cast<speed_t>(baud);
    if (ioctl(fd, TCSETS2, &t) != 0) return false;
    // A driver can accept the request and still settle on another rate, so the rate is read back
    // and compared.
    struct termios2 check {};
    return ioctl(fd, TCGETS2, &check) == 0 && check.c_ospeed == static_cast<speed_t>(baud);
}
