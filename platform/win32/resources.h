// The resources interface on the string tables of the current module.
#pragma once
#include "platform/resources.h"

namespace tarnix::platform {

// Loads from the module that the module-state guard made current (the host's own
// module when none is), so a method inside the guard reads the library's strings.
class Win32Resources final : public Resources {
public:
    std::optional<std::string> LoadString(unsigned id) override;
};

Resources& SystemResources();

}  // namespace tarnix::platform
