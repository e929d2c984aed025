#include "serial/remembered_port.h"

#include "settings/settings_key.h"

namespace tarnix::serial {
namespace {

constexpr const char* kValueName = "comport";

// The radio's own settings key, the one the settings store reads and writes.
std::string PortSettingsKeyPath(const std::string& radio) { return settings::SettingsKeyPath(settings::kRoot, radio); }

}  // namespace

int32_t ReadRememberedPort(platform::Registry& registry, const std::string& radio, PortState& state) {
    state.port_number = 0;
    platform::ScopedKey key(registry);
    if (key.Create(platform::Hive::CurrentUser, PortSettingsKeyPath(radio), platform::kKeyAllAccess) !=
        platform::kSuccess)
        return 0;
    // A value shorter than 4 bytes fills only its own bytes of a zeroed number; a longer one
    // does not fit and is not taken.
    uint8_t bytes[4] = {};
    uint32_t size = sizeof bytes;
    if (registry.QueryValue(key.get(), kValueName, nullptr, bytes, &size) == platform::kSuccess)
        state.port_number = static_cast<int32_t>(platform::DwordValue(bytes));
    return state.port_number;
}

int32_t StoreChosenPort(platform::Registry& registry, const std::string& radio, int32_t choice, PortState& state) {
    state.port_number = 0;
    if (choice == kPortChoiceCancelled) return kPortChoiceCancelled;
    platform::ScopedKey key(registry);
    if (key.Create(platform::Hive::CurrentUser, PortSettingsKeyPath(radio), platform::kKeyAllAccess) !=
        platform::kSuccess)
        return 0;
    const auto bytes = platform::DwordBytes(static_cast<uint32_t>(choice));
    registry.SetValue(key.get(), kValueName, platform::kRegDword, bytes.data(), bytes.size());
    state.port_number = choice;
    return state.port_number;
}

}  // namespace tarnix::serial
