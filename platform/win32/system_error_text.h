// The system's own text for an error code, as FormatMessageA gives it in the user's default
// language: the library's boxes show it, and the runtime tests compare against the same.
#pragma once
#include <cstdint>
#include <string>

namespace tarnix::platform {

std::string FormattedSystemError(uint32_t code);

}  // namespace tarnix::platform
