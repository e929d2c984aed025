#include "platform/win32/serial_device.h"

#include <windows.h>

namespace tarnix::platform {
namespace {

HANDLE Handle(DeviceHandle device) { return reinterpret_cast<HANDLE>(device); }

long Result(BOOL ok) { return ok ? ERROR_SUCCESS : static_cast<long>(GetLastError()); }

CommState FromDcb(const DCB& dcb) {
    CommState s;
    s.baud_rate = dcb.BaudRate;
    s.binary = dcb.fBinary;
    s.parity_check = dcb.fParity;
    s.outx_cts_flow = dcb.fOutxCtsFlow;
    s.outx_dsr_flow = dcb.fOutxDsrFlow;
    s.dtr_control = static_cast<uint8_t>(dcb.fDtrControl);
    s.dsr_sensitivity = dcb.fDsrSensitivity;
    s.tx_continue_on_xoff = dcb.fTXContinueOnXoff;
    s.out_x = dcb.fOutX;
    s.in_x = dcb.fInX;
    s.error_char_on = dcb.fErrorChar;
    s.null_strip = dcb.fNull;
    s.rts_control = static_cast<uint8_t>(dcb.fRtsControl);
    s.abort_on_error = dcb.fAbortOnError;
    s.xon_limit = dcb.XonLim;
    s.xoff_limit = dcb.XoffLim;
    s.byte_size = dcb.ByteSize;
    s.parity = dcb.Parity;
    s.stop_bits = dcb.StopBits;
    s.xon_char = dcb.XonChar;
    s.xoff_char = dcb.XoffChar;
    s.error_char = dcb.ErrorChar;
    s.eof_char = dcb.EofChar;
    s.event_char = dcb.EvtChar;
    return s;
}

DCB ToDcb(const CommState& s) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    dcb.BaudRate = s.baud_rate;
    dcb.fBinary = s.binary;
    dcb.fParity = s.parity_check;
    dcb.fOutxCtsFlow = s.outx_cts_flow;
    dcb.fOutxDsrFlow = s.outx_dsr_flow;
    dcb.fDtrControl = s.dtr_control & 3;
    dcb.fDsrSensitivity = s.dsr_sensitivity;
    dcb.fTXContinueOnXoff = s.tx_continue_on_xoff;
    dcb.fOutX = s.out_x;
    dcb.fInX = s.in_x;
    dcb.fErrorChar = s.error_char_on;
    dcb.fNull = s.null_strip;
    dcb.fRtsControl = s.rts_control & 3;
    dcb.fAbortOnError = s.abort_on_error;
    dcb.XonLim = s.xon_limit;
    dcb.XoffLim = s.xoff_limit;
    dcb.ByteSize = s.byte_size;
    dcb.Parity = s.parity;
    dcb.StopBits = s.stop_bits;
    dcb.XonChar = s.xon_char;
    dcb.XoffChar = s.xoff_char;
    dcb.ErrorChar = s.error_char;
    dcb.EofChar = s.eof_char;
    dcb.EvtChar = s.event_char;
    return dcb;
}

}  // namespace

long Win32SerialDevices::Open(const std::string& name, DeviceHandle* device) {
    HANDLE opened = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        *device = 0;
        return static_cast<long>(GetLastError());
    }
    *device = reinterpret_cast<DeviceHandle>(opened);
    return ERROR_SUCCESS;
}

long Win32SerialDevices::SetupComm(DeviceHandle device, uint32_t input_queue, uint32_t output_queue) {
    return Result(::SetupComm(Handle(device), input_queue, output_queue));
}

long Win32SerialDevices::GetCommState(DeviceHandle device, CommState* state) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(Handle(device), &dcb)) return static_cast<long>(GetLastError());
    *state = FromDcb(dcb);
    return ERROR_SUCCESS;
}

long Win32SerialDevices::SetCommState(DeviceHandle device, const CommState& state) {
    DCB dcb = ToDcb(state);
    return Result(::SetCommState(Handle(device), &dcb));
}

long Win32SerialDevices::GetCommTimeouts(DeviceHandle device, CommTimeouts* timeouts) {
    COMMTIMEOUTS t{};
    if (!::GetCommTimeouts(Handle(device), &t)) return static_cast<long>(GetLastError());
    *timeouts = {t.ReadIntervalTimeout, t.ReadTotalTimeoutMultiplier, t.ReadTotalTimeoutConstant,
                 t.WriteTotalTimeoutMultiplier, t.WriteTotalTimeoutConstant};
    return ERROR_SUCCESS;
}

long Win32SerialDevices::SetCommTimeouts(DeviceHandle device, const CommTimeouts& timeouts) {
    COMMTIMEOUTS t{timeouts.read_interval, timeouts.read_total_multiplier, timeouts.read_total_constant,
                   timeouts.write_total_multiplier, timeouts.write_total_constant};
    return Result(::SetCommTimeouts(Handle(device), &t));
}

