// Serial devices as the logic sees them: the Win32 communications calls it makes, each
// giving 0 on success or the system error code of its failure.
#pragma once
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "platform/result.h"

namespace tarnix::platform {

using DeviceHandle = std::uintptr_t;  // an open device; 0 is none

// Win32 values, so that the logic reads like the calls it stands for.
constexpr uint32_t kEvRxChar = 0x0001;
constexpr uint32_t kPurgeTxClear = 0x0004;
constexpr uint32_t kPurgeRxClear = 0x0008;
constexpr uint32_t kMsCtsOn = 0x0010;
constexpr uint32_t kMsDsrOn = 0x0020;
constexpr uint32_t kMsRingOn = 0x0040;
constexpr uint32_t kMsRlsdOn = 0x0080;
constexpr uint32_t kCeRxOver = 0x0001;
constexpr uint32_t kCeOverrun = 0x0002;
constexpr uint32_t kCeRxParity = 0x0004;
constexpr uint32_t kCeFrame = 0x0008;
constexpr uint32_t kCeBreak = 0x0010;
constexpr uint8_t kDtrControlDisable = 0;
constexpr uint8_t kDtrControlEnable = 1;
constexpr uint8_t kRtsControlDisable = 0;
constexpr uint8_t kDtrControlHandshake = 2;
constexpr uint8_t kRtsControlEnable = 1;
constexpr uint8_t kRtsControlHandshake = 2;
constexpr uint8_t kRtsControlToggle = 3;
constexpr uint32_t kMaxDword = 0xFFFFFFFF;
// EscapeCommFunction's functions.
constexpr uint32_t kSetRts = 3;
constexpr uint32_t kClrRts = 4;
constexpr uint32_t kSetDtr = 5;
constexpr uint32_t kClrDtr = 6;

// Every field of the DCB, so that what the logic does not touch goes back as the driver gave it.
struct CommState {
    uint32_t baud_rate = 0;
    bool binary = false;               // fBinary
    bool parity_check = false;         // fParity
    bool outx_cts_flow = false;        // fOutxCtsFlow
    bool outx_dsr_flow = false;        // fOutxDsrFlow
    uint8_t dtr_control = 0;           // fDtrControl (2 bits)
    bool dsr_sensitivity = false;      // fDsrSensitivity
    bool tx_continue_on_xoff = false;  // fTXContinueOnXoff
    bool out_x = false;                // fOutX
    bool in_x = false;                 // fInX
    bool error_char_on = false;        // fErrorChar
    bool null_strip = false;           // fNull
    uint8_t rts_control = 0;           // fRtsControl (2 bits)
    bool abort_on_error = false;       // fAbortOnError
    uint16_t xon_limit = 0;
    uint16_t xoff_limit = 0;
    uint8_t byte_size = 0;
    uint8_t parity = 0;
    uint8_t stop_bits = 0;
    char xon_char = 0;
    char xoff_char = 0;
    char error_char = 0;
    char eof_char = 0;
    char event_char = 0;
};

struct CommTimeouts {
    uint32_t read_interval = 0;
    uint32_t read_total_multiplier = 0;
    uint32_t read_total_constant = 0;
    uint32_t write_total_multiplier = 0;
    uint32_t write_total_constant = 0;
};

class SerialDevices {
public:
    virtual ~SerialDevices() = default;
    // CreateFileA for reading and writing, not shared, existing device only, no overlapped I/O.
    // *device is 0 when it fails.
    virtual long Open(const std::string& name, DeviceHandle* device) = 0;
    virtual long SetupComm(DeviceHandle device, uint32_t input_queue, uint32_t output_queue) = 0;
    // On failure *state (and *timeouts, *status, *errors below) is left as the caller had it.
    virtual long GetCommState(DeviceHandle device, CommState* state) = 0;
    virtual long SetCommState(DeviceHandle device, const CommState& state) = 0;
    virtual long GetCommTimeouts(DeviceHandle device, CommTimeouts* timeouts) = 0;
    virtual long SetCommTimeouts(DeviceHandle device, const CommTimeouts& timeouts) = 0;
    virtual long SetCommMask(DeviceHandle device, uint32_t events) = 0;
    virtual long GetCommModemStatus(DeviceHandle device, uint32_t* status) = 0;
    // Synchronous ReadFile/WriteFile; *moved is the number of bytes transferred.
    virtual long Read(DeviceHandle device, uint8_t* data, uint32_t size, uint32_t* moved) = 0;
    virtual long Write(DeviceHandle device, const uint8_t* data, uint32_t size, uint32_t* moved) = 0;
    virtual long Purge(DeviceHandle device, uint32_t flags) = 0;
    // Returns and clears the CE_ error flags.
    virtual long ClearCommError(DeviceHandle device, uint32_t* errors) = 0;
    // The bytes received and not yet read (ClearCommError's cbInQue), without waiting for
    // any; *bytes is 0 on failure. A platform that cannot tell gives kNotSupported, and
    // its callers read instead.
    virtual long InputQueued(DeviceHandle device, uint32_t* bytes) {
        *bytes = 0;
        return kNotSupported;
    }
    virtual long Close(DeviceHandle device) = 0;

