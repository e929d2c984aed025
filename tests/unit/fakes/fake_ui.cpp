/*
 * Puts boxes and cursor changes into one event list, so a test can check their order, and counts
 * wait cursors up and down, so the count is back at zero once every show has its restore.
 */
#include "fakes/fake_ui.h"

namespace tarnix::fakes {

constexpr platform::CursorHandle kWaitCursor = 32514;

int FakeUserInterface::ShowMessage(platform::WindowHandle owner, const std::string& text, const std::string& caption,
                                   uint32_t style) {
    boxes.push_back({owner, text, caption, style});
    events.push_back("box " + caption);
    if (!answers.empty()) {
        int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // The button set is in the low four bits of the style, so icon flags above them do not change
    // the default answer.
    return (style & 0xF) == platform::kMbYesNo ? platform::kIdNo : platform::kIdOk;
}

platform::CursorHandle FakeUserInterface::ShowWaitCursor() {
    events.push_back("wait cursor");
    ++wait_cursors;
    platform::CursorHandle previous = cursor;
    cursor = kWaitCursor;
    return previous;
}

void FakeUserInterface::RestoreCursor(platform::CursorHandle previous) {
    events.push_back("cursor back");
    --wait_cursors;
    cursor = previous;
}

std::string FakeUserInterface::SystemErrorText(uint32_t code) { return "system text " + std::to_string(code); }

}  // namespace tarnix::fakes
