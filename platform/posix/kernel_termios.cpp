#include "platform/posix/kernel_termios.h"

// The kernel's structure lives in a unit of its own: it has the C library's name and
// another layout on several architectures.
namespace tarnix::platform {
namespace kernel {
int Set(int fd, unsigned int iflag, unsigned int oflag, unsigned int cflag, unsigned int lflag, unsigned char line,
        const unsigned char* cc, unsigned int count);
}  // namespace kernel

int SetTermiosNow(int fd, const termios& settings) {
    // This C library keeps the speeds in the flags, where the kernel reads them; one that keeps
    // them elsewhere (for speeds of any number) sets them itself.
    if ((settings.c_cflag & CBAUD) != cfgetospeed(&settings)) return tcsetattr(fd, TCSANOW, &settings);
        // IBAUD0 is the C library's own mark of an input speed of 0: the kernel has no such flag.
#ifdef IBAUD0
    const tcflag_t iflag = settings.c_iflag & ~static_cast<tcflag_t>(IBAUD0);
#else
    const tcflag_t iflag = settings.c_iflag;
#endif
    return kernel::Set(fd, iflag, settings.c_oflag, settings.c_cflag, settings.c_lflag, settings.c_line, settings.c_cc,
                       NCCS);
}

}  // namespace tarnix::platform
