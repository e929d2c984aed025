// The user-interface interface on the real Win32 calls.
#pragma once
#include "platform/ui.h"

namespace tarnix::platform {

class Win32UserInterface final : public UserInterface {
public:
    int ShowMessage(WindowHandle owner, const std::string& text, const std::string& caption, uint32_t style) override;
    // A thread timer, whose procedure the box's own message loop calls.
    int ShowMessageMeanwhile(WindowHandle owner, const std::string& text, const std::string& caption, uint32_t style,
                             const std::function<void()>& meanwhile) override;
    CursorHandle ShowWaitCursor() override;
    void RestoreCursor(CursorHandle previous) override;
    std::string SystemErrorText(uint32_t code) override;
};

UserInterface& SystemUserInterface();

}  // namespace tarnix::platform
