#pragma once
// The line speed set on a terminal, read through the kernel's termios2 (which carries any rate,
// also non-standard ones such as 256000). Kept in its own file: <asm/termbits.h> and <termios.h>
// declare the same names and cannot share a translation unit.

namespace ecusim {

// The output speed in baud set on the terminal behind fd (for a pseudo-terminal master: the
// speed the slave side set), or -1 when it cannot be read.
int terminalSpeed(int fd);

} // namespace ecusim
