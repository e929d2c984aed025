/*
 * Ties the connection logic to one object's state and to the system's serial devices. Link builds
 * a new PortLink for each use, while the port number, handle and line settings stay in state_
 * between calls. When that logic needs another operation of the object, OwnCalls makes the call
 * through ISerialPort and turns the out-parameter into a return value.
 */
#include "frame/win32/serial_port.h"

#include "platform/win32/clock.h"
#include "platform/win32/converter_latency.h"
#include "platform/win32/serial_device.h"
#include "platform/win32/ui.h"

namespace tarnix::frame {

CSerialPort::CSerialPort() = default;

// A host that releases the object without ClosePort would otherwise leave the port held
// and the converter's latency lowered.
CSerialPort::~CSerialPort() {
    // The result is dropped, as a destructor has no caller to report to.
    Guarded([&] {
        Link().Release();
        return S_OK;
    });
}

serial::PortLink CSerialPort::Link() {
    const serial::SerialPlatform system{platform::SystemSerialDevices(), platform::SystemConverterLatency(),
                                        platform::SystemUserInterface(), platform::SystemClock()};
    return serial::PortLink(state_, system, own_);
}

serial::OpenOutcome CSerialPort::OwnCalls::Open(platform::WindowHandle owner) {
    // The HRESULT is not looked at: a call that fails before writing opened leaves 0, which counts
    // as refused.
    int opened = 0;
    self_->Open(reinterpret_cast<HWND>(owner), &opened);
    return {opened ? serial::OpenOutcome::kOpened : serial::OpenOutcome::kRefused};
}

int CSerialPort::OwnCalls::OpenPort(platform::WindowHandle owner, uint32_t baud_rate, uint8_t parity, uint8_t byte_size,
                                    uint8_t stop_bits) {
    int opened = 0;
    self_->OpenPort(reinterpret_cast<HWND>(owner), baud_rate, parity, byte_size, stop_bits, &opened);
    return opened;
}

void CSerialPort::OwnCalls::ClosePort() { self_->ClosePort(); }

int CSerialPort::OwnCalls::GetCommError() {
    int flags = 0;
    self_->GetCommError(&flags);
    return flags;
}

void CSerialPort::OwnCalls::SetPortNum(int port) { self_->SetPortNum(port); }

}  // namespace tarnix::frame
