// A user interface that records every message box and answers it from a script.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace tarnix::fakes {

class FakeUserInterface final : public platform::UserInterface {
public:
    struct Box {
        platform::WindowHandle owner;
        std::string text;
        std::string caption;
        uint32_t style;
        bool operator==(const Box&) const = default;
    };

    int ShowMessage(platform::WindowHandle owner, const std::string& text, const std::string& caption,
                    uint32_t style) override;
    platform::CursorHandle ShowWaitCursor() override;
    void RestoreCursor(platform::CursorHandle previous) override;
    // "system text <code>", so that tests see which code a box was shown for.
    std::string SystemErrorText(uint32_t code) override;

    std::vector<Box> boxes;
    // Answers for the boxes in turn; when they run out, OK boxes answer IDOK and
    // Yes/No boxes IDNO.
    std::deque<int> answers;
    // What the user saw, in order: "box <caption>", "wait cursor", "cursor back".
    std::vector<std::string> events;
    platform::CursorHandle cursor = 100;  // the cursor shown now
    int wait_cursors = 0;                 // wait cursors currently shown
};

}  // namespace tarnix::fakes
