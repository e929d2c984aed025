// The USB identity of the port table's devices, from the library's list of the machine's
// serial devices (read from sysfs, nothing opened).
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "cli/json.h"

namespace tarnix::cli {

struct UsbIdentity {
    int32_t vid = -1, pid = -1;
    std::string serial_number, manufacturer, product;
};

// The USB devices of the list, by their number in the port table.
std::map<int32_t, UsbIdentity> UsbIdentities();

// "USB 0403:6001 FTDI FT232R USB UART, serial A10K1ABC".
std::string UsbText(const UsbIdentity& usb);
// {"vid":1027,"pid":24577,"serial_number":...,"manufacturer":...,"product":...}; null for none.
Json UsbJson(const UsbIdentity* usb);

}  // namespace tarnix::cli
