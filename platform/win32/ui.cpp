#include "platform/win32/ui.h"

#include <windows.h>

namespace tarnix::platform {

int Win32UserInterface::ShowMessage(WindowHandle owner, const std::string& text, const std::string& caption,
                                    uint32_t style) {
    return MessageBoxA(reinterpret_cast<HWND>(owner), text.c_str(), caption.c_str(), style);
}

CursorHandle Win32UserInterface::ShowWaitCursor() {
    return reinterpret_cast<CursorHandle>(SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32514))));  // IDC_WAIT
}

void Win32UserInterface::RestoreCursor(CursorHandle previous) { SetCursor(reinterpret_cast<HCURSOR>(previous)); }

std::string Win32UserInterface::SystemErrorText(uint32_t code) {
    char* text = nullptr;
    DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text), 0, nullptr);
    std::string out = length && text ? std::string(text, length) : std::string();
    if (text) LocalFree(text);
    return out;
}

UserInterface& SystemUserInterface() {
    static Win32UserInterface ui;
    return ui;
}

}  // namespace tarnix::platform
