// Serial devices as the logic sees them: the Win32 communications calls it makes, each
// giving 0 on success or the system error code of its failure.
#pragma once
#include <cstddef>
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
    virtual long InputQueued(DeviceHandle device, uint32_t* bytes) = 0;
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
    virtual long OpenWaitable(const std::string& name, DeviceHandle* device) = 0;
    // The most devices one WaitForInput takes: the platform's own limit of one wait.
    virtual size_t MostWaited() = 0;
    // Blocks until one of `devices` (at most MostWaited(), opened by OpenWaitable) has input
    // to read, or a read of it would fail at once, or until `milliseconds` have passed.
    // ready[i] becomes 1 for each such device and 0 for the others. A platform that cannot
    // wait so gives kNotSupported (and every ready[i] 0), and its callers poll.
    virtual long WaitForInput(std::span<const DeviceHandle> devices, uint32_t milliseconds,
                              std::span<uint8_t> ready) = 0;
};

// The base of a decorator: every call goes on to the inner devices, and its result passes
// through Passed, which a decorator overrides to see what it needs; the decorator overrides
// a call itself only to change what it does. A method added to SerialDevices must be added
// here too, or no decorator compiles: none can fall back to a default unseen.
class ForwardingSerialDevices : public SerialDevices {
public:
    // The calls, so that Passed knows which one gave the result.
    enum class Call {
        kOpen,
        kSetupComm,
        kGetCommState,
        kSetCommState,
        kGetCommTimeouts,
        kSetCommTimeouts,
        kSetCommMask,
        kGetCommModemStatus,
        kRead,
        kWrite,
        kPurge,
        kClearCommError,
        kInputQueued,
        kClose,
        kEscapeCommFunction,
        kSetCommBreak,
        kDrain,
        kOutputQueued,
        kReadWaiting,
        kWriteWaiting,
        kOpenWaitable,
        kWaitForInput
    };

    explicit ForwardingSerialDevices(SerialDevices& inner) : inner_(inner) {}

    long Open(const std::string& name, DeviceHandle* device) override {
        return Passed(Call::kOpen, inner_.Open(name, device));
    }
    long SetupComm(DeviceHandle device, uint32_t input_queue, uint32_t output_queue) override {
        return Passed(Call::kSetupComm, inner_.SetupComm(device, input_queue, output_queue));
    }
    long GetCommState(DeviceHandle device, CommState* state) override {
        return Passed(Call::kGetCommState, inner_.GetCommState(device, state));
    }
    long SetCommState(DeviceHandle device, const CommState& state) override {
        return Passed(Call::kSetCommState, inner_.SetCommState(device, state));
    }
    long GetCommTimeouts(DeviceHandle device, CommTimeouts* timeouts) override {
        return Passed(Call::kGetCommTimeouts, inner_.GetCommTimeouts(device, timeouts));
    }
    long SetCommTimeouts(DeviceHandle device, const CommTimeouts& timeouts) override {
        return Passed(Call::kSetCommTimeouts, inner_.SetCommTimeouts(device, timeouts));
    }
    long SetCommMask(DeviceHandle device, uint32_t events) override {
        return Passed(Call::kSetCommMask, inner_.SetCommMask(device, events));
    }
    long GetCommModemStatus(DeviceHandle device, uint32_t* status) override {
        return Passed(Call::kGetCommModemStatus, inner_.GetCommModemStatus(device, status));
    }
    long Read(DeviceHandle device, uint8_t* data, uint32_t size, uint32_t* moved) override {
        return Passed(Call::kRead, inner_.Read(device, data, size, moved));
    }
    long Write(DeviceHandle device, const uint8_t* data, uint32_t size, uint32_t* moved) override {
        return Passed(Call::kWrite, inner_.Write(device, data, size, moved));
    }
    long Purge(DeviceHandle device, uint32_t flags) override {
        return Passed(Call::kPurge, inner_.Purge(device, flags));
    }
    long ClearCommError(DeviceHandle device, uint32_t* errors) override {
        return Passed(Call::kClearCommError, inner_.ClearCommError(device, errors));
    }
    long InputQueued(DeviceHandle device, uint32_t* bytes) override {
        return Passed(Call::kInputQueued, inner_.InputQueued(device, bytes));
    }
    long Close(DeviceHandle device) override { return Passed(Call::kClose, inner_.Close(device)); }
    long EscapeCommFunction(DeviceHandle device, uint32_t function) override {
        return Passed(Call::kEscapeCommFunction, inner_.EscapeCommFunction(device, function));
    }
    long SetCommBreak(DeviceHandle device, bool on) override {
        return Passed(Call::kSetCommBreak, inner_.SetCommBreak(device, on));
    }
    long Drain(DeviceHandle device) override { return Passed(Call::kDrain, inner_.Drain(device)); }
    long OutputQueued(DeviceHandle device, uint32_t* bytes) override {
        return Passed(Call::kOutputQueued, inner_.OutputQueued(device, bytes));
    }
    long ReadWaiting(DeviceHandle device, uint8_t* data, uint32_t size, int32_t timeout_ms, uint32_t* moved) override {
        return Passed(Call::kReadWaiting, inner_.ReadWaiting(device, data, size, timeout_ms, moved));
    }
    long WriteWaiting(DeviceHandle device, const uint8_t* data, uint32_t size, int32_t timeout_ms,
                      uint32_t* moved) override {
        return Passed(Call::kWriteWaiting, inner_.WriteWaiting(device, data, size, timeout_ms, moved));
    }
    long OpenWaitable(const std::string& name, DeviceHandle* device) override {
        return Passed(Call::kOpenWaitable, inner_.OpenWaitable(name, device));
    }
    size_t MostWaited() override { return inner_.MostWaited(); }
    long WaitForInput(std::span<const DeviceHandle> devices, uint32_t milliseconds, std::span<uint8_t> ready) override {
        return Passed(Call::kWaitForInput, inner_.WaitForInput(devices, milliseconds, ready));
    }

protected:
    virtual long Passed(Call call, long result) { return result; }
    SerialDevices& inner() { return inner_; }

private:
    SerialDevices& inner_;
};

}  // namespace tarnix::platform
