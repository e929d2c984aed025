// No windows on this platform: a message box becomes a message that the caller reads
// afterwards, with the text and caption the Windows build shows.
#pragma once
#include <vector>

#include "platform/ui.h"

namespace tarnix::platform {

class RecordedMessages final : public UserInterface {
public:
    struct Message {
        std::string text;
        std::string caption;
        uint32_t style = 0;
    };

    // Records the box; an OK box answers IDOK, a Yes/No box `yes_no_answer`.
    int ShowMessage(WindowHandle owner, const std::string& text, const std::string& caption, uint32_t style) override;
    CursorHandle ShowWaitCursor() override { return 0; }
    void RestoreCursor(CursorHandle) override {}
    std::string SystemErrorText(uint32_t code) override;

    std::vector<Message> messages;
    int yes_no_answer = kIdNo;
};

}  // namespace tarnix::platform
