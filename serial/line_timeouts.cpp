#include "serial/line_timeouts.h"

namespace tarnix::serial {

void SetQuickReadTimeouts(platform::SerialDevices& devices, platform::DeviceHandle handle) {
    platform::CommTimeouts timeouts;
    devices.GetCommTimeouts(handle, &timeouts);
    timeouts.read_interval = 0xFFFFFFFF;
    timeouts.read_total_multiplier = 0xFFFFFFFF;
    timeouts.read_total_constant = 3;
    timeouts.write_total_multiplier = 0;
    timeouts.write_total_constant = 0;
    devices.SetCommTimeouts(handle, timeouts);
}

}  // namespace tarnix::serial
