/*
 * Milliseconds from the kernel's monotonic clock and a blocking wait, shared through one stateless
 * instance.
 */
#include "platform/posix/clock.h"

#include <time.h>

#include <cerrno>

namespace tarnix::platform {

uint64_t PosixClock::NowMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

void PosixClock::Sleep(uint32_t milliseconds) {
    // 1500 becomes 1 s and 500000000 ns, as tv_nsec must stay below one billion.
    timespec wait{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // A signal ends nanosleep early with the remainder in wait, so retrying sleeps only what is
    // left.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

Clock& SystemClock() {
    static PosixClock clock;
    return clock;
}

}  // namespace tarnix::platform
