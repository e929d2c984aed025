// The terminal settings through the kernel's own calls, one ioctl each. The C library's
// tcsetattr reads the settings before and after it sets them, three calls where one does;
// an open sets a line twice and gives it back once.
#pragma once
#include <termios.h>

namespace tarnix::platform {

// As tcsetattr(fd, TCSANOW, settings), in one call: 0, or -1 with errno.
int SetTermiosNow(int fd, const termios& settings);

}  // namespace tarnix::platform
