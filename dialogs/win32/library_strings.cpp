#include "dialogs/win32/library_strings.h"

#include "frame/module_state.h"

namespace tarnix::dialogs {

std::optional<std::string> LibraryStrings::LoadString(unsigned id) {
    // No current module is the host's own file, as for the system's resource calls.
    HINSTANCE module = static_cast<HINSTANCE>(frame::CurrentModule());
    if (!module) module = GetModuleHandleA(nullptr);
    // With no buffer, LoadStringW hands out the resource's own text and its length.
    const wchar_t* text = nullptr;
    int length = LoadStringW(module, id, reinterpret_cast<wchar_t*>(&text), 0);
    if (length <= 0 || !text) return std::nullopt;
    int bytes = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, length, out.data(), bytes, nullptr, nullptr);
    return out;
}

platform::Resources& CurrentStrings() {
    static LibraryStrings strings;
    return strings;
}

}  // namespace tarnix::dialogs
