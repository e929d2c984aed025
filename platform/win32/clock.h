// The clock interface on the performance counter, which counts elapsed time (also while
// the caller is blocked) and does not go backwards.
#pragma once
#include "platform/clock.h"

namespace tarnix::platform {

class Win32Clock final : public Clock {
public:
    uint64_t NowMilliseconds() override;
    void Sleep(uint32_t milliseconds) override;
};

Clock& SystemClock();

}  // namespace tarnix::platform
