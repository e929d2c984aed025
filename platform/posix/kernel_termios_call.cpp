// The kernel's side of SetTermiosNow: its termios structure and TCSETS, without the C
// library's <termios.h>, whose structure has the same name.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cstring>

namespace tarnix::platform::kernel {

int Set(int fd, unsigned int iflag, unsigned int oflag, unsigned int cflag, unsigned int lflag, unsigned char line,
        const unsigned char* cc, unsigned int count) {
    struct termios settings {};
    settings.c_iflag = iflag;
    settings.c_oflag = oflag;
    settings.c_cflag = cflag;
    settings.c_lflag = lflag;
    settings.c_line = line;
    // The C library keeps the kernel's indices and has room for more.
    std::memcpy(settings.c_cc, cc, std::min<std::size_t>(count, sizeof settings.c_cc));
    return ioctl(fd, TCSETS, &settings);
}

}  // namespace tarnix::platform::kernel
