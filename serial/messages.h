// The message boxes of the serial link that more than one operation shows.
#pragma once
#include <cstdint>
#include <string>

#include "platform/ui.h"
#include "serial/port_names.h"

namespace tarnix::serial {

inline constexpr const char* kOpenFailureCaption = "Com port error";
inline constexpr const char* kSystemErrorCaption = "Error";
inline constexpr const char* kValidateCaption = "Validate Comm Port";

// The system's text for the code: no owner, caption "Error", information icon.
void ShowSystemError(platform::UserInterface& ui, long code);
// The same box, while `meanwhile` goes on being called.
void ShowSystemErrorMeanwhile(platform::UserInterface& ui, long code, const std::function<void()>& meanwhile);

// The text of the open-failure box for a failed open of the port.
std::string OpenFailureText(int port, long error);

}  // namespace tarnix::serial
