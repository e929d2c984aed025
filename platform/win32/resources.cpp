#include <windows.h>
#undef LoadString  // the interface's method, not the Win32 macro

#include "platform/win32/resources.h"

#include "platform/win32/module_context.h"

namespace tarnix::platform {

std::optional<std::string> Win32Resources::LoadString(unsigned id) {
    HMODULE module = static_cast<HMODULE>(ResourceModule());
    // With no buffer, LoadStringW hands out the read-only text inside the string table.
    const wchar_t* text = nullptr;
    const int length = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || !text) return std::nullopt;
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return std::nullopt;
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, length, out.data(), bytes, nullptr, nullptr);
    return out;
}

Resources& SystemResources() {
    static Win32Resources resources;
    return resources;
}

}  // namespace tarnix::platform
