// The latency timer of the USB-serial converter behind a port. Lowered while the library
// holds the port, so that a radio's short replies are not held back for the timer, and put
// back afterwards. Where the setting lives is the platform's business: the driver's
// registry entries on Windows, sysfs on Linux.
#pragma once
#include <cstdint>
#include <string>

namespace tarnix::platform {

inline constexpr uint32_t kLowLatency = 2;

// What a port's owner keeps between lowering and putting back.
struct LatencyHold {
    uint32_t saved = 0;    // the setting before it was lowered; 0 when nothing was saved
    std::string location;  // where the setting lives (a registry key path, a sysfs file)
    bool lowered = false;  // lowered and not yet put back
};

class ConverterLatency {
public:
    virtual ~ConverterLatency() = default;
    // Before the device of port n opens. Where the setting is missing or may not be
    // changed, nothing is adjusted and nothing fails.
    virtual void Lower(int port, LatencyHold& hold) = 0;
    // At every close of the port.
    virtual void Restore(LatencyHold& hold) = 0;
};

}  // namespace tarnix::platform
