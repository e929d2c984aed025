/*
 * Turns performance counter ticks into milliseconds and blocks through the system's Sleep.
 */
#include "platform/win32/clock.h"

#include <windows.h>

namespace tarnix::platform {

uint64_t Win32Clock::NowMilliseconds() {
    LARGE_INTEGER frequency{}, now{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    const uint64_t ticks = static_cast<uint64_t>(now.QuadPart), per_second = static_cast<uint64_t>(frequency.QuadPart);
    // Whole seconds are split off so the multiplication stays small: 25 ticks at 10 per second
    // give 2000 + 500.
    return ticks / per_second * 1000 + ticks % per_second * 1000 / per_second;
}

void Win32Clock::Sleep(uint32_t milliseconds) { ::Sleep(milliseconds); }

Clock& SystemClock() {
    static Win32Clock clock;
    return clock;
}

}  // namespace tarnix::platform
