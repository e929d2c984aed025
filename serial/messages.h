// The message boxes of the serial link that more than one operation shows.
#pragma once
#include <cstdint>
#include <string>

#include "platform/ui.h"

namespace tarnix::serial {

inline constexpr const char* kOpenFailureCaption = "Com port error";
inline constexpr const char* kSystemErrorCaption = "Error";
inline constexpr const char* kValidateCaption = "Validate Comm Port";

// The system's text for the code: no owner, caption "Error", information icon.
void ShowSystemError(platform::UserInterface& ui, long code);

// "COM%d" below 10, "\\.\COM%d" from 10 on (the plain name reaches only the first nine).
std::string DeviceName(int port);

// The text of the open-failure box for a failed open of the port.
std::string OpenFailureText(int port, long error);

}  // namespace tarnix::serial
