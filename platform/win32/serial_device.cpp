/*
 * Drives serial ports through Win32 in two modes. A port from Open is synchronous and blocks as
 * its time-outs say. A port from OpenWaitable is overlapped and has a record in a map shared by
 * the whole file, where a one-byte read is kept under way so that WaitForInput can wait on the
 * events of several ports at once. Reads, writes and time-outs look the handle up in that map to
 * choose the mode. Read then hands out the byte that ended the wait, followed by what the driver
 * has queued, and Close ends the read before it frees the record.
 */
#include "platform/win32/serial_device.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace tarnix::platform {
namespace {

HANDLE Handle(DeviceHandle device) { return reinterpret_cast<HANDLE>(device); }

// Must be given the outcome of a Win32 call directly, since a further call in between could
// replace the last error.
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

// Starts from a zeroed DCB and not from the port's present one, so a DCB field without a
// counterpart in CommState is set to zero.
DCB ToDcb(const CommState& s) {
    DCB dcb{};
    // Win32 requires the structure's length to be filled in.
    dcb.DCBlength = sizeof dcb;
    dcb.BaudRate = s.baud_rate;
    dcb.fBinary = s.binary;
    dcb.fParity = s.parity_check;
    dcb.fOutxCtsFlow = s.outx_cts_flow;
    dcb.fOutxDsrFlow = s.outx_dsr_flow;
    // The field is two bits wide. The mask makes the cut explicit: 5 would be stored as 1.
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

// A device opened for waiting, with its read of one byte.
struct Waitable {
    HANDLE event = nullptr;  // of the read under way
    // While the read is pending the system writes into this structure and into the byte below, so
    // the record must neither move nor be freed until the read has ended.
    OVERLAPPED read{};
    uint8_t byte = 0;
    bool pending = false;    // the read is under way
    bool have_byte = false;  // it brought a byte not yet handed out
    DWORD failure = 0;       // it failed: the next Read says so
    COMMTIMEOUTS asked{};    // what the caller set; the device has its reads wait without limit
};

// The devices opened for waiting, by handle. The lock guards the map only: each device is
// used by the one caller that opened it.
SRWLOCK g_waitables_lock = SRWLOCK_INIT;
// Holds the records by pointer, so their addresses stay the same while other devices come and go.
std::map<DeviceHandle, std::unique_ptr<Waitable>>& Waitables() {
    static std::map<DeviceHandle, std::unique_ptr<Waitable>> waitables;
    return waitables;
}

// Null means the device was not opened for waiting. The lock is released before the record is
// used, so the pointer holds only until that device is closed.
Waitable* FindWaitable(DeviceHandle device) {
    AcquireSRWLockShared(&g_waitables_lock);
    auto found = Waitables().find(device);
    Waitable* waitable = found == Waitables().end() ? nullptr : found->second.get();
    ReleaseSRWLockShared(&g_waitables_lock);
    return waitable;
}

// An overlapped transfer waited for to its end.
long Transfer(DeviceHandle device, bool reading, void* data, DWORD size, DWORD* moved) {
    *moved = 0;
    OVERLAPPED overlapped{};
    // Each transfer waits on an event of its own. The device handle would not do, because the
    // standing read or another transfer on the same device could signal it too.
    overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!overlapped.hEvent) return static_cast<long>(GetLastError());
    BOOL ok = reading ? ReadFile(Handle(device), data, size, moved, &overlapped)
                      : WriteFile(Handle(device), data, size, moved, &overlapped);
    // ERROR_IO_PENDING is the normal answer of a transfer that has started but not finished; the
    // TRUE makes this call block until it has.
    if (!ok && GetLastError() == ERROR_IO_PENDING) ok = GetOverlappedResult(Handle(device), &overlapped, moved, TRUE);
    // Taken before CloseHandle, which could overwrite the last error.
    const long result = Result(ok);
    CloseHandle(overlapped.hEvent);
    return result;
}

// Keeps the one-byte read under way; true when it has ended (a byte, or a failure).
bool KeepReading(DeviceHandle device, Waitable& w) {
    // An outcome not yet collected stops a new read from starting, so the held byte cannot be
    // overwritten and a failure is not lost.
    if (w.have_byte || w.failure) return true;
    if (!w.pending) {
        ResetEvent(w.event);
        w.read = OVERLAPPED{};
        w.read.hEvent = w.event;
        DWORD got = 0;
        // The read can finish at once when a byte is already queued. It is then never marked
        // pending and there is nothing to wait for.
        if (ReadFile(Handle(device), &w.byte, 1, &got, &w.read)) {
            w.have_byte = got == 1;
            if (!w.have_byte) w.failure = ERROR_HANDLE_EOF;  // nothing, at once: the line is gone
            return true;
        }
        if (GetLastError() != ERROR_IO_PENDING) {
            w.failure = GetLastError();
            return true;
        }
        w.pending = true;
    }
    DWORD got = 0;
    // With FALSE this only asks whether the read has ended and does not block.
    if (GetOverlappedResult(Handle(device), &w.read, &got, FALSE)) {
        w.pending = false;
        w.have_byte = got == 1;
        if (!w.have_byte) w.failure = ERROR_HANDLE_EOF;
        return true;
    }
    // The one path that returns false: the read goes on and its event will signal the end.
    if (GetLastError() == ERROR_IO_INCOMPLETE) return false;
    w.pending = false;
    w.failure = GetLastError();
    return true;
}

// Does not wait for input: having nothing to give is success with moved at 0. It does not start
// the one-byte read either; that is left to WaitForInput.
long ReadWaitable(DeviceHandle device, Waitable& w, uint8_t* data, uint32_t size, uint32_t* moved) {
    *moved = 0;
    if (size == 0) return ERROR_SUCCESS;
    if (w.pending && !KeepReading(device, w)) return ERROR_SUCCESS;  // nothing has come
    // The exchange clears the failure as it is reported, so it is told once and the next wait can
    // start a fresh read.
    if (w.failure) return static_cast<long>(std::exchange(w.failure, 0));
    if (w.have_byte) {
        // This byte left the driver's queue before those still in it, so it has to come first to
        // keep the order.
        data[0] = w.byte;
        w.have_byte = false;
        *moved = 1;
    }
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(Handle(device), &errors, &status)) return ERROR_SUCCESS;
    // Asks for no more than has arrived, since a read for more could block. With 5 bytes queued,
    // room for 4 and the held byte already placed, it takes min(5, 3) = 3.
    const DWORD more = std::min<DWORD>(status.cbInQue, size - *moved);
    if (more == 0) return ERROR_SUCCESS;
    DWORD got = 0;
    const long error = Transfer(device, true, data + *moved, more, &got);  // all there: at once
    *moved += got;
    // Once a byte has been handed over the call counts as a success, even if the second transfer
    // failed.
    return *moved > 0 ? ERROR_SUCCESS : error;
}

}  // namespace

