/*
 * Keeps registry keys and values in memory and answers the platform calls with result codes. The
 * canonical path ties the state together: keys_ holds the contents under it and handles_ maps an
 * open handle to it, so handles opened on one path share one key. OpenKey and CreateKey give out
 * handles that the value calls use until CloseKey, and DeleteTree marks those whose key it
 * removes. The refuse sets make chosen calls fail, while Put, Find, String and KeysBelow work by
 * path and need no handle.
 */
#include "fakes/fake_registry.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace tarnix::fakes {

using platform::Hive;

std::string FakeRegistry::Canonical(Hive hive, const std::string& path) {
    std::string out = hive == Hive::ClassesRoot ? "HKCR" : hive == Hive::CurrentUser ? "HKCU" : "HKLM";
    std::string trimmed = path;
    while (!trimmed.empty() && trimmed.back() == '\\') trimmed.pop_back();
    if (!trimmed.empty()) out += "\\" + trimmed;
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool FakeRegistry::Refused(const std::set<std::string>& refused, const std::string& canonical) const {
    for (const std::string& path : refused) {
        std::string prefix = path;
        std::transform(prefix.begin(), prefix.end(), prefix.begin(), [](unsigned char c) { return std::tolower(c); });
        if (canonical == prefix || canonical.rfind(prefix + "\\", 0) == 0) return true;
    }
    return false;
}

long FakeRegistry::OpenKey(Hive hive, const std::string& path, uint32_t access, platform::KeyHandle* key) {
    std::string canonical = Canonical(hive, path);
    char line[32];
    std::snprintf(line, sizeof line, " 0x%x", access);
    log.push_back("open " + canonical + line);
    *key = 0;
    // Tested before existence, so a refused path gives the refusal even when the key is missing.
    if (Refused(refuse_open, canonical)) return refusal;
    if (!keys_.count(canonical)) return platform::kFileNotFound;
    *key = next_++;
    handles_[*key] = canonical;
    return platform::kSuccess;
}

long FakeRegistry::CreateKey(Hive hive, const std::string& path, uint32_t access, platform::KeyHandle* key) {
    std::string canonical = Canonical(hive, path);
    char line[32];
    std::snprintf(line, sizeof line, " 0x%x", access);
    log.push_back("create " + canonical + line);
    *key = 0;
    if (Refused(refuse_create, canonical)) return refusal;
    // Every missing key above it comes into being too.
    for (size_t at = canonical.find('\\'); at != std::string::npos; at = canonical.find('\\', at + 1))
        keys_[canonical.substr(0, at)];
    // operator[] adds a missing key and leaves an existing one alone, so creating a key again
    // keeps its values.
    keys_[canonical];
    *key = next_++;
    handles_[*key] = canonical;
    return platform::kSuccess;
}

long FakeRegistry::QueryValue(platform::KeyHandle key, const std::string& name, uint32_t* type, uint8_t* data,
                              uint32_t* size) {
    auto handle = handles_.find(key);
    if (handle == handles_.end()) return 6;  // ERROR_INVALID_HANDLE
    // This has to come before keys_[...], which would bring a deleted key back as an empty one.
    if (deleted_.count(key)) return platform::kKeyDeleted;
    auto& values = keys_[handle->second].values;
    auto found = values.find(name);
    if (found == values.end()) return platform::kFileNotFound;
    if (type) *type = found->second.type;
    uint32_t stored = static_cast<uint32_t>(found->second.data.size());
    // With null data the call is a size query and succeeds. A short buffer gets no bytes but
    // learns the size: 5 stored bytes against a *size of 3 give kMoreData and a *size of 5.
    if (data && stored > *size) {
        *size = stored;
        return platform::kMoreData;
    }
    if (data && stored) std::memcpy(data, found->second.data.data(), stored);
    *size = stored;
    return platform::kSuccess;
}

long FakeRegistry::SetValue(platform::KeyHandle key, const std::string& name, uint32_t type, const uint8_t* data,
                            uint32_t size) {
    auto handle = handles_.find(key);
    if (handle == handles_.end()) return 6;
    if (deleted_.count(key)) return platform::kKeyDeleted;
    if (Refused(refuse_write, handle->second)) return refusal;
    keys_[handle->second].values[name] = Value{type, std::vector<uint8_t>(data, data + size)};
    return platform::kSuccess;
}

long FakeRegistry::DeleteTree(Hive hive, const std::string& path) {
    std::string canonical = Canonical(hive, path);
    if (!keys_.count(canonical)) return platform::kFileNotFound;
    auto below = [&](const std::string& path) { return path == canonical || path.rfind(canonical + "\\", 0) == 0; };
    std::erase_if(keys_, [&](const auto& key) { return below(key.first); });
    // Handles to the deleted keys stay in handles_, so they still count as open until closed, and
    // a key created again at the same path does not revive them.
    for (const auto& [handle, path] : handles_)
        if (below(path)) deleted_.insert(handle);
    return platform::kSuccess;
}

long FakeRegistry::DeleteValue(platform::KeyHandle key, const std::string& name) {
    auto handle = handles_.find(key);
    if (handle == handles_.end()) return 6;
    if (deleted_.count(key)) return platform::kKeyDeleted;
    return keys_[handle->second].values.erase(name) ? platform::kSuccess : platform::kFileNotFound;
}

void FakeRegistry::CloseKey(platform::KeyHandle key) {
    log.push_back("close");
    handles_.erase(key);
    deleted_.erase(key);
}

bool FakeRegistry::HasKey(Hive hive, const std::string& path) const { return keys_.count(Canonical(hive, path)) > 0; }

const FakeRegistry::Value* FakeRegistry::Find(Hive hive, const std::string& path, const std::string& name) const {
    auto key = keys_.find(Canonical(hive, path));
    if (key == keys_.end()) return nullptr;
    auto value = key->second.values.find(name);
    return value == key->second.values.end() ? nullptr : &value->second;
}

std::string FakeRegistry::String(Hive hive, const std::string& path, const std::string& name) const {
    const Value* value = Find(hive, path, name);
    if (!value) return "<missing>";
    std::string text(value->data.begin(), value->data.end());
    // One terminating NUL is dropped, so text stored with or without it reads the same.
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

void FakeRegistry::Put(Hive hive, const std::string& path, const std::string& name, uint32_t type,
                       std::vector<uint8_t> data) {
    platform::KeyHandle key = 0;
    CreateKey(hive, path, platform::kKeyAllAccess, &key);
    handles_.erase(key);
    keys_[Canonical(hive, path)].values[name] = Value{type, std::move(data)};
    // This wipes the whole log, earlier calls included, so Put belongs before the calls a test
    // wants to examine.
    log.clear();
}

// Gives canonical lower-case paths in map order, without the key at path itself.
std::vector<std::string> FakeRegistry::KeysBelow(Hive hive, const std::string& path) const {
    std::string canonical = Canonical(hive, path);
    std::vector<std::string> out;
    for (const auto& [name, key] : keys_)
        if (name.rfind(canonical + "\\", 0) == 0) out.push_back(name);
    return out;
}

}  // namespace tarnix::fakes
