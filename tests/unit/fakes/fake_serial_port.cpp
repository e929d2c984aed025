/*
 * Each override logs its call, then forwards it to a PortLink built for that call over the shared
 * state, so nested calls are logged after their caller.
 */
#include "fakes/fake_serial_port.h"

namespace tarnix::fakes {

serial::OpenOutcome FakeSerialPort::Open(platform::WindowHandle owner) {
    own_calls.push_back("Open");
    return link().Open(owner);
}

int FakeSerialPort::OpenPort(platform::WindowHandle owner, uint32_t baud_rate, uint8_t parity, uint8_t byte_size,
                             uint8_t stop_bits) {
    // The uint8_t values widen to int, so byte size 8 is logged as "8", not as a control
    // character; the owner is left out.
    own_calls.push_back("OpenPort " + std::to_string(baud_rate) + " " + std::to_string(parity) + " " +
                        std::to_string(byte_size) + " " + std::to_string(stop_bits));
    return link().OpenPort(owner, baud_rate, parity, byte_size, stop_bits).Result();
}

void FakeSerialPort::ClosePort() {
    own_calls.push_back("ClosePort");
    link().ClosePort();
}

int FakeSerialPort::GetCommError() {
    own_calls.push_back("GetCommError");
    return link().GetCommError();
}

void FakeSerialPort::SetPortNum(int port) {
    // Logs the number as passed, before the link acts on it.
    own_calls.push_back("SetPortNum " + std::to_string(port));
    link().SetPortNum(port);
}

}  // namespace tarnix::fakes
