/*
 * Lowers the latency timer of a converter through its registry values and later restores it. Lower
 * searches the driver's numbered list for an entry containing kConverterId, opens that device's
 * parameters, and goes on only if their PortName is the wanted port. The LatencyHold carries the
 * key path and old value to Restore.
 */
#include "platform/registry_latency.h"

#include <cctype>
#include <cstring>

namespace tarnix::platform {
namespace {

constexpr uint32_t kTextBuffer = 260;

// A value read as text into the driver's 260-byte buffer; a value that does not fit fails
// like any other failed read.
bool ReadText(Registry& registry, KeyHandle key, const std::string& name, std::string* text) {
    uint8_t buffer[kTextBuffer] = {};
    uint32_t size = sizeof buffer;
    if (registry.QueryValue(key, name, nullptr, buffer, &size) != kSuccess) return false;
    if (size > sizeof buffer) size = sizeof buffer;
    // The text ends at the first zero byte, or at size when the stored value has none.
    const void* end = std::memchr(buffer, 0, size);
    text->assign(reinterpret_cast<const char*>(buffer),
                 end ? static_cast<const uint8_t*>(end) - buffer : static_cast<std::ptrdiff_t>(size));
    return true;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // The casts matter: std::tolower is undefined for negative values, which a signed char gives
    // from 0x80 up.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

long WriteLatency(Registry& registry, KeyHandle key, uint32_t latency) {
    uint8_t bytes[4];
    std::memcpy(bytes, &latency, sizeof bytes);
    return registry.SetValue(key, "LatencyTimer", kRegDword, bytes, sizeof bytes);
}

}  // namespace

std::string DeviceParametersPath(const std::string& instance) {
    return "System\\CurrentControlSet\\Enum\\" + instance + "\\Device Parameters";
}

void RegistryLatency::Lower(int port, LatencyHold& hold) {
    std::string instance;
    {
        ScopedKey list(registry_);
        if (list.Create(Hive::LocalMachine, kDriverEnumKey, kKeyAllAccess) != kSuccess) return;
        bool found = false;
        std::string text;
        // The entries are named "0", "1", "2" and so on; the first name that cannot be read ends
        // the search.
        for (int i = 0; !found && ReadText(registry_, list.get(), std::to_string(i), &text); ++i)
            if (text.find(kConverterId) != std::string::npos) {
                instance = text;
                found = true;
            }
        if (!found) return;
    }
    // Set before the checks below, so a filled location does not mean a change was made; only
    // lowered does.
    hold.location = DeviceParametersPath(instance);

    ScopedKey parameters(registry_);
    if (parameters.Create(Hive::LocalMachine, hold.location, kKeyAllAccess) != kSuccess) return;
    std::string port_name;
    if (!ReadText(registry_, parameters.get(), "PortName", &port_name)) return;
    // "COM3" in the registry matches port 3, while "COM13" does not.
    if (!EqualNoCase(port_name, "Com" + std::to_string(port))) return;
    uint8_t bytes[4] = {};
    uint32_t size = sizeof bytes;
    // Data longer than four bytes fails here, and the timer is left alone.
    if (registry_.QueryValue(parameters.get(), "LatencyTimer", nullptr, bytes, &size) != kSuccess) return;
    uint32_t latency = 0;
    std::memcpy(&latency, bytes, sizeof latency);
    if (latency <= kLowLatency) return;
    // The old value is stored before the write, but lowered is set only if the write succeeded.
    hold.saved = latency;
    if (WriteLatency(registry_, parameters.get(), kLowLatency) == kSuccess) hold.lowered = true;
}

// Only what this object lowered, and once: a value written back again later would undo
// what the user or another program has set since.
void RegistryLatency::Restore(LatencyHold& hold) {
    if (!hold.lowered || hold.location.empty() || hold.saved == 0) return;
    // Cleared first, so the value is not written back later even if the key cannot be opened now.
    hold.lowered = false;
    ScopedKey parameters(registry_);
    if (parameters.Create(Hive::LocalMachine, hold.location, kKeyAllAccess) != kSuccess) return;
    WriteLatency(registry_, parameters.get(), hold.saved);
}

}  // namespace tarnix::platform
