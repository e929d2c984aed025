#include "platform/win32/shell.h"

#include <windows.h>
#include <shellapi.h>

namespace tarnix::platform {

bool Win32Shell::Open(const std::string& target) {
    if (target.empty()) return false;
    // ShellExecuteA answers a pseudo-handle that is an error code when it is 32 or less.
    HINSTANCE result = ShellExecuteA(nullptr, "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

Shell& SystemShell() {
    static Win32Shell shell;
    return shell;
}

}  // namespace tarnix::platform
