// String resources of the module that the module-state guard made current.
#pragma once
#include <windows.h>

#include "platform/resources.h"

namespace tarnix::dialogs {

class LibraryStrings final : public platform::Resources {
public:
    std::optional<std::string> LoadString(unsigned id) override;
};

platform::Resources& CurrentStrings();

}  // namespace tarnix::dialogs
