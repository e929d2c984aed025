#include "serial/remembered_port.h"

#include "settings/settings_key.h"

namespace tarnix::serial {
namespace {

constexpr const char* kValueName = "comport";

}  // namespace

int32_t ReadRememberedPort(const settings::NamedRegistry& registry, const settings::HostText& radio, PortState& state) {
    state.port_number = 0;
    platform::ScopedKey key(registry.registry());
    if (registry.OpenSettingsKey(settings::kRoot, radio, true, platform::kKeyAllAccess, key.put()) !=
        platform::kSuccess)
        return 0;
    // A value shorter than 4 bytes fills only its own bytes of a zeroed number; a longer one
    // does not fit and is not taken.
    uint8_t bytes[4] = {};
    uint32_t size = sizeof bytes;
    if (registry.registry().QueryValue(key.get(), kValueName, nullptr, bytes, &size) == platform::kSuccess)
        state.port_number = static_cast<int32_t>(platform::DwordValue(bytes));
    return state.port_number;
}

int32_t StoreChosenPort(const settings::NamedRegistry& registry, const settings::HostText& radio, int32_t choice,
                        PortState& state) {
    state.port_number = 0;
    if (choice == kPortChoiceCancelled) return kPortChoiceCancelled;
    platform::ScopedKey key(registry.registry());
    if (registry.OpenSettingsKey(settings::kRoot, radio, true, platform::kKeyAllAccess, key.put()) !=
        platform::kSuccess)
        return 0;
    const auto bytes = platform::DwordBytes(static_cast<uint32_t>(choice));
    registry.registry().SetValue(key.get(), kValueName, platform::kRegDword, bytes.data(), bytes.size());
    state.port_number = choice;
    return state.port_number;
}

}  // namespace tarnix::serial
