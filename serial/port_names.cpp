/*
 * Builds device name strings from a port number without checking its range, so 0 gives COM0 names.
 */
#include "serial/port_names.h"

namespace tarnix::serial {

std::string DeviceName(int port) { return port < 10 ? "COM" + std::to_string(port) : FullDeviceName(port); }

std::string ProbeDeviceName(int port) { return "COM" + std::to_string(port) + ":"; }

std::string FullDeviceName(int port) { return "\\\\.\\COM" + std::to_string(port); }

}  // namespace tarnix::serial