long Win32SerialDevices::OpenWaitable(const std::string& name, DeviceHandle* device) {
    *device = 0;
    // A share mode of 0 makes the port exclusive: a second open fails while this one lasts.
    // FILE_FLAG_OVERLAPPED obliges each later read and write to pass an OVERLAPPED, which is why
    // Read and Write branch.
    HANDLE opened = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return static_cast<long>(GetLastError());
    auto waitable = std::make_unique<Waitable>();
    waitable->event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!waitable->event) {
        // Saved first, because closing the port could replace the last error.
        const long error = static_cast<long>(GetLastError());
        CloseHandle(opened);
        return error;
    }
    *device = reinterpret_cast<DeviceHandle>(opened);
    AcquireSRWLockExclusive(&g_waitables_lock);
    Waitables()[*device] = std::move(waitable);
    ReleaseSRWLockExclusive(&g_waitables_lock);
    return ERROR_SUCCESS;
}

// WaitForMultipleObjects takes at most this many handles, so a caller with more ports has to split
// them.
size_t Win32SerialDevices::MostWaited() { return MAXIMUM_WAIT_OBJECTS; }

// The span ready needs at least as many entries as devices, as it is filled by the same index. One
// device without a record makes the whole call return kNotSupported, before a read is started on
// the others.
long Win32SerialDevices::WaitForInput(std::span<const DeviceHandle> devices, uint32_t milliseconds,
                                      std::span<uint8_t> ready) {
    std::fill(ready.begin(), ready.end(), uint8_t{0});
    std::vector<Waitable*> waitables;
    for (DeviceHandle device : devices) {
        waitables.push_back(FindWaitable(device));
        if (!waitables.back()) return kNotSupported;
    }
    std::vector<HANDLE> events;
    bool any = false;
    for (size_t i = 0; i < devices.size(); ++i) {
        // Starts the read where none is under way. A failed read counts as ready too, so that the
        // caller goes on to Read and gets the error.
        ready[i] = KeepReading(devices[i], *waitables[i]) ? 1 : 0;
        any = any || ready[i];
        if (!ready[i]) events.push_back(waitables[i]->event);
    }
    // Input at hand on one port must not be held up by the silence of others. The second test
    // covers an empty device list, as Win32 refuses to wait on no handles.
    if (any || events.empty()) return ERROR_SUCCESS;
    const DWORD waited = WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, milliseconds);
    if (waited == WAIT_FAILED) return static_cast<long>(GetLastError());
    // The wait names only one event though several may have signalled, so every device is asked
    // again. A time-out comes through here as well and gives success with the entries at 0, unless
    // a byte arrived just then.
    for (size_t i = 0; i < devices.size(); ++i) ready[i] = KeepReading(devices[i], *waitables[i]) ? 1 : 0;
    return ERROR_SUCCESS;
}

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
    // The leading colons pick the Win32 function; without them the method of the same name would
    // be found.
    return Result(::SetupComm(Handle(device), input_queue, output_queue));
}

