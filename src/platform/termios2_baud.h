#pragma once
// The terminal's own rate through termios2 (BOTHER), which takes any rate the driver allows.
// Kept apart from <termios.h>, whose definitions clash with the kernel's.
bool termiosReadBaud(int fd, int& baud);
bool termiosWriteBaud(int fd, int baud);