    // ---- Line control, the output side, and transfers that wait: what programs of the C
    // API need beyond the library's own calls.
    // EscapeCommFunction with kSetDtr, kClrDtr, kSetRts or kClrRts. A device without modem
    // lines (a pty) has nothing to switch, which is no failure.
    virtual long EscapeCommFunction(DeviceHandle device, uint32_t function) = 0;
    // SetCommBreak (on) and ClearCommBreak (off).
    virtual long SetCommBreak(DeviceHandle device, bool on) = 0;
    // FlushFileBuffers: returns once everything written has been sent.
    virtual long Drain(DeviceHandle device) = 0;
    // The bytes written and not yet sent (ClearCommError's cbOutQue); *bytes is 0 on failure.
    virtual long OutputQueued(DeviceHandle device, uint32_t* bytes) = 0;
    // Reads until `size` bytes have come or `timeout_ms` has passed, whatever time-outs the
    // port has: 0 takes what has arrived, a negative time waits without limit.
    virtual long ReadWaiting(DeviceHandle device, uint8_t* data, uint32_t size, int32_t timeout_ms,
                             uint32_t* moved) = 0;
    // Writes the `size` bytes, or fails with kTimeout once `timeout_ms` has passed (0: what
    // fits at once; negative: no limit); *moved is what went.
    virtual long WriteWaiting(DeviceHandle device, const uint8_t* data, uint32_t size, int32_t timeout_ms,
                              uint32_t* moved) = 0;
    // Waiting on several devices at once, so that a probe of many ports spends no processor
    // time while they are quiet.

    // As Open, for a device that WaitForInput may wait on. Its reads give what has arrived,
    // at once: the waiting is WaitForInput's.
    virtual long OpenWaitable(const std::string& name, DeviceHandle* device) { return Open(name, device); }
    // Blocks until one of `devices` (at most kMostWaited, opened by OpenWaitable) has input
    // to read, or a read of it would fail at once, or until `milliseconds` have passed.
    // ready[i] becomes 1 for each such device and 0 for the others. A platform that cannot
    // wait so gives kNotSupported, and its callers poll.
    virtual long WaitForInput(std::span<const DeviceHandle> devices, uint32_t milliseconds, std::span<uint8_t> ready) {
        (void)devices;
        (void)milliseconds;
        std::fill(ready.begin(), ready.end(), uint8_t{0});
        return kNotSupported;
    }
};

// The most devices one WaitForInput takes (Windows waits on at most 64 objects).
inline constexpr size_t kMostWaited = 32;

}  // namespace tarnix::platform
