// What a SerialPort object keeps between calls.
#pragma once
#include <cstdint>
#include <string>

#include "platform/converter_latency.h"
#include "platform/serial_device.h"

namespace tarnix::serial {

struct PortState {
    // The converter's latency before it was lowered, where it lives (on Windows the key of
    // the converter's device parameters below HKLM), and whether it is still to be put back:
    // an object destroyed without ClosePort has that left to undo.
    platform::LatencyHold latency;
    uint8_t byte_size = 8;
    uint8_t stop_bits = 2;
    uint8_t parity = 0;
    uint32_t baud_rate = 9600;
    int32_t port_number = 0;  // 0 is no port
    bool open = false;
    platform::DeviceHandle handle = 0;  // 0 whenever no port is open, so no stale handle is ever used
    // The port number the handle was opened for: SetPortNum may change port_number meanwhile.
    int32_t open_port_number = 0;
};

}  // namespace tarnix::serial
