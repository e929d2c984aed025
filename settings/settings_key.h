// Where a radio's settings live: the key the settings store and the remembered port share.
#pragma once
#include <string>

namespace tarnix::settings {

// Where every radio's key lives, below HKEY_CURRENT_USER.
inline constexpr char kRoot[] = "Software\\Varnok\\";

// "<root><radio>\Settings" with the radio name as given: a backslash in it makes deeper keys.
// The registry takes every part as a name, ".." included, so the key stays below the root.
inline std::string SettingsKeyPath(const std::string& root, const std::string& radio) {
    return root + radio + "\\Settings";
}

}  // namespace tarnix::settings
