// The registry interface over files: one text file per key below HKEY_CURRENT_USER, in the
// user's settings folder. "Software\Varnok\<radio>\Settings" is
// <folder>/Varnok/<radio>/Settings.reg; each part of a key path is a file name.
#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/registry.h"
#include "platform/posix/settings_file.h"

namespace tarnix::platform {

// A key that is not open; kInvalidName (platform/result.h) is a key path that names no file.
constexpr long kKeyNotOpen = kInvalidHandle;

// $XDG_CONFIG_HOME/tarnix (an absolute XDG_CONFIG_HOME only), else ~/.config/tarnix; empty
// when no home folder is known.
std::string UserSettingsFolder();

// The file of a key path below HKEY_CURRENT_USER (a leading "Software" part is left out), or
// nothing when a part is empty, ".", "..", or holds "/" or a NUL. Parts match existing folders
// and files without regard to letter case (SameLetters); the existing spelling wins.
std::optional<std::string> KeyFile(const std::string& folder, const std::string& key_path);

// What a key's file holds: its values; nothing when there is no file; the damage when it
// is not a settings file. A file that cannot be read gives its errno in *error.
using FileContents = std::variant<std::monostate, std::vector<platform::StoredValue>, platform::FileDamage>;
FileContents ReadKeyFile(const std::string& file, int* error);

struct FileRegistryOptions {
    // The settings folder; empty: UserSettingsFolder(), asked at every open.
    std::string folder;
    // Told when a write kept a damaged file beside the new one.
    std::function<void(const std::string& file, const std::string& kept_as)> kept_damaged;
    // Called after the new file is written and synced, before it replaces the old one.
    std::function<void()> before_rename;
};

class FileRegistry final : public Registry {
public:
    explicit FileRegistry(FileRegistryOptions options = {}) : options_(std::move(options)) {}

    // Only HKEY_CURRENT_USER exists here; the other hives deny access.
    long OpenKey(Hive hive, const std::string& path, uint32_t access, KeyHandle* key) override;
    // Makes the folders and an empty file for the key when it has none.
    long CreateKey(Hive hive, const std::string& path, uint32_t access, KeyHandle* key) override;
    // A damaged file reads as a key without values.
    long QueryValue(KeyHandle key, const std::string& name, uint32_t* type, uint8_t* data, uint32_t* size) override;
    // Read, change and replace the file under an exclusive lock of its folder, so that
    // writers in several processes take turns and each sees the others' values.
    long SetValue(KeyHandle key, const std::string& name, uint32_t type, const uint8_t* data, uint32_t size) override;
    long DeleteTree(Hive hive, const std::string& path) override;
    long DeleteValue(KeyHandle key, const std::string& name) override;
    void CloseKey(KeyHandle key) override;

private:
    long Resolve(Hive hive, const std::string& path, std::string* file) const;
    KeyHandle Remember(const std::string& file);
    std::optional<std::string> FileOf(KeyHandle key);
    // Runs change on the file's values under the folder's lock and writes them back.
    long Rewrite(const std::string& file, const std::function<long(std::vector<platform::StoredValue>&)>& change);

    FileRegistryOptions options_;
    std::mutex mutex_;
    std::map<KeyHandle, std::string> open_;
    KeyHandle next_ = 1;
};

// The process-wide instance, on the user's settings folder.
Registry& SystemRegistry();

}  // namespace tarnix::platform
