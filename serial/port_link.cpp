/*
 * Opens, sets up, uses and closes the serial port described by the shared PortState, which
 * outlives each PortLink. The byte calls go through Read and Write, which refuse a closed port,
 * and their failures pass ShowsFailure before a box appears. Calls made through self_ reach the
 * object's own interface, so an implementation there runs instead of the method of this class.
 * Closing undoes what opening did to the latency, the control lines and the handle.
 */
#include "serial/port_link.h"

#include "platform/trace.h"
#include "serial/line_settings.h"
#include "serial/line_timeouts.h"
#include "serial/messages.h"

namespace tarnix::serial {
namespace {

// Without this, a size of -1 would turn into 4294967295 bytes.
uint32_t Count(int size) { return size > 0 ? static_cast<uint32_t>(size) : 0; }

}  // namespace

OpenOutcome PortLink::OpenPort(platform::WindowHandle owner, uint32_t baud_rate, uint8_t parity, uint8_t byte_size,
                               uint8_t stop_bits) {
    // Stored before the call, because Opened takes the line settings from the state and not from
    // arguments.
    state_.baud_rate = baud_rate;
    state_.parity = parity;
    state_.byte_size = byte_size;
    state_.stop_bits = stop_bits;
    return self_.Open(owner);
}

OpenOutcome PortLink::Open(platform::WindowHandle owner) { return Opened(owner); }

OpenOutcome PortLink::Opened(platform::WindowHandle owner) {
    // The handle in the state is overwritten below, so a port still open has to be closed first or
    // its handle would be lost.
    if (state_.open) self_.ClosePort();
    state_.shown_failures.Forget();
    const int port = state_.port_number;
    // Port 0 means that no port is chosen: an earlier port is closed by now, and the default
    // outcome goes back without a box.
    if (port == 0) return {};

    // This comes before the device is opened, so a refused open can leave the latency lowered with
    // no port open. ClosePort and Release both allow for that.
    platform_.latency.Lower(port, state_.latency);

    platform::SerialDevices& devices = platform_.devices;
    platform::DeviceHandle handle = 0;
    long error = devices.Open(DeviceName(port), &handle);
    if (error != platform::kSuccess) {
        platform_.ui.ShowMessage(owner, OpenFailureText(port, error), kOpenFailureCaption, platform::kMbOk);
        return {OpenOutcome::kRefused, error};
    }
    state_.handle = handle;
    // Kept apart from port_number, which SetPortNum may change while this port stays open.
    state_.open_port_number = port;
    error = devices.SetupComm(handle, kInputQueue, kOutputQueue);
    if (error != platform::kSuccess) platform::Trace("Open", "SetupComm refused (%ld)", error);
    // From here on the port counts as open, even when the queue sizes, line settings or event mask
    // are refused: the outcome stays kOpened and carries the line error and the mask refusal
    // beside it.
    state_.open = true;

    platform::CommState line;
    OpenOutcome outcome{OpenOutcome::kOpened};
    error = devices.GetCommState(handle, &line);
    if (error == platform::kSuccess) {
        // The last value turns parity checking on only with a parity: parity 2 gives true, parity
        // 0 gives false.
        ApplyLine(line, {state_.baud_rate, state_.byte_size, state_.parity, state_.stop_bits, state_.parity != 0});
        error = devices.SetCommState(handle, line);
    }
    // Writing back a state that was not read would set zeroed limits and characters.
    outcome.line_error = error;
    if (error != platform::kSuccess) {
        platform::Trace("Open", "the line settings were refused (%ld)", error);
        ShowSystemError(platform_.ui, error);
    }

    SetQuickReadTimeouts(devices, handle);
    outcome.mask_refused = devices.SetCommMask(handle, platform::kEvRxChar) != platform::kSuccess;
    if (outcome.mask_refused) {
        platform::Trace("Open", "SetCommMask refused");
        platform_.ui.ShowMessage(0, "ERROR", "Comm Error", platform::kMbOk);
    }
    return outcome;
}

void PortLink::ClosePort() {
    // Done before the test for an open port, since a refused open may have left the latency
    // lowered.
    platform_.latency.Restore(state_.latency);
    if (!state_.open) return;
    // Cleared before the device calls, so that Read, Write and GetCommError refuse from this point
    // on.
    state_.open = false;
    state_.shown_failures.Forget();
    platform::SerialDevices& devices = platform_.devices;
    platform::CommState line;
    long error = devices.GetCommState(state_.handle, &line);
    if (error == platform::kSuccess) {
        line.dtr_control = platform::kDtrControlDisable;
        line.rts_control = platform::kRtsControlDisable;
        error = devices.SetCommState(state_.handle, line);
    }
    // Dropping the lines is only an attempt: the handle is closed whether or not it worked.
    if (error != platform::kSuccess) platform::Trace("ClosePort", "DTR and RTS could not be dropped (%ld)", error);
    devices.Close(state_.handle);
    state_.handle = 0;
    state_.open_port_number = 0;
}

long PortLink::SetLine(const LineSettings& settings, const FlowControl& flow) {
    // On a closed port the settings are only stored, for the next Open to apply. The flow control
    // is not stored, and Open starts without any.
    if (state_.open) {
        platform::SerialDevices& devices = platform_.devices;
        platform::CommState line;
        long error = devices.GetCommState(state_.handle, &line);
        if (error != platform::kSuccess) return error;
        ReconfigureLine(line, settings, flow);
        // A refused setting changes nothing, on the device and in the object.
        error = devices.SetCommState(state_.handle, line);
        if (error != platform::kSuccess) return error;
    }
    state_.baud_rate = settings.baud_rate;
    state_.parity = settings.parity;
    state_.byte_size = settings.byte_size;
    state_.stop_bits = settings.stop_bits;
    return platform::kSuccess;
}

long PortLink::Read(uint8_t* data, uint32_t size, uint32_t* moved) {
    *moved = 0;
    if (!state_.open) return platform::kInvalidHandle;
    const long error = platform_.devices.Read(state_.handle, data, size, moved);
    // A read that succeeds with no bytes is ordinary, as the read time-out is short, so it does
    // not let the boxes show again.
    if (error == platform::kSuccess && *moved > 0) state_.shown_failures.Forget();
    return error;
}

long PortLink::Write(const uint8_t* data, uint32_t size, uint32_t* moved) {
    *moved = 0;
    if (!state_.open) return platform::kInvalidHandle;
    const long error = platform_.devices.Write(state_.handle, data, size, moved);
    if (error == platform::kSuccess && *moved > 0) state_.shown_failures.Forget();
    return error;
}

bool PortLink::ShowsFailure(ShownFailures::Kind kind, long error) {
    return !state_.open || state_.shown_failures.First(kind, error);
}

int PortLink::ReadComm(uint8_t* buffer, int size) {
    uint32_t moved = 0;
    const long error = Read(buffer, Count(size), &moved);
    if (error == platform::kSuccess) return static_cast<int>(moved);
    // The flags are fetched before the box, which may stay up for long. They come back negated:
    // flags of 8 give -8, and no flags give 0, the same as a read that found nothing.
    const int flags = GetCommError();
    if (ShowsFailure(ShownFailures::kSystemError, error)) ShowSystemError(platform_.ui, error);
    return -flags;
}

int PortLink::WriteComm(const uint8_t* data, int size) {
    // Called for its effect of clearing pending line errors, here and after the write; the flags
    // are dropped.
    self_.GetCommError();
    uint32_t moved = 0;
    const long error = Write(data, Count(size), &moved);
    int result = static_cast<int>(moved);
    if (error != platform::kSuccess) {
        // On failure the result is the device's error code and not a byte count.
        result = static_cast<int>(error);
        if (ShowsFailure(ShownFailures::kSystemError, error)) ShowSystemError(platform_.ui, error);
    }
    self_.GetCommError();
    return result;
}

int PortLink::WriteCommBytes(const uint8_t* data, int size, int delay_milliseconds) {
    // A negative delay would be an endless Sleep.
    const uint32_t delay = delay_milliseconds > 0 ? static_cast<uint32_t>(delay_milliseconds) : 0;
    // Each byte is a write of its own with a pause after it, the last included: 3 bytes at a delay
    // of 10 ask for 30 ms in all. A failed byte does not end the loop, and its box has its own
    // kind, apart from the system error boxes.
    for (int i = 0; i < size; ++i) {
        uint32_t moved = 0;
        const long error = Write(data + i, 1, &moved);
        if (error != platform::kSuccess && ShowsFailure(ShownFailures::kByteWrite, error))
            platform_.ui.ShowMessage(0, "Error", kSystemErrorCaption, platform::kMbOk);
        platform_.clock.Sleep(delay);
    }
    // The size asked for, whatever the writes moved.
    return size > 0 ? size : 0;
}

int PortLink::WriteCommByte(uint8_t byte) {
    uint32_t moved = 0;
    const long error = Write(&byte, 1, &moved);
    if (error != platform::kSuccess && ShowsFailure(ShownFailures::kSystemError, error))
        ShowSystemError(platform_.ui, error);
    return static_cast<int>(moved);
}

uint8_t PortLink::ReadCommByte() {
    uint8_t byte = 0;
    uint32_t moved = 0;
    const long error = Read(&byte, 1, &moved);
    if (error != platform::kSuccess && ShowsFailure(ShownFailures::kSystemError, error))
        ShowSystemError(platform_.ui, error);
    // 255 also stands for no byte, after a failure or when nothing arrived in time.
    return moved == 1 ? byte : 255;
}

void PortLink::PurgeComm() {
    if (!state_.open) return;
    // Discards what is queued in both directions, unsent output included.
    const long error = platform_.devices.Purge(state_.handle, platform::kPurgeTxClear | platform::kPurgeRxClear);
    if (error != platform::kSuccess) platform::Trace("PurgeComm", "refused (%ld)", error);
}

int PortLink::GetCommError() {
    uint32_t flags = 0;
    // A closed port, a refused call and a line without errors all give 0. Reading the flags also
    // clears them, so a second call reports only newer errors.
    if (!state_.open || platform_.devices.ClearCommError(state_.handle, &flags) != platform::kSuccess) return 0;
    return static_cast<int>(flags);
}

void PortLink::Release() {
    if (state_.open || state_.latency.lowered) ClosePort();
}

}  // namespace tarnix::serial