long Win32SerialDevices::GetCommState(DeviceHandle device, CommState* state) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    // On failure the caller's state is left as it was.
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
    // Reports the times the caller set, not the zeros the device runs with. The Win32 call above
    // still comes first, so a bad handle gives its error.
    if (const Waitable* w = FindWaitable(device)) t = w->asked;
    *timeouts = {t.ReadIntervalTimeout, t.ReadTotalTimeoutMultiplier, t.ReadTotalTimeoutConstant,
                 t.WriteTotalTimeoutMultiplier, t.WriteTotalTimeoutConstant};
    return ERROR_SUCCESS;
}

long Win32SerialDevices::SetCommTimeouts(DeviceHandle device, const CommTimeouts& timeouts) {
    COMMTIMEOUTS t{timeouts.read_interval, timeouts.read_total_multiplier, timeouts.read_total_constant,
                   timeouts.write_total_multiplier, timeouts.write_total_constant};
    Waitable* w = FindWaitable(device);
    if (!w) return Result(::SetCommTimeouts(Handle(device), &t));
    // The read under way waits for its byte without limit; the other reads take only what is there.
    COMMTIMEOUTS applied = t;
    // Only the read times are replaced. If the caller asks for an interval of 50 and a total of
    // 200, the device gets 0 for both, while asked keeps 50 and 200; write times go through
    // unchanged.
    applied.ReadIntervalTimeout = applied.ReadTotalTimeoutMultiplier = applied.ReadTotalTimeoutConstant = 0;
    if (!::SetCommTimeouts(Handle(device), &applied)) return static_cast<long>(GetLastError());
    // Recorded only after the device has accepted the change, so a refused setting is not reported
    // later as in force.
    w->asked = t;
    return ERROR_SUCCESS;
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
    if (Waitable* w = FindWaitable(device)) return ReadWaitable(device, *w, data, size, moved);
    DWORD count = 0;
    // Without an OVERLAPPED this blocks as the port's time-outs say. Running out of time is no
    // error: it is success with a count below size.
    BOOL ok = ReadFile(Handle(device), data, size, &count, nullptr);
    *moved = count;
    return Result(ok);
}

