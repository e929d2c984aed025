// The commands of the serial link: the port table's probe and the probe of one port.
#include "cli/command.h"

namespace tarnix::cli {

std::span<const Command> SerialCommands() { return {}; }

}  // namespace tarnix::cli
