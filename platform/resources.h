// String resources of the library's own file (the module that the module-state guard made current).
#pragma once
#include <optional>
#include <string>

namespace tarnix::platform {

class Resources {
public:
    virtual ~Resources() = default;
    // The string resource with this identifier, or nothing when the library has none.
    virtual std::optional<std::string> LoadString(unsigned id) = 0;
};

}  // namespace tarnix::platform
