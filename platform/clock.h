// Elapsed time as the logic sees it: a monotonic millisecond count and a blocking wait.
#pragma once
#include <cstdint>

namespace tarnix::platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start; never goes backwards, counts time spent blocked.
    virtual uint64_t NowMilliseconds() = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;
};

}  // namespace tarnix::platform
