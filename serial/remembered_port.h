// The port a radio's application chose last, kept as "comport" in the radio's settings key.
#pragma once
#include <cstdint>
#include <string>

#include "platform/registry.h"
#include "settings/settings_key.h"
#include "serial/port_state.h"

namespace tarnix::serial {

// What the port dialog gives back, and SetupPort passes on, when the user cancelled.
constexpr int32_t kPortChoiceCancelled = -1111;

// Makes the remembered port the object's port number and returns it; 0 when nothing is
// stored or the key cannot be opened. Creates the (empty) key when it is missing.
int32_t ReadRememberedPort(const settings::NamedRegistry& registry, const settings::HostText& radio, PortState& state);

// Remembers the user's choice and makes it the object's port number. A cancelled choice
// stores nothing, leaves the port number 0 and is passed on as it is; a key that cannot be
// opened stores nothing and gives 0.
int32_t StoreChosenPort(const settings::NamedRegistry& registry, const settings::HostText& radio, int32_t choice,
                        PortState& state);

}  // namespace tarnix::serial
