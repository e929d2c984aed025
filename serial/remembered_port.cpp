#include "serial/remembered_port.h"

namespace tarnix::serial {
namespace {
constexpr const char* kValueName = "comport";
}

std::string PortSettingsKeyPath(const std::string& radio) { return "Software\\Varnok\\" + radio + "\\Settings"; }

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
    if (registry.QueryValue(key.get(), kValueName, nullptr, bytes, &size) == platform::kSuccess) {
        state.port_number = static_cast<int32_t>(uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 |
                                                 uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24);
    }
    return state.port_number;
}

int32_t StoreChosenPort(platform::Registry& registry, const std::string& radio, int32_t choice, PortState& state) {
    state.port_number = 0;
    if (choice == kPortChoiceCancelled) return kPortChoiceCancelled;
    platform::ScopedKey key(registry);
    if (key.Create(platform::Hive::CurrentUser, PortSettingsKeyPath(radio), platform::kKeyAllAccess) !=
        platform::kSuccess)
        return 0;
    const uint32_t value = static_cast<uint32_t>(choice);  // REG_DWORD is little-endian
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    registry.SetValue(key.get(), kValueName, platform::kRegDword, bytes, sizeof bytes);
    state.port_number = choice;
    return state.port_number;
}

}  // namespace tarnix::serial
