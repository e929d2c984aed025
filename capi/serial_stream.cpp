// The C API's calls for programs beyond the Windows library's own: opening by path,
// transfers that wait, the queues, the modem lines and a break.
#include <algorithm>
#include <climits>

#include "capi/boundary.h"
#include "capi/serial_port.h"
#include "serial/line_timeouts.h"
#include "platform/posix/system_error.h"
#include "serial/messages.h"

using namespace tarnix;
using capi::Fail;
using capi::Guarded;

namespace {

// The lowest number the table leaves free; 0 when it is full. Its entries are in the order
// of their numbers.
int FreeNumber(const platform::PortTable& table) {
    int number = 1;
    for (const platform::PortEntry& entry : table.entries()) {
        if (entry.number > number) break;
        if (entry.number == number) ++number;
    }
    return number <= platform::kLastTablePort ? number : 0;
}

// TARNIX_OK with the open port's handle in *handle, or why there is none.
tarnix_return OpenHandle(const tarnix_port* port, platform::DeviceHandle* handle) {
    *handle = 0;
    // A missing object and a closed port get different codes, so a caller can tell its own mistake
    // from a port that still has to be opened.
    if (!port) return Fail(TARNIX_ERR_ARG, "No port object.");
    if (!port->object.state.open) return Fail(TARNIX_ERR_NO_PORT, serial::kNoPortOpenText);
    *handle = port->object.state.handle;
    return TARNIX_OK;
}

// The system code is passed on beside its text, so a program can test the number while a user
// reads the message.
tarnix_return DeviceFailure(long code) {
    return Fail(TARNIX_ERR_FAIL, platform::Win32ErrorText(static_cast<uint32_t>(code)), static_cast<int32_t>(code),
                serial::kSystemErrorCaption);
}

tarnix_return Result(long code) { return code == platform::kSuccess ? TARNIX_OK : DeviceFailure(code); }

// Device calls take 32-bit sizes. A request of 3000000000 bytes is cut to 2147483647, so a larger
// buffer is moved in part and the caller must go by the count for the rest.
uint32_t Clamp(size_t size) { return size > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<uint32_t>(size); }

// A transfer that kOperationAborted ended was cancelled; its count stands.
tarnix_return Moved(long code) {
    if (code == platform::kOperationAborted)
        return Fail(TARNIX_ERR_CANCELLED, "The transfer was cancelled.", static_cast<int32_t>(code),
                    serial::kSystemErrorCaption);
    return Result(code);
}

// The time-outs of a read that ends `timeout_ms` after it starts (0: at once, below 0:
// never) or `interval_ms` after a byte without another.
platform::CommTimeouts GapTimeouts(int32_t timeout_ms, int32_t interval_ms) {
    if (timeout_ms == 0) return {platform::kMaxDword, 0, 0, 0, 0};
    return {static_cast<uint32_t>(interval_ms), 0, timeout_ms < 0 ? 0u : static_cast<uint32_t>(timeout_ms), 0, 0};
}

// A waiting read or write of the port's open line: *count is what moved, on every way out.
template <typename Move>
tarnix_return Transfer(const tarnix_port* port, const void* buf, size_t size, size_t* count, Move move) {
    // This comes before the checks, so that a refused call also reports 0 bytes.
    if (count) *count = 0;
    if (!buf && size > 0) return Fail(TARNIX_ERR_ARG, "No buffer.");
    platform::DeviceHandle handle = 0;
    // A return that converts to true is a failure and is handed on. The test relies on TARNIX_OK
    // being zero.
    if (tarnix_return none = OpenHandle(port, &handle)) return none;
    uint32_t moved = 0;
    // The result is held until *count is set, because a transfer can fail after moving part of the
    // data: a write that times out after 10 of 64 bytes can report both facts.
    const tarnix_return result = move(handle, Clamp(size), &moved);
    if (count) *count = moved;
    return result;
}

}  // namespace

