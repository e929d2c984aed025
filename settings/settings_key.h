// Where a radio's settings live: the key the settings store and the remembered port share.
#pragma once
#include <optional>
#include <string>

#include "platform/registry.h"
#include "settings/host_text.h"

namespace tarnix::settings {

// Where every radio's key lives, below HKEY_CURRENT_USER.
inline constexpr char kRoot[] = "Software\\Varnok\\";

// "<root><radio>\Settings" with the radio name as given: a backslash in it makes deeper keys.
// The registry takes every part as a name, ".." included, so the key stays below the root.
inline std::string SettingsKeyPath(const std::string& root, const std::string& radio) {
    return root + radio + "\\Settings";
}

// The registry's calls on names given as host texts: the ANSI calls while every name and text
// of the call is inside the code page, exactly as before; the wide calls otherwise. A call
// that needs the wide calls where there are none (no wide registry, or a name that came as
// 8-bit text outside 7 bits) is refused with kInvalidName and touches nothing: a text is never
// stored under, or as, another text's ANSI form.
class NamedRegistry {
public:
    // Without wide calls, as natively, every name is taken as its 8-bit text.
    NamedRegistry(platform::Registry& registry, platform::WideRegistry* wide = nullptr)
        : registry_(registry), wide_(wide) {}

    // Opens the radio's settings key below HKEY_CURRENT_USER, or creates it (with every key above).
    long OpenSettingsKey(const std::string& root, const HostText& radio, bool create, uint32_t access,
                         platform::KeyHandle* key) const;
    long QueryValue(platform::KeyHandle key, const HostText& name, uint32_t* type, uint8_t* data, uint32_t* size) const;
    long SetValue(platform::KeyHandle key, const HostText& name, uint32_t type, const uint8_t* data,
                  uint32_t size) const;
    // A REG_SZ value of the text, without a terminating zero: its ANSI bytes, or its UTF-16
    // units when the text or the name is outside the code page.
    long SetText(platform::KeyHandle key, const HostText& name, const HostText& text) const;
    // RegQueryValueExW, whatever the name: a text value's data comes as UTF-16 units. Refused
    // without wide calls.
    long QueryValueWide(platform::KeyHandle key, const HostText& name, uint32_t* type, uint8_t* data,
                        uint32_t* size) const;
    bool HasWideCalls() const { return wide_ != nullptr; }

    platform::Registry& registry() const { return registry_; }

private:
    // The wide form of a name or text, when there is one to give.
    static std::optional<std::u16string> WideName(const HostText& name);

    platform::Registry& registry_;
    platform::WideRegistry* wide_;
};

// Whether a value of this type holds text (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ).
constexpr bool IsTextType(uint32_t type) { return type == 1 || type == 2 || type == 7; }

}  // namespace tarnix::settings
