// The serial devices the machine has, as sysfs lays them out, found without opening any:
// every <sys>/class/tty entry with a `device` link, with the identity of the USB device
// that is its ancestor.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tarnix::platform {

struct SerialDeviceInfo {
    std::string name;    // ttyUSB0
    std::string device;  // /dev/ttyUSB0
    std::string driver;  // ftdi_sio, cdc_acm, serial8250; empty when sysfs names none
    std::string description;
    bool usb = false;
    int32_t vid = -1, pid = -1;  // the USB ids, -1 when not USB
    std::string serial_number, manufacturer, product;
    std::string interface;  // the USB interface's own text, when it has one
    std::string location;   // the USB interface's place, 1-1.2:1.0, or the USB device's
    int32_t latency = -1;   // an FTDI converter's latency timer in ms, else -1
    bool latency_writable = false;
};

// In name order (ttyS2 before ttyS10). ttyS entries count only with a UART behind them.
// The description: the USB product (with the interface's text when it adds one), else the
// manufacturer, else the tty's name.
std::vector<SerialDeviceInfo> ListSerialDevices(const std::string& sys_root);

}  // namespace tarnix::platform
