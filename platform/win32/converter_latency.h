// The converter's latency on Windows: the driver's entries in the system's registry.
#pragma once
#include "platform/converter_latency.h"

namespace tarnix::platform {

ConverterLatency& SystemConverterLatency();

}  // namespace tarnix::platform
