// Serial ports for the native tests: devices by port number with a scripted peer on the
// line, failures to inject, and a record of every call.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fakes/fake_clock.h"
#include "platform/serial_device.h"

namespace tarnix::fakes {

class FakeSerialDevices final : public platform::SerialDevices {
public:
    struct Port;
    // What the device at the other end does with bytes written to the port: it may let
    // bytes arrive (Port::Arrive) at times of its choosing.
    using Peer = std::function<void(Port& port, const std::vector<uint8_t>& written, uint64_t now)>;

    struct Port {
        int number = 0;
        // Opening fails with this code (5: another program holds it) under every name.
        long open_error = 0;
        // As on Windows, a second handle is refused with 5 while one is open.
        bool exclusive = true;
        uint32_t modem_status = 0;
        long modem_status_error = 0;
        long get_state_error = 0;
        long set_state_error = 0;
        long set_mask_error = 0;
        long read_error = 0;
        long write_error = 0;
        long queue_error = 0;         // InputQueued fails with this code (50: a driver that cannot tell)
        uint32_t error_flags = 0;     // CE_ bits, handed out and cleared by ClearCommError
        uint32_t output_queued = 0;   // what OutputQueued reports
        int64_t write_room = -1;      // bytes a waiting write takes before it stalls; -1 no limit
        bool dtr = true, rts = true;  // as EscapeCommFunction left them
        std::vector<bool> breaks;     // each SetCommBreak: on or off
        int drains = 0;
        Peer peer;
        // Wiring to other ports, as a null-modem link or a virtual pair gives it: what is
        // written here arrives 1 ms later at each of `data_to` (opened or not, as a pair
        // keeps it queued), and while this port is open the CTS and DSR of each of
        // `lines_to` are on.
        std::vector<int> data_to, lines_to;

        // What the library did to the port.
        platform::CommState state;  // as the driver holds it now
        std::vector<platform::CommState> states_set;
        platform::CommTimeouts timeouts;
        uint32_t event_mask = 0;
        uint32_t input_queue = 0, output_queue = 0;
        std::vector<uint8_t> written;
        std::vector<uint32_t> write_sizes;  // bytes per Write call
        int opens = 0, closes = 0, purges = 0;
        int handles = 0;            // open handles
        uint64_t last_read_at = 0;  // when it was last read, asked what it has queued, or waited on
        uint64_t last_write_at = 0;

        // Bytes the peer sends: the first at `at`, the others `spacing` ms apart.
        void Arrive(uint64_t at, const std::vector<uint8_t>& bytes, uint64_t spacing = 0);
        size_t pending() const { return input_.size(); }

    private:
        friend class FakeSerialDevices;
        struct Arrival {
            uint64_t at;
            uint8_t byte;
        };
        std::vector<Arrival> input_;  // in order of arrival
    };

    explicit FakeSerialDevices(FakeClock& clock) : clock_(clock) {}

    // The device COM n, reached as "COMn" (n below 10), "COMn:" and "\\.\COMn".
    Port& AddPort(int number);
    Port* Find(int number);
    // A name that fails with a code of its own, whatever the port (e.g. "COM3:" with 31).
    std::map<std::string, long> name_errors;
    // A name that reaches another port's device (e.g. "COM5:" reaching COM3).
    std::map<std::string, int> aliases;

    long Open(const std::string& name, platform::DeviceHandle* device) override;
    long SetupComm(platform::DeviceHandle device, uint32_t input_queue, uint32_t output_queue) override;
    long GetCommState(platform::DeviceHandle device, platform::CommState* state) override;
    long SetCommState(platform::DeviceHandle device, const platform::CommState& state) override;
    long GetCommTimeouts(platform::DeviceHandle device, platform::CommTimeouts* timeouts) override;
    long SetCommTimeouts(platform::DeviceHandle device, const platform::CommTimeouts& timeouts) override;
    long SetCommMask(platform::DeviceHandle device, uint32_t events) override;
    long GetCommModemStatus(platform::DeviceHandle device, uint32_t* status) override;
    long Read(platform::DeviceHandle device, uint8_t* data, uint32_t size, uint32_t* moved) override;
    long Write(platform::DeviceHandle device, const uint8_t* data, uint32_t size, uint32_t* moved) override;
    long Purge(platform::DeviceHandle device, uint32_t flags) override;
    long ClearCommError(platform::DeviceHandle device, uint32_t* errors) override;
    long InputQueued(platform::DeviceHandle device, uint32_t* bytes) override;
    long Close(platform::DeviceHandle device) override;
    // Moves the clock to the first arrival (or failing read) on any of the devices, or by
    // the whole time-out when none comes within it.
    long WaitForInput(std::span<const platform::DeviceHandle> devices, uint32_t milliseconds,
                      std::span<uint8_t> ready) override;
    // As Open: the fake's reads never wait.
    long OpenWaitable(const std::string& name, platform::DeviceHandle* device) override { return Open(name, device); }
    size_t MostWaited() override { return most_waited; }

    // Opens fail with 4 (ERROR_TOO_MANY_OPEN_FILES) while this many handles are open; 0 for no limit.
    int handle_limit = 0;
    // WaitForInput gives 50 (ERROR_NOT_SUPPORTED), as a platform that cannot wait on many devices.
    bool cannot_wait = false;
    int waits = 0;            // WaitForInput calls
    size_t most_waited = 64;  // MostWaited: a platform's limit of one wait (Windows waits on 64)
    size_t widest_wait = 0;   // the most devices one WaitForInput was given
    int most_open = 0;        // the most handles open at once

    long EscapeCommFunction(platform::DeviceHandle device, uint32_t function) override;
    long SetCommBreak(platform::DeviceHandle device, bool on) override;
    long Drain(platform::DeviceHandle device) override;
    long OutputQueued(platform::DeviceHandle device, uint32_t* bytes) override;
    // The clock moves on to each arrival it waits for, or to the time-out.
    long ReadWaiting(platform::DeviceHandle device, uint8_t* data, uint32_t size, int32_t timeout_ms,
                     uint32_t* moved) override;
    // Takes up to write_room bytes; a write that stalls waits out its time-out.
    long WriteWaiting(platform::DeviceHandle device, const uint8_t* data, uint32_t size, int32_t timeout_ms,
                      uint32_t* moved) override;

    // Every call: "open COM3:", "open COM3: -> 2", "setstate COM3", "read COM3", "close COM3";
    // but InputQueued and WaitForInput, which a loop over many ports calls again and again.
    std::vector<std::string> log;
    std::vector<std::string> opened_names;  // names that opened
    // Calls made with a handle that is not open (never opened, or closed since).
    int stale_calls = 0;
    int open_handles() const { return static_cast<int>(handles_.size()); }

private:
    Port* Lookup(platform::DeviceHandle device, const char* call);
    uint32_t ModemStatus(const Port& port) const;

    FakeClock& clock_;
    std::map<int, Port> ports_;
    std::map<platform::DeviceHandle, int> handles_;  // open handle -> port number
    platform::DeviceHandle next_ = 0x40;
};

// Peers for Port::peer.
FakeSerialDevices::Peer EchoPeer(uint64_t delay = 1);
FakeSerialDevices::Peer ReplyPeer(std::vector<uint8_t> reply, uint64_t delay = 1, uint64_t spacing = 0);

}  // namespace tarnix::fakes
