// What a SerialPort object keeps between calls.
#pragma once
#include <cstdint>
#include <string>

#include "platform/converter_latency.h"
#include "platform/serial_device.h"

namespace tarnix::serial {

// What an open came to, for the boundaries to map: the automation result, the C API's code.
// The boxes that go with it have been shown meanwhile.
struct OpenOutcome {
    enum Status { kNoPortChosen, kRefused, kOpened };
    Status status = kNoPortChosen;
    long error = 0;             // kRefused: the device's code
    long line_error = 0;        // kOpened: the code of line settings the device refused, else 0
    bool mask_refused = false;  // kOpened: the event mask was refused
    int Result() const { return status == kOpened ? 1 : 0; }
};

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
