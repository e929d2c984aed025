// The converter's latency on Linux: a ttyUSB device that ftdi_sio drives has its latency
// timer in <sysfs>/bus/usb-serial/devices/<tty>/latency_timer. The sysfs root is a setting,
// so that tests can give a tree of their own.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/converter_latency.h"

namespace tarnix::platform {

struct LatencyTimer {
    std::string tty;   // ttyUSB0
    std::string file;  // its latency_timer
    uint32_t value = 0;
    bool writable = false;  // may be changed: it opens for writing and is not marked read-only
};

// The names along the chain of links from a device to its node: by-id/usb-FTDI_...,
// then ttyUSB0. A link's own name seldom says ttyUSB, its target does.
std::vector<std::string> NamesAlong(std::string path);

class SysfsLatency final : public ConverterLatency {
public:
    // `device_of_port` gives the device path of port n, or empty.
    SysfsLatency(std::function<std::string(int)> device_of_port, std::string sys_root)
        : device_of_port_(std::move(device_of_port)), root_(std::move(sys_root)) {}

    // Above 2, lowered to 2, the old value kept in the hold. A file that may not be
    // written is left as it is.
    void Lower(int port, LatencyHold& hold) override;
    // Puts back what Lower changed, once.
    void Restore(LatencyHold& hold) override;

    // The latency timer of the FTDI converter behind a device (a node, or a link to one
    // such as /dev/serial/by-id/...), if it is one.
    std::optional<LatencyTimer> Find(const std::string& device) const;

private:
    std::function<std::string(int)> device_of_port_;
    std::string root_;
};

}  // namespace tarnix::platform
