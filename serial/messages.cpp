#include "serial/messages.h"

#include <cstdio>

#include "platform/registry.h"

namespace tarnix::serial {

void ShowSystemError(platform::UserInterface& ui, long code) {
    ui.ShowMessage(0, ui.SystemErrorText(static_cast<uint32_t>(code)), kSystemErrorCaption,
                   platform::kMbIconInformation | platform::kMbOk);
}

std::string DeviceName(int port) {
    char name[32];
    std::snprintf(name, sizeof name, port < 10 ? "COM%d" : "\\\\.\\COM%d", port);
    return name;
}

std::string OpenFailureText(int port, long error) {
    if (error == platform::kFileNotFound) return DeviceName(port) + ": Invalid or unsupported port.";
    if (error == platform::kAccessDenied) return DeviceName(port) + ": Is already open.";
    char text[64];
    std::snprintf(text, sizeof text, "COM%d:  Unknown error #-%ld.", port, error);
    return text;
}

}  // namespace tarnix::serial
