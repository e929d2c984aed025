/*
 * Finds the first listed converter in the registry, lowers its latency timer if it sits on the
 * port being opened, and later writes the old value back. The two steps share only the port state:
 * the adjusting step leaves the key path and the former latency there, and the restoring step
 * works from these without searching again. Neither reports failure to its caller; a key or value
 * that cannot be read ends the step early.
 */
#include "serial/latency.h"

#include <cctype>
#include <cstring>

namespace tarnix::serial {
namespace {

using platform::Hive;
using platform::ScopedKey;

constexpr uint32_t kTextBuffer = 260;

// A value read as text into the driver's 260-byte buffer; a value that does not fit fails
// like any other failed read.
bool ReadText(platform::Registry& registry, platform::KeyHandle key, const std::string& name, std::string* text) {
    uint8_t buffer[kTextBuffer] = {};
    uint32_t size = sizeof buffer;
    if (registry.QueryValue(key, name, nullptr, buffer, &size) != platform::kSuccess) return false;
    if (size > sizeof buffer) size = sizeof buffer;
    // The text ends at the first zero byte, or after size bytes where there is none, since a
    // registry string need not be stored with its terminator.
    const void* end = std::memchr(buffer, 0, size);
    text->assign(reinterpret_cast<const char*>(buffer),
                 end ? static_cast<const uint8_t*>(end) - buffer : static_cast<std::ptrdiff_t>(size));
    return true;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

long WriteLatency(platform::Registry& registry, platform::KeyHandle key, uint32_t latency) {
    uint8_t bytes[4];
    std::memcpy(bytes, &latency, sizeof bytes);
    return registry.SetValue(key, "LatencyTimer", platform::kRegDword, bytes, sizeof bytes);
}

}  // namespace

std::string DeviceParametersPath(const std::string& instance) {
    return "System\\CurrentControlSet\\Enum\\" + instance + "\\Device Parameters";
}

void AdjustLatency(platform::Registry& registry, PortState& state, int port) {
    std::string instance;
    {
        ScopedKey list(registry);
        if (list.Create(Hive::LocalMachine, kDriverEnumKey, platform::kKeyAllAccess) != platform::kSuccess) return;
        bool found = false;
        std::string text;
        // Entries are named "0", "1", "2" and so on; the first that cannot be read ends the
        // search.
        for (int i = 0; !found && ReadText(registry, list.get(), std::to_string(i), &text); ++i)
            if (text.find(kConverterId) != std::string::npos) {
                instance = text;
                found = true;
            }
        if (!found) return;
    }
    state.latency_key_path = DeviceParametersPath(instance);

    ScopedKey parameters(registry);
    if (parameters.Create(Hive::LocalMachine, state.latency_key_path, platform::kKeyAllAccess) != platform::kSuccess)
        return;
    std::string port_name;
    if (!ReadText(registry, parameters.get(), "PortName", &port_name)) return;
    // The whole name must match apart from case: for port 3, "COM3" passes and "COM30" does not.
    if (!EqualNoCase(port_name, "Com" + std::to_string(port))) return;
    uint8_t bytes[4] = {};
    uint32_t size = sizeof bytes;
    if (registry.QueryValue(parameters.get(), "LatencyTimer", nullptr, bytes, &size) != platform::kSuccess) return;
    uint32_t latency = 0;
    std::memcpy(&latency, bytes, sizeof latency);
    // A latency of 16 goes on to be saved and replaced by 2; one of 1 or 2 is left alone.
    if (latency <= kLowLatency) return;
    state.saved_latency = latency;
    if (WriteLatency(registry, parameters.get(), kLowLatency) == platform::kSuccess) state.latency_lowered = true;
}

void RestoreLatency(platform::Registry& registry, PortState& state) {
    // Zero can stand for nothing remembered, because only values above 2 are ever saved by
    // AdjustLatency.
    if (state.latency_key_path.empty() || state.saved_latency == 0) return;
    state.latency_lowered = false;
    ScopedKey parameters(registry);
    if (parameters.Create(Hive::LocalMachine, state.latency_key_path, platform::kKeyAllAccess) != platform::kSuccess)
        return;
    WriteLatency(registry, parameters.get(), state.saved_latency);
}

}  // namespace tarnix::serial
