// A SerialPort object without an automation interface, as a program of the C API holds
// it: its operations call each other directly, and it releases its port when it goes.
#pragma once
#include "serial/port_link.h"

namespace tarnix::serial {

class PortObject final : public OwnInterface {
public:
    explicit PortObject(const SerialPlatform& platform) : platform_(platform) {}
    PortObject(const PortObject&) = delete;
    PortObject& operator=(const PortObject&) = delete;
    ~PortObject() override { link().Release(); }

    PortLink link() { return PortLink(state, platform_, *this); }

    OpenOutcome Open(platform::WindowHandle owner) override { return link().Open(owner); }
    int OpenPort(platform::WindowHandle owner, uint32_t baud_rate, uint8_t parity, uint8_t byte_size,
                 uint8_t stop_bits) override {
        return link().OpenPort(owner, baud_rate, parity, byte_size, stop_bits).Result();
    }
    void ClosePort() override { link().ClosePort(); }
    int GetCommError() override { return link().GetCommError(); }
    void SetPortNum(int port) override { link().SetPortNum(port); }

    PortState state;

private:
    SerialPlatform platform_;
};

}  // namespace tarnix::serial
