#include "settings/settings_key.h"

#include <algorithm>
#include <vector>

namespace tarnix::settings {
namespace {

bool Ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::optional<std::u16string> NamedRegistry::WideName(const HostText& name) {
    if (name.outside || !name.wide.empty()) return name.wide;
    if (Ascii(name.ansi)) return Widened(name.ansi);
    return std::nullopt;
}

long NamedRegistry::OpenSettingsKey(const std::string& root, const HostText& radio, bool create, uint32_t access,
                                    platform::KeyHandle* key) const {
    *key = 0;
    if (!radio.outside) {
        const std::string path = SettingsKeyPath(root, radio.ansi);
        return create ? registry_.CreateKey(platform::Hive::CurrentUser, path, access, key)
                      : registry_.OpenKey(platform::Hive::CurrentUser, path, access, key);
    }
    if (!wide_ || !Ascii(root)) return platform::kInvalidName;
    const std::u16string path = Widened(root) + radio.wide + u"\\Settings";
    return create ? wide_->CreateKeyWide(platform::Hive::CurrentUser, path, access, key)
                  : wide_->OpenKeyWide(platform::Hive::CurrentUser, path, access, key);
}

long NamedRegistry::QueryValue(platform::KeyHandle key, const HostText& name, uint32_t* type, uint8_t* data,
                               uint32_t* size) const {
    if (!name.outside) return registry_.QueryValue(key, name.ansi, type, data, size);
    if (!wide_) return platform::kInvalidName;
    return wide_->QueryValueWide(key, name.wide, type, data, size);
}

long NamedRegistry::SetValue(platform::KeyHandle key, const HostText& name, uint32_t type, const uint8_t* data,
                             uint32_t size) const {
    if (!name.outside) return registry_.SetValue(key, name.ansi, type, data, size);
    if (!wide_) return platform::kInvalidName;
    return wide_->SetValueWide(key, name.wide, type, data, size);
}

long NamedRegistry::SetText(platform::KeyHandle key, const HostText& name, const HostText& text) const {
    if (!name.outside && !text.outside)
        return registry_.SetValue(key, name.ansi, platform::kRegSz, reinterpret_cast<const uint8_t*>(text.ansi.data()),
                                  static_cast<uint32_t>(text.ansi.size()));
    const std::optional<std::u16string> wide_name = WideName(name), wide_text = WideName(text);
    if (!wide_ || !wide_name || !wide_text) return platform::kInvalidName;
    // The units as the registry keeps them, least significant byte first.
    std::vector<uint8_t> units;
    units.reserve(wide_text->size() * 2);
    for (char16_t unit : *wide_text) {
        units.push_back(static_cast<uint8_t>(unit));
        units.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return wide_->SetValueWide(key, *wide_name, platform::kRegSz, units.data(), static_cast<uint32_t>(units.size()));
}

long NamedRegistry::QueryValueWide(platform::KeyHandle key, const HostText& name, uint32_t* type, uint8_t* data,
                                   uint32_t* size) const {
    const std::optional<std::u16string> wide_name = WideName(name);
    if (!wide_ || !wide_name) return platform::kInvalidName;
    return wide_->QueryValueWide(key, *wide_name, type, data, size);
}

}  // namespace tarnix::settings
