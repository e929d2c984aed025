// The converter's latency where its driver keeps it: in the registry, among the entries of
// the driver's first converter. Written over the registry interface, so that the same code
// runs on the real registry and on the tests' fake.
#pragma once
#include "platform/converter_latency.h"
#include "platform/registry.h"

namespace tarnix::platform {

inline constexpr const char* kDriverEnumKey = "System\\CurrentControlSet\\Services\\FTSer2k\\Enum";
inline constexpr const char* kConverterId = "VID_0403+PID_6001";

// The device parameters key of a device instance of the driver.
std::string DeviceParametersPath(const std::string& instance);

class RegistryLatency final : public ConverterLatency {
public:
    explicit RegistryLatency(Registry& registry) : registry_(registry) {}

    // When the driver's first converter is COM n and its latency is above 2, remember it
    // and lower it. The hold's location becomes that converter's key even when its port
    // is another.
    void Lower(int port, LatencyHold& hold) override;
    // Writes the remembered latency back when this hold lowered it and has not put it back yet.
    void Restore(LatencyHold& hold) override;

private:
    Registry& registry_;
};

}  // namespace tarnix::platform
