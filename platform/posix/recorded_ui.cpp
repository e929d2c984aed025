/*
 * Appends each message box to a list and answers it at once from a preset.
 */
#include "platform/posix/recorded_ui.h"

#include "platform/posix/system_error.h"

namespace tarnix::platform {

int RecordedMessages::ShowMessage(WindowHandle, const std::string& text, const std::string& caption, uint32_t style) {
    messages.push_back({text, caption, style});
    // Flags above the low four bits, such as icons, are masked off.
    return (style & 0xF) == kMbYesNo ? yes_no_answer : kIdOk;
}

std::string RecordedMessages::SystemErrorText(uint32_t code) { return Win32ErrorText(code); }

}  // namespace tarnix::platform
