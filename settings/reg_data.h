// The per-radio settings store: named strings, 32-bit numbers and byte blocks kept under
// HKEY_CURRENT_USER\Software\Varnok\<radio>\Settings. Every call opens the key itself and
// closes it before it returns, so several objects and processes can share one key.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace tarnix::settings {

// Where every radio's key lives, below HKEY_CURRENT_USER.
inline constexpr char kRoot[] = "Software\\Varnok\\";

// "<root><radio>\Settings" with the radio name as given: a backslash in it makes deeper keys.
// The registry takes every part as a name, ".." included, so the key stays below the root.
std::string SettingsKeyPath(const std::string& root, const std::string& radio);

// A value as the registry holds it.
struct TypedValue {
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

class RegData {
public:
    // Strings are read through a buffer of this many bytes; longer ones count as unreadable.
    static constexpr uint32_t kStringBufferSize = 255;

    explicit RegData(platform::Registry& registry) : registry_(registry), root_(kRoot) {}

    // The stored text, or nothing when the key or the value cannot be read.
    std::optional<std::string> ReadString(const std::string& Radio, const std::string& Setting) const;
    // The stored text, or Default (an absent Default gives an absent result).
    std::optional<std::string> GetString(const std::string& Radio, const std::string& Setting,
                                         const std::optional<std::string>& Default) const {
        std::optional<std::string> stored = ReadString(Radio, Setting);
        return stored ? stored : Default;
    }
    // Writes the text's bytes as REG_SZ without a terminating zero; false when nothing was written.
    bool SetString(const std::string& Radio, const std::string& Setting, const std::string& value) const;

    // The number, or nothing when the key or the value cannot be read (or the value is longer than 4 bytes).
    std::optional<uint32_t> ReadDWord(const std::string& Radio, const std::string& Setting) const;
    uint32_t GetDWord(const std::string& Radio, const std::string& Setting, uint32_t Default) const {
        return ReadDWord(Radio, Setting).value_or(Default);
    }
    bool SetDWord(const std::string& Radio, const std::string& Setting, uint32_t value) const;

    // 1 when the block was read into ByteArray (at most ByteArraySize bytes), 0 otherwise.
    int16_t GetBinary(const std::string& Radio, const std::string& Setting, uint8_t* ByteArray,
                      int16_t ByteArraySize) const;
    // 1 when the first ByteArraySize bytes of ByteArray were written, 0 otherwise.
    int16_t SetBinary(const std::string& Radio, const std::string& Setting, const uint8_t* ByteArray,
                      int16_t ByteArraySize) const;

    // The value with its type and all its bytes (up to kMaxValueBytes), or nothing.
    static constexpr uint32_t kMaxValueBytes = 1024 * 1024;
    std::optional<TypedValue> ReadValue(const std::string& Radio, const std::string& Setting) const;

private:
    // The radio's settings key, opened for reading (never created) or for writing (created).
    long OpenForReading(const std::string& Radio, platform::ScopedKey& key) const;
    long OpenForWriting(const std::string& Radio, platform::ScopedKey& key) const;

    platform::Registry& registry_;
    std::string root_;
};

}  // namespace tarnix::settings
