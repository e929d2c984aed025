// The registry as the logic sees it: the handful of calls it makes, with Win32 result codes.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/result.h"
#include "platform/unique.h"

namespace tarnix::platform {

enum class Hive { ClassesRoot, CurrentUser, LocalMachine };

// Win32 values, so that the logic reads like the calls it stands for.
constexpr uint32_t kKeyQueryValue = 0x0001;  // KEY_QUERY_VALUE
constexpr uint32_t kKeyAllAccess = 0xF003F;  // KEY_ALL_ACCESS
constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;

using KeyHandle = std::uintptr_t;  // 0 is no key

// A REG_DWORD's four bytes, least significant first.
constexpr std::array<uint8_t, 4> DwordBytes(uint32_t value) {
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

// The number of a REG_DWORD's bytes, least significant first; bytes beyond the fourth are not
// read, and a shorter value fills only its own bytes.
constexpr uint32_t DwordValue(std::span<const uint8_t> bytes) {
    uint32_t value = 0;
    for (std::size_t i = 0; i < bytes.size() && i < 4; ++i) value |= uint32_t{bytes[i]} << (8 * i);
    return value;
}

class Registry {
public:
    virtual ~Registry() = default;
    // RegOpenKeyExA below a hive; never creates.
    virtual long OpenKey(Hive hive, const std::string& path, uint32_t access, KeyHandle* key) = 0;
    // RegCreateKeyExA, non-volatile: creates the key and every missing key above it.
    virtual long CreateKey(Hive hive, const std::string& path, uint32_t access, KeyHandle* key) = 0;
    // RegQueryValueExA into a buffer of *size bytes; *size becomes the bytes stored.
    // Fails with kMoreData when the data does not fit. type may be null.
    virtual long QueryValue(KeyHandle key, const std::string& name, uint32_t* type, uint8_t* data, uint32_t* size) = 0;
    virtual long SetValue(KeyHandle key, const std::string& name, uint32_t type, const uint8_t* data,
                          uint32_t size) = 0;
    // Deletes a key below a hive with everything under it.
    virtual long DeleteTree(Hive hive, const std::string& path) = 0;
    virtual long DeleteValue(KeyHandle key, const std::string& name) = 0;
    virtual void CloseKey(KeyHandle key) = 0;
};

// The calls of the registry with wide names (RegOpenKeyExW, RegCreateKeyExW, RegQueryValueExW,
// RegSetValueExW), for names and texts that the ANSI code page cannot hold. Its keys are keys
// of the Registry that implements it too, and are closed there. A text value's data is UTF-16.
class WideRegistry {
public:
    virtual ~WideRegistry() = default;
    virtual long OpenKeyWide(Hive hive, const std::u16string& path, uint32_t access, KeyHandle* key) = 0;
    virtual long CreateKeyWide(Hive hive, const std::u16string& path, uint32_t access, KeyHandle* key) = 0;
    virtual long QueryValueWide(KeyHandle key, const std::u16string& name, uint32_t* type, uint8_t* data,
                                uint32_t* size) = 0;
    virtual long SetValueWide(KeyHandle key, const std::u16string& name, uint32_t type, const uint8_t* data,
                              uint32_t size) = 0;
};

// Closes the key through the registry that opened it.
struct KeyCloser {
    using Value = KeyHandle;
    static constexpr KeyHandle Invalid() { return 0; }
    void Close(KeyHandle key) const { registry->CloseKey(key); }
    Registry* registry = nullptr;
};

// An open key that can be kept from one call to the next.
using UniqueKey = Unique<KeyCloser>;

// A key that a call opens for itself: the owner above, bound to its registry, which closes it
// on every way out.
class ScopedKey : public UniqueKey {
public:
    explicit ScopedKey(Registry& registry) : UniqueKey(KeyCloser::Invalid(), KeyCloser{&registry}) {}

    long Open(Hive hive, const std::string& path, uint32_t access) {
        return traits().registry->OpenKey(hive, path, access, put());
    }
    long Create(Hive hive, const std::string& path, uint32_t access) {
        return traits().registry->CreateKey(hive, path, access, put());
    }
};

}  // namespace tarnix::platform
