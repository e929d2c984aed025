#include "serial/cable_probe.h"

#include <cctype>
#include <cstdio>

#include "serial/line_timeouts.h"
#include "serial/messages.h"

namespace tarnix::serial {
namespace {

using platform::DeviceHandle;

constexpr uint8_t kProbeBytes[4] = {'a', 't', '\r', '\n'};

std::string Format(const char* pattern, int port) {
    char name[32];
    std::snprintf(name, sizeof name, pattern, port);
    return name;
}

// Closes the probe's own handle on every way out.
class ProbeHandle {
public:
    ProbeHandle(platform::SerialDevices& devices, DeviceHandle handle) : devices_(devices), handle_(handle) {}
    ProbeHandle(const ProbeHandle&) = delete;
    ProbeHandle& operator=(const ProbeHandle&) = delete;
    ~ProbeHandle() { devices_.Close(handle_); }
    DeviceHandle get() const { return handle_; }

private:
    platform::SerialDevices& devices_;
    DeviceHandle handle_;
};

void ConfigureLine(platform::SerialDevices& devices, DeviceHandle handle) {
    SetQuickReadTimeouts(devices, handle);

    platform::CommState state;
    devices.GetCommState(handle, &state);
    state.baud_rate = 9600;
    state.byte_size = 8;
    state.parity = 0;
    state.stop_bits = 2;
    state.binary = true;
    state.parity_check = true;
    state.dtr_control = platform::kDtrControlEnable;
    state.rts_control = platform::kRtsControlEnable;
    state.outx_cts_flow = false;
    state.outx_dsr_flow = false;
    state.dsr_sensitivity = false;
    state.out_x = false;
    state.in_x = false;
    state.null_strip = false;
    state.abort_on_error = false;
    devices.SetCommState(handle, state);
}

bool IsExactEcho(const uint8_t* received) {
    for (int i = 0; i < 4; ++i)
        if (std::tolower(received[i]) != kProbeBytes[i]) return false;
    return true;
}

}  // namespace

ProbeOutcome ProbePort(platform::SerialDevices& devices, platform::UserInterface& ui, platform::Clock& clock,
                       const PortState& own, int port) {
    // Windows refuses a second handle on a port; other platforms may not, and the object's
    // own line must not be disturbed either way.
    if (own.open && own.open_port_number == port) return kProbeHeld;

    DeviceHandle opened = 0;
    long error = devices.Open(Format("COM%d:", port), &opened);
    if (error == platform::kAccessDenied) return kProbeHeld;
    if (error != platform::kSuccess) {
        error = devices.Open(Format("\\\\.\\COM%d", port), &opened);
        if (error != platform::kSuccess) return error == platform::kAccessDenied ? kProbeHeld : kProbeAbsent;
    }
    ProbeHandle handle(devices, opened);
    ConfigureLine(devices, handle.get());

    uint32_t status = 0;
    const bool lines = devices.GetCommModemStatus(handle.get(), &status) == platform::kSuccess &&
                       (status & platform::kMsCtsOn) && (status & platform::kMsDsrOn);

    uint32_t written = 0;
    error = devices.Write(handle.get(), kProbeBytes, sizeof kProbeBytes, &written);
    if (error != platform::kSuccess) ShowSystemError(ui, error);

    uint8_t received[kReceiveBuffer] = {};
    int count = 0;
    uint64_t last = clock.NowMilliseconds();
    while (count < kReceiveBuffer - 1) {
        uint32_t got = 0;
        if (devices.Read(handle.get(), &received[count], 1, &got) == platform::kSuccess && got == 1) {
            ++count;
            last = clock.NowMilliseconds();
        } else if (clock.NowMilliseconds() - last >= kQuietMilliseconds) {
            break;
        }
    }

    if (count >= 5) return kProbeAnswered;
    if (count == 4 && IsExactEcho(received)) return lines ? kProbeCable : kProbeEchoNoLines;
    if (count == 0 && lines) return kProbeLinesOnly;
    return kProbeOther;
}

PortClass ClassOf(ProbeOutcome outcome) {
    switch (outcome) {
        case kProbeCable:
            return kClassCable;
        case kProbeOther:
        case kProbeEchoNoLines:
        case kProbeLinesOnly:
            return kClassUsable;
        default:
            return kClassUnusable;
    }
}

}  // namespace tarnix::serial
