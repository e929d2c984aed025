#include "serial/line_timeouts.h"

#include "platform/trace.h"

namespace tarnix::serial {

void SetQuickReadTimeouts(platform::SerialDevices& devices, platform::DeviceHandle handle) {
    // Every field is set below: what the driver had matters only to the trace.
    platform::CommTimeouts timeouts;
    const long read = devices.GetCommTimeouts(handle, &timeouts);
    if (read != platform::kSuccess) platform::Trace("serial", "GetCommTimeouts refused (%ld)", read);
    timeouts.read_interval = 0xFFFFFFFF;
    timeouts.read_total_multiplier = 0xFFFFFFFF;
    timeouts.read_total_constant = 3;
    timeouts.write_total_multiplier = 0;
    timeouts.write_total_constant = 0;
    const long set = devices.SetCommTimeouts(handle, timeouts);
    if (set != platform::kSuccess) platform::Trace("serial", "SetCommTimeouts refused (%ld)", set);
}

}  // namespace tarnix::serial
