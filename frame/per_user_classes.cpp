/*
 * Wraps another registry and redirects HKEY_CLASSES_ROOT to the current user's classes, leaving
 * other hives as they are. Target and TargetPath translate hive and path together wherever a call
 * names a key by both. Calls on an open handle pass straight through, because the redirection
 * already happened when the key was opened or created.
 */
#include "frame/per_user_classes.h"

namespace tarnix::frame {
namespace {

using platform::Hive;

constexpr char kUserClasses[] = "Software\\Classes";

Hive Target(Hive hive) { return hive == Hive::ClassesRoot ? Hive::CurrentUser : hive; }

// Under ClassesRoot the path CLSID becomes Software\Classes\CLSID; an empty path becomes
// Software\Classes itself, without a trailing backslash. Hive and path must be translated as a
// pair, or the key would land in the wrong place.
std::string TargetPath(Hive hive, const std::string& path) {
    if (hive != Hive::ClassesRoot) return path;
    return path.empty() ? kUserClasses : std::string(kUserClasses) + "\\" + path;
}

}  // namespace

long PerUserClasses::OpenKey(Hive hive, const std::string& path, uint32_t access, platform::KeyHandle* key) {
    return registry_.OpenKey(Target(hive), TargetPath(hive, path), access, key);
}

long PerUserClasses::CreateKey(Hive hive, const std::string& path, uint32_t access, platform::KeyHandle* key) {
    return registry_.CreateKey(Target(hive), TargetPath(hive, path), access, key);
}

long PerUserClasses::QueryValue(platform::KeyHandle key, const std::string& name, uint32_t* type, uint8_t* data,
                                uint32_t* size) {
    return registry_.QueryValue(key, name, type, data, size);
}

long PerUserClasses::SetValue(platform::KeyHandle key, const std::string& name, uint32_t type, const uint8_t* data,
                              uint32_t size) {
    return registry_.SetValue(key, name, type, data, size);
}

long PerUserClasses::DeleteTree(Hive hive, const std::string& path) {
    // The scripts never name the root itself; deleting it would take every class of the user.
    if (hive == Hive::ClassesRoot && path.empty()) return platform::kAccessDenied;
    return registry_.DeleteTree(Target(hive), TargetPath(hive, path));
}

long PerUserClasses::DeleteValue(platform::KeyHandle key, const std::string& name) {
    return registry_.DeleteValue(key, name);
}

void PerUserClasses::CloseKey(platform::KeyHandle key) { registry_.CloseKey(key); }

}  // namespace tarnix::frame
