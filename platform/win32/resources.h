// The resources interface on the string tables of the current module.
#pragma once
#include "platform/resources.h"

namespace tarnix::platform {

// Loads from the resource module of the calling thread (platform/win32/module_context.h), so
// a method inside the guard reads the library's strings.
class Win32Resources final : public Resources {
public:
    std::optional<std::string> LoadString(unsigned id) override;
};

Resources& SystemResources();

}  // namespace tarnix::platform
