// The per-radio settings store: named strings, 32-bit numbers and byte blocks kept under
// HKEY_CURRENT_USER\Software\Varnok\<radio>\Settings. A store keeps the keys it used open
// between calls, since opening one costs more than reading it. Every value is still read from
// the registry at each call, so what other objects and programs write is seen at once; a call
// that fails on a kept key opens the key again and is made once more, so a key that was
// deleted, or deleted and created again, is found as it is now.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "settings/settings_key.h"

namespace tarnix::settings {

// A value as the registry holds it.
struct TypedValue {
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

// One store serves one thread at a time, as one object of an apartment does.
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

    // Radios whose keys stay open at once; the one used longest ago is closed first.
    static constexpr std::size_t kKeptKeys = 4;

private:
    enum class Access { Read, Write };  // reading never creates the key; writing does

    struct KeptKey {
        std::string radio;
        Access access;
        platform::UniqueKey key;
    };

    // Makes call(key) on the radio's settings key and returns its result, or the failure to
    // open the key.
    template <class Call>
    long WithKey(const std::string& Radio, Access access, Call&& call) const;
    long Open(const std::string& Radio, Access access, platform::UniqueKey& key) const;
    // The kept key of the radio that serves the access, moved to the front; null when none.
    KeptKey* Kept(const std::string& Radio, Access access) const;
    void Keep(const std::string& Radio, Access access, platform::UniqueKey key) const;

    platform::Registry& registry_;
    std::string root_;
    mutable std::vector<KeptKey> kept_;  // most recently used first; the keys are not the store's state
};

}  // namespace tarnix::settings
