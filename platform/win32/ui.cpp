#include "platform/win32/ui.h"

#include <windows.h>

#include "platform/trace.h"
#include "platform/win32/system_error_text.h"

namespace tarnix::platform {
namespace {

constexpr UINT kMeanwhileMilliseconds = 10;  // the shortest a timer gives

// What the timer of the box up now on this thread calls.
thread_local const std::function<void()>* t_meanwhile = nullptr;

// Nothing thrown may unwind through the box's message loop.
void CALLBACK OnMeanwhileTimer(HWND, UINT, UINT_PTR, DWORD) {
    try {
        // KillTimer does not take back a WM_TIMER already queued, so a tick may find no callback.
        if (t_meanwhile) (*t_meanwhile)();
    } catch (...) {
        Trace("message box", "the work beside the box failed");
    }
}

// A window that is not (or no longer) a window would make the box fail unseen: the user is
// then asked nothing and told nothing. Such a box is shown without an owner instead.
HWND OwnerOf(WindowHandle owner) {
    HWND window = reinterpret_cast<HWND>(owner);
    if (!window || IsWindow(window)) return window;
    Trace("message box", "the owner given is not a window; the box has none");
    return nullptr;
}

}  // namespace

int Win32UserInterface::ShowMessageMeanwhile(WindowHandle owner, const std::string& text, const std::string& caption,
                                             uint32_t style, const std::function<void()>& meanwhile) {
    // A callback may itself bring up a box; the outer pointer is put back when the inner one
    // closes.
    const std::function<void()>* outer = t_meanwhile;
    t_meanwhile = &meanwhile;
    const UINT_PTR timer = SetTimer(nullptr, 0, kMeanwhileMilliseconds, OnMeanwhileTimer);
    const int answer = ShowMessage(owner, text, caption, style);
    // Without a window, the timer is known only by the id SetTimer returned. If that was 0, the
    // box was shown without the callback.
    if (timer) KillTimer(nullptr, timer);
    t_meanwhile = outer;
    return answer;
}

int Win32UserInterface::ShowMessage(WindowHandle owner, const std::string& text, const std::string& caption,
                                    uint32_t style) {
    return MessageBoxA(OwnerOf(owner), text.c_str(), caption.c_str(), style);
}

CursorHandle Win32UserInterface::ShowWaitCursor() {
    return reinterpret_cast<CursorHandle>(SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32514))));  // IDC_WAIT
}

void Win32UserInterface::RestoreCursor(CursorHandle previous) { SetCursor(reinterpret_cast<HCURSOR>(previous)); }

std::string Win32UserInterface::SystemErrorText(uint32_t code) { return FormattedSystemError(code); }

UserInterface& SystemUserInterface() {
    static Win32UserInterface ui;
    return ui;
}

}  // namespace tarnix::platform