extern "C" {

TARNIX_API tarnix_return tarnix_port_open_device(tarnix_port* port, const char* device, uint32_t baud_rate,
                                                 uint8_t parity, uint8_t byte_size, uint8_t stop_bits, int32_t* open) {
    return Guarded([&] {
        if (open) *open = 0;
        if (!port) return Fail(TARNIX_ERR_ARG, "No port object.");
        if (!device || device[0] != '/') return Fail(TARNIX_ERR_ARG, "A device is an absolute path.");
        // The table once, and of it only the device being opened.
        const std::shared_ptr<const platform::LoadedPortTable> loaded = capi::SharedPortTable();
        int number = platform::NumberOfDevice(*loaded, device);
        port->outside = {};
        if (number == 0) {
            number = FreeNumber(loaded->table);
            if (number == 0) return Fail(TARNIX_ERR_FAIL, "The port table has no number left for the device.");
            port->outside = {number, device};
        }
        port->object.SetPortNum(number);
        return capi::OpenPortObject(port, open, true, baud_rate, parity, byte_size, stop_bits, device, loaded);
    });
}

TARNIX_API tarnix_return tarnix_port_read_wait(tarnix_port* port, uint8_t* buf, size_t size, int32_t timeout_ms,
                                               size_t* count) {
    return Guarded([&] {
        return Transfer(port, buf, size, count, [&](platform::DeviceHandle handle, uint32_t limit, uint32_t* moved) {
            return Moved(port->noting.ReadWaiting(handle, buf, limit, timeout_ms, moved));
        });
    });
}

TARNIX_API tarnix_return tarnix_port_read_gap(tarnix_port* port, uint8_t* buf, size_t size, int32_t timeout_ms,
                                              int32_t interval_ms, size_t* count) {
    return Guarded([&] {
        if (count) *count = 0;
        if (interval_ms <= 0) return Fail(TARNIX_ERR_ARG, "The interval is 1 millisecond or more.");
        return Transfer(port, buf, size, count, [&](platform::DeviceHandle handle, uint32_t limit, uint32_t* moved) {
            long error = port->noting.SetCommTimeouts(handle, GapTimeouts(timeout_ms, interval_ms));
            if (error == platform::kSuccess) error = port->noting.Read(handle, buf, limit, moved);
            serial::SetQuickReadTimeouts(port->noting, handle);
            return Moved(error);
        });
    });
}

TARNIX_API tarnix_return tarnix_port_write_wait(tarnix_port* port, const uint8_t* buf, size_t size, int32_t timeout_ms,
                                                size_t* count) {
    return Guarded([&] {
        return Transfer(port, buf, size, count, [&](platform::DeviceHandle handle, uint32_t limit, uint32_t* moved) {
            const long error = port->noting.WriteWaiting(handle, buf, limit, timeout_ms, moved);
            if (error == platform::kTimeout)
                return Fail(TARNIX_ERR_TIMEOUT, "Write timeout.", static_cast<int32_t>(error),
                            serial::kSystemErrorCaption);
            return Moved(error);
        });
    });
}

TARNIX_API tarnix_return tarnix_port_queues(tarnix_port* port, size_t* input, size_t* output) {
    return Guarded([&] {
        if (input) *input = 0;
        if (output) *output = 0;
        platform::DeviceHandle handle = 0;
        if (tarnix_return none = OpenHandle(port, &handle)) return none;
        // Both lengths are read into locals and handed over together at the end, so a failure of
        // the second query does not leave the caller with half an answer.
        uint32_t in = 0, out = 0;
        // NotingDevices does not record a failure of this query, so the error is reported from the
        // returned code and not from last_failure.
        long error = port->noting.InputQueued(handle, &in);
        if (error == platform::kSuccess) error = port->noting.OutputQueued(handle, &out);
        if (error != platform::kSuccess) return DeviceFailure(error);
        if (input) *input = in;
        if (output) *output = out;
        return TARNIX_OK;
    });
}

TARNIX_API tarnix_return tarnix_port_discard(tarnix_port* port, int32_t input, int32_t output) {
    return Guarded([&] {
        platform::DeviceHandle handle = 0;
        if (tarnix_return none = OpenHandle(port, &handle)) return none;
        // Any nonzero argument selects its queue: input 1 with output 0 clears the receive side
        // alone. With both 0 the device is still called, with no flags.
        const uint32_t flags = (input ? platform::kPurgeRxClear : 0) | (output ? platform::kPurgeTxClear : 0);
        return Result(port->noting.Purge(handle, flags));
    });
}

// No time limit is passed here, unlike in the waiting write, so the caller has no say in how long
// the call may take.
TARNIX_API tarnix_return tarnix_port_drain(tarnix_port* port) {
    return Guarded([&] {
        platform::DeviceHandle handle = 0;
        if (tarnix_return none = OpenHandle(port, &handle)) return none;
        return Result(port->noting.Drain(handle));
    });
}

TARNIX_API tarnix_return tarnix_port_set_lines(tarnix_port* port, int32_t dtr, int32_t rts) {
    return Guarded([&] {
        // The arguments are checked before the port, so a wrong value is reported as such even
        // when no port is open.
        if (dtr < -1 || dtr > 1 || rts < -1 || rts > 1) return Fail(TARNIX_ERR_ARG, "A line is 1 (on), 0 (off) or -1.");
        platform::DeviceHandle handle = 0;
        if (tarnix_return none = OpenHandle(port, &handle)) return none;
        long error = platform::kSuccess;
        // A line given as -1 is left alone: dtr 1 with rts -1 makes one device call, and -1 for
        // both makes none and succeeds. DTR goes first. If it fails, RTS is not touched, and if
        // RTS fails, the change to DTR stays.
        if (dtr >= 0) error = port->noting.EscapeCommFunction(handle, dtr ? platform::kSetDtr : platform::kClrDtr);
        if (error == platform::kSuccess && rts >= 0)
            error = port->noting.EscapeCommFunction(handle, rts ? platform::kSetRts : platform::kClrRts);
        return Result(error);
    });
}

TARNIX_API tarnix_return tarnix_port_modem_lines(tarnix_port* port, uint32_t* lines) {
    return Guarded([&] {
        if (lines) *lines = 0;
        if (!lines) return Fail(TARNIX_ERR_ARG, "No place for the lines.");
        platform::DeviceHandle handle = 0;
        if (tarnix_return none = OpenHandle(port, &handle)) return none;
        // The raw status stays in a local and is masked before it is handed over, so bits other
        // than the four named lines do not reach the caller.
        uint32_t status = 0;
        if (const long error = port->noting.GetCommModemStatus(handle, &status)) return DeviceFailure(error);
        *lines = status & (TARNIX_LINE_CTS | TARNIX_LINE_DSR | TARNIX_LINE_RI | TARNIX_LINE_DCD);
        return TARNIX_OK;
    });
}

// The calling thread sleeps for the length of the break. With 0 milliseconds the break is switched
// on and then off with no wait asked for between them.
TARNIX_API tarnix_return tarnix_port_send_break(tarnix_port* port, int32_t milliseconds) {
    return Guarded([&] {
        if (milliseconds < 0) return Fail(TARNIX_ERR_ARG, "A break lasts 0 milliseconds or more.");
        platform::DeviceHandle handle = 0;
        if (tarnix_return none = OpenHandle(port, &handle)) return none;
        if (const long error = port->noting.SetCommBreak(handle, true)) return DeviceFailure(error);
        platform::SystemClock().Sleep(static_cast<uint32_t>(milliseconds));
        // The break stays on until this call ends it, so its result decides the outcome: success
        // means that the line was also released.
        return Result(port->noting.SetCommBreak(handle, false));
    });
}

TARNIX_API tarnix_return tarnix_port_set_break(tarnix_port* port, int32_t on) {
    return Guarded([&] {
        if (on != 0 && on != 1) return Fail(TARNIX_ERR_ARG, "A break is 1 (on) or 0 (off).");
        platform::DeviceHandle handle = 0;
        if (tarnix_return none = OpenHandle(port, &handle)) return none;
        return Result(port->noting.SetCommBreak(handle, on == 1));
    });
}

TARNIX_API tarnix_return tarnix_port_set_line(tarnix_port* port, uint32_t baud_rate, uint8_t parity, uint8_t byte_size,
                                              uint8_t stop_bits, uint32_t flow) {
    return Guarded([&] {
        if (!port) return Fail(TARNIX_ERR_ARG, "No port object.");
        if (flow & ~uint32_t{TARNIX_FLOW_XONXOFF | TARNIX_FLOW_RTSCTS | TARNIX_FLOW_DSRDTR})
            return Fail(TARNIX_ERR_ARG, "Flow control is a combination of TARNIX_FLOW_* bits.");
        const serial::LineSettings line{baud_rate, byte_size, parity, stop_bits, parity != 0};
        const serial::FlowControl control{(flow & TARNIX_FLOW_XONXOFF) != 0, (flow & TARNIX_FLOW_RTSCTS) != 0,
                                          (flow & TARNIX_FLOW_DSRDTR) != 0};
        return Result(port->object.link().SetLine(line, control));
    });
}

TARNIX_API tarnix_return tarnix_port_set_exclusive(tarnix_port* port, int32_t exclusive) {
    return Guarded([&] {
        if (!port) return Fail(TARNIX_ERR_ARG, "No port object.");
        if (exclusive != 0 && exclusive != 1) return Fail(TARNIX_ERR_ARG, "Exclusive is 1 or 0.");
        port->devices.SetExclusive(exclusive == 1);
        return TARNIX_OK;
    });
}

TARNIX_API tarnix_return tarnix_port_cancel(tarnix_port* port, int32_t read, int32_t write) {
    // Called from another thread than the one that waits: it touches nothing of the object
    // but the line's cancel counters, and notes no last failure in it.
    return Guarded([&] {
        platform::DeviceHandle handle = 0;
        if (tarnix_return none = OpenHandle(port, &handle)) return none;
        return Result(port->devices.Cancel(handle, read != 0, write != 0));
    });
}

TARNIX_API tarnix_return tarnix_port_descriptor(const tarnix_port* port, int32_t* descriptor) {
    return Guarded([&] {
        if (descriptor) *descriptor = -1;
        if (!descriptor) return Fail(TARNIX_ERR_ARG, "No place for the descriptor.");
        platform::DeviceHandle handle = 0;
        if (tarnix_return none = OpenHandle(port, &handle)) return none;
        *descriptor = const_cast<tarnix_port*>(port)->devices.Descriptor(handle);
        return TARNIX_OK;
    });
}

}  // extern "C"
