// The converter's latency timer: lowered to 2 while the library holds the converter's port,
// so that short replies of the radio are not held back, and put back at close.
#pragma once
#include "platform/registry.h"
#include "serial/port_state.h"

namespace tarnix::serial {

inline constexpr const char* kDriverEnumKey = "System\\CurrentControlSet\\Services\\FTSer2k\\Enum";
inline constexpr const char* kConverterId = "VID_0403+PID_6001";
inline constexpr uint32_t kLowLatency = 2;

// The device parameters key of a device instance of the driver.
std::string DeviceParametersPath(const std::string& instance);

// At every Open of port n: when the driver's first converter is COM n and its latency is
// above 2, remember it in the state and lower it. Where the entries are missing or may not
// be changed, nothing happens.
void AdjustLatency(platform::Registry& registry, PortState& state, int port);

// At every ClosePort: write the remembered latency back, if any.
void RestoreLatency(platform::Registry& registry, PortState& state);

}  // namespace tarnix::serial
