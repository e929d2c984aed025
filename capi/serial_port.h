// The objects and helpers behind the C API's serial calls: a SerialPort object over the
// termios devices, sysfs and recorded message boxes, and the port table as it is now.
#pragma once
#include <memory>
#include <string>

#include "capi/noting_devices.h"
#include "platform/posix/clock.h"
#include "platform/posix/port_table.h"
#include "platform/posix/recorded_ui.h"
#include "platform/posix/serial_device.h"
#include "platform/posix/sysfs_latency.h"
#include "serial/port_object.h"
#include "tarnix/tarnix.h"

struct tarnix_port;

namespace tarnix::capi {

// TARNIX_PORTS, else the settings folder's `ports` file, else the machine's ports. The
// table is kept between calls and loaded again only when its sources have changed.
std::shared_ptr<const platform::LoadedPortTable> SharedPortTable();
platform::LoadedPortTable CurrentPortTable();

// Where sysfs is: TARNIX_SYSFS when it is an absolute path, else /sys.
std::string SysfsRoot();

// Gives the object's devices the table it opens with: the current one (or `loaded`), and
// the device it was last asked to open by path when that lies outside the table.
void UseCurrentTable(tarnix_port& port, std::shared_ptr<const platform::LoadedPortTable> loaded = nullptr);

// Opens the object's port (at the given line settings when `with`) on the current table, or
// on `loaded`. `device`: the path the caller named the port by, which the failure's text then
// names, or null.
tarnix_return OpenPortObject(tarnix_port* port, int32_t* open, bool with, uint32_t baud, uint8_t parity, uint8_t size,
                             uint8_t stops, const char* device,
                             std::shared_ptr<const platform::LoadedPortTable> loaded = nullptr);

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