long Win32SerialDevices::SetCommMask(DeviceHandle device, uint32_t events) {
    return Result(::SetCommMask(Handle(device), events));
}

long Win32SerialDevices::GetCommModemStatus(DeviceHandle device, uint32_t* status) {
    DWORD bits = 0;
    if (!::GetCommModemStatus(Handle(device), &bits)) return static_cast<long>(GetLastError());
    *status = bits;
    return ERROR_SUCCESS;
}

long Win32SerialDevices::Read(DeviceHandle device, uint8_t* data, uint32_t size, uint32_t* moved) {
    DWORD count = 0;
    BOOL ok = ReadFile(Handle(device), data, size, &count, nullptr);
    *moved = count;
    return Result(ok);
}

long Win32SerialDevices::Write(DeviceHandle device, const uint8_t* data, uint32_t size, uint32_t* moved) {
    DWORD count = 0;
    BOOL ok = WriteFile(Handle(device), data, size, &count, nullptr);
    *moved = count;
    return Result(ok);
}

long Win32SerialDevices::Purge(DeviceHandle device, uint32_t flags) {
    return Result(::PurgeComm(Handle(device), flags));
}

long Win32SerialDevices::ClearCommError(DeviceHandle device, uint32_t* errors) {
    DWORD flags = 0;
    COMSTAT status{};
    if (!::ClearCommError(Handle(device), &flags, &status)) return static_cast<long>(GetLastError());
    *errors = flags;
    return ERROR_SUCCESS;
}

long Win32SerialDevices::InputQueued(DeviceHandle device, uint32_t* bytes) {
    *bytes = 0;
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(Handle(device), &errors, &status)) return static_cast<long>(GetLastError());
    *bytes = status.cbInQue;
    return ERROR_SUCCESS;
}

long Win32SerialDevices::Close(DeviceHandle device) { return Result(CloseHandle(Handle(device))); }

long Win32SerialDevices::EscapeCommFunction(DeviceHandle device, uint32_t function) {
    return Result(::EscapeCommFunction(Handle(device), function));
}

long Win32SerialDevices::SetCommBreak(DeviceHandle device, bool on) {
    return Result(on ? ::SetCommBreak(Handle(device)) : ::ClearCommBreak(Handle(device)));
}

long Win32SerialDevices::Drain(DeviceHandle device) { return Result(FlushFileBuffers(Handle(device))); }

long Win32SerialDevices::OutputQueued(DeviceHandle device, uint32_t* bytes) {
    *bytes = 0;
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(Handle(device), &errors, &status)) return static_cast<long>(GetLastError());
    *bytes = status.cbOutQue;
    return ERROR_SUCCESS;
}

namespace {

// Runs one transfer under the given time-outs, then puts the port's own back.
template <typename Transfer>
long UnderTimeouts(HANDLE handle, COMMTIMEOUTS during, Transfer transfer) {
    COMMTIMEOUTS saved{};
    if (!::GetCommTimeouts(handle, &saved) || !::SetCommTimeouts(handle, &during))
        return static_cast<long>(GetLastError());
    const long result = transfer();
    ::SetCommTimeouts(handle, &saved);
    return result;
}

}  // namespace

long Win32SerialDevices::ReadWaiting(DeviceHandle device, uint8_t* data, uint32_t size, int32_t timeout_ms,
                                     uint32_t* moved) {
    *moved = 0;
    // MAXDWORD, 0, 0 returns what has arrived; 0, 0, n waits up to n ms for the whole count;
    // all zeros waits for it without limit.
    COMMTIMEOUTS during{};
    if (timeout_ms == 0)
        during.ReadIntervalTimeout = MAXDWORD;
    else if (timeout_ms > 0)
        during.ReadTotalTimeoutConstant = static_cast<DWORD>(timeout_ms);
    return UnderTimeouts(Handle(device), during, [&] { return Read(device, data, size, moved); });
}

long Win32SerialDevices::WriteWaiting(DeviceHandle device, const uint8_t* data, uint32_t size, int32_t timeout_ms,
                                      uint32_t* moved) {
    *moved = 0;
    // Windows has no write that never waits: 1 ms is the least it takes.
    COMMTIMEOUTS during{};
    if (timeout_ms >= 0) during.WriteTotalTimeoutConstant = timeout_ms > 0 ? static_cast<DWORD>(timeout_ms) : 1;
    return UnderTimeouts(Handle(device), during, [&] {
        const long error = Write(device, data, size, moved);
        return error == ERROR_SUCCESS && *moved < size ? static_cast<long>(ERROR_TIMEOUT) : error;
    });
}

SerialDevices& SystemSerialDevices() {
    static Win32SerialDevices devices;
    return devices;
}

}  // namespace tarnix::platform