long Win32SerialDevices::Write(DeviceHandle device, const uint8_t* data, uint32_t size, uint32_t* moved) {
    if (FindWaitable(device)) {
        DWORD count = 0;
        // Transfer takes one pointer type for both directions, hence the cast; on a write the data
        // is only read.
        const long error = Transfer(device, false, const_cast<uint8_t*>(data), size, &count);
        *moved = count;
        return error;
    }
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
    // Win32 resets the error flags as it reports them, so a second call shows only what has
    // happened since.
    if (!::ClearCommError(Handle(device), &flags, &status)) return static_cast<long>(GetLastError());
    *errors = flags;
    return ERROR_SUCCESS;
}

long Win32SerialDevices::InputQueued(DeviceHandle device, uint32_t* bytes) {
    *bytes = 0;
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(Handle(device), &errors, &status)) return static_cast<long>(GetLastError());
    // A byte held in the record has left the driver's queue but not reached the caller. With 3
    // queued and one held the answer is 4.
    const Waitable* w = FindWaitable(device);
    *bytes = status.cbInQue + (w && w->have_byte ? 1 : 0);
    return ERROR_SUCCESS;
}

long Win32SerialDevices::Close(DeviceHandle device) {
    std::unique_ptr<Waitable> waitable;
    // The record leaves the map before the handle is closed. Windows may give the same handle
    // value to the next port opened, which must not find the old record.
    AcquireSRWLockExclusive(&g_waitables_lock);
    if (auto found = Waitables().find(device); found != Waitables().end()) {
        waitable = std::move(found->second);
        Waitables().erase(found);
    }
    ReleaseSRWLockExclusive(&g_waitables_lock);
    if (waitable && waitable->pending) {
        // The read under way writes into the record: it must have ended before that goes.
        CancelIo(Handle(device));
        // CancelIo only requests the end, and only for reads started by the calling thread, so
        // Close belongs on the thread that waited. The TRUE below blocks until the read is really
        // over; its result no longer matters.
        DWORD got = 0;
        GetOverlappedResult(Handle(device), &waitable->read, &got, TRUE);
    }
    if (waitable) CloseHandle(waitable->event);
    return Result(CloseHandle(Handle(device)));
}

long Win32SerialDevices::EscapeCommFunction(DeviceHandle device, uint32_t function) {
    return Result(::EscapeCommFunction(Handle(device), function));
}

// The line stays in the break state until a second call with false.
long Win32SerialDevices::SetCommBreak(DeviceHandle device, bool on) {
    return Result(on ? ::SetCommBreak(Handle(device)) : ::ClearCommBreak(Handle(device)));
}

// Blocks until the driver has sent the buffered output.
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
    // If the present time-outs cannot be read or the new ones set, the transfer is not run.
    COMMTIMEOUTS saved{};
    if (!::GetCommTimeouts(handle, &saved) || !::SetCommTimeouts(handle, &during))
        return static_cast<long>(GetLastError());
    // The result is already an error code here, so restoring the time-outs cannot disturb it.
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
    // A negative time-out matches neither branch and leaves the zeros. On a port from Open, a
    // time-out of 500 with 10 bytes asked and 4 arrived ends as success with moved at 4.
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
    // A zero constant would mean no limit, so 0 is raised to 1, and a negative time-out uses that
    // zero on purpose.
    if (timeout_ms >= 0) during.WriteTotalTimeoutConstant = timeout_ms > 0 ? static_cast<DWORD>(timeout_ms) : 1;
    return UnderTimeouts(Handle(device), during, [&] {
        const long error = Write(device, data, size, moved);
        // Win32 reports a write cut off by its time-out as a success with a short count. Here 60
        // of 100 bytes written becomes ERROR_TIMEOUT, with moved still telling the 60.
        return error == ERROR_SUCCESS && *moved < size ? static_cast<long>(ERROR_TIMEOUT) : error;
    });
}

// One instance for the process, constructed on first use. The records of waitable ports belong to
// the file and not to this object.
SerialDevices& SystemSerialDevices() {
    static Win32SerialDevices devices;
    return devices;
}

}  // namespace tarnix::platform
