/*
 * Builds the registry-backed latency object on first use and shares it with later callers.
 */
#include "platform/win32/converter_latency.h"

#include "platform/registry_latency.h"
#include "platform/win32/registry.h"

namespace tarnix::platform {

ConverterLatency& SystemConverterLatency() {
    static RegistryLatency latency(SystemRegistry());
    return latency;
}

}  // namespace tarnix::platform
