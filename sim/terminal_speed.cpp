/*
 * Asks the kernel for a descriptor's terminal settings and returns the output speed in them.
 */
#include "sim/terminal_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace ecusim {

int terminalSpeed(int fd) {
    if (fd < 0) return -1;
    struct termios2 settings {};
    if (ioctl(fd, TCGETS2, &settings) != 0) return -1;
    return static_cast<int>(settings.c_ospeed);
}

} // namespace ecusim
