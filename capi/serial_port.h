// The objects and helpers behind the C API's serial calls: a SerialPort object over the
// termios devices, sysfs and recorded message boxes, and the port table as it is now.
#pragma once
#include <string>

#include "platform/posix/clock.h"
#include "platform/posix/port_table.h"
#include "platform/posix/recorded_ui.h"
#include "platform/posix/serial_device.h"
#include "platform/posix/sysfs_latency.h"
#include "serial/port_object.h"
#include "tarnix/tarnix.h"

struct tarnix_port;

namespace tarnix::capi {

// The serial devices, remembering the code of the last call that failed and the errno
// behind it: the system error behind a message box.
class NotingDevices final : public platform::SerialDevices {
public:
    explicit NotingDevices(platform::SerialDevices& inner) : inner_(inner) {}
    long last_failure = 0;
    int last_errno = 0;

    long Open(const std::string& name, platform::DeviceHandle* device) override {
        return Note(inner_.Open(name, device));
    }
    long SetupComm(platform::DeviceHandle d, uint32_t in, uint32_t out) override {
        return Note(inner_.SetupComm(d, in, out));
    }
    long GetCommState(platform::DeviceHandle d, platform::CommState* s) override {
        return Note(inner_.GetCommState(d, s));
    }
    long SetCommState(platform::DeviceHandle d, const platform::CommState& s) override {
        return Note(inner_.SetCommState(d, s));
    }
    long GetCommTimeouts(platform::DeviceHandle d, platform::CommTimeouts* t) override {
        return Note(inner_.GetCommTimeouts(d, t));
    }
    long SetCommTimeouts(platform::DeviceHandle d, const platform::CommTimeouts& t) override {
        return Note(inner_.SetCommTimeouts(d, t));
    }
    long SetCommMask(platform::DeviceHandle d, uint32_t events) override { return Note(inner_.SetCommMask(d, events)); }
    // Its failure on a line without modem lines is a finding, not a fault.
    long GetCommModemStatus(platform::DeviceHandle d, uint32_t* status) override {
        return inner_.GetCommModemStatus(d, status);
    }
    long Read(platform::DeviceHandle d, uint8_t* data, uint32_t size, uint32_t* moved) override {
        return Note(inner_.Read(d, data, size, moved));
    }
    long Write(platform::DeviceHandle d, const uint8_t* data, uint32_t size, uint32_t* moved) override {
        return Note(inner_.Write(d, data, size, moved));
    }
    long Purge(platform::DeviceHandle d, uint32_t flags) override { return Note(inner_.Purge(d, flags)); }
    long ClearCommError(platform::DeviceHandle d, uint32_t* errors) override {
        return Note(inner_.ClearCommError(d, errors));
    }
    long InputQueued(platform::DeviceHandle d, uint32_t* bytes) override { return inner_.InputQueued(d, bytes); }
    long Close(platform::DeviceHandle d) override { return Note(inner_.Close(d)); }

    long EscapeCommFunction(platform::DeviceHandle d, uint32_t function) override {
        return Note(inner_.EscapeCommFunction(d, function));
    }
    long SetCommBreak(platform::DeviceHandle d, bool on) override { return Note(inner_.SetCommBreak(d, on)); }
    long Drain(platform::DeviceHandle d) override { return Note(inner_.Drain(d)); }
    long OutputQueued(platform::DeviceHandle d, uint32_t* bytes) override {
        return Note(inner_.OutputQueued(d, bytes));
    }
    long ReadWaiting(platform::DeviceHandle d, uint8_t* data, uint32_t size, int32_t timeout,
                     uint32_t* moved) override {
        return Note(inner_.ReadWaiting(d, data, size, timeout, moved));
    }
    long WriteWaiting(platform::DeviceHandle d, const uint8_t* data, uint32_t size, int32_t timeout,
                      uint32_t* moved) override {
        return Note(inner_.WriteWaiting(d, data, size, timeout, moved));
    }

private:
    long Note(long result) {
        if (result == platform::kSuccess) return result;
        last_failure = result;
        last_errno = platform::ErrnoBehind(result);
        return result;
    }
    platform::SerialDevices& inner_;
};

// TARNIX_PORTS, else the settings folder's `ports` file, else the machine's ports.
platform::LoadedPortTable CurrentPortTable();

// Where sysfs is: TARNIX_SYSFS when it is an absolute path, else /sys.
std::string SysfsRoot();

// The table an object opens with: the current one, and the device it was last asked to open
// by path when that lies outside the table.
platform::PortTable PortTableOf(const tarnix_port& port);

// Opens the object's port (at the given line settings when `with`). `device`: the path the
// caller named the port by, which the failure's text then names, or null.
tarnix_return OpenPortObject(tarnix_port* port, int32_t* open, bool with, uint32_t baud, uint8_t parity, uint8_t size,
                             uint8_t stops, const char* device);

// The device a port number reaches now, or empty.
std::string DeviceOfPort(const platform::PortTable& table, int port);

}  // namespace tarnix::capi

// A SerialPort object. The table is read again at every open.
struct tarnix_port {
    tarnix_port();

    tarnix::platform::PosixSerialDevices devices;
    tarnix::capi::NotingDevices noting{devices};
    tarnix::platform::SysfsLatency latency;
    tarnix::platform::RecordedMessages ui;
    tarnix::serial::PortObject object;
    tarnix::platform::PortEntry outside;  // number 0 while there is none
};
