// String resources natively: the library's string table, compiled in.
#pragma once
#include "platform/resources.h"

namespace tarnix::platform {

class CompiledResources final : public Resources {
public:
    std::optional<std::string> LoadString(unsigned id) override;
};

Resources& SystemResources();

}  // namespace tarnix::platform
