// What a SerialPort object keeps between calls.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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

// The failure boxes shown on the open port: each kind of box with each error code once. A port
// whose every call fails would otherwise stop the user at every call of a polling loop. A
// transfer that moves bytes, or a new open, lets them show again; a read that returns nothing
// without an error says nothing about the line (a line whose far end is gone keeps doing it).
class ShownFailures {
public:
    enum Kind { kSystemError, kByteWrite };
    // Where a box is the call's failure that a program reads, not a window in the user's
    // way, every call reports its own: each box is shown.
    explicit ShownFailures(bool once = true) : once_(once) {}
    // True the first time this kind of box with this code is to be shown.
    bool First(Kind kind, long code) {
        if (!once_) return true;
        for (const auto& [k, c] : shown_)
            if (k == kind && c == code) return false;
        shown_.emplace_back(kind, code);
        return true;
    }
    void Forget() { shown_.clear(); }

private:
    bool once_;
    std::vector<std::pair<Kind, long>> shown_;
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
    ShownFailures shown_failures;  // of the open port
};

}  // namespace tarnix::serial
