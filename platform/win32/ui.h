// The user-interface interface on the real Win32 calls.
#pragma once
#include "platform/ui.h"

namespace tarnix::platform {

class Win32UserInterface final : public UserInterface {
public:
    int ShowMessage(WindowHandle owner, const std::string& text, const std::string& caption, uint32_t style) override;
    CursorHandle ShowWaitCursor() override;
    void RestoreCursor(CursorHandle previous) override;
    std::string SystemErrorText(uint32_t code) override;
};

UserInterface& SystemUserInterface();

// The owner of a dialog that is given no window: the top-level window of the calling thread's
// active window, or 0 when the thread has none. The dialog disables it while it runs, so the
// host's window takes no input under a running method.
WindowHandle DefaultDialogOwner();

}  // namespace tarnix::platform
