/*
 * Copies a system message out of a buffer Windows allocates, then frees it.
 */
#include "platform/win32/system_error_text.h"

#include <windows.h>

namespace tarnix::platform {

std::string FormattedSystemError(uint32_t code) {
    char* text = nullptr;
    // No arguments are passed, so inserts like %1 must stay unexpanded.
    DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text), 0, nullptr);
    // Empty when the lookup fails.
    std::string out = length && text ? std::string(text, length) : std::string();
    if (text) LocalFree(text);
    return out;
}

}  // namespace tarnix::platform
