/*
 * Simulates serial ports in memory and in simulated time. Bytes reach a port as timestamped
 * arrivals kept in time order, and reads move the clock forward to an arrival or a deadline
 * instead of sleeping. Open turns a device name into a port number and hands out a handle; the
 * other device calls find the port through that handle and count a call whose handle is not open.
 * Written bytes are recorded on the port and may be answered by its peer function, which can queue
 * new arrivals. Settings, unread input and counters belong to the port, so they outlast a handle.
 */
#include "fakes/fake_serial.h"

#include <algorithm>
#include <cstdio>

namespace tarnix::fakes {
namespace {

// The port number a device name reaches, or 0.
int PortOf(const std::string& name) {
    // The tail character catches text after the number: a count of 1 means the name ended there, 2
    // means something followed. So "COM12:" gives 12 through its colon, while plain "COM12" falls
    // through to 0.
    int number = 0;
    char tail = 0;
    if (std::sscanf(name.c_str(), "\\\\.\\COM%d%c", &number, &tail) == 1) return number;
    if (std::sscanf(name.c_str(), "COM%d%c", &number, &tail) == 2 && tail == ':' && name.back() == ':') return number;
    // The plain name reaches the first nine ports only.
    if (std::sscanf(name.c_str(), "COM%d%c", &number, &tail) == 1 && number >= 1 && number <= 9) return number;
    return 0;
}

}  // namespace

// Byte i arrives at `at + i * spacing`: three bytes at 100 with spacing 5 come at 100, 105 and
// 110. The readers look only at the front of the queue, so it must stay sorted by time; the stable
// sort keeps bytes of the same time in the order they were queued.
void FakeSerialDevices::Port::Arrive(uint64_t at, const std::vector<uint8_t>& bytes, uint64_t spacing) {
    for (size_t i = 0; i < bytes.size(); ++i) input_.push_back({at + i * spacing, bytes[i]});
    std::stable_sort(input_.begin(), input_.end(), [](const Arrival& a, const Arrival& b) { return a.at < b.at; });
}

// A number that was added before gives the existing port with its state intact, not a fresh one.
FakeSerialDevices::Port& FakeSerialDevices::AddPort(int number) {
    Port& port = ports_[number];
    port.number = number;
    return port;
}

FakeSerialDevices::Port* FakeSerialDevices::Find(int number) {
    auto found = ports_.find(number);
    return found == ports_.end() ? nullptr : &found->second;
}

// Resolves a handle for the device calls and logs each under its `call` name. A handle that was
// closed or never given out yields null, which the callers turn into kInvalidHandle, and adds to
// stale_calls.
FakeSerialDevices::Port* FakeSerialDevices::Lookup(platform::DeviceHandle device, const char* call) {
    auto handle = handles_.find(device);
    if (handle == handles_.end()) {
        ++stale_calls;
        log.push_back(std::string(call) + " <no port>");
        return nullptr;
    }
    Port& port = ports_[handle->second];
    log.push_back(std::string(call) + " COM" + std::to_string(port.number));
    return &port;
}

// The first failing check decides the error: an error set for the name comes before its alias,
// then a missing port, the port's own open error, exclusive use, and last the handle limit. A
// failed open leaves the device at 0 and changes nothing but the log.
long FakeSerialDevices::Open(const std::string& name, platform::DeviceHandle* device) {
    *device = 0;
    long error = 0;
    Port* port = nullptr;
    const auto alias = aliases.find(name);
    if (auto named = name_errors.find(name); named != name_errors.end()) {
        error = named->second;
    } else if (int number = alias != aliases.end() ? alias->second : PortOf(name);
               number == 0 || !(port = Find(number))) {
        error = 2;  // ERROR_FILE_NOT_FOUND
    } else if (port->open_error) {
        error = port->open_error;
    } else if (port->exclusive && port->handles > 0) {
        // A handle_limit of 0 means no limit; otherwise the count covers the handles of all ports
        // together.
        error = 5;  // ERROR_ACCESS_DENIED
    } else if (handle_limit > 0 && open_handles() >= handle_limit) {
        error = 4;  // ERROR_TOO_MANY_OPEN_FILES
    }
    if (error) {
        log.push_back("open " + name + " -> " + std::to_string(error));
        return error;
    }
    log.push_back("open " + name);
    opened_names.push_back(name);
    ++port->opens;
    ++port->handles;
    *device = next_++;
    handles_[*device] = port->number;
    most_open = std::max(most_open, open_handles());
    return 0;
}

long FakeSerialDevices::SetupComm(platform::DeviceHandle device, uint32_t input_queue, uint32_t output_queue) {
    Port* port = Lookup(device, "setup");
    if (!port) return platform::kInvalidHandle;
    port->input_queue = input_queue;
    port->output_queue = output_queue;
    return 0;
}

long FakeSerialDevices::GetCommState(platform::DeviceHandle device, platform::CommState* state) {
    Port* port = Lookup(device, "getstate");
    if (!port) return platform::kInvalidHandle;
    if (port->get_state_error) return port->get_state_error;
    *state = port->state;
    return 0;
}

long FakeSerialDevices::SetCommState(platform::DeviceHandle device, const platform::CommState& state) {
    Port* port = Lookup(device, "setstate");
    if (!port) return platform::kInvalidHandle;
    // Recorded before the error check, so states_set also holds the states the port refused, while
    // `state` keeps the last one accepted.
    port->states_set.push_back(state);
    if (port->set_state_error) return port->set_state_error;
    port->state = state;
    return 0;
}

long FakeSerialDevices::GetCommTimeouts(platform::DeviceHandle device, platform::CommTimeouts* timeouts) {
    Port* port = Lookup(device, "gettimeouts");
    if (!port) return platform::kInvalidHandle;
    *timeouts = port->timeouts;
    return 0;
}

long FakeSerialDevices::SetCommTimeouts(platform::DeviceHandle device, const platform::CommTimeouts& timeouts) {
    Port* port = Lookup(device, "settimeouts");
    if (!port) return platform::kInvalidHandle;
    port->timeouts = timeouts;
    return 0;
}

long FakeSerialDevices::SetCommMask(platform::DeviceHandle device, uint32_t events) {
    Port* port = Lookup(device, "setmask");
    if (!port) return platform::kInvalidHandle;
    if (port->set_mask_error) return port->set_mask_error;
    port->event_mask = events;
    return 0;
}

long FakeSerialDevices::GetCommModemStatus(platform::DeviceHandle device, uint32_t* status) {
    Port* port = Lookup(device, "modemstatus");
    if (!port) return platform::kInvalidHandle;
    if (port->modem_status_error) return port->modem_status_error;
    *status = ModemStatus(*port);
    return 0;
}

// Starts from the port's own status bits and adds CTS and DSR when a port with an open handle
// lists this one in lines_to. Closing the last such handle takes the added bits away again, since
// they are computed at each call and not stored.
uint32_t FakeSerialDevices::ModemStatus(const Port& port) const {
    uint32_t status = port.modem_status;
    for (const auto& [number, other] : ports_)
        if (other.handles > 0 && std::count(other.lines_to.begin(), other.lines_to.end(), port.number))
            status |= platform::kMsCtsOn | platform::kMsDsrOn;
    return status;
}

// Under the library's time-outs a read takes what has arrived, or waits the constant
// time-out for a first byte.
long FakeSerialDevices::Read(platform::DeviceHandle device, uint8_t* data, uint32_t size, uint32_t* moved) {
    *moved = 0;
    Port* port = Lookup(device, "read");
    if (!port) return platform::kInvalidHandle;
    if (port->read_error) return port->read_error;
    // An empty read returns before the wait, so it costs no time.
    if (size == 0) return 0;
    auto& input = port->input_;
    const uint64_t wait = port->timeouts.read_total_constant;
    // With the clock at 1000 and a time-out of 50, a byte due at 1030 moves the clock to 1030 and
    // is read; one due at 1060 leaves the clock at 1050 and the read succeeds with 0 bytes. Only
    // the first byte is waited for: one due at 1031 stays queued after the read at 1030.
    if (input.empty() || input.front().at > clock_.now) {
        if (!input.empty() && input.front().at <= clock_.now + wait)
            clock_.now = input.front().at;
        else
            clock_.Advance(wait);
    }
    uint32_t count = 0;
    while (count < size && !input.empty() && input.front().at <= clock_.now) {
        data[count++] = input.front().byte;
        input.erase(input.begin());
    }
    *moved = count;
    port->last_read_at = clock_.now;
    return 0;
}

long FakeSerialDevices::Write(platform::DeviceHandle device, const uint8_t* data, uint32_t size, uint32_t* moved) {
    *moved = 0;
    Port* port = Lookup(device, "write");
    if (!port) return platform::kInvalidHandle;
    if (port->write_error) return port->write_error;
    std::vector<uint8_t> bytes(data, data + size);
    port->written.insert(port->written.end(), bytes.begin(), bytes.end());
    port->write_sizes.push_back(size);
    port->last_write_at = clock_.now;
    *moved = size;
    // The peer runs inside the write, after the bytes are recorded, so a reply it queues with no
    // delay can be read at once.
    if (port->peer) port->peer(*port, bytes, clock_.now);
    // Bytes reach the far ports one millisecond after the write, open or not; numbers without a
    // port are skipped.
    for (int number : port->data_to)
        if (Port* far = Find(number)) far->Arrive(clock_.now + 1, bytes);
    return 0;
}

long FakeSerialDevices::Purge(platform::DeviceHandle device, uint32_t flags) {
    Port* port = Lookup(device, "purge");
    if (!port) return platform::kInvalidHandle;
    ++port->purges;
    // Only bytes that have arrived by now are dropped. Those due later stay queued, as if still on
    // the wire.
    if (flags & platform::kPurgeRxClear) {
        auto& input = port->input_;
        input.erase(
            std::remove_if(input.begin(), input.end(), [&](const Port::Arrival& a) { return a.at <= clock_.now; }),
            input.end());
    }
    return 0;
}

long FakeSerialDevices::ClearCommError(platform::DeviceHandle device, uint32_t* errors) {
    Port* port = Lookup(device, "clearerror");
    if (!port) return platform::kInvalidHandle;
    *errors = port->error_flags;
    // Reading the flags clears them, so a second call gives 0 until a test sets them again.
    port->error_flags = 0;
    return 0;
}

long FakeSerialDevices::InputQueued(platform::DeviceHandle device, uint32_t* bytes) {
    *bytes = 0;
    // Looks the handle up without Lookup, so that polling a valid handle does not fill the log.
    // The clock stands still here: a polling loop has to sleep or advance it to see later bytes.
    auto handle = handles_.find(device);
    if (handle == handles_.end()) {
        ++stale_calls;
        log.push_back("queued <no port>");  // a stale handle is worth a line
        return platform::kInvalidHandle;
    }
    Port& port = ports_[handle->second];
    port.last_read_at = clock_.now;
    if (port.queue_error) return port.queue_error;
    for (const Port::Arrival& arrival : port.input_)
        if (arrival.at <= clock_.now) ++*bytes;
    return 0;
}

long FakeSerialDevices::Close(platform::DeviceHandle device) {
    Port* port = Lookup(device, "close");
    if (!port) return platform::kInvalidHandle;
    ++port->closes;
    // Only this handle goes; others on the same port stay valid. The port keeps its unread input
    // for the next open.
    --port->handles;
    handles_.erase(device);
    return 0;
}

long FakeSerialDevices::EscapeCommFunction(platform::DeviceHandle device, uint32_t function) {
    Port* port = Lookup(device, "escape");
    if (!port) return platform::kInvalidHandle;
    if (function == platform::kSetDtr || function == platform::kClrDtr)
        port->dtr = function == platform::kSetDtr;
    else if (function == platform::kSetRts || function == platform::kClrRts)
        port->rts = function == platform::kSetRts;
    else
        return platform::kInvalidParameter;
    return 0;
}

long FakeSerialDevices::SetCommBreak(platform::DeviceHandle device, bool on) {
    Port* port = Lookup(device, "break");
    if (!port) return platform::kInvalidHandle;
    port->breaks.push_back(on);
    return 0;
}

long FakeSerialDevices::Drain(platform::DeviceHandle device) {
    Port* port = Lookup(device, "drain");
    if (!port) return platform::kInvalidHandle;
    ++port->drains;
    // Output empties at once, without moving the clock.
    port->output_queued = 0;
    return 0;
}

long FakeSerialDevices::OutputQueued(platform::DeviceHandle device, uint32_t* bytes) {
    *bytes = 0;
    Port* port = Lookup(device, "outqueued");
    if (!port) return platform::kInvalidHandle;
    *bytes = port->output_queued;
    return 0;
}

long FakeSerialDevices::ReadWaiting(platform::DeviceHandle device, uint8_t* data, uint32_t size, int32_t timeout_ms,
                                    uint32_t* moved) {
    *moved = 0;
    Port* port = Lookup(device, "readwaiting");
    if (!port) return platform::kInvalidHandle;
    if (port->read_error) return port->read_error;
    // One deadline covers the whole read and is not renewed by each byte. At 1000 with a time-out
    // of 100 and room for 3, bytes due at 1020, 1090 and 1150 give two bytes, a clock of 1100 and
    // success. A time-out of 0 takes just what has arrived.
    const uint64_t deadline = timeout_ms < 0 ? UINT64_MAX : clock_.now + static_cast<uint64_t>(timeout_ms);
    auto& input = port->input_;
    while (*moved < size) {
        if (input.empty() || input.front().at > deadline) {
            // Nothing more comes in time: a wait without limit would never end.
            if (timeout_ms < 0) return platform::kNotReady;
            clock_.now = std::max(clock_.now, deadline);
            break;
        }
        // The maximum keeps a byte that arrived earlier from turning the clock back.
        clock_.now = std::max(clock_.now, input.front().at);
        data[(*moved)++] = input.front().byte;
        input.erase(input.begin());
    }
    port->last_read_at = clock_.now;
    return 0;
}

long FakeSerialDevices::WriteWaiting(platform::DeviceHandle device, const uint8_t* data, uint32_t size,
                                     int32_t timeout_ms, uint32_t* moved) {
    *moved = 0;
    Port* port = Lookup(device, "writewaiting");
    if (!port) return platform::kInvalidHandle;
    if (port->write_error) return port->write_error;
    uint32_t taken = size;
    // A negative write_room means unlimited. With room for 10, a write of 16 takes 10, leaves room
    // 0, waits out the time-out and returns kTimeout with 10 moved; the next write then takes
    // nothing and does not call the peer.
    if (port->write_room >= 0 && port->write_room < static_cast<int64_t>(size))
        taken = static_cast<uint32_t>(port->write_room);
    const std::vector<uint8_t> bytes(data, data + taken);
    port->written.insert(port->written.end(), bytes.begin(), bytes.end());
    port->write_sizes.push_back(taken);
    if (port->write_room >= 0) port->write_room -= taken;
    *moved = taken;
    if (port->peer && taken > 0) port->peer(*port, bytes, clock_.now);
    if (taken == size) return 0;
    if (timeout_ms > 0) clock_.Advance(static_cast<uint64_t>(timeout_ms));
    return platform::kTimeout;
}

long FakeSerialDevices::WaitForInput(std::span<const platform::DeviceHandle> devices, uint32_t milliseconds,
                                     std::span<uint8_t> ready) {
    ++waits;
    widest_wait = std::max(widest_wait, devices.size());
    if (cannot_wait) {
        std::fill(ready.begin(), ready.end(), uint8_t{0});
        return platform::kNotSupported;
    }
    std::vector<Port*> ports;
    // The wait ends at the earliest arrival on the given ports, or at the time-out. From 1000 with
    // 50 to wait, bytes due at 1030 and 1040 stop the clock at 1030 with only the first port
    // ready.
    uint64_t first = clock_.now + milliseconds;
    for (platform::DeviceHandle device : devices) {
        auto handle = handles_.find(device);
        if (handle == handles_.end()) {
            ++stale_calls;
            log.push_back("wait <no port>");
            return platform::kInvalidHandle;
        }
        Port& port = ports_[handle->second];
        ports.push_back(&port);
        // A port with a read error ends the wait at once and counts as ready, so the caller goes
        // on to read and meets the error.
        if (port.read_error) first = clock_.now;
        if (!port.input_.empty()) first = std::min(first, std::max(clock_.now, port.input_.front().at));
    }
    clock_.now = first;
    for (size_t i = 0; i < ports.size(); ++i) {
        const Port& port = *ports[i];
        // `ready` follows the order of `devices` and needs at least as many entries. A wait that
        // times out also returns 0, with every entry 0.
        ready[i] = port.read_error || (!port.input_.empty() && port.input_.front().at <= clock_.now);
        ports[i]->last_read_at = clock_.now;
    }
    return 0;
}

// Sends each write back to the port that wrote it, `delay` milliseconds later.
FakeSerialDevices::Peer EchoPeer(uint64_t delay) {
    return [delay](FakeSerialDevices::Port& port, const std::vector<uint8_t>& written, uint64_t now) {
        port.Arrive(now + delay, written);
    };
}

// Answers each write with the whole reply, whatever was written, so a request sent in two writes
// is answered twice. With delay 20 and spacing 2, a write at 1000 brings bytes at 1020, 1022, 1024
// and so on.
FakeSerialDevices::Peer ReplyPeer(std::vector<uint8_t> reply, uint64_t delay, uint64_t spacing) {
    return [reply = std::move(reply), delay, spacing](FakeSerialDevices::Port& port, const std::vector<uint8_t>&,
                                                      uint64_t now) { port.Arrive(now + delay, reply, spacing); };
}

}  // namespace tarnix::fakes
