// The names a port's device is opened by: the one home of their spellings.
#pragma once
#include <string>

namespace tarnix::serial {

// "COM%d" below 10, "\\.\COM%d" from 10 on (the plain name reaches only the first nine).
std::string DeviceName(int port);
// "COM%d:", the name the probe tries first.
std::string ProbeDeviceName(int port);
// "\\.\COM%d", which reaches every port.
std::string FullDeviceName(int port);

}  // namespace tarnix::serial
