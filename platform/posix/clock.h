// The clock interface on CLOCK_MONOTONIC, which counts time spent blocked and never goes back.
#pragma once
#include "platform/clock.h"

namespace tarnix::platform {

class PosixClock final : public Clock {
public:
    uint64_t NowMilliseconds() override;
    void Sleep(uint32_t milliseconds) override;
};

Clock& SystemClock();

}  // namespace tarnix::platform
