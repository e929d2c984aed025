// A clock that moves only when told to, or when a fake waits on it.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/clock.h"

namespace tarnix::fakes {

class FakeClock final : public platform::Clock {
public:
    uint64_t NowMilliseconds() override { return now; }
    void Sleep(uint32_t milliseconds) override {
        sleeps.push_back(milliseconds);
        now += milliseconds;
    }
    void Advance(uint64_t milliseconds) { now += milliseconds; }

    uint64_t now = 1000;
    std::vector<uint32_t> sleeps;
};

}  // namespace tarnix::fakes
