// Any line speed through termios2; kept out of slave_line.cpp because <asm/termbits.h> and
// <termios.h> cannot be included together.
#include "slave_line.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

bool setTerminalSpeed(int fd, int baud) {
    struct termios2 settings {};
    if (ioctl(fd, TCGETS2, &settings) != 0) return false;
    settings.c_cflag &= ~CBAUD;
    settings.c_cflag |= BOTHER;
    settings.c_ispeed = static_cast<speed_t>(baud);
    settings.c_ospeed = static_cast<speed_t>(baud);
    return ioctl(fd, TCSETS2, &settings) == 0;
}
