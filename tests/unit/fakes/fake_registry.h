// An in-memory registry for the native tests, with keys that can be made to fail.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace tarnix::fakes {

class FakeRegistry final : public platform::Registry {
public:
    struct Value {
        uint32_t type = 0;
        std::vector<uint8_t> data;
    };
    struct Key {
        std::map<std::string, Value> values;  // "" is the unnamed value
    };

    long OpenKey(platform::Hive hive, const std::string& path, uint32_t access, platform::KeyHandle* key) override;
    long CreateKey(platform::Hive hive, const std::string& path, uint32_t access, platform::KeyHandle* key) override;
    long QueryValue(platform::KeyHandle key, const std::string& name, uint32_t* type, uint8_t* data,
                    uint32_t* size) override;
    long SetValue(platform::KeyHandle key, const std::string& name, uint32_t type, const uint8_t* data,
                  uint32_t size) override;
    long DeleteTree(platform::Hive hive, const std::string& path) override;
    long DeleteValue(platform::KeyHandle key, const std::string& name) override;
    void CloseKey(platform::KeyHandle key) override;

    // Paths are case-insensitive, as in the registry; these helpers take any case.
    bool HasKey(platform::Hive hive, const std::string& path) const;
    const Value* Find(platform::Hive hive, const std::string& path, const std::string& name) const;
    std::string String(platform::Hive hive, const std::string& path, const std::string& name) const;
    void Put(platform::Hive hive, const std::string& path, const std::string& name, uint32_t type,
             std::vector<uint8_t> data);
    std::vector<std::string> KeysBelow(platform::Hive hive, const std::string& path) const;

    // Failure injection: keys (and keys below them) that refuse the given call.
    std::set<std::string> refuse_open, refuse_create;
    long refusal = platform::kAccessDenied;
    std::set<std::string> refuse_write;  // values under these keys cannot be set
    int open_handles() const { return static_cast<int>(handles_.size()); }
    // A handle of a deleted key stays open but answers kKeyDeleted, as in the registry; a key
    // of the same path created afterwards is another key.
    // Every call, for tests of what was opened how: "open HKCU\path 0x1", "create ...", "close".
    std::vector<std::string> log;

private:
    static std::string Canonical(platform::Hive hive, const std::string& path);
    bool Refused(const std::set<std::string>& refused, const std::string& canonical) const;
    std::map<std::string, Key> keys_;  // canonical path -> key
    std::map<platform::KeyHandle, std::string> handles_;
    std::set<platform::KeyHandle> deleted_;  // open handles whose key was deleted
    platform::KeyHandle next_ = 1;
};

}  // namespace tarnix::fakes
