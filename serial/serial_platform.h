// The platform calls the serial link makes, bundled for the logic that needs them.
#pragma once
#include "platform/clock.h"
#include "platform/converter_latency.h"
#include "platform/serial_device.h"
#include "platform/ui.h"
#include "serial/port_state.h"

namespace tarnix::serial {

struct SerialPlatform {
    platform::SerialDevices& devices;
    platform::ConverterLatency& latency;
    platform::UserInterface& ui;
    platform::Clock& clock;
};

// The operations of the object's own ISerialPort that other operations use. They are
// called through the interface, as any caller would call them, each with its own guard
// and its own conversions at the boundary.
class OwnInterface {
public:
    virtual ~OwnInterface() = default;
    // The whole outcome where the object's own call has it; through the automation
    // interface only the automation result comes back, which is all its caller hands on.
    virtual OpenOutcome Open(platform::WindowHandle owner) = 0;
    virtual int OpenPort(platform::WindowHandle owner, uint32_t baud_rate, uint8_t parity, uint8_t byte_size,
                         uint8_t stop_bits) = 0;
    virtual void ClosePort() = 0;
    virtual int GetCommError() = 0;
    virtual void SetPortNum(int port) = 0;
};

}  // namespace tarnix::serial
