// The "Comm Port Setup" dialog window (template 201 of the library's file).
#pragma once
#include <cstdint>

#include "platform/ui.h"
#include "serial/port_selection.h"

namespace tarnix::serial {

// Runs the dialog modally from the template of the resource module (the module-state guard
// makes that the library). It is given no window: the thread's active top-level window owns
// it. The chosen port, or kPortChoiceCancelled.
int32_t RunPortDialog(int32_t preselect, PortClassifier& classifier, platform::UserInterface& ui);

}  // namespace tarnix::serial
