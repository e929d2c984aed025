// The shell interface on ShellExecuteA.
#pragma once
#include "platform/shell.h"

namespace tarnix::platform {

class Win32Shell final : public Shell {
public:
    bool Open(const std::string& target) override;
};

// The process-wide instance the dialogs use.
Shell& SystemShell();

}  // namespace tarnix::platform
