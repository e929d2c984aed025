// A SerialPort object's logic over fakes of every platform interface, with its own
// interface recorded: each call that one operation makes to another through it.
#pragma once
#include <string>
#include <vector>

#include "fakes/fake_clock.h"
#include "fakes/fake_registry.h"
#include "fakes/fake_serial.h"
#include "fakes/fake_ui.h"
#include "platform/registry_latency.h"
#include "serial/port_link.h"

namespace tarnix::fakes {

class FakeSerialPort final : public serial::OwnInterface {
public:
    FakeClock clock;
    FakeSerialDevices devices{clock};
    FakeRegistry registry;
    platform::RegistryLatency latency{registry};  // the converter's entries in the fake registry
    FakeUserInterface ui;
    serial::PortState state;
    // "Open", "OpenPort 4800 0 8 0", "ClosePort", "GetCommError", "SetPortNum 5"
    std::vector<std::string> own_calls;

    serial::PortLink link() { return serial::PortLink(state, {devices, latency, ui, clock}, *this); }

    serial::OpenOutcome Open(platform::WindowHandle owner) override;
    int OpenPort(platform::WindowHandle owner, uint32_t baud_rate, uint8_t parity, uint8_t byte_size,
                 uint8_t stop_bits) override;
    void ClosePort() override;
    int GetCommError() override;
    void SetPortNum(int port) override;
};

}  // namespace tarnix::fakes
