/*
 * Builds the texts of the link's error boxes and shows the system's own text for an error code.
 */
#include "serial/messages.h"

#include "platform/registry.h"

namespace tarnix::serial {

void ShowSystemError(platform::UserInterface& ui, long code) {
    ui.ShowMessage(0, ui.SystemErrorText(static_cast<uint32_t>(code)), kSystemErrorCaption,
                   platform::kMbIconInformation | platform::kMbOk);
}

void ShowSystemErrorMeanwhile(platform::UserInterface& ui, long code, const std::function<void()>& meanwhile) {
    ui.ShowMessageMeanwhile(0, ui.SystemErrorText(static_cast<uint32_t>(code)), kSystemErrorCaption,
                            platform::kMbIconInformation | platform::kMbOk, meanwhile);
}

// Two known errors get a plain sentence; others show the number, with the minus sign as fixed
// text: error 31 ends in "Unknown error #-31."
std::string OpenFailureText(int port, long error) {
    if (error == platform::kFileNotFound) return DeviceName(port) + ": Invalid or unsupported port.";
    if (error == platform::kAccessDenied) return DeviceName(port) + ": Is already open.";
    return ProbeDeviceName(port) + "  Unknown error #-" + std::to_string(error) + ".";
}

}  // namespace tarnix::serial
