// What a SerialPort object keeps between calls.
#pragma once
#include <cstdint>
#include <string>

#include "platform/serial_device.h"

namespace tarnix::serial {

struct PortState {
    uint32_t saved_latency = 0;    // the converter's latency before it was lowered; 0 when none
    std::string latency_key_path;  // below HKLM, the converter's device parameters
    uint8_t byte_size = 8;
    uint8_t stop_bits = 2;
    uint8_t parity = 0;
    uint32_t baud_rate = 9600;
    int32_t port_number = 0;  // 0 is no port
    bool open = false;
    platform::DeviceHandle handle = 0;  // 0 whenever no port is open, so no stale handle is ever used
    // The port number the handle was opened for: SetPortNum may change port_number meanwhile.
    int32_t open_port_number = 0;
    // The latency was lowered and not yet put back: what an object destroyed without
    // ClosePort still has to undo.
    bool latency_lowered = false;
};

}  // namespace tarnix::serial
