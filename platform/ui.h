// The user-interface calls of the logic: modal message boxes and the wait cursor.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace tarnix::platform {

using WindowHandle = std::uintptr_t;  // an HWND; 0 is no owner

// MessageBoxA styles and answers, with their Win32 values.
constexpr uint32_t kMbOk = 0x0;
constexpr uint32_t kMbYesNo = 0x4;
constexpr uint32_t kMbIconInformation = 0x40;
constexpr int kIdOk = 1;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;

using CursorHandle = std::uintptr_t;

class UserInterface {
public:
    virtual ~UserInterface() = default;
    // MessageBoxA: modal; returns the button pressed.
    virtual int ShowMessage(WindowHandle owner, const std::string& text, const std::string& caption,
                            uint32_t style) = 0;
    // As ShowMessage, calling `meanwhile` every few milliseconds while the box is up, so that
    // what must not wait for the user (reading other ports) goes on. Where boxes do not wait
    // for anyone, it is ShowMessage.
    virtual int ShowMessageMeanwhile(WindowHandle owner, const std::string& text, const std::string& caption,
                                     uint32_t style, const std::function<void()>& meanwhile) {
        (void)meanwhile;
        return ShowMessage(owner, text, caption, style);
    }
    // Shows the system wait cursor and returns the cursor it replaced.
    virtual CursorHandle ShowWaitCursor() = 0;
    virtual void RestoreCursor(CursorHandle previous) = 0;
    // FormatMessageA's text for a system error code, in the user's default language.
    virtual std::string SystemErrorText(uint32_t code) = 0;
};

// Shows the wait cursor for its lifetime.
class ScopedWaitCursor {
public:
    explicit ScopedWaitCursor(UserInterface& ui) : ui_(ui), previous_(ui.ShowWaitCursor()) {}
    ScopedWaitCursor(const ScopedWaitCursor&) = delete;
    ScopedWaitCursor& operator=(const ScopedWaitCursor&) = delete;
    ~ScopedWaitCursor() { ui_.RestoreCursor(previous_); }

private:
    UserInterface& ui_;
    CursorHandle previous_;
};

}  // namespace tarnix::platform
