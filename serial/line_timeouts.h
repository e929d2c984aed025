// The time-outs of every line the library opens, its own port and the probe's alike.
#pragma once
#include "platform/serial_device.h"

namespace tarnix::serial {

// A read returns at once with what has arrived, or waits at most 3 ms for a first byte;
// writes never time out.
void SetQuickReadTimeouts(platform::SerialDevices& devices, platform::DeviceHandle handle);

}  // namespace tarnix::serial
